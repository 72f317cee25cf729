// The server: topics, sheet ranges, pokes, executes and the System topic.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dsdde.h"
#include "dssheet.h"
#include "optstore.h"
#include "doccmds.h"
#include "qvcommand.h"
#include "qvdde.h"
#include "qvint.h"
#include "qvmetadoc.h"
#include "qvreport.h"
#include "qvstring.h"
#include "qvtask.h"

IMPLEMENT_DYNAMIC(CDDEServer, CObject)
IMPLEMENT_DYNAMIC(CDDEServerConv, CObject)

namespace {

constexpr const char* kService = "VEXO";
constexpr uint16_t kOptionRespond = 4159;

std::string Query(uint32_t inst, HSZ h, uint32_t size = 128) {
  std::vector<char> buf(size);
  DdeQueryString(inst, h, buf.data(), size, CP_WINANSI);
  return buf.data();
}

bool RespondOn() {
  int16_t v = 0;
  return GetOptionInt(kOptionRespond, &v) && v != 0;
}

enum class Topic { kSystem, kExecute, kSheet };
// The execute topic is the exact name, at connect and afterwards alike, so
// that a sheet topic can never be served as an execute.
Topic Classify(const std::string& text) {
  if (strcasecmp(text.c_str(), "System") == 0 || strcasecmp(text.c_str(), "[SYSTEM]") == 0)
    return Topic::kSystem;
  if (strcasecmp(text.c_str(), "[EXECUTE]") == 0) return Topic::kExecute;
  return Topic::kSheet;
}

HDDEDATA TextData(uint32_t inst, const std::string& text, const std::string& item) {
  HSZ h = DdeCreateStringHandle(inst, item.c_str(), CP_WINANSI);
  HDDEDATA d = DdeCreateDataHandle(inst, text.c_str(), static_cast<uint32_t>(text.size() + 1), 0,
                                   h, CF_TEXT, 0);
  DdeFreeStringHandle(inst, h);
  return d;
}

// What a peer's script writes and the messages it gets: nobody sits at a
// peer's run, so nothing of it may wait for an answer in a box. Each line
// goes to the event log and to the standard error.
class CEventLogOutput : public CQvBufferReporter {
 public:
  int EmitText(std::string& text) override {
    size_t start = 0;
    while (start < text.size()) {
      size_t nl = text.find_first_of("\r\n", start);
      std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (!line.empty()) vexo::ddelink::LogDdeEvent("execute: " + line);
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    text.clear();
    return 1;
  }
};

// The one peer's script that runs, on a task of its own.
struct ExecuteRun {
  uintptr_t task = 0;
  HCONV conv = 0;
  CQvRef<CQvReporter> output;
  CQvRef<CQvMessageReporter> reporter;
} g_run;

// The key of the run's status text.
const char kStatusKey = 0;

void ExecuteDone(void*, int success) {
  HCONV conv = g_run.conv;
  g_run.task = 0;
  g_run.conv = 0;
  QvSetEscapeTask(0);
  QvNotifyObjectChanged(nullptr, nullptr, 20);
  QvSetStatusText(&kStatusKey, "DDE Execute Complete", 0);
  vexo::dde::AnswerBlocked(conv, success ? DDE_FACK : DDE_FNOTPROCESSED);
}

}  // namespace

namespace vexo::ddelink {

void LogDdeEvent(const std::string& text) {
  QvLogEventText(("DDE: " + text).c_str());
  std::fprintf(stderr, "vexo: DDE: %s\n", text.c_str());
}

bool ExecuteRunning() { return g_run.task != 0; }

void StopExecute() {
  if (g_run.task) QvTaskRequestAbortById(g_run.task);
}

void EndExecute() {
  if (!g_run.task) return;
  // Unwound now: its end must not come once the module has gone.
  uintptr_t task = g_run.task;
  QvKillTask(task, 0);
  if (g_run.task == task) ExecuteDone(nullptr, 0);
}

HDDEDATA StartExecute(const std::string& text, const std::string& status, HCONV conv) {
  if (!g_run.output) {
    g_run.output = new CEventLogOutput;
    g_run.reporter = new CQvMessageReporter(g_run.output.get());
  }
  uintptr_t task = QvStartScriptText(text.c_str(), g_run.output.get(), g_run.reporter.get(),
                                     &ExecuteDone, nullptr);
  if (!task) {
    // It does not check: the peer hears it now, the reason is in the log.
    QvSetStatusText(&kStatusKey, "DDE Execute Complete", 0);
    return DDE_FNOTPROCESSED;
  }
  g_run.task = task;
  g_run.conv = conv;
  QvSetStatusText(&kStatusKey, status.c_str(), 1);
  // Esc stops it, as it stops a script the user runs.
  QvSetEscapeTask(task);
  // Answered when the run ends (ExecuteDone); the program goes on meanwhile.
  return CBR_BLOCK;
}

}  // namespace vexo::ddelink

namespace vexo::ddelink {

CQvDataSheet* FindSheetOfTopic(const std::string& topic, bool open) {
  std::string rest = topic;
  std::string u = QvUpper(topic);
  size_t p = u.find("[DATASHEET]");
  if (p != std::string::npos) rest = topic.substr(p + 11);
  if (rest.empty()) return nullptr;
  std::string name = rest;
  if (rest.find('.') != std::string::npos) {
    size_t slash = rest.find_last_of("/\\:");
    name = slash == std::string::npos ? rest : rest.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
  }
  if (name.empty()) return nullptr;
  // Names compare without regard to case; a path keeps the case it came in.
  CQvMetaDocument* found = QvFindObject(QvGetDataSheetType(), name.c_str());
  if (!found && open && RespondOn())
    found = dynamic_cast<CQvMetaDocument*>(
        OpenDocument(QvGetDataSheetType(), rest.c_str(), nullptr, 0, 0, 0));
  return dynamic_cast<CQvDataSheet*>(found);
}

}  // namespace vexo::ddelink

using namespace vexo::ddelink;

// ---------------------------------------------------------------- CDDEServer

CDDEServer::CDDEServer() {}

CDDEServer::~CDDEServer() {
  EndConversations();
  if (m_idInst) DdeUninitialize(m_idInst);
  m_idInst = 0;
}

unsigned CDDEServer::Initialize(uint32_t flags) {
  if (QvIsClosing()) return DMLERR_SYS_ERROR;
  if (m_idInst) {
    EndConversations();
    DdeUninitialize(m_idInst);
    m_idInst = 0;
  }
  unsigned err = DdeInitialize(&m_idInst, &CDDEServer::Callback, flags, 0);
  if (err == DMLERR_NO_ERROR) OnInitialized();
  return err;
}

void CDDEServer::EndConversations() {
  std::vector<CDDEServerConv*> all;
  for (auto& [h, c] : m_convs) all.push_back(c);
  m_convs.clear();
  for (CDDEServerConv* c : all) delete c;
}

CDDEServerConv* CDDEServer::FromHandle(HCONV conv) const {
  auto it = m_convs.find(conv);
  return it == m_convs.end() ? nullptr : it->second;
}

void CDDEServer::OnRegister(HSZ a, HSZ b) {
  DdeKeepStringHandle(m_idInst, a);
  DdeKeepStringHandle(m_idInst, b);
}
void CDDEServer::OnUnregister(HSZ a, HSZ b) {
  DdeFreeStringHandle(m_idInst, a);
  DdeFreeStringHandle(m_idInst, b);
}
int CDDEServer::OnConnect(HSZ, HSZ, uint32_t, int) { return 0; }
HDDEDATA CDDEServer::OnWildConnect(unsigned, HSZ, HSZ) { return 0; }
void CDDEServer::OnConnectConfirm(HCONV, HSZ, HSZ, int) {}

HDDEDATA CDDEServer::Callback(unsigned type, unsigned format, HCONV conv, HSZ a, HSZ b,
                              HDDEDATA data, uint32_t d1, uint32_t d2) {
  CDDEServer* server = CurrentServer();
  if (!server) return 0;
  switch (type) {
    case XTYP_CONNECT: return server->OnConnect(a, b, d1, static_cast<int>(d2));
    case XTYP_WILDCONNECT: return server->OnWildConnect(format, a, b);
    case XTYP_CONNECT_CONFIRM:
      server->OnConnectConfirm(conv, a, b, static_cast<int>(d2));
      return 0;
    case XTYP_REGISTER: server->OnRegister(a, b); return 0;
    case XTYP_UNREGISTER: server->OnUnregister(a, b); return 0;
    default: break;
  }
  CDDEServerConv* c = conv ? server->FromHandle(conv) : nullptr;
  if (!c) return 0;
  switch (type) {
    case XTYP_DISCONNECT:
      c->OnDisconnect(0);
      delete c;
      return 0;
    case XTYP_REQUEST: return c->OnRequest(format, a, b);
    case XTYP_ADVREQ: return c->OnAdviseRequest(format, a, b, d1);
    case XTYP_ADVSTART: return c->OnAdviseStart(format, a, b);
    case XTYP_ADVSTOP: c->OnAdviseStop(a, b); return 0;
    case XTYP_POKE: {
      HDDEDATA r = c->OnPoke(format, a, b, data);
      if (QvIsEventLogOn()) QvLogEventText("XTYP_POKE");
      return r;
    }
    case XTYP_EXECUTE: return c->OnExecute(data);
    default: return 0;
  }
}

// ---------------------------------------------------------------- CAppDDEServer

CAppDDEServer::CAppDDEServer() {}

void CAppDDEServer::MakeHandles() {
  m_hszSystem = DdeCreateStringHandle(m_idInst, "System", CP_WINANSI);
  m_hszSystemBracket = DdeCreateStringHandle(m_idInst, "[SYSTEM]", CP_WINANSI);
  m_hszDataSheet = DdeCreateStringHandle(m_idInst, "[DATASHEET]", CP_WINANSI);
  m_hszExecute = DdeCreateStringHandle(m_idInst, "[EXECUTE]", CP_WINANSI);
  m_hszService = DdeCreateStringHandle(m_idInst, kService, CP_WINANSI);
}

void CAppDDEServer::FreeHandles() {
  for (HSZ* h : {&m_hszSystem, &m_hszSystemBracket, &m_hszDataSheet, &m_hszExecute, &m_hszService}) {
    if (*h) DdeFreeStringHandle(m_idInst, *h);
    *h = 0;
  }
}

void CAppDDEServer::OnInitialized() {
  FreeHandles();
  MakeHandles();
  if (DdeNameService(m_idInst, m_hszService, 0, DNS_REGISTER)) return;
  // Without its folder the program serves nobody: the user hears why, once.
  static bool told = false;
  std::string problem = vexo::dde::SocketDirectoryProblem();
  if (told || problem.empty()) return;
  told = true;
  LogDdeEvent("DDE is off: " + problem);
}

CAppDDEServer::~CAppDDEServer() {
  EndExecute();
  if (m_idInst && m_hszService) DdeNameService(m_idInst, m_hszService, 0, DNS_UNREGISTER);
  EndConversations();
  FreeHandles();
}

int CAppDDEServer::OnConnect(HSZ topic, HSZ, uint32_t, int) {
  // Nobody is answered while the user has the server switched off.
  if (!RespondOn()) return 0;
  if (DdeCmpStringHandles(topic, m_hszSystem) == 0 ||
      DdeCmpStringHandles(topic, m_hszSystemBracket) == 0 ||
      DdeCmpStringHandles(topic, m_hszExecute) == 0)
    return 1;
  std::string text = Query(m_idInst, topic);
  if (text.empty() || Classify(text) != Topic::kSheet) return 0;
  return FindSheetOfTopic(text, true) ? 1 : 0;
}

HDDEDATA CAppDDEServer::OnWildConnect(unsigned format, HSZ topic, HSZ service) {
  if (service && DdeCmpStringHandles(service, m_hszService) != 0) return 0;
  std::vector<uint32_t> pairs;
  for (HSZ t : {m_hszSystem, m_hszSystemBracket, m_hszDataSheet, m_hszExecute})
    if (!topic || DdeCmpStringHandles(topic, t) == 0) pairs.insert(pairs.end(), {m_hszService, t});
  pairs.insert(pairs.end(), {0u, 0u});
  return DdeCreateDataHandle(m_idInst, pairs.data(),
                             static_cast<uint32_t>(pairs.size() * sizeof(uint32_t)), 0, 0,
                             format, 0);
}

void CAppDDEServer::OnConnectConfirm(HCONV conv, HSZ topic, HSZ service, int) {
  bool known = DdeCmpStringHandles(topic, m_hszSystem) == 0 ||
               DdeCmpStringHandles(topic, m_hszSystemBracket) == 0 ||
               DdeCmpStringHandles(topic, m_hszExecute) == 0;
  if (!known && !FindSheetOfTopic(Query(m_idInst, topic), true)) return;
  auto* c = new CAppDDEServerConv;
  c->m_hConv = conv;
  c->m_hszTopic = topic;
  c->m_hszService = service;
  DdeKeepStringHandle(m_idInst, topic);
  DdeKeepStringHandle(m_idInst, service);
  m_convs[conv] = c;
}

// ---------------------------------------------------------------- conversations

CDDEServerConv::CDDEServerConv() : m_pServer(CurrentServer()) {}

CDDEServerConv::~CDDEServerConv() { CDDEServerConv::OnDisconnect(0); }

void CDDEServerConv::OnDisconnect(int) {
  if (!m_hConv) return;
  DdeDisconnect(m_hConv);
  if (m_pServer) {
    m_pServer->m_convs.erase(m_hConv);
    if (m_hszTopic) DdeFreeStringHandle(m_pServer->m_idInst, m_hszTopic);
    if (m_hszService) DdeFreeStringHandle(m_pServer->m_idInst, m_hszService);
  }
  m_hConv = 0;
  m_hszTopic = m_hszService = 0;
}

void CAppDDEServerConv::OnDisconnect(int flag) {
  if (m_hConv && m_pServer) {
    if (CQvDataSheet* sheet = FindSheetOfTopic(Query(m_pServer->m_idInst, m_hszTopic), false))
      sheet->SetDDEAdviseItem(m_hConv, 0, 0, 0, 0);
  }
  CDDEServerConv::OnDisconnect(flag);
}

HDDEDATA CAppDDEServerConv::Answer(HSZ topic, HSZ item, bool withData) {
  uint32_t inst = m_pServer->m_idInst;
  std::string t = Query(inst, topic), i = Query(inst, item);
  if (t.empty()) return 0;
  switch (Classify(t)) {
    case Topic::kSystem: return SystemTopicAnswer(QvUpper(i), inst);
    case Topic::kExecute: return TextData(inst, "[EXECUTE] Ready.", "[EXECUTE] Ready.");
    case Topic::kSheet: break;
  }
  int16_t c1, c2;
  int32_t r1, r2;
  std::string name;
  if (!ParseRangeItem(t, QvUpper(i), &c1, &c2, &r1, &r2, &name)) return 0;
  CQvDataSheet* sheet = FindSheetOfTopic(t, true);
  if (!sheet) return 0;
  // A range reaching far past the sheet's cells is cut down to them (with a
  // margin), so that one item cannot ask for billions of cells.
  CutRangeToSheet(&c1, &c2, &r1, &r2, sheet->GetLongestColumnLength(), sheet->GetColumnCount(),
                  kSheetMaxColumns);
  if (!sheet->SetDDEAdviseItem(m_hConv, c1, r1, c2, r2)) return 0;
  if (withData) return sheet->CreateDDEItemData(m_hConv);
  return TextData(inst, "READY", "READY");
}

HDDEDATA CAppDDEServerConv::OnRequest(unsigned, HSZ topic, HSZ item) {
  return Answer(topic, item, true);
}

HDDEDATA CAppDDEServerConv::OnAdviseRequest(unsigned, HSZ topic, HSZ item, uint32_t) {
  return Answer(topic, item, true);
}

int CAppDDEServerConv::OnAdviseStart(unsigned, HSZ topic, HSZ item) {
  uint32_t inst = m_pServer->m_idInst;
  std::string t = Query(inst, topic);
  Topic kind = Classify(t);
  if (kind == Topic::kExecute) return 1;
  HDDEDATA d = Answer(topic, item, kind == Topic::kSystem);
  if (!d) return 0;
  DdeFreeDataHandle(d);
  return 1;
}

void CAppDDEServerConv::OnAdviseStop(HSZ topic, HSZ) {
  std::string t = Query(m_pServer->m_idInst, topic);
  if (Classify(t) != Topic::kSheet) return;
  if (CQvDataSheet* sheet = FindSheetOfTopic(t, false)) sheet->SetDDEAdviseItem(m_hConv, 0, 0, 0, 0);
}

HDDEDATA CAppDDEServerConv::OnPoke(unsigned, HSZ topic, HSZ item, HDDEDATA data) {
  uint32_t inst = m_pServer->m_idInst;
  std::string t = Query(inst, topic), i = QvUpper(Query(inst, item));
  if (t.empty() || i.empty() || Classify(t) != Topic::kSheet) return 0;
  CQvDataSheet* sheet = FindSheetOfTopic(t, true);
  if (!sheet) return 0;
  int16_t c1, c2;
  int32_t r1, r2;
  std::string name;
  if (!ParseRangeItem(t, i, &c1, &c2, &r1, &r2, &name)) return 0;
  // As a request is cut to the sheet, a poke may begin no further out: one
  // cell sent far down would otherwise grow its column to that row.
  const int32_t rows = sheet->GetLongestColumnLength();
  const int32_t columns = sheet->GetColumnCount();
  if (!PokeStartFits(std::min(c1, c2), std::min(r1, r2), rows, columns)) return 0;
  CutRangeToSheet(&c1, &c2, &r1, &r2, rows, columns, kSheetMaxColumns);
  QvSetStatusText(sheet, "Accepting DDE Data", 1);
  if (sheet->ReceiveDDEData(data, c1, c2, r1, r2, 0)) {
    QvSetStatusText(sheet, "DDE Data Received Successfully", 0);
    return DDE_FACK;
  }
  QvSetStatusText(sheet, "DDE Data Receive Failed", 0);
  return 0;
}

HDDEDATA CAppDDEServerConv::OnExecute(HDDEDATA data) {
  uint32_t inst = m_pServer->m_idInst;
  if (Classify(Query(inst, m_hszTopic)) != Topic::kExecute) return 0;
  uint32_t size = DdeGetData(data, nullptr, 0, 0);
  if (size == 0) return 0;
  // The text ends at its first NUL or at the end of the data, whichever
  // comes first: a peer's text is never read past what it sent.
  std::string text(size, '\0');
  DdeGetData(data, text.data(), size, 0);
  text.resize(strnlen(text.c_str(), size));
  if (text.empty()) return 0;
  // One peer's script at a time: the others hear at once that the program
  // is busy, rather than having theirs run inside it.
  if (ExecuteRunning()) {
    vexo::ddelink::LogDdeEvent("an execute was answered busy while another runs");
    return DDE_FBUSY;
  }
  // The peer's text is run as it came, as the script it is: nothing is
  // wrapped around it or quoted into another command, so a value quoted in
  // it stays that value.
  size_t end = text.find_first_of(" \r\n");
  std::string status = end != std::string::npos && end < 124
                           ? "Processing " + text.substr(0, end) + " command"
                           : "Processing DDE Execute Commands";
  if (text.back() != '\n') text.push_back('\n');
  return StartExecute(text, status, m_hConv);
}
