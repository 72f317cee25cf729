// The reading program's frames and its start: what the interpreter itself
// needs of other programs' files. The libraries that read them are linked
// only into the reading program (qvint_foreign_read.cpp), so the program's
// own start maps none of them.
#include "qvint_foreign.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>

#include "qvint_ds.h"

// Runs the reading program as a child process and turns its answer into a Table or a thrown Error.
// ReadIsolated spawns the child with a pipe as its standard output, collects the bytes until end
// of file or the deadline, reaps the child and passes the bytes to DecodeFrame. DecodeFrame
// mirrors EncodeTable and EncodeError field by field, so the three must change together. Write
// takes another path: it loads a module on first use and calls its entry in this process.
extern char** environ;

namespace qvint::foreign {

namespace {

constexpr int kMsgFileDamaged = 549;

[[noreturn]] void Damaged(const std::string& path, Format f, const std::string& why) {
  throw Error{kMsgFileDamaged, {path, FormatName(f), why}};
}

// ---------------------------------------------------------------- the frame

// "VXIM", then 0 and the table or 1 and the error; numbers little-endian
// as this machine writes them (the frame never leaves it).
constexpr char kMagic[4] = {'V', 'X', 'I', 'M'};

// Call sites spell out T because it fixes the field's width in the frame; the matching get in
// DecodeFrame must name the same type.
template <class T>
void Put(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
// The length goes before the bytes and no terminator follows: "ab" takes 6 bytes and an empty text
// 4, the minimum that DecodeFrame counts on.
void PutText(std::string& out, const std::string& s) {
  Put<uint32_t>(out, static_cast<uint32_t>(s.size()));
  out += s;
}

// A bounds-checked cursor over bytes that must outlive it. Once ok turns false it stays false and
// get and text return empty values, so callers may read several fields before testing it. `at`
// must never pass b.size(), or the subtractions below would wrap.
struct Reader {
  const std::string& b;
  size_t at = 0;
  bool ok = true;
  template <class T>
  T get() {
    T v{};
    if (!ok || b.size() - at < sizeof v) {
      ok = false;
      return v;
    }
    // Fields follow each other without padding, so a value may start at any address; copying
    // avoids a misaligned read.
    std::memcpy(&v, b.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
  std::string text() {
    const uint32_t n = get<uint32_t>();
    if (!ok || b.size() - at < n) {
      ok = false;
      return {};
    }
    std::string s = b.substr(at, n);
    at += n;
    return s;
  }
  // A count of items of at least `each` bytes that the rest can hold.
  bool fits(uint64_t count, size_t each) {
    // Dividing the rest, rather than multiplying the count, cannot overflow. With 100 bytes left
    // and items of 8, a count of 12 passes and 13 fails.
    ok = ok && count <= (b.size() - at) / each;
    return ok;
  }
};

// ---------------------------------------------------------------- the child

std::string ThisLibraryFolder() {
  Dl_info info{};
  // The address of a function in this library leads the loader to the file it was mapped from,
  // whatever the working directory is.
  if (!dladdr(reinterpret_cast<void*>(&ReadIsolated), &info) || !info.dli_fname) return {};
  std::string file = info.dli_fname;
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

std::string Why(int status) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    // ReadIsolated reports these two signals as the time bound before it asks for a reason.
    if (sig == SIGXCPU || sig == SIGKILL) return "";
    const char* name = strsignal(sig);
    return std::string("its reader stopped with a fault (") + (name ? name : "signal") + ")";
  }
  // A fault a sanitizer caught ends the reader with a status of its own.
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    return "its reader stopped with a fault (status " + std::to_string(WEXITSTATUS(status)) + ")";
  return "its reader ended without an answer";
}

}  // namespace

const char* FormatName(Format f) {
  switch (f) {
    case Format::Excel:
      return "Excel";
    case Format::Sav:
    case Format::Por:
      return "SPSS";
    case Format::Dta:
      return "STATA";
    case Format::Sas7bdat:
    case Format::Xport:
      return "SAS";
    case Format::Dbase:
      return "dBASE";
  }
  return "";
}

// A table with one column "x" holding the single number 2.5 takes 33 bytes: 10 up to the column
// count, 5 for the name, 1 for anyText, 8 for the row count, 1 kind and 8 for the number.
std::string EncodeTable(const Table& t) {
  std::string out(kMagic, 4);
  Put<uint8_t>(out, 0);
  Put<uint8_t>(out, t.namesInFile ? 1 : 0);
  Put<uint32_t>(out, static_cast<uint32_t>(t.columns.size()));
  for (const Column& c : t.columns) {
    PutText(out, c.name);
    Put<uint8_t>(out, c.anyText ? 1 : 0);
    Put<uint64_t>(out, c.kind.size());
    // The kinds precede the values because no counts of numbers or texts are written; the decoder
    // derives both from them.
    out.append(reinterpret_cast<const char*>(c.kind.data()), c.kind.size());
    for (double v : c.numbers) Put<double>(out, v);
    for (const std::string& s : c.texts) PutText(out, s);
  }
  return out;
}

std::string EncodeError(const Error& e) {
  std::string out(kMagic, 4);
  Put<uint8_t>(out, 1);
  Put<int32_t>(out, e.id);
  Put<uint32_t>(out, static_cast<uint32_t>(e.args.size()));
  for (const std::string& a : e.args) PutText(out, a);
  return out;
}

// On false the outputs may be partly filled and must not be used. On true isError tells which of
// table and error was set.
bool DecodeFrame(const std::string& bytes, Table& table, Error& error, bool& isError) {
  Reader r{bytes};
  if (bytes.size() < 5 || std::memcmp(bytes.data(), kMagic, 4) != 0) return false;
  r.at = 4;
  const uint8_t tag = r.get<uint8_t>();
  if (tag == 1) {
    isError = true;
    error.id = r.get<int32_t>();
    const uint32_t n = r.get<uint32_t>();
    // Each insert takes at least its 4-byte length, so a false count is refused before the loop
    // starts.
    if (!r.fits(n, 4)) return false;
    error.args.clear();
    for (uint32_t i = 0; i < n && r.ok; ++i) error.args.push_back(r.text());
    // Bytes left over make the frame as invalid as bytes that are lacking.
    return r.ok && r.at == bytes.size();
  }
  if (tag != 0) return false;
  isError = false;
  table = {};
  table.namesInFile = r.get<uint8_t>() != 0;
  const uint32_t count = r.get<uint32_t>();
  // The smallest column takes 13 bytes: 4 for the name's length, 1 for anyText and 8 for the row
  // count. With 130 bytes left, at most 10 columns pass.
  if (!r.fits(count, 13) || count > static_cast<uint32_t>(kMaxColumns)) return false;
  for (uint32_t k = 0; k < count && r.ok; ++k) {
    Column c;
    c.name = r.text();
    c.anyText = r.get<uint8_t>() != 0;
    const uint64_t rows = r.get<uint64_t>();
    // Each row has one kind byte, so this check keeps both iterators below inside the buffer.
    if (!r.fits(rows, 1)) return false;
    c.kind.assign(bytes.begin() + static_cast<std::ptrdiff_t>(r.at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(r.at + rows));
    r.at += rows;
    size_t numbers = 0, texts = 0;
    // Kinds 1, 0, 2, 1 give two numbers and one text; these counts keep the decoded vectors in
    // step with the kinds.
    for (uint8_t x : c.kind) {
      if (x > 2) return false;
      numbers += x == 1;
      texts += x == 2;
    }
    // Checked before the resize, so that memory is claimed only for numbers the frame really has
    // room for.
    if (!r.fits(numbers, sizeof(double))) return false;
    c.numbers.resize(numbers);
    for (double& v : c.numbers) v = r.get<double>();
    if (!r.fits(texts, 4)) return false;
    c.texts.reserve(texts);
    for (size_t i = 0; i < texts && r.ok; ++i) c.texts.push_back(r.text());
    table.columns.push_back(std::move(c));
  }
  return r.ok && r.at == bytes.size();
}

Table ReadIsolated(Format format, const std::string& path, const Limits& limits,
                   const std::string& program) {
  const std::string reader = program.empty() ? ThisLibraryFolder() + "/vexo-import" : program;
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the started program; a stray copy of the write end
  // would hold back the end of file. The copy that dup2 puts on descriptor 1 does not inherit the
  // flag.
  if (::pipe2(fds, O_CLOEXEC) != 0)
    Damaged(path, format, std::string("its reader cannot be started: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string kind = std::to_string(static_cast<int>(format));
  const std::string seconds = std::to_string(limits.seconds), bytes = std::to_string(limits.bytes);
  // The order is format number, path, seconds, bytes. The pointers refer to the local strings
  // above, which must live until posix_spawn returns.
  std::vector<char*> argv{const_cast<char*>(reader.c_str()), const_cast<char*>(kind.c_str()),
                          const_cast<char*>(path.c_str()), const_cast<char*>(seconds.c_str()),
                          const_cast<char*>(bytes.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, reader.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    Damaged(path, format, "its reader " + reader + " cannot be started: " + std::strerror(spawned));
  }
  std::string answer;
  bool late = false;
  // A steady clock keeps the deadline in place when the system time is changed.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
  char buffer[1 << 16];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          until - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      late = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // Waiting at most a second at a time brings the loop back to the deadline check and keeps the
    // value within int.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that all write ends are closed, which is why the parent closed its own after the
    // spawn. A read error ends the loop too, and DecodeFrame then judges what has arrived.
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  // Killing comes before waitpid, which would otherwise block on a child still at work. The child
  // is not yet reaped, so its pid cannot have passed to another process.
  if (late) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // SIGXCPU comes from the processor limit that ServeRead sets, so it gets the same message as the
  // wall-clock deadline.
  if (late || (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)))
    Damaged(path, format,
            "reading it took longer than " + std::to_string(limits.seconds) + " seconds");
  Table table;
  Error error{0, {}};
  bool isError = false;
  // A whole frame counts even if the exit status is not zero; from here on the status only helps
  // to word the message.
  if (!DecodeFrame(answer, table, error, isError)) {
    std::string why = Why(status);
    // A reader out of memory ends with an abort or a fault before it can
    // answer: it had reached its bound.
    Damaged(path, format, why.empty() ? "its reader ended without an answer" : why);
  }
  if (isError) throw error;
  return table;
}

void Write(OutFormat format, const std::string& path, const std::string& typeText,
           const std::vector<OutColumn>& columns) {
  using Entry = int (*)(uint8_t, const std::string*, const std::string*,
                        const std::vector<OutColumn>*, Error*);
  // Loaded once and kept: its libraries stay mapped for the next export.
  static const Entry entry = []() -> Entry {
    // RTLD_NOW makes an unresolved symbol fail here, not in the middle of an export. A null result
    // is kept as well, so later calls throw without trying again.
    void* module = dlopen((ThisLibraryFolder() + "/qvint_writers.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlsym checks no types: the parameter list of Entry must agree with the exported function by
    // hand.
    return module ? reinterpret_cast<Entry>(dlsym(module, "QvintWriteForeign")) : nullptr;
  }();
  constexpr int kMsgNoFileReader = 548;
  if (!entry)
    throw Error{kMsgNoFileReader,
                {format == OutFormat::Dbase ? "dBASE"
                 : format == OutFormat::Dta ? "STATA"
                 : format == OutFormat::Sav || format == OutFormat::Por ? "SPSS"
                                                                         : "SAS"}};
  Error error{0, {}};
  // The entry reports failure by a nonzero result and fills `error` through the pointer; the
  // exception is raised on this side.
  if (entry(static_cast<uint8_t>(format), &path, &typeText, &columns, &error) != 0) throw error;
}

}  // namespace qvint::foreign
