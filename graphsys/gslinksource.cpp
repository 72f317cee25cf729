#include "gslinksource.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "ddeml.h"
#include "dsdde.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "gslinkitem.h"
#include "qvstring.h"

namespace {

// The service name this program answers DDE under.
constexpr const char* kOwnService = "VEXO";
// A request over DDE brings at most this many numbers.
constexpr int32_t kMostRequested = 65536;

struct Source {
  std::string app, topic, item;
  int32_t r1 = 0, r2 = 0;
  int16_t c1 = 0, c2 = 0;
};

// "APP|topic!R1C1:R2C2" or "APP|topic!R1C1"; the topic may itself hold '!'.
bool Parse(const std::string& name, Source& s) {
  const size_t bar = name.find('|'), bang = name.rfind('!');
  if (bar == std::string::npos || bar == 0 || bang == std::string::npos || bang <= bar + 1 ||
      bang + 1 >= name.size())
    return false;
  s.app = name.substr(0, bar);
  s.topic = name.substr(bar + 1, bang - bar - 1);
  s.item = name.substr(bang + 1);
  long r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  char tail = 0;
  const int n = std::sscanf(s.item.c_str(), "%*[Rr]%ld%*[Cc]%ld:%*[Rr]%ld%*[Cc]%ld%c", &r1, &c1, &r2,
                            &c2, &tail);
  if (n == 2) r2 = r1, c2 = c1;
  else if (n != 4) return false;
  if (r1 < 1 || c1 < 1 || r2 < r1 || c2 < c1 || r2 > kSheetMaxRows || c2 > kSheetMaxColumns)
    return false;
  s.r1 = static_cast<int32_t>(r1);
  s.r2 = static_cast<int32_t>(r2);
  s.c1 = static_cast<int16_t>(c1);
  s.c2 = static_cast<int16_t>(c2);
  return true;
}

CQvDataSheet* OwnSheet(const Source& s) {
  if (!QvSameNoCase(s.app, kOwnService)) return nullptr;
  return dynamic_cast<CQvDataSheet*>(QvFindDataSheet(s.topic.c_str()));
}

// The cells as the data sheet's Copy gives them: tabs between, a line a row.
std::string RangeText(CQvDataSheet* sheet, const Source& s) {
  const int32_t longest = sheet->GetLongestColumnLength();
  const int32_t last = std::min(s.r2, std::max(longest, s.r1));
  std::string text, cell;
  for (int32_t r = s.r1; r <= last; ++r) {
    for (int16_t c = s.c1; c <= s.c2; ++c) {
      CQvDSColumn* column = sheet->PeekColumn(c);
      cell.clear();
      if (column && r <= column->GetLength()) column->GetCellText(r, cell);
      if (c > s.c1) text += '\t';
      text += cell;
    }
    text += '\n';
  }
  return text;
}

// Another program's range, as numbers over DDE. A float array answer holds
// one number a line, the last of the line, so a range of several columns is
// asked for one column at a time.
bool RequestText(const Source& s, std::string& text) {
  using namespace vexo::datasys;
  auto initiate = reinterpret_cast<DdeInitiateFn>(GetDdeEntry(kDdeInitiate));
  auto terminate = reinterpret_cast<DdeTerminateFn>(GetDdeEntry(kDdeTerminate));
  auto request = reinterpret_cast<DdeRequestFloatsFn>(GetDdeEntry(kDdeRequestVexoFloatArray));
  if (!initiate || !terminate || !request) return false;
  const int32_t columns = s.c2 - s.c1 + 1;
  const int64_t rows = static_cast<int64_t>(s.r2) - s.r1 + 1;
  if (rows * columns > kMostRequested) return false;
  DdeConv conv = 0;
  {
    // This program's sheets were read above: its own server, under the same
    // service name, must not answer as the other program.
    vexo::dde::ForeignServersOnly foreign;
    conv = initiate(s.app.c_str(), s.topic.c_str());
  }
  if (!conv) return false;
  std::vector<std::vector<float>> values(static_cast<size_t>(columns),
                                         std::vector<float>(static_cast<size_t>(rows)));
  int32_t count = 0;
  bool ok = true;
  for (int32_t c = 0; ok && c < columns; ++c) {
    const std::string item = "R" + std::to_string(s.r1) + "C" + std::to_string(s.c1 + c) + ":R" +
                             std::to_string(s.r2) + "C" + std::to_string(s.c1 + c);
    int32_t got = 0;
    ok = request(conv, item.c_str(), values[static_cast<size_t>(c)].data(),
                 static_cast<int32_t>(rows), &got) != 0;
    count = std::max(count, got);
  }
  terminate(conv);
  if (!ok || count <= 0) return false;
  text.clear();
  char number[32];
  for (int32_t r = 0; r < count; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      std::snprintf(number, sizeof number, "%.9g",
                    static_cast<double>(values[static_cast<size_t>(c)][static_cast<size_t>(r)]));
      text += number;
      text += c + 1 == columns ? '\n' : '\t';
    }
  return true;
}

bool FedBy(const std::string& link, void* topic) {
  Source s;
  return Parse(link, s) && QvSameNoCase(s.app, kOwnService) &&
         QvSameNoCase(s.topic, *static_cast<const std::string*>(topic));
}

bool g_refreshing = false;

bool Resolve(const std::string& name, std::string& text) { return QvResolveLinkSource(name, text); }

// ---------------------------------------------------------------- advise loops

// Another program's range is followed through a hot advise loop of this
// graph system's own client: the server tells every change of the range, and
// the links are read again as an own sheet's edit reads them. The loop is
// not the data system's sheet link, which would write the numbers into a
// sheet's cells as an edit the user could undo.
constexpr uint32_t kAdviseTimeout = 10000;

struct AdviseLoop {
  int users = 0;
  HCONV conv = 0;
  HSZ item = 0;
};

struct Follower {
  uint32_t inst = 0;
  std::map<std::string, AdviseLoop> loops;  // by display name
  std::set<std::string> pending;            // changed, not read yet
  bool reading = false;
};

Follower& F() {
  static Follower f;
  return f;
}

bool Named(const std::string& link, void* name) {
  return link == *static_cast<const std::string*>(name);
}

// Reads every changed source once; a change told while reading is read
// after, never inside the reading.
void ReadPending() {
  Follower& f = F();
  if (f.reading) return;
  f.reading = true;
  while (!f.pending.empty()) {
    std::string name = *f.pending.begin();
    f.pending.erase(f.pending.begin());
    try {
      QvRefreshLinkItems(&Named, &name);
    } catch (...) {
      // A failed read leaves the plot as it was; the next change tries again.
    }
  }
  f.reading = false;
}

HDDEDATA AdviseCallback(unsigned type, unsigned, HCONV conv, HSZ, HSZ, HDDEDATA, uint32_t,
                        uint32_t) {
  Follower& f = F();
  for (auto& [name, loop] : f.loops) {
    if (!conv || loop.conv != conv) continue;
    if (type == XTYP_DISCONNECT) {
      // The other program went: its range no longer changes.
      if (loop.item) DdeFreeStringHandle(f.inst, loop.item);
      loop.conv = 0, loop.item = 0;
      return 0;
    }
    if (type != XTYP_ADVDATA) return 0;
    f.pending.insert(name);
    ReadPending();
    return DDE_FACK;
  }
  return 0;
}

void EndLoop(AdviseLoop& loop) {
  Follower& f = F();
  if (loop.conv) {
    if (loop.item)
      DdeClientTransaction(nullptr, 0, loop.conv, loop.item, CF_TEXT, XTYP_ADVSTOP, kAdviseTimeout,
                           nullptr);
    DdeDisconnect(loop.conv);
  }
  if (loop.item) DdeFreeStringHandle(f.inst, loop.item);
  loop.conv = 0, loop.item = 0;
}

bool ClientSupportOn() {
  using namespace vexo::datasys;
  auto on = reinterpret_cast<DdeIsClientSupportOnFn>(GetDdeEntry(kIsDdeClientSupportOn));
  return on && on();
}

void StartLoop(const Source& s, AdviseLoop& loop) {
  Follower& f = F();
  if (!f.inst && DdeInitialize(&f.inst, &AdviseCallback, 0, 0) != DMLERR_NO_ERROR) {
    f.inst = 0;
    return;
  }
  HSZ service = DdeCreateStringHandle(f.inst, s.app.c_str(), CP_WINANSI);
  HSZ topic = DdeCreateStringHandle(f.inst, s.topic.c_str(), CP_WINANSI);
  {
    vexo::dde::ForeignServersOnly foreign;
    loop.conv = DdeConnect(f.inst, service, topic, nullptr);
  }
  DdeFreeStringHandle(f.inst, service);
  DdeFreeStringHandle(f.inst, topic);
  if (!loop.conv) return;
  loop.item = DdeCreateStringHandle(f.inst, s.item.c_str(), CP_WINANSI);
  if (!DdeClientTransaction(nullptr, 0, loop.conv, loop.item, CF_TEXT, XTYP_ADVSTART,
                            kAdviseTimeout, nullptr))
    EndLoop(loop);
}

void Follow(const std::string& name) {
  AdviseLoop& loop = F().loops[name];
  if (loop.users++ > 0) return;
  Source s;
  // This program's own sheets are followed through their edits.
  if (!Parse(name, s) || OwnSheet(s) || !ClientSupportOn()) return;
  StartLoop(s, loop);
}

void Unfollow(const std::string& name) {
  Follower& f = F();
  auto it = f.loops.find(name);
  if (it == f.loops.end() || --it->second.users > 0) return;
  AdviseLoop loop = it->second;
  f.loops.erase(it);
  f.pending.erase(name);
  EndLoop(loop);
}

void EndAllLoops() {
  Follower& f = F();
  std::map<std::string, AdviseLoop> loops = std::move(f.loops);
  f.loops.clear();
  f.pending.clear();
  for (auto& [name, loop] : loops) EndLoop(loop);
  if (f.inst) DdeUninitialize(f.inst);
  f.inst = 0;
}

const QvLinkSourceFollower kFollower{&Follow, &Unfollow};

}  // namespace

