// The DDE management library's model, between the processes of one user:
// instances with a callback, string handles (case-insensitive atoms), data
// handles, services, conversations, synchronous transactions (request,
// poke, execute, hot and warm advise loops) and their time-outs.
//
// A registered service is a listening Unix domain socket in the user's own
// DDE folder ($XDG_RUNTIME_DIR/vexo-dde, which only its owner may enter);
// a conversation is one connection, carrying framed messages. Every peer's
// user id is checked when it connects, on both ends. Callbacks run on the
// thread that pumps: the window layer's event loop (ddeqt.h) or, while a
// synchronous transaction waits, the transaction itself, so a server in the
// same process answers and callbacks may start transactions of their own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

using HSZ = uint32_t;
using HCONV = uint32_t;
// A data handle, or the flags a callback answers (DDE_FACK, TRUE).
using HDDEDATA = uint32_t;

using PFNDDECALLBACK = HDDEDATA (*)(unsigned type, unsigned format, HCONV conv, HSZ hsz1, HSZ hsz2,
                                    HDDEDATA data, uint32_t data1, uint32_t data2);

// Transaction classes and types, with the flag bits the types carry.
inline constexpr unsigned XCLASS_BOOL = 0x1000, XCLASS_DATA = 0x2000, XCLASS_FLAGS = 0x4000,
                          XCLASS_NOTIFICATION = 0x8000;
inline constexpr unsigned XTYPF_NOBLOCK = 0x0002, XTYPF_NODATA = 0x0004, XTYPF_ACKREQ = 0x0008;
inline constexpr unsigned XTYP_ERROR = 0x0000 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr unsigned XTYP_ADVDATA = 0x0010 | XCLASS_FLAGS;
inline constexpr unsigned XTYP_ADVREQ = 0x0020 | XCLASS_DATA | XTYPF_NOBLOCK;
inline constexpr unsigned XTYP_ADVSTART = 0x0030 | XCLASS_BOOL;
inline constexpr unsigned XTYP_ADVSTOP = 0x0040 | XCLASS_NOTIFICATION;
inline constexpr unsigned XTYP_EXECUTE = 0x0050 | XCLASS_FLAGS;
inline constexpr unsigned XTYP_CONNECT = 0x0060 | XCLASS_BOOL | XTYPF_NOBLOCK;
inline constexpr unsigned XTYP_CONNECT_CONFIRM = 0x0070 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr unsigned XTYP_XACT_COMPLETE = 0x0080 | XCLASS_NOTIFICATION;
inline constexpr unsigned XTYP_POKE = 0x0090 | XCLASS_FLAGS;
inline constexpr unsigned XTYP_REGISTER = 0x00A0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr unsigned XTYP_REQUEST = 0x00B0 | XCLASS_DATA;
inline constexpr unsigned XTYP_DISCONNECT = 0x00C0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr unsigned XTYP_UNREGISTER = 0x00D0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr unsigned XTYP_WILDCONNECT = 0x00E0 | XCLASS_DATA | XTYPF_NOBLOCK;
inline constexpr unsigned XTYP_MASK = 0x00F0;

inline constexpr HDDEDATA DDE_FACK = 0x8000, DDE_FBUSY = 0x4000, DDE_FNOTPROCESSED = 0;
// An execute callback's answer that is given later, through
// vexo::dde::AnswerBlocked.
inline constexpr HDDEDATA CBR_BLOCK = 0xFFFFFFFFu;
inline constexpr unsigned CF_TEXT = 1;
inline constexpr int CP_WINANSI = 1004;
inline constexpr unsigned DNS_REGISTER = 1, DNS_UNREGISTER = 2;

inline constexpr unsigned DMLERR_NO_ERROR = 0, DMLERR_ADVACKTIMEOUT = 0x4000, DMLERR_BUSY = 0x4001,
                          DMLERR_DATAACKTIMEOUT = 0x4002, DMLERR_DLL_NOT_INITIALIZED = 0x4003,
                          DMLERR_DLL_USAGE = 0x4004, DMLERR_EXECACKTIMEOUT = 0x4005,
                          DMLERR_INVALIDPARAMETER = 0x4006, DMLERR_LOW_MEMORY = 0x4007,
                          DMLERR_MEMORY_ERROR = 0x4008, DMLERR_NOTPROCESSED = 0x4009,
                          DMLERR_NO_CONV_ESTABLISHED = 0x400A, DMLERR_POKEACKTIMEOUT = 0x400B,
                          DMLERR_POSTMSG_FAILED = 0x400C, DMLERR_REENTRANCY = 0x400D,
                          DMLERR_SERVER_DIED = 0x400E, DMLERR_SYS_ERROR = 0x400F,
                          DMLERR_UNADVACKTIMEOUT = 0x4010;

// ---- instances
unsigned DdeInitialize(uint32_t* inst, PFNDDECALLBACK callback, uint32_t flags, uint32_t reserved);
// Ends the instance's conversations (each peer sees a disconnect) and
// unregisters its services.
int DdeUninitialize(uint32_t inst);
// Answers the instance's last error and clears it.
unsigned DdeGetLastError(uint32_t inst);
// Registers (DNS_REGISTER) or withdraws (DNS_UNREGISTER) a service name;
// nonzero on success.
HDDEDATA DdeNameService(uint32_t inst, HSZ service, HSZ reserved, unsigned command);

