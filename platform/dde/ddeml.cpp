// Instances, handles, conversations and the wire. One thread; nothing here
// locks. Objects that a callback may end (a conversation, an instance) are
// held by shared pointers while a frame of theirs is being served.
#include "ddeml.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A frame: 32-bit length of what follows, a kind byte, the fields. A frame
// larger than this ends the conversation: no peer needs more, and a length
// read off the wire never decides an allocation beyond it.
constexpr uint32_t kMaxFrame = 512u << 20;
// A connect (every server of the service together) unless the caller sets
// its own time.
constexpr int kConnectTimeoutMs = 10000;
// Conversations one listening socket keeps at once; more are closed as they
// come, so that peers can never take the descriptors the user's files need.
constexpr int kMaxServerConnections = 256;
// Connections that have not asked for their topic yet: a new one beyond
// these pushes out the oldest, so that idle ones never keep a real peer out.
constexpr int kMaxPendingConnections = 32;
// A connection that has not asked for its topic by then is closed.
constexpr int kConnectWindowMs = 3000;
// After accept fails (no descriptor, no memory) the socket rests this long.
constexpr int kAcceptRestMs = 500;
// Output waiting for a peer that does not read: past this the conversation
// ends. One frame of any size may always wait alone.
constexpr size_t kMaxQueuedOutput = 32u << 20;

// The values travel as the byte after the frame length, so both ends must agree on them. Clients
// send kConnect and kXact; servers send the other three.
enum Kind : uint8_t {
  kConnect = 1,       // pid, instance, service, topic
  kConnectReply = 2,  // accepted
  kXact = 3,          // id, type, format, item, has data, data
  kXactReply = 4,     // id, result flags, has data, data
  kAdvData = 5,       // topic, item, format, has data, data
};

// ---- string handles
struct Atom {
  // Keeps the spelling of whoever made the atom first; later makers with other letter case share
  // it.
  std::string text;
  int count = 0;
};
std::map<HSZ, Atom>& Atoms() {
  static std::map<HSZ, Atom> atoms;
  return atoms;
}
HSZ g_nextAtom = 0xC000;

// Compares without regard to case, so "Sheet" and "SHEET" have one handle. 0 means that there is
// none.
HSZ FindAtom(const std::string& text) {
  for (auto& [h, a] : Atoms())
    if (strcasecmp(a.text.c_str(), text.c_str()) == 0) return h;
  return 0;
}
// Each call adds one reference, which the caller must give back with ReleaseAtom, whether the atom
// is new or found.
HSZ MakeAtom(const std::string& text) {
  if (HSZ h = FindAtom(text)) {
    ++Atoms()[h].count;
    return h;
  }
  HSZ h = g_nextAtom++;
  Atoms()[h] = Atom{text, 1};
  return h;
}
// The atom goes with its last reference. An unknown handle is ignored.
void ReleaseAtom(HSZ h) {
  auto it = Atoms().find(h);
  if (it != Atoms().end() && --it->second.count <= 0) Atoms().erase(it);
}
// Returns a copy, so the text outlives the atom. An unknown handle, 0 included, gives empty text.
std::string AtomText(HSZ h) {
  auto it = Atoms().find(h);
  return it == Atoms().end() ? std::string() : it->second.text;
}

// ---- data handles
struct Data {
  std::vector<uint8_t> bytes;
  unsigned format = 0;
  // A counted reference, given back by FreeData.
  HSZ item = 0;
};
std::map<HDDEDATA, Data>& Datas() {
  static std::map<HDDEDATA, Data> datas;
  return datas;
}
// Data handles stay clear of the flag values callbacks answer.
HDDEDATA g_nextData = 0x100000;

// Takes the bytes over and adds a reference to the item when that atom exists. The handle stays
// valid until FreeData, so the receiver has to free it.
HDDEDATA NewData(std::vector<uint8_t> bytes, unsigned format, HSZ item) {
  HDDEDATA h = g_nextData++;
  // When the counter wraps round to a small value, it starts again above the range of the flags.
  if (g_nextData < 0x100000) g_nextData = 0x100000;
  Data& d = Datas()[h];
  d.bytes = std::move(bytes);
  d.format = format;
  if (item && Atoms().count(item)) {
    ++Atoms()[item].count;
    d.item = item;
  }
  return h;
}
// A handle that is gone is passed over, so the serving code may free its input handle after a
// callback that has already freed it.
void FreeData(HDDEDATA h) {
  auto it = Datas().find(h);
  if (it == Datas().end()) return;
  if (it->second.item) ReleaseAtom(it->second.item);
  Datas().erase(it);
}

