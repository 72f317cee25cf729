# One call per deliverable, loadable module, test and benchmark, so that a
# folder's CMakeLists.txt stays a few lines long.
#
#   vexo_library(qvutl SOURCES a.cpp b.cpp LIBS qvclasslib PUBLIC_LIBS ...)
#       shared library libqvutl.so in the module directory; the folder's own
#       directory is on its users' include path.
#   vexo_module(qvded SOURCES ... LIBS ...)
#       loadable module qvded.so (no "lib" prefix), found by name at run time.
# Libraries and modules install into the program's module directory
# (lib/vexo), except the tests' and benchmarks' own modules.
#   vexo_test(utility_tests SOURCES tests/x.cpp LIBS qvutl)
#       GoogleTest executable registered with CTest, one CTest entry per test.
#   vexo_x11_test(journey_tests SOURCES tests/x.cpp LIBS vexo_journey)
#       a vexo_test whose every test process starts its own X server and
#       window manager before main (cmake/x11env.cpp), for the tests that
#       need real focus, activation and window placement.
#   vexo_bench(archive_bench SOURCES archive_bench.cpp LIBS qvclasslib)
#       Google Benchmark executable; `make bench` runs every one.
#   vexo_fuzz(archive SOURCES tests/fuzz_archive.cpp LIBS qvclasslib FOUND tests/fuzz/archive)
#       a libFuzzer target for one reader (fuzz/fuzztarget.h): in the fuzz build
#       (make fuzz) the program fuzz_archive; in the test build the test
#       fuzz_archive_replay, which reads its seeds and every input in FOUND.

include_guard(GLOBAL)

function(_vexo_common target)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  target_sources(${target} PRIVATE ${A_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(A_LIBS)
    target_link_libraries(${target} PRIVATE ${A_LIBS})
  endif()
  if(A_PUBLIC_LIBS)
    target_link_libraries(${target} PUBLIC ${A_PUBLIC_LIBS})
  endif()
endfunction()

set(VEXO_INSTALL_MODULE_DIR lib/vexo)

function(vexo_library name)
  add_library(${name} SHARED)
  _vexo_common(${name} ${ARGN})
  # A deliverable must not leave symbols for its users to resolve. What it
  # uses of its own (functions, vtables, type records, data) is bound when it
  # is linked, so that the loader looks none of it up at start; what may be
  # defined in several libraries at once (inline functions' statics,
  # templates' data) stays one object for all. The programs that link it are
  # compiled not to copy its data (CMakeLists.txt).
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,-Bsymbolic)
  install(TARGETS ${name} LIBRARY DESTINATION ${VEXO_INSTALL_MODULE_DIR})
endfunction()

function(vexo_module name)
  add_library(${name} MODULE)
  set_target_properties(${name} PROPERTIES PREFIX "")
  _vexo_common(${name} ${ARGN})
  # As a library: every name it uses found when it is linked (the program
  # binds a module's calls at their first call, not when loading it), its
  # own functions and data bound to itself.
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,-Bsymbolic)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  if(NOT A_SOURCES MATCHES "(^|;|/)(tests|bench)/" AND NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "/bench$")
    install(TARGETS ${name} LIBRARY DESTINATION ${VEXO_INSTALL_MODULE_DIR})
  endif()
endfunction()

function(vexo_test name)
  if(NOT VEXO_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest_main vexo_testenv)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  include(GoogleTest)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

function(vexo_x11_test name)
  if(NOT VEXO_TESTS)
    return()
  endif()
  vexo_test(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vexo_x11env)
endfunction()

function(vexo_bench name)
  if(NOT VEXO_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY VEXO_BENCHMARKS ${name})
endfunction()

function(vexo_fuzz name)
  cmake_parse_arguments(A "" "FOUND" "SOURCES;LIBS" ${ARGN})
  set(found ${CMAKE_CURRENT_SOURCE_DIR}/${A_FOUND})
  if(VEXO_FUZZ)
    add_executable(fuzz_${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/libfuzzer_main.cpp)
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz
                                                    ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(fuzz_${name} PRIVATE ${A_LIBS} ${VEXO_FUZZER_LIB})
    set_property(GLOBAL APPEND PROPERTY VEXO_FUZZ_TARGETS fuzz_${name})
    set_property(GLOBAL APPEND PROPERTY VEXO_FUZZ_LINES "fuzz_${name} ${found}")
  elseif(VEXO_TESTS)
    vexo_test(fuzz_${name}_replay
      SOURCES ${A_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp LIBS ${A_LIBS})
    target_include_directories(fuzz_${name}_replay PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
    target_compile_definitions(fuzz_${name}_replay PRIVATE VEXO_FUZZ_FOUND="${found}")
    # A case added to the folder rebuilds the replay, so that its tests are
    # listed again and the new case runs.
    file(GLOB found_files CONFIGURE_DEPENDS ${found}/*)
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp APPEND
                 PROPERTY OBJECT_DEPENDS ${found_files})
  endif()
endfunction()
