// The client: conversations with other servers and the links of sheet
// ranges to their items.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dsdde.h"
#include "dssheet.h"
#include "qvcommand.h"
#include "qvdde.h"
#include "qvmetadoc.h"
#include "qvreport.h"

// Runs the client side of the links: connects to other servers, takes in their item data as text
// and hands it to the sheets. Initiate makes a conversation and enters it in the client's map; the
// other entries find it there by its handle and give up when it is gone. Link comes after Initiate
// and sets the item, sheet and range by which later advise data is stored. That data arrives
// through Callback, which passes it to the conversation's OnAdviseData. A conversation takes
// itself out of the map when it releases its handles.
IMPLEMENT_DYNAMIC(CVexoDDEClient, CObject)
IMPLEMENT_DYNAMIC(CDDEClientConv, CObject)

namespace {

// In milliseconds, so a transaction waits at most a minute for the peer.
constexpr uint32_t kTimeout = 60000;
constexpr int kIdYes = 6;

// The buffer starts zeroed, so a handle that yields no text reads as an empty string, which
// callers test for.
std::string Query(uint32_t inst, HSZ h, uint32_t size = 128) {
  std::vector<char> buf(size);
  DdeQueryString(inst, h, buf.data(), size, CP_WINANSI);
  return buf.data();
}

CQvDataSheet* SheetNamed(const std::string& name) {
  if (name.empty()) return nullptr;
  return dynamic_cast<CQvDataSheet*>(QvFindObject(QvGetDataSheetType(), name.c_str()));
}

}  // namespace

using namespace vexo::ddelink;

// ---------------------------------------------------------------- CVexoDDEClient

CVexoDDEClient::CVexoDDEClient() {}

CVexoDDEClient::~CVexoDDEClient() { ShutDown(); }

unsigned CVexoDDEClient::Initialize() {
  // DdeInitialize takes a nonzero id as an instance to change, so the old one is ended and the id
  // cleared first.
  if (m_idInst) ShutDown();
  return DdeInitialize(&m_idInst, &CVexoDDEClient::Callback, 0, 0);
}

void CVexoDDEClient::ShutDown() {
  // Each destructor erases its own map entry, which would upset a walk over the map itself, so the
  // pointers are copied out. The deletes come before DdeUninitialize because Release still needs
  // the instance id to disconnect and free strings.
  std::vector<CDDEClientConv*> all;
  for (auto& [h, c] : m_convs) all.push_back(c);
  m_convs.clear();
  for (CDDEClientConv* c : all) delete c;
  if (m_idInst) DdeUninitialize(m_idInst);
  m_idInst = 0;
}

CDDEClientConv* CVexoDDEClient::FromHandle(HCONV conv) const {
  auto it = m_convs.find(conv);
  return it == m_convs.end() ? nullptr : it->second;
}

HDDEDATA CVexoDDEClient::Callback(unsigned type, unsigned, HCONV conv, HSZ a, HSZ b,
                                  HDDEDATA data, uint32_t, uint32_t) {
  CVexoDDEClient* client = CurrentClient();
  CDDEClientConv* c = client && conv ? client->FromHandle(conv) : nullptr;
  // Callbacks without a conversation, or for a handle not in the map, such as one still being
  // connected, are answered with 0.
  if (!c) return 0;
  switch (type) {
    case XTYP_ADVDATA: {
      HDDEDATA r = c->OnAdviseData(a, b, data);
      if (QvIsEventLogOn()) QvLogEventText("XTYP_ADVDATA");
      return r;
    }
    case XTYP_XACT_COMPLETE: c->OnTransactionComplete(); return 0;
    case XTYP_DISCONNECT:
      // OnDisconnect takes the conversation out of the map and zeroes its handles, so the Release
      // that the delete runs again finds nothing to do.
      c->OnDisconnect(0);
      delete c;
      return 0;
    default: return 0;
  }
}

// ---------------------------------------------------------------- conversations

CDDEClientConv::CDDEClientConv() : m_pClient(CurrentClient()) {}

CDDEClientConv::~CDDEClientConv() { Release(); }

void CDDEClientConv::OnDisconnect(int) { Release(); }

// Can be called repeatedly, since each handle is zeroed once given up. The map entry goes first,
// while m_hConv still holds its key.
void CDDEClientConv::Release() {
  if (m_pClient && m_hConv) m_pClient->m_convs.erase(m_hConv);
  if (m_hConv) DdeDisconnect(m_hConv);
  m_hConv = 0;
  uint32_t inst = m_pClient ? m_pClient->m_idInst : 0;
  for (HSZ* h : {&m_hszTopic, &m_hszBracketTopic, &m_hszService, &m_hszItem, &m_hszLink}) {
    if (*h) DdeFreeStringHandle(inst, *h);
    *h = 0;
  }
}