// ---- wire helpers
void PutU32(std::string& out, uint32_t v) {
  // Lowest byte first: 0x0102 goes out as 02 01 00 00. Reader::U32 puts it together the same way.
  char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  out.append(b, 4);
}
void PutStr(std::string& out, const std::string& s) {
  PutU32(out, static_cast<uint32_t>(s.size()));
  out += s;
}
// A null pointer writes a single 0 byte for "no data". An empty vector writes 1 and a length of 0,
// so the peer can tell the two apart.
void PutBytes(std::string& out, const std::vector<uint8_t>* bytes) {
  out.push_back(bytes ? 1 : 0);
  if (bytes) {
    PutU32(out, static_cast<uint32_t>(bytes->size()));
    out.append(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
}

// Reads the fields of one frame in the order they were written. Once a field runs past the end, ok
// turns false and stays so; the values are then 0 or empty, so a caller may read several fields
// and test ok once.
struct Reader {
  const uint8_t* p;
  size_t left;
  bool ok = true;
  uint32_t U32() {
    // The comma expression marks the failure and returns 0 in one step.
    if (left < 4) return ok = false, 0;
    uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
    p += 4, left -= 4;
    return v;
  }
  uint8_t U8() {
    if (left < 1) return ok = false, 0;
    --left;
    return *p++;
  }
  std::string Str() {
    uint32_t n = U32();
    // The length is compared with what is left before the string is built, so it cannot ask for
    // more memory than the frame holds.
    if (!ok || n > left) return ok = false, std::string();
    std::string s(reinterpret_cast<const char*>(p), n);
    p += n, left -= n;
    return s;
  }
  // False means either "no data" or a broken frame; ok tells which.
  bool Bytes(std::vector<uint8_t>& out) {
    if (!U8()) return false;
    uint32_t n = U32();
    if (!ok || n > left) return ok = false;
    out.assign(p, p + n);
    p += n, left -= n;
    return true;
  }
};

// ---- sockets and their owners
struct Instance;
struct Conv;

// One open descriptor, either listening or carrying a conversation. Bytes in `in` wait to become
// whole frames; those in `out` from outPos on still have to be sent.
struct Socket {
  int fd = -1;
  std::string in;
  std::string out;
  size_t outPos = 0;
  bool listening = false;
  // Nothing more is sent, but the entry stays in Sockets() until ReapDead or ReadOn ends it.
  bool dead = false;
  // What was last asked for by Watch. The watcher hears only of changes to these, and Pump builds
  // its poll list from them.
  bool watchedRead = false, watchedWrite = false;
  std::shared_ptr<Conv> conv;  // a conversation's connection
  uint32_t inst = 0;         // a listening socket's instance
  std::string service;       // a listening socket's service
  std::string path;
  // The connections a listening socket has open, shared with each of them.
  std::shared_ptr<int> connections;
  // Steady-clock ms: a server connection's last moment to ask for its
  // topic; a resting listening socket's end of rest. 0: none.
  int64_t deadline = 0;
};

struct AdviseLink {
  std::string item;
  unsigned format;
  // The client is told of a change without the data and has to request it.
  bool warm;
};

// An answer kept under its transaction id, from the time ServeFrame reads it until the waiting
// client takes it.
struct Reply {
  bool arrived = false;
  uint32_t flags = 0;
  bool hasData = false;
  std::vector<uint8_t> data;
};

// One end of a conversation. A program talking to itself has two of these, one for the client and
// one for the server. The handle stays 0 until the connect is accepted, and only then does the
// conversation enter Convs().
struct Conv {
  HCONV handle = 0;
  uint32_t inst = 0;
  bool server = false;
  bool sameInstance = false;
  bool established = false;  // server: after the connect was accepted
  bool closed = false;
  int fd = -1;
  HSZ service = 0, topic = 0;  // counted
  std::vector<AdviseLink> links;
  // Answers are matched by id, so the late answer to a transaction that timed out is not taken for
  // the answer to the next one.
  uint32_t nextId = 1;
  std::map<uint32_t, Reply> replies;
  // Client: set while connecting.
  bool connectAnswered = false, connectAccepted = false;
  // Server: a transaction whose answer the callback gives later; nothing
  // more of the conversation is read until it has.
  bool blocked = false;
  uint32_t blockedId = 0;
};

struct Instance {
  uint32_t id = 0;
  PFNDDECALLBACK callback = nullptr;
  uint32_t flags = 0;
  unsigned lastError = 0;
  std::vector<int> listeners;
  int connectTimeoutMs = kConnectTimeoutMs;
};

// Keyed by descriptor, a number the system hands out again after a close. Code that held on to one
// across a callback has to look it up again.
std::map<int, std::shared_ptr<Socket>>& Sockets() {
  static std::map<int, std::shared_ptr<Socket>> s;
  return s;
}
std::map<HCONV, std::shared_ptr<Conv>>& Convs() {
  static std::map<HCONV, std::shared_ptr<Conv>> c;
  return c;
}
std::map<uint32_t, Instance>& Instances() {
  static std::map<uint32_t, Instance> i;
  return i;
}
uint32_t g_nextInst = 1;
HCONV g_nextConv = 0x10;
// How many ForeignServersOnly live now.
int g_foreignOnly = 0;

// Whether the socket file (SERVICE.pid.instance) is of a server of this
// process.
bool OwnProcessFile(const std::string& file) {
  // In SHEET.4711.2 the dots are at 5 and 10, so the four characters between them, 4711, are
  // compared with this process's id.
  const size_t first = file.find('.');
  const size_t second = first == std::string::npos ? first : file.find('.', first + 1);
  if (second == std::string::npos) return false;
  return file.substr(first + 1, second - first - 1) == std::to_string(getpid());
}
// The outside event loop, if there is one. Without it the sockets are served only while Pump runs.
const vexo::dde::Watcher* g_watcher = nullptr;
void (*g_waitHook)() = nullptr;

Instance* FindInstance(uint32_t id) {
  auto it = Instances().find(id);
  return it == Instances().end() ? nullptr : &it->second;
}
void SetError(uint32_t inst, unsigned err) {
  if (Instance* i = FindInstance(inst)) i->lastError = err;
}

// A steady clock, so that setting the system time does not move the deadlines.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Sockets whose peer went away or that were cut off while being written,
// ended by ReapDead outside the code that found them.
std::vector<int>& Doomed() {
  static std::vector<int> doomed;
  return doomed;
}

// Works out from the socket's state what to wait for, and must run again whenever dead, deadline,
// blocked or the output changes. Writing is watched only while output is left, because an idle
// socket is nearly always writable and would keep waking the loop.
void Watch(Socket& s) {
  bool resting = s.listening && s.deadline != 0;
  bool blocked = s.conv && s.conv->blocked;
  bool r = !s.dead && !resting && !blocked, w = !s.dead && s.outPos < s.out.size();
  if (r == s.watchedRead && w == s.watchedWrite) return;
  s.watchedRead = r, s.watchedWrite = w;
  if (g_watcher) g_watcher->update(s.fd, r, w);
}

// Takes the socket out of the watcher and the map before closing it, since the number may then go
// to a new socket. A listening socket's file is removed here as well, which withdraws the service.
void CloseSocket(int fd) {
  auto it = Sockets().find(fd);
  if (it == Sockets().end()) return;
  std::shared_ptr<Socket> s = it->second;
  s->dead = true;
  if (g_watcher && (s->watchedRead || s->watchedWrite)) g_watcher->update(fd, false, false);
  if (!s->path.empty()) unlink(s->path.c_str());
  // The listening socket shares the counter but is not counted in it.
  if (!s->listening && s->connections) --*s->connections;
  s->connections.reset();
  Sockets().erase(it);
  close(fd);
}

void Flush(Socket& s) {
  while (s.outPos < s.out.size()) {
    // MSG_NOSIGNAL turns a write to a vanished peer into an error, where a signal would otherwise
    // end the program.
    ssize_t n = send(s.fd, s.out.data() + s.outPos, s.out.size() - s.outPos, MSG_NOSIGNAL);
    if (n > 0) {
      s.outPos += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The peer's buffer is full; the rest stays in `out`, and Watch below asks to be told when
    // there is room.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    s.dead = true;  // the peer went away; reading finds the end
    // Only noted here, because the caller may be walking the conversations or be inside one.
    // ReapDead ends it later.
    Doomed().push_back(s.fd);
    break;
  }
  if (s.outPos == s.out.size()) {
    s.out.clear();
    s.outPos = 0;
  }
  Watch(s);
}

void SendFrame(int fd, uint8_t kind, const std::string& body) {
  auto it = Sockets().find(fd);
  if (it == Sockets().end()) return;
  Socket& s = *it->second;
  if (s.dead) return;
  size_t waiting = s.out.size() - s.outPos;
  // The 5 are the length field and the kind byte. With 20 MiB waiting, a further 13 MiB pass the
  // 32 MiB limit; the same frame with nothing waiting is queued whatever its size.
  if (waiting > 0 && waiting + body.size() + 5 > kMaxQueuedOutput) {
    // The peer reads nothing of what it asks for: it is cut off rather than
    // letting its answers fill the memory.
    s.dead = true;
    s.out.clear();
    s.outPos = 0;
    Watch(s);
    Doomed().push_back(fd);
    return;
  }
  // The length counts the kind byte but not itself: a body of 4 bytes is announced as 5 and takes
  // 9 on the wire.
  PutU32(s.out, static_cast<uint32_t>(body.size() + 1));
  s.out.push_back(static_cast<char>(kind));
  s.out += body;
  Flush(s);
}

// Every callback goes through here. It may end the conversation or the whole instance, so callers
// check c->closed or look the instance up again before they go on. A missing instance answers 0.
HDDEDATA Call(uint32_t inst, unsigned type, unsigned format, HCONV conv, HSZ a, HSZ b,
              HDDEDATA data, uint32_t d1, uint32_t d2) {
  Instance* i = FindInstance(inst);
  if (!i || !i->callback) return 0;
  PFNDDECALLBACK cb = i->callback;
  return cb(type, format, conv, a, b, data, d1, d2);
}

// Ends a conversation on this side; the peer sees its socket close.
void EndConv(const std::shared_ptr<Conv>& c, bool notify) {
  if (c->closed) return;
  // Set before anything else, so that a callback which disconnects the same conversation again
  // finds nothing to do.
  c->closed = true;
  if (c->fd >= 0) {
    auto it = Sockets().find(c->fd);
    // A last try to send what is queued, such as the refusal of a connect.
    if (it != Sockets().end()) Flush(*it->second);
    CloseSocket(c->fd);
    c->fd = -1;
  }
  HCONV h = c->handle;
  // The handles of the conversation are still counted during this callback and are released after
  // it. A conversation that was never established ends without a word.
  if (notify && h && c->established)
    Call(c->inst, XTYP_DISCONNECT, 0, h, 0, 0, 0, 0, c->sameInstance ? 1 : 0);
  if (h) Convs().erase(h);
  if (c->service) ReleaseAtom(c->service);
  if (c->topic) ReleaseAtom(c->topic);
  c->service = c->topic = 0;
}

// A closed conversation is not found, even while its disconnect callback runs and it is still in
// the map.
std::shared_ptr<Conv> FindConv(HCONV h) {
  auto it = Convs().find(h);
  return it == Convs().end() || it->second->closed ? nullptr : it->second;
}

// ---- serving frames
void ServeConnect(const std::shared_ptr<Conv>& c, Reader& r, int listenInst,
                  const std::string& listenService) {
  // The fields are read in the order DdeConnect wrote them; each declarator is finished before the
  // next one starts.
  uint32_t pid = r.U32(), peerInst = r.U32();
  std::string service = r.Str(), topic = r.Str();
  bool accepted = false;
  if (r.ok && strcasecmp(service.c_str(), listenService.c_str()) == 0) {
    c->sameInstance = pid == static_cast<uint32_t>(getpid()) && peerInst == c->inst;
    HSZ hTopic = MakeAtom(topic), hService = MakeAtom(service);
    HDDEDATA ok = Call(c->inst, XTYP_CONNECT, 0, 0, hTopic, hService, 0, 0, c->sameInstance);
    // Checked again after the callback, which may have accepted and then ended the instance.
    if (ok && !c->closed && FindInstance(c->inst)) {
      auto it = Sockets().find(c->fd);
      // The topic has been asked for, so the window for idle connections no longer applies.
      if (it != Sockets().end()) it->second->deadline = 0;
      c->handle = g_nextConv++;
      c->topic = hTopic, c->service = hService;
      c->established = true;
      // Entered before the confirmation, so that the callback can already use the handle it is
      // given.
      Convs()[c->handle] = c;
      Call(c->inst, XTYP_CONNECT_CONFIRM, 0, c->handle, hTopic, hService, 0, 0, c->sameInstance);
      // The confirmation callback may have disconnected at once; the peer is then not told that it
      // was accepted.
      accepted = !c->closed;
    } else {
      // On success the conversation keeps these two references and EndConv releases them; here
      // nobody took them.
      ReleaseAtom(hTopic);
      ReleaseAtom(hService);
    }
  }
  (void)listenInst;
  std::string body;
  PutU32(body, accepted ? 1 : 0);
  if (c->fd >= 0) SendFrame(c->fd, kConnectReply, body);
  if (!accepted) EndConv(c, false);
}

void ServeXact(const std::shared_ptr<Conv>& c, Reader& r) {
  uint32_t id = r.U32(), type = r.U32(), format = r.U32();
  std::string item = r.Str();
  std::vector<uint8_t> bytes;
  bool hasData = r.Bytes(bytes);
  // A frame that ends too early ends the conversation, as nothing after it could be relied on.
  if (!r.ok) return EndConv(c, true);
  uint32_t flags = 0;
  HDDEDATA answer = 0;
  HSZ hItem = item.empty() ? 0 : MakeAtom(item);
  // This handle belongs to this function and is freed after the callback, so a callback that needs
  // the bytes later must copy them.
  HDDEDATA in = hasData ? NewData(std::move(bytes), format, hItem) : 0;
  // Without the modifier bits, an advise start with XTYPF_NODATA reaches the same case as one
  // without.
  unsigned base = type & ~(XTYPF_NODATA | XTYPF_ACKREQ);
  switch (base) {
    case XTYP_REQUEST:
      answer = Call(c->inst, XTYP_REQUEST, format, c->handle, c->topic, hItem, 0, 0, 0);
      flags = answer ? DDE_FACK : 0;
      break;
    case XTYP_POKE:
      flags = Call(c->inst, XTYP_POKE, format, c->handle, c->topic, hItem, in, 0, 0);
      break;
    case XTYP_EXECUTE:
      flags = Call(c->inst, XTYP_EXECUTE, 0, c->handle, c->topic, 0, in, 0, 0);
      if (flags == CBR_BLOCK && !c->closed) {
        // Answered later (vexo::dde::AnswerBlocked); until then the
        // conversation's further frames wait unread.
        if (in) FreeData(in);
        if (hItem) ReleaseAtom(hItem);
        c->blocked = true;
        c->blockedId = id;
        auto it = Sockets().find(c->fd);
        if (it != Sockets().end()) Watch(*it->second);
        return;
      }
      // The callback asked to answer later but the conversation has ended, so no answer is owed.
      if (flags == CBR_BLOCK) flags = 0;
      break;
    case XTYP_ADVSTART: {
      HDDEDATA ok = Call(c->inst, XTYP_ADVSTART, format, c->handle, c->topic, hItem, 0, 0, 0);
      if (ok && !c->closed) {
        auto& links = c->links;
        // A new link on the same item replaces the old one, whatever its format, so a change is
        // reported once for each item.
        links.erase(std::remove_if(links.begin(), links.end(),
                                   [&](const AdviseLink& l) {
                                     return strcasecmp(l.item.c_str(), item.c_str()) == 0;
                                   }),
                    links.end());
        links.push_back({item, format, (type & XTYPF_NODATA) != 0});
        flags = DDE_FACK;
      }
      break;
    }
    case XTYP_ADVSTOP: {
      auto& links = c->links;
      auto it = std::find_if(links.begin(), links.end(), [&](const AdviseLink& l) {
        return strcasecmp(l.item.c_str(), item.c_str()) == 0;
      });
      // The callback hears only of links that existed. For an unknown item the flags stay 0, which
      // the client sees as not processed.
      if (it != links.end()) {
        links.erase(it);
        Call(c->inst, XTYP_ADVSTOP, format, c->handle, c->topic, hItem, 0, 0, 0);
        flags = DDE_FACK;
      }
      break;
    }
    default:
      break;
  }
  if (in) FreeData(in);
  std::string body;
  PutU32(body, id);
  PutU32(body, flags & 0xFFFF);
  auto d = Datas().find(answer);
  // Only a request's answer is a data handle. The callback gives it away: its bytes are copied
  // into the frame and the handle is freed.
  if (base == XTYP_REQUEST && d != Datas().end()) {
    PutBytes(body, &d->second.bytes);
    FreeData(answer);
  } else {
    PutBytes(body, nullptr);
  }
  if (hItem) ReleaseAtom(hItem);
  // The callback may have ended the conversation, and then there is nowhere to send the answer.
  if (!c->closed && c->fd >= 0) SendFrame(c->fd, kXactReply, body);
}

// The client's side of an advise link. The handles live only for the callback; to keep a string
// beyond it, the callback has to call DdeKeepStringHandle. A link without data passes 0 for the
// data.
void ServeAdvData(const std::shared_ptr<Conv>& c, Reader& r) {
  std::string topic = r.Str(), item = r.Str();
  uint32_t format = r.U32();
  std::vector<uint8_t> bytes;
  bool hasData = r.Bytes(bytes);
  if (!r.ok) return EndConv(c, true);
  HSZ hTopic = MakeAtom(topic), hItem = MakeAtom(item);
  HDDEDATA in = hasData ? NewData(std::move(bytes), format, hItem) : 0;
  Call(c->inst, XTYP_ADVDATA, format, c->handle, hTopic, hItem, in, 0, 0);
  if (in) FreeData(in);
  ReleaseAtom(hTopic);
  ReleaseAtom(hItem);
}

void ServeFrame(const std::shared_ptr<Conv>& c, const std::shared_ptr<Socket>& s, uint8_t kind,
                Reader& r) {
  if (c->server) {
    // Until the topic is accepted the only frame allowed is the connect; after that, only
    // transactions are.
    if (!c->established) {
      if (kind != kConnect) return EndConv(c, false);
      Instance* i = FindInstance(c->inst);
      if (!i) return EndConv(c, false);
      return ServeConnect(c, r, static_cast<int>(c->inst), s->service);
    }
    if (kind == kXact) return ServeXact(c, r);
    return EndConv(c, true);
  }
  switch (kind) {
    case kConnectReply:
      // Only recorded here. The DdeConnect that is pumping the loop finds it and finishes the
      // connect.
      c->connectAnswered = true;
      c->connectAccepted = r.U32() == 1 && r.ok;
      return;
    case kXactReply: {
      uint32_t id = r.U32();
      Reply rep;
      rep.flags = r.U32();
      rep.hasData = r.Bytes(rep.data);
      rep.arrived = r.ok;
      if (!r.ok) return EndConv(c, true);
      c->replies[id] = std::move(rep);
      return;
    }
    case kAdvData:
      return ServeAdvData(c, r);
    default:
      return EndConv(c, true);
  }
}

void WakeForDeadlines();

// Ends the oldest of a listening socket's connections that have not asked
// for a topic, when there are as many as may be.
void PushOutOldestPending(const std::shared_ptr<Socket>& ls) {
  int pending = 0;
  std::shared_ptr<Socket> oldest;
  // Connections of one listening socket are known by the counter they share with it.
  for (auto& [fd, s] : Sockets()) {
    if (s->listening || s->connections != ls->connections || !s->conv || s->conv->established ||
        !s->conv->server || s->dead)
      continue;
    ++pending;
    // Each deadline is the time of accepting plus the same window, so the earliest deadline marks
    // the oldest connection.
    if (!oldest || s->deadline < oldest->deadline) oldest = s;
  }
  // Done after the loop, because EndConv removes the socket from the map being walked.
  if (pending >= kMaxPendingConnections && oldest) EndConv(oldest->conv, false);
}

void AcceptOn(const std::shared_ptr<Socket>& ls) {
  // A round takes what one wake-up brings, not an endless stream.
  for (int round = 0; round < 4 * kMaxServerConnections; ++round) {
    int fd = accept4(ls->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // An interrupted call, or a peer that left before it was accepted; the next in the queue may
      // be fine.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      // Out of descriptors or memory: the socket stays ready, so asking at
      // once again would only spin. It rests, and is asked again after.
      ls->deadline = NowMs() + kAcceptRestMs;
      Watch(*ls);
      WakeForDeadlines();
      return;
    }
    // Asked before anything is read, so a connection from another user never reaches a callback.
    if (!vexo::dde::CheckPeer(fd, geteuid())) {
      close(fd);
      continue;
    }
    if (!ls->connections) ls->connections = std::make_shared<int>(0);
    if (*ls->connections >= kMaxServerConnections) {
      // The peer sees its connection end at once rather than waiting.
      close(fd);
      continue;
    }
    PushOutOldestPending(ls);
    auto c = std::make_shared<Conv>();
    c->server = true;
    c->inst = ls->inst;
    c->fd = fd;
    auto s = std::make_shared<Socket>();
    s->fd = fd;
    s->service = ls->service;
    s->conv = c;
    s->connections = ls->connections;
    // Taken back by CloseSocket, which every end of the connection goes through.
    ++*s->connections;
    s->deadline = NowMs() + kConnectWindowMs;
    Sockets()[fd] = s;
    Watch(*s);
    WakeForDeadlines();
  }
}

// Ends what was found dead while it could not be ended (the peer went away
// during a write, or was cut off).
void ReapDead() {
  std::vector<int> doomed;
  // Swapped out first, since the callbacks run by EndConv may add to the list while it is walked.
  doomed.swap(Doomed());
  for (int fd : doomed) {
    auto it = Sockets().find(fd);
    // The number may belong to a new and live socket by now, so only one still marked dead is
    // ended.
    if (it == Sockets().end() || !it->second->dead) continue;
    std::shared_ptr<Socket> s = it->second;
    if (s->conv) EndConv(s->conv, true);
    else CloseSocket(fd);
  }
}

// The nearest deadline of any socket, 0 for none.
int64_t NextDeadline() {
  int64_t next = 0;
  for (auto& [fd, s] : Sockets())
    if (s->deadline && (!next || s->deadline < next)) next = s->deadline;
  return next;
}

void ReadOn(const std::shared_ptr<Socket>& s);

// Conversations answered late whose buffered frames wait to be served.
std::vector<int>& Resumed() {
  static std::vector<int> resumed;
  return resumed;
}

// Closes connections that never asked for a topic in time, lets resting
// listening sockets accept again and serves what waited behind a late
// answer.
void RunDeadlines() {
  std::vector<int> resumed;
  resumed.swap(Resumed());
  for (int fd : resumed) {
    auto it = Sockets().find(fd);
    if (it == Sockets().end()) continue;
    std::shared_ptr<Socket> s = it->second;
    // Even with nothing new to receive, ReadOn serves the whole frames already in the buffer.
    if (!s->dead && s->conv && !s->conv->blocked) ReadOn(s);
  }
  int64_t now = NowMs();
  // Collected first, because ending a connection changes the map.
  std::vector<std::shared_ptr<Socket>> due;
  for (auto& [fd, s] : Sockets())
    if (s->deadline && s->deadline <= now) due.push_back(s);
  for (auto& s : due) {
    // Ending an earlier one may have closed this socket, and its number may already be in use
    // again, so the object itself is compared.
    if (!Sockets().count(s->fd) || Sockets()[s->fd] != s) continue;
    // Must come before Watch, which takes a deadline on a listening socket as a sign that it
    // rests.
    s->deadline = 0;
    if (s->listening) {
      Watch(*s);
    } else if (s->conv && !s->conv->established) {
      EndConv(s->conv, false);
    }
  }
  ReapDead();
  WakeForDeadlines();
}

void WakeForDeadlines() {
  if (!g_watcher || !g_watcher->wake) return;
  int64_t next = NextDeadline();
  // The extra millisecond makes up for rounding, so the wake-up does not come just before the
  // deadline and find nothing due. A deadline already past asks for 1 ms.
  if (next) g_watcher->wake(static_cast<int>(std::max<int64_t>(next - NowMs(), 0) + 1));
}

void ReadOn(const std::shared_ptr<Socket>& s) {
  char buf[65536];
  bool eof = false;
  for (;;) {
    ssize_t n = recv(s->fd, buf, sizeof buf, 0);
    if (n > 0) {
      s->in.append(buf, static_cast<size_t>(n));
      // Enough for the largest frame is in the buffer; the rest waits in the system until the next
      // turn.
      if (s->in.size() > kMaxFrame + 5) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Reached by an orderly end and by errors alike; both mean that nothing more will come.
    eof = true;
    break;
  }
  std::shared_ptr<Conv> c = s->conv;
  size_t pos = 0;
  // Tested again after each frame, because serving it may close or block the conversation.
  while (c && !c->closed && !c->blocked && !s->dead && s->in.size() - pos >= 4) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s->in.data()) + pos;
    uint32_t len = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
    // The length includes the kind byte, so 0 cannot occur in a proper frame. One above the limit
    // is refused before its bytes are waited for.
    if (len == 0 || len > kMaxFrame) {
      EndConv(c, true);
      return;
    }
    if (s->in.size() - pos - 4 < len) break;
    // A copy, because a callback that pumps the loop can change `in` meanwhile. With a length of 5
    // the body is the 4 bytes from offset 5, and the next frame starts at offset 9.
    std::string frame = s->in.substr(pos + 5, len - 1);
    uint8_t kind = p[4];
    pos += 4 + len;
    Reader r{reinterpret_cast<const uint8_t*>(frame.data()), frame.size()};
    // A nested pump inside the callback may read this socket again: hand it
    // the rest of the input first.
    s->in.erase(0, pos);
    pos = 0;
    ServeFrame(c, s, kind, r);
  }
  if (pos) s->in.erase(0, pos);
  // Frames that came before the peer closed have been served by the loop above, unless the
  // conversation is blocked.
  if (c && !c->closed && (eof || s->dead)) EndConv(c, true);
  else if (!c && eof) CloseSocket(s->fd);
}

void Serve(int fd, bool readable, bool writable) {
  // The socket may have been closed by a callback served earlier in the same round.
  auto it = Sockets().find(fd);
  if (it == Sockets().end()) return;
  std::shared_ptr<Socket> s = it->second;
  if (s->listening) {
    if (s->deadline == 0) AcceptOn(s);
    return;
  }
  if (writable) Flush(*s);
  // Output of a blocked conversation still goes out above; only its further frames have to wait.
  if (s->conv && s->conv->blocked && !s->dead) return;
  if (readable || s->dead) ReadOn(s);
}

std::string Upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  return s;
}

// A service's socket file: the service, upper case, then the process and
// instance, so that several instances and programs offer one service.
bool ServiceFileMatches(const std::string& file, const std::string& service) {
  // The service "sheet" gives the prefix "SHEET.", which matches SHEET.4711.2 but not
  // SHEETS.4711.2.
  std::string prefix = Upper(service) + ".";
  return file.size() > prefix.size() && file.compare(0, prefix.size(), prefix) == 0 &&
         file.find('/', prefix.size()) == std::string::npos &&
         file.find('.', prefix.size()) != std::string::npos;
}

// The name becomes part of a file name: a slash would lead out of the folder, and a dot would
// shift the fields that OwnProcessFile reads.
bool ValidServiceName(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (char ch : s)
    if (ch == '/' || ch == '.' || ch == '\0' || static_cast<unsigned char>(ch) < 32) return false;
  return true;
}

// Waits by running the loop, so other conversations and callbacks are served meanwhile, and a
// server in this same process can give the answer.
bool WaitReply(const std::shared_ptr<Conv>& c, uint32_t id, int timeoutMs) {
  // The condition is a plain function pointer that cannot capture anything, so its data travels in
  // this struct. The shared pointer keeps the conversation alive during the wait.
  struct W {
    std::shared_ptr<Conv> c;
    uint32_t id;
  } w{c, id};
  return vexo::dde::PumpUntil(
      [](void* p) {
        W* w = static_cast<W*>(p);
        return w->c->closed || w->c->replies.count(w->id) != 0;
      },
      &w, timeoutMs);
}

}  // namespace

