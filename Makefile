# make test   install what is missing, build everything with ASan and UBSan, run the tests
# make run    install what is missing, build and start the program
# make bench  release build of the benchmarks, then run them
# make fuzz   clang + libFuzzer build of the fuzz targets, each run FUZZ_TIME seconds

JOBS     ?= $(shell nproc)
TESTDIR  := build/test
RUNDIR   := build/run
BENCHDIR := build/bench
FUZZ_TIME ?= 60

.PHONY: all deps test run bench fuzz clean

all: test

deps:
	@sh scripts/install-deps

$(TESTDIR)/build.ninja: | deps
	cmake -S . -B $(TESTDIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXO_SANITIZE=ON

test: deps $(TESTDIR)/build.ninja
	cmake --build $(TESTDIR) -j $(JOBS)
	cd $(TESTDIR) && ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  QT_QPA_PLATFORM=offscreen \
	  ctest --output-on-failure -j $(JOBS)

run: deps
	cmake -S . -B $(RUNDIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_TESTS=OFF
	cmake --build $(RUNDIR) -j $(JOBS)
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ] || [ -n "$$QT_QPA_PLATFORM" ]; then \
	  $(RUNDIR)/bin/vexo; \
	else \
	  echo "There is no display to show Vexo on. Without one, run scripts in batch:"; \
	  echo "  QT_QPA_PLATFORM=offscreen $(RUNDIR)/bin/vexo -Q script.zys"; \
	  echo "or start it with a display (for example under xvfb-run)."; \
	fi

bench: deps
	cmake -S . -B $(BENCHDIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXO_TESTS=OFF -DVEXO_BENCH=ON
	cmake --build $(BENCHDIR) -j $(JOBS)
	cmake --build $(BENCHDIR) --target run-benchmarks

fuzz: deps
	@FUZZ_TIME=$(FUZZ_TIME) JOBS=$(JOBS) sh scripts/fuzz

clean:
	rm -rf build
