// The stack switch under the tasks, both builds of it: our own on x86-64
// and the Boost.Context one used elsewhere, with the same cases.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "qvfiber.h"

#ifdef VEXO_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

constexpr size_t kStackSize = 256 * 1024;

// One stack with what the sanitizer must be told of it. The main stack's
// bounds are learnt at the first switch away from it.
struct Stack {
  void* sp = nullptr;
  void* fake = nullptr;
  const void* bottom = nullptr;
  size_t size = 0;
  void* block = nullptr;

  void Allocate() {
    block = ::mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    bottom = block;
    size = kStackSize;
  }
  char* Top() const { return static_cast<char*>(block) + kStackSize; }
  bool Holds(const void* p) const {
    return p >= block && p < static_cast<const void*>(Top());
  }
  ~Stack() {
    if (block) ::munmap(block, kStackSize);
  }
};

// Tells the sanitizer of both halves of a switch on the switching side, as
// the tasks do: the side continued may run a function before any of ours.
void Tell(Stack& from, Stack& to) {
#ifdef VEXO_SANITIZED
  __sanitizer_start_switch_fiber(&from.fake, to.bottom, to.size);
  __sanitizer_finish_switch_fiber(to.fake, &from.bottom, &from.size);
#else
  (void)from, (void)to;
#endif
}

template <class Impl>
void* Go(Stack& from, Stack& to, void* data) {
  Tell(from, to);
  return Impl::Switch(&from.sp, to.sp, data);
}

// The switch of a side that knows its control words: read just before, as
// the scheduler reads them once per pass.
template <class Impl>
void* GoKnown(Stack& from, Stack& to, void* data) {
  Tell(from, to);
  return Impl::SwitchKnown(&from.sp, to.sp, data, Impl::Control());
}

template <class Impl>
void* GoOnTop(Stack& from, Stack& to, void* data, void* (*fn)(void*)) {
  Tell(from, to);
  return Impl::SwitchOnTop(&from.sp, to.sp, data, fn);
}

#if defined(__x86_64__) && defined(__ELF__)
struct Native {
  static constexpr const char* name = "native";
  static void* Switch(void** s, void* t, void* d) { return qvfiber_native::Switch(s, t, d); }
  static void* SwitchOnTop(void** s, void* t, void* d, void* (*f)(void*)) {
    return qvfiber_native::SwitchOnTop(s, t, d, f);
  }
  static void* SwitchKnown(void** s, void* t, void* d, uint64_t c) {
    return qvfiber_native::SwitchKnown(s, t, d, c);
  }
  static uint64_t Control() { return qvfiber_native::Control(); }
  template <void (*E)(void*)>
  static void* Make(void* top, size_t size) {
    return qvfiber_native::Make<E>(top, size);
  }
};
#endif
struct Boost {
  static constexpr const char* name = "boost";
  static void* Switch(void** s, void* t, void* d) { return qvfiber_boost::Switch(s, t, d); }
  static void* SwitchOnTop(void** s, void* t, void* d, void* (*f)(void*)) {
    return qvfiber_boost::SwitchOnTop(s, t, d, f);
  }
  static void* SwitchKnown(void** s, void* t, void* d, uint64_t c) {
    return qvfiber_boost::SwitchKnown(s, t, d, c);
  }
  static uint64_t Control() { return qvfiber_boost::Control(); }
  template <void (*E)(void*)>
  static void* Make(void* top, size_t size) {
    return qvfiber_boost::Make<E>(top, size);
  }
};

// What a case's fiber works with; one case runs at a time.
struct World {
  Stack main, fiber;
  std::vector<intptr_t> received;
  std::vector<std::string> log;
  uintptr_t entryCfa = 0;
  int roundingInFiber = -1;
  unsigned mxcsrSeenInFiber = 0;
};
World* g_world;

unsigned MxcsrRounding() { return _mm_getcsr() & 0x6000u; }

template <class Impl>
class FiberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_world = &w;
    w.fiber.Allocate();
  }
  void TearDown() override {
    std::fesetround(FE_TONEAREST);
    g_world = nullptr;
  }
  template <void (*E)(void*)>
  void Make() {
    w.fiber.sp = Impl::template Make<E>(w.fiber.Top(), kStackSize);
  }
  World w;
};