// ---------------------------------------------------------------- instances

unsigned DdeInitialize(uint32_t* inst, PFNDDECALLBACK callback, uint32_t flags, uint32_t) {
  if (!inst || !callback) return DMLERR_INVALIDPARAMETER;
  // An id that is in use only gets a new callback and flags; its conversations and services stay.
  if (*inst && FindInstance(*inst)) {
    Instance* i = FindInstance(*inst);
    i->callback = callback;
    i->flags = flags;
    return DMLERR_NO_ERROR;
  }
  uint32_t id = g_nextInst++;
  Instance& i = Instances()[id];
  i.id = id;
  i.callback = callback;
  i.flags = flags;
  *inst = id;
  return DMLERR_NO_ERROR;
}

int DdeUninitialize(uint32_t inst) {
  Instance* i = FindInstance(inst);
  if (!i) return 0;
  // Collected first, because EndConv erases from the map. The instance's own callback is not told
  // of these ends.
  std::vector<std::shared_ptr<Conv>> mine;
  for (auto& [h, c] : Convs())
    if (c->inst == inst) mine.push_back(c);
  for (auto& c : mine) EndConv(c, false);
  // Server connections not yet established belong to the instance too.
  std::vector<int> pending;
  for (auto& [fd, s] : Sockets()) {
    auto c = s->conv;
    if ((c && c->inst == inst) || (s->listening && s->inst == inst)) pending.push_back(fd);
  }
  for (int fd : pending) {
    // Looked up again for each number, as an earlier step may have closed it.
    auto it = Sockets().find(fd);
    if (it == Sockets().end()) continue;
    if (auto c = it->second->conv) EndConv(c, false);
    else CloseSocket(fd);
  }
  Instances().erase(inst);
  return 1;
}