// ---- string handles: one handle per text, whatever its case, counted
HSZ DdeCreateStringHandle(uint32_t inst, const char* text, int codePage);
int DdeFreeStringHandle(uint32_t inst, HSZ hsz);
int DdeKeepStringHandle(uint32_t inst, HSZ hsz);
// The text into buffer (size bytes, cut and terminated); the text's full
// length, or with no buffer the length alone. 0 for an unknown handle.
uint32_t DdeQueryString(uint32_t inst, HSZ hsz, char* buffer, uint32_t size, int codePage);
// 0 for equal texts (case-insensitive), -1 or 1 by their order.
int DdeCmpStringHandles(HSZ a, HSZ b);

// ---- data handles
HDDEDATA DdeCreateDataHandle(uint32_t inst, const void* source, uint32_t size, uint32_t offset,
                             HSZ item, unsigned format, unsigned flags);
// Grows the data as needed; answers the handle, 0 on failure.
HDDEDATA DdeAddData(HDDEDATA data, const void* source, uint32_t size, uint32_t offset);
// With no buffer the size of the data; otherwise the bytes copied.
uint32_t DdeGetData(HDDEDATA data, void* buffer, uint32_t size, uint32_t offset);
// The bytes in place, valid until the handle is freed or grows.
const uint8_t* DdeAccessData(HDDEDATA data, uint32_t* size);
int DdeFreeDataHandle(HDDEDATA data);

// ---- conversations and transactions
// Tries each server registered under the service (oldest first) until one
// accepts the topic; 0 with DMLERR_NO_CONV_ESTABLISHED when none does, or
// DMLERR_SYS_ERROR when the DDE folder cannot be used. It never blocks: a
// server whose queue is full is passed over, and all of it keeps to the
// instance's connect time (vexo::dde::SetConnectTimeout).
HCONV DdeConnect(uint32_t inst, HSZ service, HSZ topic, const void* context);
int DdeDisconnect(HCONV conv);
// Synchronous: waits up to timeout ms, serving other conversations
// meanwhile. A request answers its data (the caller frees it), the other
// types TRUE; 0 on refusal or time-out (the instance's last error tells).
// result gets the flags the server answered.
HDDEDATA DdeClientTransaction(const void* data, uint32_t size, HCONV conv, HSZ item,
                              unsigned format, unsigned type, uint32_t timeout, uint32_t* result);
// Sends every advise loop of the instance on (topic, item) its data, asking
// the callback for it (XTYP_ADVREQ) unless the loop is warm.
int DdePostAdvise(uint32_t inst, HSZ topic, HSZ item);

namespace vexo::dde {

// The folder the services live in, created mode 0700 when missing; empty
// when it cannot be had or is not the user's own (a folder that another
// user owns or others may enter is never used).
std::string SocketDirectory();
// Why the last SocketDirectory answered empty, as a sentence's object
// ("the DDE folder ... belongs to another user"); empty when it did not.
std::string SocketDirectoryProblem();
// The most a DdeConnect of the instance waits, all servers together (10 s
// unless set).
void SetConnectTimeout(uint32_t inst, int timeoutMs);
// Gives the answer (DDE_FACK, DDE_FBUSY or 0) of the execute whose callback
// answered CBR_BLOCK; the conversation's further transactions are served
// from then on. 0 when the conversation has gone or waits for nothing.
int AnswerBlocked(HCONV conv, HDDEDATA flags);
// While one lives, DdeConnect passes over the servers of this very process:
// a program that has read its own sheets itself and now asks another
// program is never answered by its own server under the same service name.
class ForeignServersOnly {
 public:
  ForeignServersOnly();
  ~ForeignServersOnly();
  ForeignServersOnly(const ForeignServersOnly&) = delete;
  ForeignServersOnly& operator=(const ForeignServersOnly&) = delete;
};
// Whether a peer of that user id may talk to a process of this one.
bool PeerUidAllowed(uid_t peer, uid_t self);
// Reads the peer's credentials from a connected socket and checks them.
bool CheckPeer(int fd, uid_t self);

// How the event loop watches the sockets: told for each socket whether it
// waits to read, to write, both or neither (then it is gone).
struct Watcher {
  void (*update)(int fd, bool read, bool write);
  // Asks for HandleDeadlines in about ms milliseconds (null: the program
  // pumps often enough by itself).
  void (*wake)(int ms) = nullptr;
};
// Null: nothing watches; the program pumps with Pump. Sockets already open
// are reported to the new watcher.
void SetWatcher(const Watcher* watcher);
// The event loop found the socket ready.
void HandleReady(int fd, bool readable, bool writable);
// The time asked for through the watcher's wake has come.
void HandleDeadlines();
// Called on every Pump (so while a synchronous transaction waits): the
// program lets its other work, its tasks, go on there.
void SetWaitHook(void (*hook)());
// Waits up to timeout ms for any socket and serves what is ready; the
// number of sockets served.
int Pump(int timeoutMs);
// Serves until the condition holds or the time is up; whether it holds.
bool PumpUntil(bool (*done)(void*), void* data, int timeoutMs);

}  // namespace vexo::dde
