// Start-up and exit, the link texts (monikers, range items, System topic
// answers) and the entry table.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "dsdde.h"
#include "dssheet.h"
#include "modentry.h"
#include "optstore.h"
#include "qvcommand.h"
#include "qvdde.h"
#include "qvmetadoc.h"
#include "qvstring.h"
#include "qvtask.h"

// Owns the module's one server and one client, answers the System topic's items, and exposes both
// objects through plain C entries. QVDDEINIT creates the pair on its first call and the matching
// last QVDDEEXIT destroys it, so between the two the shared state g is what the entries test
// before they use an instance. A peer's System item arrives through the server's conversation and
// ends in SystemTopicAnswer, which returns a data handle or 0. The outgoing entries hand their
// arguments on to the client functions declared first, and the compile-time checks at the end tie
// entries to the types the data system binds.
#define DDE_EXPORT extern "C" __attribute__((visibility("default")))

namespace vexo::ddelink {
HCONV Initiate(const char* service, const char* topic);
void Terminate(HCONV conv);
int Link(HCONV conv, const char* item, const char* link, int kind);
int Execute(HCONV conv, const char* text);
int Poke(HCONV conv, const char* link, const char* item);
int PokeFloats(HCONV conv, const float* values, int32_t count, const char* item);
int RequestFloats(HCONV conv, const char* item, float* values, int32_t capacity, int32_t* count);
int ChangeSheetName(HCONV conv, const char* name);
}  // namespace vexo::ddelink

namespace {

constexpr const char* kAppName = "VEXO";
// The server source has its own constant with this number: DDEENABLE writes the option here and
// OnConnect reads it there, so both must change together.
constexpr uint16_t kOptionRespond = 4159;

struct Module {
  // Number of QVDDEINIT calls not yet matched by QVDDEEXIT; server and client exist only while it
  // is above zero.
  int16_t count = 0;
  CAppDDEServer* server = nullptr;
  CVexoDDEClient* client = nullptr;
  // Next number to try for a "_SUMV" sheet name. It outlives a single request, so successive peers
  // are offered different names.
  uint16_t partnerCounter = 0;
} g;

// The size counts the closing NUL, so "1" travels as 2 bytes. The item handle serves only the
// creation call and is freed here, while the data handle passes to the caller.
HDDEDATA TextData(uint32_t inst, const std::string& text, const std::string& item) {
  HSZ h = DdeCreateStringHandle(inst, item.c_str(), CP_WINANSI);
  HDDEDATA d = DdeCreateDataHandle(inst, text.c_str(), static_cast<uint32_t>(text.size() + 1), 0,
                                   h, CF_TEXT, 0);
  DdeFreeStringHandle(inst, h);
  return d;
}

// Joins the names of the project's documents of one type; unnamed ones are skipped, and no project
// gives an empty text.
std::string NameList(const char* type) {
  CQvProject* project = QvGetProjectObject();
  if (!project) return {};
  std::string out;
  for (CQvMetaDocument* d : project->GetDocuments(type)) {
    std::string name = d->GetName();
    if (!name.empty()) out += name + ", ";
  }
  // Drops the last separator: "A, B, " becomes "A, B". The size test matters because with no names
  // the unsigned subtraction would wrap round to a huge length.
  if (out.size() >= 2) out.resize(out.size() - 2);
  return out;
}

}  // namespace