#if defined(__x86_64__) && defined(__ELF__)
using Impls = ::testing::Types<Native, Boost>;
#else
using Impls = ::testing::Types<Boost>;
#endif
struct ImplName {
  template <class T>
  static std::string GetName(int) {
    return T::name;
  }
};
TYPED_TEST_SUITE(FiberTest, Impls, ImplName);

// Counts what it is given and hands back the running sum; its locals live
// across every switch.
template <class Impl>
void Summing(void* data) {
  World& w = *g_world;
  w.entryCfa = reinterpret_cast<uintptr_t>(__builtin_dwarf_cfa());
  intptr_t sum = 0;
  intptr_t in = reinterpret_cast<intptr_t>(data);
  for (;;) {
    w.received.push_back(in);
    sum += in;
    in = reinterpret_cast<intptr_t>(Go<Impl>(w.fiber, w.main, reinterpret_cast<void*>(sum)));
  }
}

TYPED_TEST(FiberTest, DataGoesBothWaysAndLocalsLastAcrossSwitches) {
  this->template Make<&Summing<TypeParam>>();
  std::vector<intptr_t> sums;
  for (intptr_t i = 1; i <= 50; ++i)
    sums.push_back(reinterpret_cast<intptr_t>(Go<TypeParam>(this->w.main, this->w.fiber, reinterpret_cast<void*>(i))));
  ASSERT_EQ(this->w.received.size(), 50u);
  for (intptr_t i = 1; i <= 50; ++i) {
    EXPECT_EQ(this->w.received[i - 1], i);
    EXPECT_EQ(sums[i - 1], i * (i + 1) / 2);
  }
  // The first code on a new stack is entered as a call from a 16-byte
  // boundary, as the ABI wants (SSE spills of locals rely on it).
  EXPECT_EQ(this->w.entryCfa % 16, 0u);
  EXPECT_TRUE(this->w.fiber.Holds(reinterpret_cast<void*>(this->w.entryCfa - 1)));
}

// Rounds upwards in its own stack only.
template <class Impl>
void RoundingUp(void*) {
  World& w = *g_world;
  std::fesetround(FE_UPWARD);
  for (;;) {
    Go<Impl>(w.fiber, w.main, nullptr);
    w.roundingInFiber = std::fegetround();
    w.mxcsrSeenInFiber = MxcsrRounding();
  }
}

// Both ways into the fiber: the plain switch, and the one that takes the
// running side's control words as known.
TYPED_TEST(FiberTest, EachStackKeepsItsOwnRoundingMode) {
  for (bool known : {false, true}) {
    SCOPED_TRACE(known ? "known" : "plain");
    World& w = this->w;
    w.fiber.sp = TypeParam::template Make<&RoundingUp<TypeParam>>(w.fiber.Top(), kStackSize);
    auto go = [&] {
      return known ? GoKnown<TypeParam>(w.main, w.fiber, nullptr)
                   : Go<TypeParam>(w.main, w.fiber, nullptr);
    };
    ASSERT_EQ(std::fesetround(FE_TONEAREST), 0);
    go();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(MxcsrRounding(), 0x0000u);
    volatile double one = 1.0, three = 3.0;
    volatile double third = one / three;
    std::fesetround(FE_DOWNWARD);
    go();
    EXPECT_EQ(w.roundingInFiber, FE_UPWARD);
    EXPECT_EQ(w.mxcsrSeenInFiber, 0x4000u);  // round up
    EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
    EXPECT_EQ(MxcsrRounding(), 0x2000u);  // round down
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(one / three, third);
    // The same words on both sides need no loading and change nothing.
    std::fesetround(FE_UPWARD);
    w.roundingInFiber = -1;
    go();
    EXPECT_EQ(w.roundingInFiber, FE_UPWARD);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    std::fesetround(FE_TONEAREST);
  }
}

// Flushes denormal results to zero in its own stack only: a word that lives
// in MXCSR alone.
template <class Impl>
void FlushingToZero(void*) {
  World& w = *g_world;
  _mm_setcsr(_mm_getcsr() | 0x8000u);
  for (;;) {
    Go<Impl>(w.fiber, w.main, nullptr);
    w.mxcsrSeenInFiber = _mm_getcsr() & 0x8000u;
  }
}

