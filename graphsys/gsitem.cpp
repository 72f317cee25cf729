/*
 * Presents a document's graph sheet to other programs: its size, its drawing, its picture bytes
 * and its file. Size and picture both go through PageInches, which reads the page attributes from
 * the root. Drawing goes to the first graph view, and serializing goes back to the document. A
 * stored extent overrides the page's own, and the noted counter tells whether the sheet has
 * changed since.
 */
#include "gsitem.h"

#include <cmath>

#include "gsattr.h"
#include "gsgraphdoc.h"
#include "gssheetobj.h"
#include "gsview.h"

namespace {
// 2540 / 3 extent units an inch, the double the system has always used.
constexpr double kUnitsPerInch = 846.6666666666666;

// The extended-precision product truncated to 16 bits: 7.5 inches give
// 6349, as the long product lies just below 6350.
int16_t Extent(float inches) {
  const long double v = static_cast<long double>(inches) * static_cast<long double>(kUnitsPerInch);
  // Converting infinity or NaN to an integer is undefined, so such sizes become 0 first.
  if (!std::isfinite(static_cast<double>(v))) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(v)));
}

// The framework's page size of a document in inches, for page sizes taken
// from the document.
void DocumentPageSize(float& width, float& height) { GetPrinterPageSize(width, height); }
}  // namespace

CGraphItem::CGraphItem(CGraphDocCore* document) : m_pDocument(document) {}

void CGraphItem::Serialize(CArchive& ar) {
  // An item that is not the document's embedded one reads and writes nothing.
  if (m_pDocument && m_pDocument->GetEmbeddedItem() == this) m_pDocument->SerializeSheet(ar);
}

bool CGraphItem::PageInches(float& width, float& height) const {
  CQvGraphSheetObject* root = m_pDocument ? m_pDocument->GetRootObject() : nullptr;
  if (!root) return false;
  CQvUnitValue unit(ATTR_PAGE_UNIT), w(ATTR_PAGE_WIDTH), h(ATTR_PAGE_HEIGHT);
  if (!unit.GetFrom(root) || !w.GetFrom(root) || !h.GetFrom(root)) return false;
  const QvPageUnit pu{unit.GetFloat(), unit.GetWord()};
  float docWidth = 0, docHeight = 0;
  // A nonzero word means the size follows the document; each side decides for itself.
  if (w.GetWord() || h.GetWord()) DocumentPageSize(docWidth, docHeight);
  width = w.GetWord() ? docWidth : PageUnitToInches(&pu, w.GetFloat());
  height = h.GetWord() ? docHeight : PageUnitToInches(&pu, h.GetFloat());
  return true;
}

int16_t CGraphItem::OnGetExtent(int16_t aspect, int16_t& cx, int16_t& cy) {
  if (aspect != QV_ASPECT_CONTENT) return 0;
  float width, height;
  // The page must be readable even when a stored extent is what gets answered.
  if (!PageInches(width, height)) return 0;
  if (m_cx == 0 && m_cy == 0) {
    cx = Extent(width);
    cy = Extent(height);
  } else {
    cx = m_cx;
    cy = m_cy;
  }
  return 1;
}

int16_t CGraphItem::OnSetExtent(int16_t aspect, int16_t cx, int16_t cy) {
  CQvGraphSheetObject* root = m_pDocument ? m_pDocument->GetRootObject() : nullptr;
  if (aspect != QV_ASPECT_CONTENT || !root) return 0;
  CQvRef<CQvChangeObject> change(root->GetChangeObject(root));
  // If the change cannot begin, the old extent stays.
  if (!change || !change->BeginChange(0)) return 0;
  m_cx = cx;
  m_cy = cy;
  change->EndChange();
  // Comes after EndChange, so it reads the counter as the change left it.
  NoteChanges(1);
  return 1;
}

int16_t CGraphItem::OnDraw(void* deviceContext, int16_t& cx, int16_t& cy) {
  if (cx == 0 && cy == 0) {
    const bool stored = m_cx != 0 || m_cy != 0;
    cx = stored ? m_cx : -1;
    cy = stored ? m_cy : -1;
  }
  if (!m_pDocument) return 0;
  if (CQvGraphView* view = m_pDocument->GetFirstGraphView())
    view->DrawForEmbedding(deviceContext, cx, cy);
  // Also answered when there is no view and nothing was drawn.
  return 1;
}

bool CGraphItem::GetPicture(const std::string& mimeType, std::string& bytes) {
  QvGraphPictureRenderer render = QvGetGraphPictureRenderer();
  float width, height;
  // PageInches also proves that document and root exist, which the next line relies on.
  if (!render || !PageInches(width, height)) return false;
  return render(m_pDocument->GetRootObject(), mimeType.c_str(), width, height, bytes);
}

int16_t CGraphItem::HasUnnotedChanges() const {
  CQvGraphSheetObject* root = m_pDocument ? m_pDocument->GetRootObject() : nullptr;
  return root && m_nNoted < root->GetChangeCounter() ? 1 : 0;
}

void CGraphItem::NoteChanges(int16_t flag) {
  CQvGraphSheetObject* root = m_pDocument ? m_pDocument->GetRootObject() : nullptr;
  if (!root) return;
  const uint16_t counter = root->GetChangeCounter();
  // With the counter at 5, flag 0 notes 5 and nothing is pending; another flag notes 4, so
  // HasUnnotedChanges answers 1. A counter of 0 is left alone, as 0 minus 1 would wrap to 65535.
  if (flag == 0) m_nNoted = counter;
  else if (counter != 0) m_nNoted = static_cast<uint16_t>(counter - 1);
}