namespace {

// Puts received text into the linked range; false when the sheet is not found or there is no data.
// The data handle is not freed here: callers that requested it free it themselves.
bool StoreReply(CDDEClientConv* c, HDDEDATA data) {
  CQvDataSheet* sheet = SheetNamed(c->m_strSheet);
  if (!sheet || !data) return false;
  // The sheet keeps the link's range up to date as its columns move.
  sheet->GetDDEClientLinkRange(c->m_hConv, &c->m_nFirstColumn, &c->m_nLastColumn, &c->m_nFirstRow,
                               &c->m_nLastRow);
  return sheet->ReceiveDDEData(data, c->m_nFirstColumn, c->m_nLastColumn, c->m_nFirstRow,
                               c->m_nLastRow, 0) != 0;
}

}  // namespace

HDDEDATA CAppDDEClientConv::OnAdviseData(HSZ topic, HSZ item, HDDEDATA data) {
  uint32_t inst = m_pClient->m_idInst;
  std::string service = Query(inst, m_hszService, 64), t = Query(inst, topic),
              i = Query(inst, item);
  if (service.empty() || t.empty() || i.empty()) return 0;
  if (data) return StoreReply(this, data) ? DDE_FACK : 0;
  // A warm link only says that the item changed: the user decides.
  char text[512];
  snprintf(text, sizeof text,
           "Data from %s in document %s in the range %s has changed.\n\nDo you want to refresh "
           "this link?",
           service.c_str(), t.c_str(), i.c_str());
  QvMessageBoxFn box = QvGetMessageBoxFunction();
  // Declining still acknowledges the notice and leaves the sheet's cells as they are. On yes the
  // data is fetched with a request of its own, as the notice carried none.
  if (!box || box(text, 0x4 | 0x30, 0) != kIdYes) return DDE_FACK;
  HDDEDATA reply = DdeClientTransaction(nullptr, 0, m_hConv, m_hszItem, CF_TEXT, XTYP_REQUEST,
                                        kTimeout, nullptr);
  bool ok = StoreReply(this, reply);
  if (reply) DdeFreeDataHandle(reply);
  if (!ok) return 0;
  if (CQvDataSheet* sheet = SheetNamed(m_strSheet)) sheet->NotifyDDEDataReceived();
  return DDE_FACK;
}

// ---------------------------------------------------------------- the entries' work