namespace vexo::ddelink {

CAppDDEServer* CurrentServer() { return g.server; }
CVexoDDEClient* CurrentClient() { return g.client; }

// Builds service|topic!first:second from a link that may leave parts out; what is missing comes
// from the own sheet or from the conversation. With ownSheet set and a current sheet "Data1", the
// link "1,2" gives "VEXO|Data1!1,2:1,2". *out is written only on success, so a caller's old text
// survives a refusal.
bool BuildLinkMoniker(const std::string& link, std::string* out, int ownSheet,
                      CDDEClientConv* conv) {
  std::string s = QvUpper(link);
  std::string service, topic;
  if (ownSheet) {
    service = kAppName;
    if (CQvMetaDocument* cur = QvGetCurrentDataSheet()) {
      topic = cur->GetName();
      // The current sheet comes with a reference that is given back here, after its name has been
      // taken.
      cur->Release();
    }
  } else {
    CVexoDDEClient* client = CurrentClient();
    if (!conv || !client) return false;
    // One buffer serves both queries, so the service is copied into its string before the topic
    // overwrites it.
    char buf[128];
    if (!DdeQueryString(client->m_idInst, conv->m_hszService, buf, 64, CP_WINANSI)) return false;
    service = buf;
    if (!DdeQueryString(client->m_idInst, conv->m_hszTopic, buf, 128, CP_WINANSI)) return false;
    topic = buf;
  }
  size_t bar = s.find('|');
  if (bar != std::string::npos) {
    // A service written in the link must be the one already determined, whatever its case; the
    // result keeps that one's spelling.
    if (strcasecmp(s.substr(0, bar).c_str(), service.c_str()) != 0) return false;
    s = s.substr(bar + 1);
  }
  size_t bang = s.find('!');
  if (bang != std::string::npos) {
    // A topic in the link replaces the default one. The tag is 11 characters long and is found in
    // any case because s was upper-cased: "[datasheet]data1!1,1" leaves the topic "DATA1" and the
    // item "1,1".
    topic = s.substr(0, bang);
    size_t p = topic.find("[DATASHEET]");
    if (p != std::string::npos) topic.erase(p, 11);
    s = s.substr(bang + 1);
  }
  std::string first = s, second = s;
  // Searched only after the topic has been cut off, so a colon in a path topic does not split the
  // range. Without a colon the single cell is both ends.
  size_t colon = s.find(':');
  if (colon != std::string::npos) first = s.substr(0, colon), second = s.substr(colon + 1);
  std::string item = first.empty() ? std::string() : first + ":" + second;
  // Each separator is written only when the part before it is present.
  std::string m = service + (service.empty() ? "" : "|") + topic + (topic.empty() ? "" : "!") + item;
  if (m.size() > kMaxMoniker) return false;
  *out = m;
  return true;
}

// Keywords are compared without case because the server upper-cases the item first; the answer
// carries the keyword as spelled here. An advise start on the System topic comes through here as
// well as a request, so items that create, close or count act on both. A result of 0 means no
// data, and an advise start is then refused.
HDDEDATA SystemTopicAnswer(const std::string& item, uint32_t inst) {
  auto is = [&](const char* k) { return strcasecmp(item.c_str(), k) == 0; };
  auto answer = [&](const std::string& text, const char* keyword) {
    return TextData(inst, text, keyword);
  };
  if (is("Topics")) return answer("[SYSTEM], [DATASHEET], [EXECUTE]", "Topics");
  // The items the server really has, under the names it answers to.
  if (is("SysItems"))
    return answer("Formats, Help, ReturnMessage, Status, SysItems, Topics, TopicItemList",
                  "SysItems");
  if (is("ReturnMessage")) return answer("Not Available", "ReturnMessage");
  // Judged by the instance's last DDE error, not by whether a peer's script is running.
  if (is("Status"))
    return answer(std::string(kAppName) +
                      (DdeGetLastError(inst) == DMLERR_BUSY ? " is BUSY" : " is READY"),
                  "Status");
  if (is("Formats")) return answer("1", "Formats");
  if (is("Help")) return answer("Not Implemented", "Help");
  if (is("TopicItemList")) return answer(NameList("DataSheet"), "TopicItemList");
  if (is("OpenGraphDocumentList")) return answer(NameList("GraphSheet"), "OpenGraphDocumentList");
  if (is("OpenDataDocumentList")) return answer(NameList("DataSheet"), "OpenDataDocumentList");
  if (is("OpenScriptDocumentList")) return answer(NameList("Script"), "OpenScriptDocumentList");
  if (is("GetNextSumvelaDSName")) {
    if (!QvGetProjectObject()) return answer("_SUMV", "GetNextSumvelaDSName");
    // After number 998 has been tried the counter stands at 999: the next call answers the bare
    // "_SUMV" and starts again from 0.
    if (g.partnerCounter >= 999) {
      g.partnerCounter = 0;
      return answer("_SUMV", "GetNextSumvelaDSName");
    }
    std::string name;
    // The number is used up even if the peer never creates the sheet, so two peers asking in turn
    // are not given the same name.
    do {
      name = "_SUMV" + std::to_string(g.partnerCounter++);
    } while (QvFindObject(QvGetDataSheetType(), name.c_str()) && g.partnerCounter < 999);
    return answer(name, "GetNextSumvelaDSName");
  }
  std::string u = QvUpper(item);
  if (u.find("CREATEVEXODATASHEET") != std::string::npos) {
    // The arguments sit inside the item itself: "CREATEVEXODATASHEET[_SUMV0,HIDE]" has its bracket
    // at 19, comma at 26 and end at 31, giving the name "_SUMV0" and the options "HIDE".
    size_t open = u.find('['), comma = u.find(','), close = u.find(']');
    // The order is tested too, since the lengths below are unsigned differences that would wrap if
    // a mark came early.
    if (open == std::string::npos || comma == std::string::npos || close == std::string::npos ||
        comma < open || close < comma)
      return 0;
    std::string name = u.substr(open + 1, comma - open - 1);
    std::string options = u.substr(comma + 1, close - comma - 1);
    // Options may not be left empty even for a visible sheet; any text without HIDE will do.
    if (name.empty() || options.empty()) return 0;
    bool hidden = options.find("HIDE") != std::string::npos;
    CQvRef<CQvDocumentInfo> info(new CQvDocumentInfo(hidden ? 1 : 0, 0));
    // A sheet that already exists also counts as completed and is left as it is, so the request
    // can be repeated.
    if (!QvFindObject(QvGetDataSheetType(), name.c_str())) {
      int32_t number = 0;
      if (!QvCreateDataSheet(name.c_str(), &number, 0, info.get())) return 0;
    }
    return answer("Completed", "CREATEVEXODATASHEET");
  }
  if (u.find("REMOVEVEXODATASHEET") != std::string::npos) {
    size_t open = u.find('['), close = u.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open) return 0;
    std::string name = u.substr(open + 1, close - open - 1);
    if (name.empty()) return 0;
    CQvMetaDocument* sheet = QvFindObject(QvGetDataSheetType(), name.c_str());
    if (!sheet) return 0;
    // A peer closes its own partner sheets; another sheet only while it
    // holds nothing unsaved.
    if (name.rfind("_SUMV", 0) != 0 && sheet->IsModified()) return 0;
    // The peer reads "Completed" only when the close succeeded; otherwise it gets no data.
    if (!QvCloseObject(sheet, 1, 2, 0, 2, 1, nullptr, 0)) return 0;
    return answer("Completed", "REMOVEVEXODATASHEET");
  }
  if (is("COUNTOPENEDSUMVELAGRAPHS")) {
    CQvProject* project = QvGetProjectObject();
    return answer(std::to_string(project ? project->CountPartnerSheets() : 0),
                  "COUNTOPENEDSUMVELAGRAPHS");
  }
  if (is("GETOPENEDSUMVELAMAGICNUMS")) {
    // Entries whose value is zero are left out: 5, 0, 7 gives "[5], [7]".
    std::string out;
    if (CQvProject* project = QvGetProjectObject())
      for (auto& [id, ref] : project->GetPartnerSheets())
        if (ref) out += "[" + std::to_string(ref) + "], ";
    if (out.size() >= 2) out.resize(out.size() - 2);
    return answer(out, "GETOPENEDSUMVELAMAGICNUMS");
  }
  if (is("SETVEXOWINDOW")) return answer("0", "SETVEXOWINDOW");
  return 0;
}

}  // namespace vexo::ddelink