unsigned DdeGetLastError(uint32_t inst) {
  Instance* i = FindInstance(inst);
  if (!i) return DMLERR_DLL_NOT_INITIALIZED;
  unsigned e = i->lastError;
  // Reading clears the error, so a second call returns 0 unless something failed in between.
  i->lastError = 0;
  return e;
}

HDDEDATA DdeNameService(uint32_t inst, HSZ service, HSZ, unsigned command) {
  Instance* i = FindInstance(inst);
  if (!i) return 0;
  std::string name = AtomText(service);
  if (command & DNS_UNREGISTER) {
    std::vector<int> gone;
    for (int fd : i->listeners) {
      auto it = Sockets().find(fd);
      // Without a service name, every service of the instance is withdrawn. Conversations already
      // accepted have sockets of their own and go on.
      if (it != Sockets().end() && (!service || strcasecmp(it->second->service.c_str(),
                                                           name.c_str()) == 0))
        gone.push_back(fd);
    }
    for (int fd : gone) {
      CloseSocket(fd);
      i->listeners.erase(std::remove(i->listeners.begin(), i->listeners.end(), fd),
                         i->listeners.end());
    }
    return 1;
  }
  if (!(command & DNS_REGISTER)) return 0;
  if (!ValidServiceName(name)) return SetError(inst, DMLERR_INVALIDPARAMETER), 0;
  std::string dir = vexo::dde::SocketDirectory();
  if (dir.empty()) return SetError(inst, DMLERR_SYS_ERROR), 0;
  std::string path = dir + "/" + Upper(name) + "." + std::to_string(getpid()) + "." +
                     std::to_string(inst);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The address field has a fixed size; a longer path is refused rather than cut, which would name
  // another file.
  if (path.size() >= sizeof addr.sun_path) return SetError(inst, DMLERR_SYS_ERROR), 0;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return SetError(inst, DMLERR_SYS_ERROR), 0;
  // A file left by an ended process with the same id would make bind fail.
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return SetError(inst, DMLERR_SYS_ERROR), 0;
  }
  // The mode bind gives the file depends on the umask; this leaves it to the owner alone.
  chmod(path.c_str(), 0600);
  auto s = std::make_shared<Socket>();
  s->fd = fd;
  s->listening = true;
  s->inst = inst;
  s->service = name;
  s->path = path;
  Sockets()[fd] = s;
  i->listeners.push_back(fd);
  Watch(*s);
  return 1;
}