namespace vexo::ddelink {

HCONV Initiate(const char* service, const char* topic) {
  CVexoDDEClient* client = CurrentClient();
  if (!client || !service || !*service || !topic || !*topic) return 0;
  auto* c = new CAppDDEClientConv;
  uint32_t inst = client->m_idInst;
  std::string t = topic, bracket;
  // A topic with text before its bracket keeps both forms: "/data/[DATASHEET]Plan" also gets
  // "[DATASHEET]Plan", and the connection is made under that shorter one. A topic that starts with
  // the bracket, or ends with it, needs no second handle.
  size_t b = t.find('[');
  if (b != std::string::npos && b + 1 < t.size()) bracket = t.substr(b);
  if (!bracket.empty() && bracket != t)
    c->m_hszBracketTopic = DdeCreateStringHandle(inst, bracket.c_str(), CP_WINANSI);
  c->m_hszTopic = DdeCreateStringHandle(inst, topic, CP_WINANSI);
  c->m_hszService = DdeCreateStringHandle(inst, service, CP_WINANSI);
  HCONV h = DdeConnect(inst, c->m_hszService,
                       c->m_hszBracketTopic ? c->m_hszBracketTopic : c->m_hszTopic, nullptr);
  if (!h) {
    // m_hConv is still 0, so the destructor frees just the string handles and touches neither the
    // map nor a connection.
    delete c;
    return 0;
  }
  c->m_hConv = h;
  client->m_convs[h] = c;
  return h;
}

void Terminate(HCONV conv) {
  CVexoDDEClient* client = CurrentClient();
  CDDEClientConv* c = client ? client->FromHandle(conv) : nullptr;
  if (!c || !c->m_hszItem) return;
  DdeClientTransaction(nullptr, 0, conv, c->m_hszItem, CF_TEXT, XTYP_ADVSTOP, kTimeout, nullptr);
  // Looked up again because the conversation may have been disconnected and deleted while the
  // transaction waited; deleting null then does nothing.
  delete client->FromHandle(conv);
}

// 0 request, 1 hot, 2 warm.
int Link(HCONV conv, const char* item, const char* link, int kind) {
  CVexoDDEClient* client = CurrentClient();
  CDDEClientConv* c = client ? client->FromHandle(conv) : nullptr;
  if (!c || !item || !*item || !link) return 0;
  uint32_t inst = client->m_idInst;
  std::string moniker;
  // Done before the old handles are freed, so a link text that cannot be completed leaves the
  // earlier item and link in place.
  if (!BuildLinkMoniker(link, &moniker, 1, c)) return 0;
  if (c->m_hszItem) DdeFreeStringHandle(inst, c->m_hszItem);
  if (c->m_hszLink) DdeFreeStringHandle(inst, c->m_hszLink);
  c->m_hszItem = DdeCreateStringHandle(inst, item, CP_WINANSI);
  c->m_hszLink = DdeCreateStringHandle(inst, moniker.c_str(), CP_WINANSI);
  std::string sheetName;
  int16_t c1 = 0, c2 = 0;
  int32_t r1 = 0, r2 = 0;
  // For "VEXO|Plan!R1C1:R3C2" the topic is "Plan" and the item "R1C1:R3C2". Without a bar, find
  // gives npos and adding 1 wraps to 0, so the topic starts at the beginning.
  if (!ParseRangeItem(moniker.substr(0, moniker.find('!')).substr(moniker.find('|') + 1),
                      moniker.substr(moniker.find('!') + 1), &c1, &c2, &r1, &r2, &sheetName)) {
    c->m_strSheet.clear();
    c->m_nFirstColumn = c->m_nLastColumn = 0;
    c->m_nFirstRow = c->m_nLastRow = 0;
    return 0;
  }
  c->m_strSheet = sheetName;
  c->m_nFirstColumn = c1, c->m_nLastColumn = c2, c->m_nFirstRow = r1, c->m_nLastRow = r2;
  CQvDataSheet* sheet = SheetNamed(sheetName);
  if (!sheet) return 0;
  // The current data first: a link whose data cannot be had is not
  // recorded at all.
  HDDEDATA reply =
      DdeClientTransaction(nullptr, 0, conv, c->m_hszItem, CF_TEXT, XTYP_REQUEST, kTimeout, nullptr);
  bool stored = StoreReply(c, reply);
  if (reply) DdeFreeDataHandle(reply);
  if (!stored) return 0;
  if (CQvDataSheet* s = SheetNamed(sheetName)) s->NotifyDDEDataReceived();
  // Fetched afresh by handle: if the conversation ended in the meantime, the link is not recorded.
  if (!(c = client->FromHandle(conv))) return 0;
  std::string service = Query(inst, c->m_hszService, 64);
  std::string topic = Query(inst, c->m_hszBracketTopic ? c->m_hszBracketTopic : c->m_hszTopic);
  std::string remote = service + "|" + topic + "!" + item;
  char local[136];
  sheet = SheetNamed(sheetName);
  if (!sheet || service.empty() || topic.empty()) return 0;
  if (sheet->FormatDDERangeMoniker(c1, c2, r1, r2, local, sizeof local, 0) <= 0) return 0;
  if (!sheet->AddDDEClientLink(conv, remote.c_str(), local)) return 0;
  // A plain request is recorded with the sheet too, but starts no advise loop.
  if (kind == 0) return 1;
  // XTYPF_NODATA makes the link warm: the server then sends notices without data, which take the
  // asking branch of OnAdviseData.
  unsigned type = kind == 2 ? (XTYP_ADVSTART | XTYPF_NODATA) : XTYP_ADVSTART;
  return DdeClientTransaction(nullptr, 0, conv, c->m_hszItem, CF_TEXT, type, kTimeout, nullptr) != 0;
}

int Execute(HCONV conv, const char* text) {
  CVexoDDEClient* client = CurrentClient();
  if (!client || !client->FromHandle(conv) || !text) return 0;
  uint32_t n = static_cast<uint32_t>(strlen(text));
  // The terminating zero is sent as part of the command, so "Run" goes out as 4 bytes. They are
  // copied out of the handle, which is freed before the transaction starts.
  HDDEDATA d = DdeCreateDataHandle(client->m_idInst, nullptr, n + 1, 0, 0, CF_TEXT, 0);
  DdeAddData(d, text, n, 0);
  DdeAddData(d, "", 1, n);
  uint32_t size = 0;
  const uint8_t* bytes = DdeAccessData(d, &size);
  std::vector<uint8_t> copy(bytes, bytes + size);
  DdeFreeDataHandle(d);
  return DdeClientTransaction(copy.data(), size, conv, 0, CF_TEXT, XTYP_EXECUTE, kTimeout, nullptr) != 0;
}

// Here link is the local range to send and item the peer's target, in the opposite order to Link.
// The link is not completed, so it must name the sheet and contain "!".
int Poke(HCONV conv, const char* link, const char* item) {
  CVexoDDEClient* client = CurrentClient();
  if (!client || !client->FromHandle(conv) || !link || !item || !*item) return 0;
  std::string m = link;
  size_t bar = m.find('|');
  if (bar != std::string::npos) m = m.substr(bar + 1);
  size_t bang = m.find('!');
  if (bang == std::string::npos) return 0;
  int16_t c1, c2;
  int32_t r1, r2;
  std::string name;
  if (!ParseRangeItem(m.substr(0, bang), m.substr(bang + 1), &c1, &c2, &r1, &r2, &name))
    return 0;
  CQvDataSheet* sheet = SheetNamed(name);
  if (!sheet) return 0;
  HDDEDATA d = sheet->CreateDDEPokeData(c1, c2, r1, r2);
  if (!d) return 0;
  uint32_t size = 0;
  const uint8_t* bytes = DdeAccessData(d, &size);
  std::vector<uint8_t> copy(bytes, bytes + size);
  DdeFreeDataHandle(d);
  uint32_t inst = client->m_idInst;
  HSZ h = DdeCreateStringHandle(inst, item, CP_WINANSI);
  int ok = DdeClientTransaction(copy.data(), size, conv, h, CF_TEXT, XTYP_POKE, kTimeout, nullptr) != 0;
  DdeFreeStringHandle(inst, h);
  return ok;
}

int PokeFloats(HCONV conv, const float* values, int32_t count, const char* item) {
  CVexoDDEClient* client = CurrentClient();
  if (!client || !client->FromHandle(conv) || !values || !item || count < 0) return 0;
  std::string text;
  char buf[32];
  for (int32_t i = 0; i < count; ++i) {
    // Six significant digits at most: 1234567 is sent as "1.23457e+06". The values 1.5, 2 and -3
    // become "1.5 2 -3" with a line end and a zero byte, 10 bytes in all; a count of 0 sends the
    // zero byte alone.
    snprintf(buf, sizeof buf, "%g", static_cast<double>(values[i]));
    text += buf;
    text += i + 1 < count ? " " : "\n";
  }
  text.push_back('\0');
  uint32_t inst = client->m_idInst;
  HSZ h = DdeCreateStringHandle(inst, item, CP_WINANSI);
  int ok = DdeClientTransaction(text.data(), static_cast<uint32_t>(text.size()), conv, h, CF_TEXT,
                                XTYP_POKE, kTimeout, nullptr) != 0;
  DdeFreeStringHandle(inst, h);
  return ok;
}

int RequestFloats(HCONV conv, const char* item, float* values, int32_t capacity, int32_t* count) {
  if (count) *count = 0;
  CVexoDDEClient* client = CurrentClient();
  if (!client || !client->FromHandle(conv) || !values || !item || capacity < 0) return 0;
  uint32_t inst = client->m_idInst;
  HSZ h = DdeCreateStringHandle(inst, item, CP_WINANSI);
  HDDEDATA reply = DdeClientTransaction(nullptr, 0, conv, h, CF_TEXT, XTYP_REQUEST, kTimeout, nullptr);
  DdeFreeStringHandle(inst, h);
  // A refused request is a failure, not an empty answer.
  if (!reply) return 0;
  uint32_t size = 0;
  const uint8_t* bytes = DdeAccessData(reply, &size);
  std::string text(reinterpret_cast<const char*>(bytes), size);
  DdeFreeDataHandle(reply);
  text.resize(strnlen(text.c_str(), text.size()));
  int32_t n = 0;
  if (!text.empty()) {
    // The added line end closes the last token, and is part of the same run when the text already
    // ends in one.
    text += "\n";
    std::string token;
    bool inRun = false, movedInRun = false;
    // One element is kept per line, the last token written to it winning: "1 2", a line end and
    // "3" give 2 and 3 with a count of 2.
    for (char ch : text) {
      bool line = ch == '\r' || ch == '\n';
      bool sep = line || ch == ' ' || ch == '\t' || ch == ',';
      if (!sep) {
        token.push_back(ch);
        inRun = movedInRun = false;
        continue;
      }
      // A run of separators is one end: the token goes into the current
      // element, and a line end in the run moves on to the next, once.
      if (!inRun) {
        if (n >= capacity) break;
        // A separator with no token before it, as at the start of the text, stores 0, since atof
        // finds no number in "M".
        values[n] = static_cast<float>(atof(token.empty() ? "M" : token.c_str()));
        token.clear();
      }
      inRun = true;
      if (line && !movedInRun) {
        ++n;
        movedInRun = true;
      }
    }
  }
  if (count) *count = n;
  return 1;
}

int ChangeSheetName(HCONV conv, const char* name) {
  CVexoDDEClient* client = CurrentClient();
  CDDEClientConv* c = client ? client->FromHandle(conv) : nullptr;
  if (!c || !name || !*name) return 0;
  // Only the name is replaced; range, item and handles stay, and later data goes to whichever
  // sheet is found under the new name.
  c->m_strSheet = name;
  return 1;
}

}  // namespace vexo::ddelink