using namespace vexo::ddelink;
using namespace vexo::datasys;

// ---------------------------------------------------------------- start-up

namespace {

// While a transaction waits for its answer the program's tasks go on (a
// peer's execute among them, which may be what is waited for).
void LetTasksRun() {
  // Inside a task, a count of one is the running task itself, so there is nothing else to let run.
  const bool inTask = QvIsInTask() != 0;
  if (QvTaskExists(0) <= (inTask ? 1 : 0)) return;
  // Each task waits on a stack of its own; a pass of the scheduler from
  // outside is guarded by the scheduler itself.
  if (inTask) QvTaskYieldNow();
  else QvRunTasks();
}

}  // namespace

// Calls nest, and only the first one builds anything. The result says that the client object
// exists, not that either Initialize succeeded.
DDE_EXPORT int QVDDEINIT() {
  if (g.count++ == 0) {
    vexo::dde::SetWaitHook(&LetTasksRun);
    g.server = new CAppDDEServer;
    // The pointer is stored before this call because the server's callback finds its object
    // through CurrentServer and drops whatever arrives while that is null.
    g.server->Initialize(0);
    g.client = new CVexoDDEClient;
    g.client->Initialize();
  }
  return g.client != nullptr;
}

DDE_EXPORT void QVDDEEXIT() {
  // A surplus exit is ignored, which keeps the count from going negative and spoiling the next
  // start.
  if (g.count <= 0) return;
  if (--g.count > 0) return;
  // The hook goes first, so a wait during the teardown no longer runs tasks through it.
  vexo::dde::SetWaitHook(nullptr);
  // The destructor ends a peer's running script, withdraws the service name and closes the
  // conversations before the pointer is cleared.
  delete g.server;
  g.server = nullptr;
  delete g.client;
  g.client = nullptr;
}