// ---------------------------------------------------------------- strings

HSZ DdeCreateStringHandle(uint32_t inst, const char* text, int) {
  if (!FindInstance(inst) || !text) return 0;
  return MakeAtom(text);
}

int DdeFreeStringHandle(uint32_t, HSZ hsz) {
  if (!Atoms().count(hsz)) return 0;
  ReleaseAtom(hsz);
  return 1;
}

int DdeKeepStringHandle(uint32_t, HSZ hsz) {
  auto it = Atoms().find(hsz);
  if (it == Atoms().end()) return 0;
  // One more reference, so that a handle passed to a callback can outlive the call. It has to be
  // freed like any other.
  ++it->second.count;
  return 1;
}

uint32_t DdeQueryString(uint32_t, HSZ hsz, char* buffer, uint32_t size, int) {
  auto it = Atoms().find(hsz);
  if (it == Atoms().end()) {
    if (buffer && size) buffer[0] = '\0';
    return 0;
  }
  const std::string& t = it->second.text;
  if (buffer && size) {
    // Leaves room for the terminator: a buffer of 4 gets "She" from "Sheet", and 3 is returned.
    // Without a buffer, the full length is returned.
    size_t n = std::min<size_t>(t.size(), size - 1);
    std::memcpy(buffer, t.data(), n);
    buffer[n] = '\0';
    return static_cast<uint32_t>(n);
  }
  return static_cast<uint32_t>(t.size());
}

