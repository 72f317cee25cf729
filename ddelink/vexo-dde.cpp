// vexo-dde: talks DDE with Vexo (or any server on the same transport) from
// the command line, so that any program or language can automate it.
//
//   vexo-dde [-t ms] request SERVICE TOPIC ITEM
//   vexo-dde [-t ms] poke    SERVICE TOPIC ITEM [TEXT]     (no TEXT: standard input)
//   vexo-dde [-t ms] execute SERVICE TOPIC [TEXT]          (no TEXT: standard input)
//   vexo-dde [-t ms] advise  [-w] [-n COUNT] SERVICE TOPIC ITEM
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "ddeml.h"

namespace {

// Global because Callback has no argument of its own to bring this in: main sets it through
// DdeInitialize, and Callback and Refusal need it to look up names and errors.
uint32_t g_inst = 0;
// How many updates an advise waits for. Negative means no limit, and 0 ends the wait, which is how
// Callback tells main's loop that the conversation is gone.
long g_wanted = -1;
long g_seen = 0;

const char* kUsage =
    "usage: vexo-dde [-t ms] request SERVICE TOPIC ITEM\n"
    "       vexo-dde [-t ms] poke SERVICE TOPIC ITEM [TEXT]\n"
    "       vexo-dde [-t ms] execute SERVICE TOPIC [TEXT]\n"
    "       vexo-dde [-t ms] advise [-w] [-n COUNT] SERVICE TOPIC ITEM\n"
    "TEXT left out is read from standard input. A request prints the item's text;\n"
    "advise prints each new text as it comes (a warm link prints \"changed ITEM\").\n";

void Print(HDDEDATA data) {
  uint32_t n = 0;
  const uint8_t* p = DdeAccessData(data, &n);
  if (!p) return;
  // The text ends at its first NUL, or at the handle's size if it holds none, so the scan can't
  // run past the data.
  size_t len = strnlen(reinterpret_cast<const char*>(p), n);
  fwrite(p, 1, len, stdout);
  // A line end is added only where the text lacks one: "5" prints as "5\n", "5\n" stays as it is,
  // and empty text prints nothing.
  if (len && p[len - 1] != '\n') fputc('\n', stdout);
  fflush(stdout);
}

HDDEDATA Callback(unsigned type, unsigned, HCONV, HSZ, HSZ item, HDDEDATA data, uint32_t,
                  uint32_t) {
  if (type == XTYP_ADVDATA) {
    if (data) {
      Print(data);
    } else {
      // No data comes with a warm link's update, so only the item's name can be told, cut to fit
      // the buffer.
      char buf[256];
      DdeQueryString(g_inst, item, buf, sizeof buf, CP_WINANSI);
      printf("changed %s\n", buf);
      fflush(stdout);
    }
    // Warm and hot updates both count towards -n.
    ++g_seen;
    return DDE_FACK;
  }
  if (type == XTYP_DISCONNECT) g_wanted = 0;
  return 0;
}

std::string ReadInput() {
  // Stream buffer iterators skip no white space, so tabs and line ends reach the server as typed.
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

int Fail(const std::string& what) {
  fprintf(stderr, "vexo-dde: %s\n", what.c_str());
  return 1;
}

// Why a transaction came back without success.
std::string Refusal(const std::string& what, uint32_t flags, uint32_t timeout) {
  // Ask before any other DDE call, which could replace the last error.
  switch (DdeGetLastError(g_inst)) {
    case DMLERR_DATAACKTIMEOUT:
    case DMLERR_POKEACKTIMEOUT:
    case DMLERR_EXECACKTIMEOUT:
    case DMLERR_ADVACKTIMEOUT:
      return what + " got no answer within " + std::to_string(timeout) + " ms";
    case DMLERR_SERVER_DIED:
      return what + " ended with the conversation";
    default:
      break;
  }
  // Only poke and execute pass real flags here; a request passes 0 and so gets the plain refusal.
  if (flags & DDE_FBUSY) return what + " was refused: the server is busy with another";
  return what + " was refused";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  uint32_t timeout = 60000;
  bool warm = false;
  size_t i = 0;
  auto usage = [] {
    fputs(kUsage, stderr);
    return 2;
  };
  if (i + 1 < args.size() && args[i] == "-t") {
    timeout = static_cast<uint32_t>(strtoul(args[i + 1].c_str(), nullptr, 10));
    i += 2;
  }
  if (i >= args.size()) return usage();
  if (args[i] == "-h" || args[i] == "--help") {
    fputs(kUsage, stdout);
    return 0;
  }
  std::string verb = args[i++];
  // Options after the verb belong to advise alone; for other verbs a leading '-' is part of the
  // service name.
  if (verb == "advise")
    while (i < args.size() && args[i][0] == '-') {
      if (args[i] == "-w") {
        warm = true;
        ++i;
      } else if (args[i] == "-n" && i + 1 < args.size()) {
        g_wanted = strtol(args[i + 1].c_str(), nullptr, 10);
        i += 2;
      } else {
        return usage();
      }
    }
  // An unknown verb counts as needing three arguments here and is turned down below, before DDE
  // starts.
  size_t need = verb == "execute" ? 2 : 3;
  if (args.size() - i < need) return usage();
  std::string service = args[i], topic = args[i + 1];
  std::string item = verb == "execute" ? "" : args[i + 2];
  size_t textAt = i + need;
  if (verb != "request" && verb != "poke" && verb != "execute" && verb != "advise")
    return usage();

  if (DdeInitialize(&g_inst, Callback, 0, 0) != DMLERR_NO_ERROR)
    return Fail("the DDE transport cannot start");
  HSZ hs = DdeCreateStringHandle(g_inst, service.c_str(), CP_WINANSI);
  HSZ ht = DdeCreateStringHandle(g_inst, topic.c_str(), CP_WINANSI);
  // Capped because a larger value would not fit an int: 3000000000 becomes 2147483647. It has to
  // be set before DdeConnect, which it governs.
  vexo::dde::SetConnectTimeout(g_inst, static_cast<int>(std::min<uint32_t>(timeout, 0x7FFFFFFF)));
  HCONV conv = DdeConnect(g_inst, hs, ht, nullptr);
  if (!conv) {
    std::string problem = vexo::dde::SocketDirectoryProblem();
    if (DdeGetLastError(g_inst) == DMLERR_SYS_ERROR && !problem.empty())
      return Fail("DDE is off: " + problem);
    return Fail("no server of " + service + " answers the topic " + topic);
  }
  // An execute has no item, so its handle stays 0.
  HSZ hi = item.empty() ? 0 : DdeCreateStringHandle(g_inst, item.c_str(), CP_WINANSI);
  int rc = 0;
  if (verb == "request") {
    HDDEDATA d = DdeClientTransaction(nullptr, 0, conv, hi, CF_TEXT, XTYP_REQUEST, timeout, nullptr);
    if (!d) rc = Fail(Refusal("the request of " + item, 0, timeout));
    else Print(d);
  } else if (verb == "poke" || verb == "execute") {
    std::string text = args.size() > textAt ? args[textAt] : ReadInput();
    unsigned type = verb == "poke" ? XTYP_POKE : XTYP_EXECUTE;
    uint32_t flags = 0;
    // The size takes in the closing NUL: "5\t6" is sent as 4 bytes.
    if (!DdeClientTransaction(text.c_str(), static_cast<uint32_t>(text.size() + 1), conv, hi,
                              CF_TEXT, type, timeout, &flags))
      rc = Fail(Refusal("the " + verb, flags, timeout));
  } else {
    unsigned type = warm ? (XTYP_ADVSTART | XTYPF_NODATA) : XTYP_ADVSTART;
    if (!DdeClientTransaction(nullptr, 0, conv, hi, CF_TEXT, type, timeout, nullptr)) {
      rc = Fail("the advise loop on " + item + " was refused");
    } else {
      while (g_wanted != 0 && (g_wanted < 0 || g_seen < g_wanted)) vexo::dde::Pump(1000);
      // The loop above ends once g_seen reaches g_wanted or g_wanted is 0. If it is 0 and nothing
      // came, as when the server leaves before its first update, no stop is sent.
      if (g_wanted != 0 || g_seen > 0)
        DdeClientTransaction(nullptr, 0, conv, hi, CF_TEXT, XTYP_ADVSTOP, timeout, nullptr);
    }
  }
  // Failed transactions come through here too, so the conversation is closed before its instance
  // and rc keeps the outcome.
  DdeDisconnect(conv);
  DdeUninitialize(g_inst);
  return rc;
}
