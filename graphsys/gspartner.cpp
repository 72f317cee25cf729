// Graph sheets the partner mathematics program asks for: its request
// variables taken over when a graph document is made, the id made known to
// the project, new partner data rewritten into the plots, and the temporary
// data sheet closed when the graph sheet goes.
#include <string>

#include "gsattr.h"
#include "gsgraphdoc.h"
#include "gssheetobj.h"
#include "qvint.h"
#include "qvint_sheet.h"

namespace {

constexpr char kIdVariable[] = "__SUMVELATEMPGSID";
constexpr char kSheetVariable[] = "__SUMVELATEMPDS";
constexpr char kRemoveVariable[] = "__SUMVELAAUTOREMOVEDS";
constexpr char kPattern[] = "**__SUMVELATEMPDS";

// The module's one deferred request.
struct DeferredRecord {
  int32_t partnerId;
  const char* pattern;
} g_deferred{0, kPattern};

// Closes the partner's temporary sheet of that name. Only a temporary sheet
// is ever closed: the names come from the partner program and may name any
// sheet of the user's.
void CloseTempSheet(const std::string& name) {
  CQvMetaDocument* sheet = QvFindObject(QvGetDataSheetType(), name.c_str());
  if (sheet && QvIsTempDataSheet(sheet)) QvCloseObject(sheet, 1, 0, 2, 1, 0, nullptr, 0);
}

std::vector<CQvRef<CQvObject>> Children(CQvAttrObject* parent, const char* type) {
  std::vector<CQvRef<CQvObject>> out;
  CQvRef<CQvChildCursor> cursor;
  if (!parent || !parent->NewChildCursor(type, cursor) || !cursor) return out;
  for (cursor->Reset(); cursor->More(); cursor->Next()) out.emplace_back(cursor->Current());
  return out;
}

}  // namespace

void CGraphDocCore::TakePartnerRequest() {
  m_nAutoRemove = 0;
  m_pfnDeferred = nullptr;
  m_pDeferredData = nullptr;
  m_nPartnerId = 0;
  m_strTempSheet.clear();
  int32_t id = 0;
  if (!QvGetIntVariable(kIdVariable, &id)) return;
  // A request is taken whole: none of its values is left for the next
  // graph sheet to inherit.
  std::string sheet;
  int32_t remove = 0;
  const bool hasSheet = QvGetStringVariable(kSheetVariable, &sheet) != 0;
  const bool hasRemove = QvGetIntVariable(kRemoveVariable, &remove) != 0;
  QvClearVariable(kIdVariable);
  QvClearVariable(kSheetVariable);
  QvClearVariable(kRemoveVariable);
  if (id <= 0) return;
  m_nPartnerId = id;
  if (hasSheet && !sheet.empty()) m_strTempSheet = sheet;
  if (hasRemove && remove == 1) m_nAutoRemove = 1;
}

void CGraphDocCore::ReleasePartnerSheet() {
  if (m_nPartnerId == 0) return;
  if (!m_strTempSheet.empty() && m_nAutoRemove) CloseTempSheet(m_strTempSheet);
  if (CQvProject* project = QvGetProjectObject()) project->ForgetPartnerSheet(m_nPartnerId);
}

void CGraphDocCore::SetDeferredCallback(DeferredCallback callback, void* data) {
  m_pfnDeferred = callback;
  m_pDeferredData = data;
}

void CGraphDocCore::RunDeferredCallback() {
  if (m_pfnDeferred) m_pfnDeferred(m_pDeferredData, 0);
}

int16_t CGraphDocCore::PartnerDataUpdate(int32_t partnerId, const char* text) {
  if (partnerId == 0 || !text || partnerId != m_nPartnerId) return 0;
  CQvGraphSheetObject* root = GetRootObject();
  if (!root) return 0;
  const std::string spec = text;
  const bool partnerData = spec.find(kPattern) != std::string::npos;
  const std::vector<std::string> lists = root->GetChildTypes();
  if (std::find(lists.begin(), lists.end(), "Graph") == lists.end()) {
    if (!partnerData) {
      g_deferred = {m_nPartnerId, kPattern};
      SetDeferredCallback(QvTempSheetCallback, &g_deferred);
    }
    return 1;
  }
  for (auto& graph : Children(root, "Graph")) {
    for (auto& plot : Children(dynamic_cast<CQvAttrObject*>(graph.get()), "Plot")) {
      auto* p = dynamic_cast<CQvAttrObject*>(plot.get());
      CQvRef<CQvChangeObject> change(p ? root->GetChangeObject(p) : nullptr);
      if (!change) return 1;
      change->BeginChange(change->GetReference());
      CQvTextValue value(ATTR_PLOT_DATA);
      value.GetFrom(p);
      value.SetText(spec);
      value.ApplyTo(change.get(), change.get(), 0);
      change->OnUpdate(change->GetReference());
      root->NotifyObjectChange(p);
    }
    if (!partnerData) {
      const std::string previous = m_strTempSheet;
      m_strTempSheet = spec;
      if (!previous.empty() && previous != spec && m_nAutoRemove) CloseTempSheet(previous);
    }
  }
  return 1;
}