int DdeCmpStringHandles(HSZ a, HSZ b) {
  if (a == b) return 0;
  int r = strcasecmp(AtomText(a).c_str(), AtomText(b).c_str());
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- data

HDDEDATA DdeCreateDataHandle(uint32_t inst, const void* source, uint32_t size, uint32_t offset,
                             HSZ item, unsigned format, unsigned) {
  if (!FindInstance(inst)) return 0;
  // Both are bounded on their own, so their sum is at most 1 GiB and cannot wrap in 32 bits.
  if (size > kMaxFrame || offset > kMaxFrame) return SetError(inst, DMLERR_MEMORY_ERROR), 0;
  std::vector<uint8_t> bytes(size + offset);
  // The bytes before the offset stay zero.
  if (source && size) std::memcpy(bytes.data() + offset, source, size);
  return NewData(std::move(bytes), format, item);
}

HDDEDATA DdeAddData(HDDEDATA data, const void* source, uint32_t size, uint32_t offset) {
  auto it = Datas().find(data);
  if (it == Datas().end()) return 0;
  // Summed in 64 bits: an offset of 0xFFFFFFFF with a size of 2 would wrap to 1 in 32 bits and
  // pass the check below.
  uint64_t end = uint64_t(offset) + size;
  if (end > kMaxFrame) return 0;
  auto& b = it->second.bytes;
  // Grows the block but never shrinks it; a gap before the offset is filled with zeros.
  if (b.size() < end) b.resize(end);
  if (source && size) std::memcpy(b.data() + offset, source, size);
  return data;
}

uint32_t DdeGetData(HDDEDATA data, void* buffer, uint32_t size, uint32_t offset) {
  auto it = Datas().find(data);
  if (it == Datas().end()) return 0;
  const auto& b = it->second.bytes;
  // Without a buffer the whole size is returned, and the offset plays no part.
  if (!buffer) return static_cast<uint32_t>(b.size());
  if (offset >= b.size()) return 0;
  // The offset is below the size here, so the difference cannot wrap. Of 10 bytes, 5 asked for at
  // offset 8 give 2.
  uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(b.size() - offset));
  std::memcpy(buffer, b.data() + offset, n);
  return n;
}

const uint8_t* DdeAccessData(HDDEDATA data, uint32_t* size) {
  auto it = Datas().find(data);
  if (it == Datas().end()) {
    if (size) *size = 0;
    return nullptr;
  }
  if (size) *size = static_cast<uint32_t>(it->second.bytes.size());
  // Points into the stored block, so it holds only until DdeAddData makes the block grow or the
  // handle is freed.
  return it->second.bytes.data();
}

int DdeFreeDataHandle(HDDEDATA data) {
  if (!Datas().count(data)) return 0;
  FreeData(data);
  return 1;
}

// ---------------------------------------------------------------- conversations

HCONV DdeConnect(uint32_t inst, HSZ service, HSZ topic, const void*) {
  Instance* i = FindInstance(inst);
  if (!i) return 0;
  std::string name = AtomText(service), topicText = AtomText(topic);
  // An empty name is not valid, so a service handle of 0 does not stand for any service.
  if (!ValidServiceName(name) || !topic) return SetError(inst, DMLERR_NO_CONV_ESTABLISHED), 0;
  std::string dir = vexo::dde::SocketDirectory();
  if (dir.empty()) return SetError(inst, DMLERR_SYS_ERROR), 0;
  std::vector<std::pair<struct timespec, std::string>> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string f = e->d_name;
      if (!ServiceFileMatches(f, name)) continue;
      if (g_foreignOnly > 0 && OwnProcessFile(f)) continue;
      struct stat st {};
      // lstat does not follow links, so a link placed in the folder is passed over.
      if (lstat((dir + "/" + f).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
      files.push_back({st.st_mtim, f});
    }
    closedir(d);
  }
  // The server registered longest is asked first; equal times are settled by name, so the order is
  // the same on each call.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    if (a.first.tv_sec != b.first.tv_sec) return a.first.tv_sec < b.first.tv_sec;
    if (a.first.tv_nsec != b.first.tv_nsec) return a.first.tv_nsec < b.first.tv_nsec;
    return a.second < b.second;
  });
  // The whole connect keeps to the instance's time; each server gets at
  // most its share of what is left, so that a hung one never keeps the
  // later ones from being asked.
  const int64_t end = NowMs() + i->connectTimeoutMs;
  for (size_t n = 0; n < files.size(); ++n) {
    int64_t left = end - NowMs();
    if (left <= 0) break;
    // With 10000 ms left and four servers, the first may take 2500 ms. If it refuses after 10 ms,
    // the second may take 9990 / 3 = 3330 ms.
    int share = static_cast<int>(std::max<int64_t>(left / static_cast<int64_t>(files.size() - n), 1));
    const std::string path = dir + "/" + files[n].second;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) continue;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      int err = errno;
      if (err == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        socklen_t len = sizeof err;
        // A socket also becomes writable when its connect failed, so the outcome has to be read
        // from SO_ERROR.
        if (poll(&p, 1, share) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
            err == 0) {
          err = 0;
        } else if (err == EINPROGRESS) {
          err = ETIMEDOUT;
        }
      }
      if (err != 0) {
        // Nobody listens: a program that ended without withdrawing it. A
        // full queue (EAGAIN) is a server that does not accept just now.
        if (err == ECONNREFUSED) unlink(path.c_str());
        close(fd);
        continue;
      }
    }
    if (!vexo::dde::CheckPeer(fd, geteuid())) {
      close(fd);
      continue;
    }
    // Known only through its socket for now. With a handle of 0, a refusal ends it without any
    // callback.
    auto c = std::make_shared<Conv>();
    c->inst = inst;
    c->fd = fd;
    auto s = std::make_shared<Socket>();
    s->fd = fd;
    s->conv = c;
    Sockets()[fd] = s;
    Watch(*s);
    std::string body;
    PutU32(body, static_cast<uint32_t>(getpid()));
    PutU32(body, inst);
    PutStr(body, name);
    PutStr(body, topicText);
    SendFrame(fd, kConnect, body);
    // Worked out anew, because the connect above may have used part of the time.
    left = end - NowMs();
    share = static_cast<int>(std::max<int64_t>(left / static_cast<int64_t>(files.size() - n), 1));
    // The loop runs while the client waits, so a server in this same process can accept the
    // connection and answer.
    vexo::dde::PumpUntil(
        [](void* p) {
          auto* c = static_cast<Conv*>(p);
          return c->closed || c->connectAnswered;
        },
        c.get(), share);
    // A callback served during the wait may have ended the instance.
    if (!c->closed && c->connectAccepted && FindInstance(inst)) {
      c->handle = g_nextConv++;
      c->established = true;
      // The conversation takes references of its own, which EndConv releases; the caller keeps its
      // handles.
      c->service = MakeAtom(name);
      c->topic = MakeAtom(topicText);
      Convs()[c->handle] = c;
      return c->handle;
    }
    EndConv(c, false);
    // The instance may have gone inside a callback served meanwhile.
    i = FindInstance(inst);
    if (!i) return 0;
  }
  SetError(inst, DMLERR_NO_CONV_ESTABLISHED);
  return 0;
}