DDE_EXPORT int16_t BINDEXTENSIONS(void*) { return 1; }
DDE_EXPORT int16_t UNBINDEXTENSIONS(void*) { return 1; }

// ---------------------------------------------------------------- the table

#define CHECKED(name, type) \
  static_assert(std::is_same_v<decltype(&name), type>, #name " must have the type the data system binds")

DDE_EXPORT int ISDDESERVERSUPPORTON() { return g.server != nullptr; }
DDE_EXPORT int ISDDECLIENTSUPPORTON() { return g.client != nullptr; }
// The user's switch, not the server's existence: an option that cannot be read counts as off, as
// it does when a peer connects.
DDE_EXPORT int ISDDESERVEROPTIONON() {
  int16_t v = 0;
  return GetOptionInt(kOptionRespond, &v) && v != 0;
}
// The pointer is only lent: the last QVDDEEXIT deletes the object.
DDE_EXPORT void* GETCURRENTDDESERVERPOINTER() { return g.server; }
DDE_EXPORT void* GETCURRENTDDECLIENTPOINTER() { return g.client; }
// The handle belongs to the server's instance and must be freed through the server's entry, not
// the client's.
DDE_EXPORT DdeHsz C_DDESERVERCREATESTRINGHANDLE(const char* text) {
  return g.server ? DdeCreateStringHandle(g.server->m_idInst, text, CP_WINANSI) : 0;
}
DDE_EXPORT int C_DDESERVERPOSTADVISE(DdeHsz topic, DdeHsz item) {
  return g.server ? DdePostAdvise(g.server->m_idInst, topic, item) : 0;
}
// This is the conversation's own handle, freed when it disconnects; the caller must not free it.
DDE_EXPORT DdeHsz C_DDESERVERGETCONVTOPIC(DdeConv conv) {
  CDDEServerConv* c = g.server ? g.server->FromHandle(conv) : nullptr;
  return c ? c->m_hszTopic : 0;
}
DDE_EXPORT DdeData C_DDESERVERCREATEDATAHANDLE(const void* source, uint32_t size, uint32_t offset,
                                               DdeHsz item, uint16_t format, uint16_t flags) {
  return g.server ? DdeCreateDataHandle(g.server->m_idInst, source, size, offset, item, format, flags)
                  : 0;
}
DDE_EXPORT void* C_DDESERVERFROMHANDLE(DdeConv conv) {
  return g.server ? g.server->FromHandle(conv) : nullptr;
}
DDE_EXPORT DdeData C_DDESERVERADDDATA(DdeData data, const void* source, uint32_t size,
                                      uint32_t offset) {
  return g.server ? DdeAddData(data, source, size, offset) : 0;
}
DDE_EXPORT int C_DDESERVERFREESTRINGHANDLE(DdeHsz hsz) {
  return g.server ? DdeFreeStringHandle(g.server->m_idInst, hsz) : 0;
}
DDE_EXPORT DdeHsz C_DDECLIENTCREATESTRINGHANDLE(const char* text) {
  return g.client ? DdeCreateStringHandle(g.client->m_idInst, text, CP_WINANSI) : 0;
}
DDE_EXPORT DdeData C_DDECLIENTCREATEDATAHANDLE(const void* source, uint32_t size, uint32_t offset,
                                               DdeHsz item, uint16_t format, uint16_t flags) {
  return g.client ? DdeCreateDataHandle(g.client->m_idInst, source, size, offset, item, format, flags)
                  : 0;
}
DDE_EXPORT DdeData C_DDECLIENTADDDATA(DdeData data, const void* source, uint32_t size,
                                      uint32_t offset) {
  return g.client ? DdeAddData(data, source, size, offset) : 0;
}
DDE_EXPORT int C_DDECLIENTFREESTRINGHANDLE(DdeHsz hsz) {
  return g.client ? DdeFreeStringHandle(g.client->m_idInst, hsz) : 0;
}
DDE_EXPORT void* C_DDECLIENTFROMHANDLE(DdeConv conv) {
  return g.client ? g.client->FromHandle(conv) : nullptr;
}
// The corners go column, row, column, row here, whereas the server's ParseRangeItem takes both
// columns first.
DDE_EXPORT int PARSEVEXOITEMMONIKER(const char* moniker, std::string* sheet, int16_t* c1,
                                    int32_t* r1, int16_t* c2, int32_t* r2) {
  if (!moniker || !sheet || !c1 || !r1 || !c2 || !r2) return 0;
  return ParseItemMoniker(moniker, sheet, c1, r1, c2, r2) ? 1 : 0;
}
// Conversations already open are not ended: the server reads the option when a peer connects and
// before it opens a sheet for a topic.
DDE_EXPORT void DDEENABLE(int16_t on) { SetOptionString(kOptionRespond, on ? "1" : "0"); }
DDE_EXPORT DdeConv DDEINITIATE(const char* service, const char* topic) {
  return Initiate(service, topic);
}
DDE_EXPORT void DDETERMINATE(DdeConv conv) { Terminate(conv); }
// Advise, warm and request share Link and differ only in the last argument: 1, 2 and 0.
DDE_EXPORT int DDEADVISE(DdeConv conv, const char* item, const char* link) {
  return Link(conv, item, link, 1);
}
DDE_EXPORT int DDEWARM(DdeConv conv, const char* item, const char* link) {
  return Link(conv, item, link, 2);
}
DDE_EXPORT int DDEEXECUTE(DdeConv conv, const char* command) { return Execute(conv, command); }
// The link comes before the item here, the reverse of the advise, warm and request entries.
DDE_EXPORT int DDEPOKE(DdeConv conv, const char* link, const char* item) {
  return Poke(conv, link, item);
}
DDE_EXPORT int DDEPOKEVEXOFLOATARRAYASASCII(DdeConv conv, const float* values, int32_t count,
                                            const char* item) {
  return PokeFloats(conv, values, count, item);
}
DDE_EXPORT int DDEREQUEST(DdeConv conv, const char* item, const char* link) {
  return Link(conv, item, link, 0);
}
DDE_EXPORT int DDEREQUESTVEXOFLOATARRAY(DdeConv conv, const char* item, float* values,
                                        int32_t capacity, int32_t* count) {
  return RequestFloats(conv, item, values, capacity, count);
}
DDE_EXPORT int DDECHANGECLIENTDSNAMEFORCONV(DdeConv conv, const char* name) {
  return ChangeSheetName(conv, name);
}
// Initialising a running server again ends its conversations and gives up the old instance first,
// so string handles made for that instance must not be used afterwards.
DDE_EXPORT unsigned C_DDESERVERDDEINITIALIZE(uint32_t flags) {
  return g.server ? g.server->Initialize(flags) : 0;
}
// The module's one further entry: nothing to report.
DDE_EXPORT int QVDDEGETVERSIONINFO() { return 0; }

// C linkage keeps no parameter types in the symbol, so a changed signature would still bind by
// name and be called with the wrong arguments; these lines make it a compile error. Change an
// entry and its type together.
CHECKED(ISDDESERVERSUPPORTON, DdeIsServerSupportOnFn);
CHECKED(ISDDECLIENTSUPPORTON, DdeIsClientSupportOnFn);
CHECKED(ISDDESERVEROPTIONON, DdeIsServerOptionOnFn);
CHECKED(GETCURRENTDDESERVERPOINTER, DdeGetCurrentServerFn);
CHECKED(GETCURRENTDDECLIENTPOINTER, DdeGetCurrentClientFn);
CHECKED(C_DDESERVERCREATESTRINGHANDLE, DdeCreateStringHandleFn);
CHECKED(C_DDESERVERPOSTADVISE, DdePostAdviseFn);
CHECKED(C_DDESERVERGETCONVTOPIC, DdeGetConvTopicFn);
CHECKED(C_DDESERVERCREATEDATAHANDLE, DdeCreateDataHandleFn);
CHECKED(C_DDESERVERFROMHANDLE, DdeFromHandleFn);
CHECKED(C_DDESERVERADDDATA, DdeAddDataFn);
CHECKED(C_DDESERVERFREESTRINGHANDLE, DdeFreeStringHandleFn);
CHECKED(C_DDECLIENTCREATESTRINGHANDLE, DdeCreateStringHandleFn);
CHECKED(C_DDECLIENTCREATEDATAHANDLE, DdeCreateDataHandleFn);
CHECKED(C_DDECLIENTADDDATA, DdeAddDataFn);
CHECKED(C_DDECLIENTFREESTRINGHANDLE, DdeFreeStringHandleFn);
CHECKED(C_DDECLIENTFROMHANDLE, DdeFromHandleFn);
CHECKED(PARSEVEXOITEMMONIKER, DdeParseItemMonikerFn);
CHECKED(DDEENABLE, DdeEnableFn);
CHECKED(DDEINITIATE, DdeInitiateFn);
CHECKED(DDETERMINATE, DdeTerminateFn);
CHECKED(DDEADVISE, DdeLinkFn);
CHECKED(DDEWARM, DdeLinkFn);
CHECKED(DDEEXECUTE, DdeExecuteFn);
CHECKED(DDEPOKE, DdePokeFn);
CHECKED(DDEPOKEVEXOFLOATARRAYASASCII, DdePokeFloatsFn);
CHECKED(DDEREQUEST, DdeLinkFn);
CHECKED(DDEREQUESTVEXOFLOATARRAY, DdeRequestFloatsFn);
CHECKED(DDECHANGECLIENTDSNAMEFORCONV, DdeChangeSheetNameFn);
CHECKED(C_DDESERVERDDEINITIALIZE, DdeServerInitializeFn);
