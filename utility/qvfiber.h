// The stack switch under the cooperative tasks (library-internal). A stack
// is named by the pointer saved when it was suspended; switching saves the
// running stack's pointer where the caller says and continues another.
//
// On x86-64 the switch is our own (qvfiber_x86_64.S): it resumes with an
// indirect jump and can be tail-called, so that a yield made as the last
// act of a function continues straight in that function's caller, with no
// return the processor would mispredict. Elsewhere it is built on
// Boost.Context; both keep the same contract:
//   Switch(save, to, data): *save := the running stack; continue `to`; the
//     value is the data of the switch that continues this stack again.
//   SwitchOnTop(save, to, data, fn): the same, but `to` first runs fn(data)
//     inside its pending Switch, which answers fn's value or throws what
//     fn throws.
//   Make<Entry>(top, size): a stack below top that runs Entry(data) with
//     the data of the first switch to it; Entry never returns.
//   Control(): the floating-point control words of the running stack.
//   SwitchKnown(save, to, data, control): Switch for a caller whose
//     control words are known to be `control` (read earlier with Control()
//     and not changed since): they are kept without being read again.
#pragma once

#include <cstddef>
#include <cstdint>

#include <boost/context/detail/fcontext.hpp>

namespace qvfiber_boost {

namespace bctx = boost::context::detail;

// What a switch hands over: where the switched-to side must store the
// suspended context (only it learns it), the data, and what to run first.
struct Handover {
  void** save;
  void* data;
  void* (*fn)(void*);
};

inline void* Switch(void** save, void* to, void* data) {
  Handover out{save, data, nullptr};
  bctx::transfer_t back = bctx::jump_fcontext(to, &out);
  auto* in = static_cast<Handover*>(back.data);
  if (in->save) *in->save = back.fctx;
  return in->data;
}

inline bctx::transfer_t OnTop(bctx::transfer_t from) {
  auto* in = static_cast<Handover*>(from.data);
  *in->save = from.fctx;
  // The handover stays valid: its owner is suspended until switched to.
  in->save = nullptr;
  in->data = in->fn(in->data);
  return {nullptr, in};
}

inline void* SwitchOnTop(void** save, void* to, void* data, void* (*fn)(void*)) {
  Handover out{save, data, fn};
  bctx::transfer_t back = bctx::ontop_fcontext(to, &out, &OnTop);
  auto* in = static_cast<Handover*>(back.data);
  if (in->save) *in->save = back.fctx;
  return in->data;
}

template <void (*Entry)(void*)>
void Start(bctx::transfer_t from) {
  auto* in = static_cast<Handover*>(from.data);
  *in->save = from.fctx;
  Entry(in->data);
}

template <void (*Entry)(void*)>
void* Make(void* top, size_t size) {
  return bctx::make_fcontext(top, size, &Start<Entry>);
}

// Boost.Context keeps the control words in every switch by itself.
inline uint64_t Control() { return 0; }
inline void* SwitchKnown(void** save, void* to, void* data, uint64_t) {
  return Switch(save, to, data);
}

}  // namespace qvfiber_boost

#if defined(__x86_64__) && defined(__ELF__)
extern "C" void* QvFiberSwitch(void** save, void* to, void* data);
extern "C" void* QvFiberSwitchOnTop(void** save, void* to, void* data, void* (*fn)(void*));
extern "C" void* QvFiberMake(void* top, void (*entry)(void*));
extern "C" void* QvFiberSwitchKnown(void** save, void* to, void* data, uint64_t control);
extern "C" uint64_t QvFiberControl();
// The same switch with an int answer, so that a function answering int can
// end in it as a tail call (the answer is the low half of the data).
extern "C" int QvFiberSwitchInt(void** save, void* to, intptr_t data) __asm__("QvFiberSwitch");

namespace qvfiber_native {

inline void* Switch(void** save, void* to, void* data) { return QvFiberSwitch(save, to, data); }
inline int SwitchInt(void** save, void* to, intptr_t data) {
  return QvFiberSwitchInt(save, to, data);
}
inline void* SwitchOnTop(void** save, void* to, void* data, void* (*fn)(void*)) {
  return QvFiberSwitchOnTop(save, to, data, fn);
}
template <void (*Entry)(void*)>
void* Make(void* top, size_t) {
  return QvFiberMake(top, Entry);
}
inline uint64_t Control() { return QvFiberControl(); }
inline void* SwitchKnown(void** save, void* to, void* data, uint64_t control) {
  return QvFiberSwitchKnown(save, to, data, control);
}

}  // namespace qvfiber_native

namespace qvfiber = qvfiber_native;
#else
namespace qvfiber_boost {
inline int SwitchInt(void** save, void* to, intptr_t data) {
  return static_cast<int>(reinterpret_cast<intptr_t>(Switch(save, to, reinterpret_cast<void*>(data))));
}
}  // namespace qvfiber_boost
namespace qvfiber = qvfiber_boost;
#endif