int DdeDisconnect(HCONV conv) {
  std::shared_ptr<Conv> c = FindConv(conv);
  if (!c) return 0;
  // This side's callback is not called. The peer finds its socket closed and gets the disconnect
  // there.
  EndConv(c, false);
  return 1;
}

HDDEDATA DdeClientTransaction(const void* data, uint32_t size, HCONV conv, HSZ item,
                              unsigned format, unsigned type, uint32_t timeout, uint32_t* result) {
  if (result) *result = 0;
  std::shared_ptr<Conv> c = FindConv(conv);
  // Only the client's end may start a transaction.
  if (!c || c->server) return 0;
  unsigned base = type & ~(XTYPF_NODATA | XTYPF_ACKREQ);
  if (base != XTYP_REQUEST && base != XTYP_POKE && base != XTYP_EXECUTE &&
      base != XTYP_ADVSTART && base != XTYP_ADVSTOP)
    return SetError(c->inst, DMLERR_INVALIDPARAMETER), 0;
  // An execute carries a command and no item; the others are about one.
  if (base != XTYP_EXECUTE && !item) return SetError(c->inst, DMLERR_INVALIDPARAMETER), 0;
  // The caller's data: raw bytes, or (size -1) a data handle it gives away.
  std::vector<uint8_t> bytes;
  bool hasData = false;
  if (base == XTYP_POKE || base == XTYP_EXECUTE) {
    if (size == 0xFFFFFFFFu) {
      HDDEDATA h = static_cast<HDDEDATA>(reinterpret_cast<uintptr_t>(data));
      auto it = Datas().find(h);
      if (it == Datas().end()) return SetError(c->inst, DMLERR_INVALIDPARAMETER), 0;
      bytes = it->second.bytes;
      // The handle is used up here, whether or not the transaction succeeds, so the caller must
      // not free it again.
      FreeData(h);
    } else if (data) {
      bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    // Also set for a null pointer, so the server gets an empty block rather than none.
    hasData = true;
  }
  uint32_t id = c->nextId++;
  std::string body;
  PutU32(body, id);
  PutU32(body, type);
  PutU32(body, format);
  PutStr(body, AtomText(item));
  PutBytes(body, hasData ? &bytes : nullptr);
  uint32_t inst = c->inst;
  SendFrame(c->fd, kXact, body);
  // The limit keeps a timeout such as 0xFFFFFFFF from turning into a negative int, which would end
  // the wait at once.
  if (!WaitReply(c, id, static_cast<int>(std::min<uint32_t>(timeout, 0x7FFFFFFF)))) {
    c->replies.erase(id);
    unsigned err = c->closed ? DMLERR_SERVER_DIED
                   : base == XTYP_REQUEST ? DMLERR_DATAACKTIMEOUT
                   : base == XTYP_POKE    ? DMLERR_POKEACKTIMEOUT
                   : base == XTYP_EXECUTE ? DMLERR_EXECACKTIMEOUT
                   : base == XTYP_ADVSTART ? DMLERR_ADVACKTIMEOUT
                                           : DMLERR_UNADVACKTIMEOUT;
    SetError(inst, err);
    return 0;
  }
  Reply rep = std::move(c->replies[id]);
  // Taken out at once, so the map does not keep an answer that has been used.
  c->replies.erase(id);
  if (result) *result = rep.flags;
  if (!(rep.flags & DDE_FACK)) {
    SetError(inst, base == XTYP_REQUEST ? DMLERR_NOTPROCESSED : DMLERR_NOTPROCESSED);
    return 0;
  }
  if (base == XTYP_REQUEST) {
    if (!rep.hasData) return SetError(inst, DMLERR_NOTPROCESSED), 0;
    // The new handle belongs to the caller, who has to free it with DdeFreeDataHandle.
    return NewData(std::move(rep.data), format, item);
  }
  return 1;
}

int DdePostAdvise(uint32_t inst, HSZ topic, HSZ item) {
  if (!FindInstance(inst)) return 0;
  std::string topicText = AtomText(topic), itemText = AtomText(item);
  // Collected before any callback runs, as a callback may end conversations and change the map.
  std::vector<std::shared_ptr<Conv>> targets;
  for (auto& [h, c] : Convs())
    if (c->server && c->inst == inst && !c->closed &&
        strcasecmp(AtomText(c->topic).c_str(), topicText.c_str()) == 0)
      targets.push_back(c);
  // Counted beforehand, so that the callback learns how many links are still to come after the
  // current one: for three links it sees 2, 1 and 0.
  uint32_t count = 0;
  for (auto& c : targets)
    for (auto& l : c->links)
      if (strcasecmp(l.item.c_str(), itemText.c_str()) == 0) ++count;
  for (auto& c : targets) {
    // A copy, because the callback may pump the loop, and an advise start or stop served there
    // changes the list.
    std::vector<AdviseLink> links = c->links;
    for (auto& l : links) {
      if (c->closed) break;
      if (strcasecmp(l.item.c_str(), itemText.c_str()) != 0) continue;
      --count;
      std::string body;
      PutStr(body, topicText);
      PutStr(body, l.item);
      PutU32(body, l.format);
      if (l.warm) {
        PutBytes(body, nullptr);
      } else {
        HSZ hItem = MakeAtom(l.item);
        HDDEDATA d = Call(inst, XTYP_ADVREQ, l.format, c->handle, c->topic, hItem, 0, count, 0);
        ReleaseAtom(hItem);
        auto it = Datas().find(d);
        // The callback gave no data, so this link gets no message this time.
        if (it == Datas().end()) continue;
        PutBytes(body, &it->second.bytes);
        FreeData(d);
      }
      if (!c->closed && c->fd >= 0) SendFrame(c->fd, kAdvData, body);
    }
  }
  // A client that stopped reading may have been cut off by the sends above; it is ended now that
  // the walk is over.
  ReapDead();
  return 1;
}

// ---------------------------------------------------------------- the loop

namespace vexo::dde {

// A counter and not a flag, so that these objects may be nested. While one lives, DdeConnect
// passes over the services of this process.
ForeignServersOnly::ForeignServersOnly() { ++g_foreignOnly; }
ForeignServersOnly::~ForeignServersOnly() { --g_foreignOnly; }

namespace {
std::string& DirectoryProblem() {
  static std::string problem;
  return problem;
}
}  // namespace

std::string SocketDirectory() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  // A relative path would depend on the current folder, so only an absolute one is taken.
  // Otherwise the folder is in /tmp, with the user's id in its name.
  std::string base = runtime && *runtime == '/' ? runtime : "/tmp";
  std::string dir = base + (runtime && *runtime == '/' ? "/vexo-dde"
                                                       : "/vexo-dde-" + std::to_string(geteuid()));
  std::string& problem = DirectoryProblem();
  // The text always belongs to the latest call, and is empty after a success.
  problem.clear();
  // A folder that already exists is fine here; the checks below decide whether it may be used.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = "the DDE folder " + dir + " cannot be made (" + std::strerror(errno) + ")";
    return {};
  }
  struct stat st {};
  // lstat looks at the name itself, so a link to a proper folder is refused as well.
  if (lstat(dir.c_str(), &st) != 0) {
    problem = "the DDE folder " + dir + " cannot be read (" + std::strerror(errno) + ")";
    return {};
  }
  if (!S_ISDIR(st.st_mode)) {
    problem = "the DDE folder " + dir + " is not a folder (a link or a file stands there)";
    return {};
  }
  // Anyone can make a folder in /tmp, so another user may have made this one first.
  if (st.st_uid != geteuid()) {
    problem = "the DDE folder " + dir + " belongs to another user";
    return {};
  }
  // No bit for the group or others may be set: 0700 passes, while 0750 leaves 050 and is refused.
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    problem = "the DDE folder " + dir + " may be entered by other users (mode " + mode + ")";
    return {};
  }
  return dir;
}