std::string QvLinkDisplayName(const std::string& app, const std::string& topic,
                              const std::string& item) {
  return app + "|" + topic + "!" + item;
}

bool QvResolveLinkSource(const std::string& displayName, std::string& text) {
  Source s;
  if (!Parse(displayName, s)) return false;
  if (CQvDataSheet* sheet = OwnSheet(s)) {
    text = RangeText(sheet, s);
    return true;
  }
  return RequestText(s, text);
}

bool QvLinkNameFromData(const std::string& bytes, std::string& displayName) {
  std::string parts[3];
  const size_t limits[3] = {64, 128, 128};
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t end = bytes.find('\0', at);
    if (end == std::string::npos || end == at || end - at >= limits[i]) return false;
    parts[i] = bytes.substr(at, end - at);
    at = end + 1;
  }
  displayName = QvLinkDisplayName(parts[0], parts[1], parts[2]);
  return true;
}

void QvInstallLinkSources() {
  QvSetLinkSourceResolver(&Resolve);
  QvSetLinkSourceFollower(&kFollower);
}

void QvRemoveLinkSources() {
  QvSetLinkSourceFollower(nullptr);
  EndAllLoops();
  QvSetLinkSourceResolver(nullptr);
}

std::vector<std::string> QvFollowedLinkSources() {
  std::vector<std::string> names;
  for (const auto& [name, loop] : F().loops)
    if (loop.conv) names.push_back(name);
  return names;
}

void QvLinkSourceCellsChanged(CQvDataSheet* sheet) {
  // A link's own sheet filling up is no change of a source.
  if (!sheet || g_refreshing) return;
  g_refreshing = true;
  std::string name = sheet->GetName();
  try {
    QvRefreshLinkItems(&FedBy, &name);
  } catch (...) {
    g_refreshing = false;
    throw;
  }
  g_refreshing = false;
}