TYPED_TEST(FiberTest, EachStackKeepsItsOwnMxcsrAlone) {
  for (bool known : {false, true}) {
    SCOPED_TRACE(known ? "known" : "plain");
    World& w = this->w;
    w.fiber.sp = TypeParam::template Make<&FlushingToZero<TypeParam>>(w.fiber.Top(), kStackSize);
    auto go = [&] {
      return known ? GoKnown<TypeParam>(w.main, w.fiber, nullptr)
                   : Go<TypeParam>(w.main, w.fiber, nullptr);
    };
    go();
    EXPECT_EQ(_mm_getcsr() & 0x8000u, 0u);
    volatile float tiny = 1e-38f, tenth = 0.1f;
    EXPECT_NE(tiny * tenth, 0.0f);  // a denormal here
    w.mxcsrSeenInFiber = 0;
    go();
    EXPECT_EQ(w.mxcsrSeenInFiber, 0x8000u);
    EXPECT_EQ(_mm_getcsr() & 0x8000u, 0u);
  }
}

struct Noted {
  std::string what;
  ~Noted() { g_world->log.push_back(what); }
};

// Waits in one switch and notes how each continuation came out of it.
template <class Impl>
void Waiting(void*) {
  World& w = *g_world;
  for (;;) {
    int here = 0;
    try {
      Noted noted{"unwound"};
      void* answer = Go<Impl>(w.fiber, w.main, &here);
      w.log.push_back("answered " + std::to_string(reinterpret_cast<intptr_t>(answer)));
      noted.what = "left";
    } catch (const std::runtime_error& e) {
      w.log.push_back(std::string("caught ") + e.what());
    }
  }
}

void* AnswerOnTop(void* data) {
  int local = 0;
  g_world->log.push_back(g_world->fiber.Holds(&local) ? "on the fiber" : "elsewhere");
  return reinterpret_cast<void*>(reinterpret_cast<intptr_t>(data) * 2);
}

void* ThrowOnTop(void*) { throw std::runtime_error("stop"); }

TYPED_TEST(FiberTest, OnTopRunsInThePendingSwitchAndAnswersOrThrowsFromIt) {
  this->template Make<&Waiting<TypeParam>>();
  World& w = this->w;
  auto* firstWait = static_cast<int*>(Go<TypeParam>(w.main, w.fiber, nullptr));
  EXPECT_TRUE(w.fiber.Holds(firstWait));
  GoOnTop<TypeParam>(w.main, w.fiber, reinterpret_cast<void*>(21), &AnswerOnTop);
  GoOnTop<TypeParam>(w.main, w.fiber, nullptr, &ThrowOnTop);
  Go<TypeParam>(w.main, w.fiber, reinterpret_cast<void*>(7));
  EXPECT_EQ(w.log, (std::vector<std::string>{"on the fiber", "answered 42", "left", "unwound",
                                             "caught stop", "answered 7", "left"}));
}

#if defined(__x86_64__) && defined(__ELF__)
extern "C" void QvTestSwitchMarked(void** save, void* to, long mark, long* seen);

void Marking(void*) {
  World& w = *g_world;
  long seen[6];
  for (;;) {
    Tell(w.fiber, w.main);
    QvTestSwitchMarked(&w.fiber.sp, w.main.sp, 0x7000, seen);
    for (int i = 0; i < 6; ++i) w.received.push_back(seen[i]);
  }
}

// Each side finds its own values in the registers a call keeps, though the
// other side filled them with others meanwhile.
TEST(NativeFiber, KeepsTheRegistersACallKeeps) {
  World w;
  g_world = &w;
  w.fiber.Allocate();
  w.fiber.sp = qvfiber_native::Make<&Marking>(w.fiber.Top(), kStackSize);
  for (int round = 0; round < 3; ++round) {
    long seen[6] = {};
    Tell(w.main, w.fiber);
    QvTestSwitchMarked(&w.main.sp, w.fiber.sp, 0x100 * (round + 1), seen);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(seen[i], 0x100 * (round + 1) + i + 1) << round << " " << i;
  }
  ASSERT_EQ(w.received.size(), 12u);
  for (size_t i = 0; i < w.received.size(); ++i) EXPECT_EQ(w.received[i], 0x7000 + long(i % 6) + 1);
  g_world = nullptr;
}
#endif

}  // namespace