std::string SocketDirectoryProblem() { return DirectoryProblem(); }

void SetConnectTimeout(uint32_t inst, int timeoutMs) {
  // At least 1 ms, because DdeConnect asks no server once its time is used up.
  if (Instance* i = FindInstance(inst)) i->connectTimeoutMs = std::max(timeoutMs, 1);
}

// Sends the answer that ServeXact held back. Returns 0 when the conversation has ended or waits
// for no answer, so a second answer has no effect.
int AnswerBlocked(HCONV conv, HDDEDATA flags) {
  auto it = Convs().find(conv);
  if (it == Convs().end()) return 0;
  std::shared_ptr<Conv> c = it->second;
  if (c->closed || !c->server || !c->blocked) return 0;
  // Cleared before the answer is sent, so that Watch asks for reading again.
  c->blocked = false;
  std::string body;
  PutU32(body, c->blockedId);
  PutU32(body, flags & 0xFFFF);
  PutBytes(body, nullptr);
  SendFrame(c->fd, kXactReply, body);
  auto s = Sockets().find(c->fd);
  if (s != Sockets().end()) {
    Watch(*s->second);
    // Frames that came meanwhile are in the buffer already, and no wake-up
    // would bring them: they are served at the next turn of the loop, not
    // inside whatever gave the answer (a task's end).
    Resumed().push_back(c->fd);
    if (g_watcher && g_watcher->wake) g_watcher->wake(0);
  }
  return 1;
}

void HandleDeadlines() { RunDeadlines(); }

// Equality only: even root's connection is refused unless this process runs as root.
bool PeerUidAllowed(uid_t peer, uid_t self) { return peer == self; }

bool CheckPeer(int fd, uid_t self) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  // The system records the peer's user when the connection is made, so the peer cannot state
  // another one.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
    return false;
  return PeerUidAllowed(cred.uid, self);
}

void SetWatcher(const Watcher* watcher) {
  // The old watcher is told to drop what it watches before it is replaced.
  if (g_watcher)
    for (auto& [fd, s] : Sockets())
      if (s->watchedRead || s->watchedWrite) g_watcher->update(fd, false, false);
  g_watcher = watcher;
  for (auto& [fd, s] : Sockets()) {
    // Reset so that Watch sees a change and reports to the new watcher. With no watcher the flags
    // are still set, as Pump depends on them.
    s->watchedRead = s->watchedWrite = false;
    Watch(*s);
  }
}

void HandleReady(int fd, bool readable, bool writable) {
  Serve(fd, readable, writable);
  // Sends made while serving may have found dead peers; they are ended here, outside the code that
  // found them.
  ReapDead();
}

void SetWaitHook(void (*hook)()) { g_waitHook = hook; }

int Pump(int timeoutMs) {
  if (g_waitHook) g_waitHook();
  std::vector<pollfd> fds;
  for (auto& [fd, s] : Sockets()) {
    // What nobody waits for (a resting listening socket, a conversation
    // whose answer is still being worked out) is left alone.
    short events = static_cast<short>((s->watchedRead ? POLLIN : 0) | (s->watchedWrite ? POLLOUT : 0));
    if (events) fds.push_back({fd, events, 0});
  }
  if (int64_t next = NextDeadline()) {
    int64_t until = std::max<int64_t>(next - NowMs(), 0) + 1;
    // A negative timeout means to wait without limit; a deadline bounds it, so that it is met even
    // when no socket stirs.
    if (timeoutMs < 0 || until < timeoutMs) timeoutMs = static_cast<int>(until);
  }
  int served = 0;
  if (fds.empty()) {
    // With nothing to poll it sleeps for at most 50 ms, so that a caller in a loop can look at its
    // condition again.
    if (timeoutMs > 0) usleep(static_cast<useconds_t>(std::min(timeoutMs, 50)) * 1000);
  } else if (poll(fds.data(), fds.size(), timeoutMs) > 0) {
    for (auto& p : fds) {
      if (!p.revents) continue;
      ++served;
      // A hang-up or an error counts as readable, since it is the read that finds the end and
      // closes the conversation.
      Serve(p.fd, (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0, (p.revents & POLLOUT) != 0);
    }
  }
  // Runs also when no socket was ready: a deadline may have passed, or frames may wait behind a
  // late answer.
  RunDeadlines();
  return served;
}

bool PumpUntil(bool (*done)(void*), void* data, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the time, so one that already holds succeeds even with a
  // timeout of 0.
  while (!done(data)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    // Waits in slices of at most 100 ms, so the condition is looked at regularly even if it
    // changes without any socket traffic.
    Pump(static_cast<int>(std::min<long long>(left, 100)));
  }
  return true;
}

}  // namespace vexo::dde
