/*
 * Keeps a view registered as observer of at most one sheet, moving that registration when the
 * sheet changes.
 */
#include "dsmetaview.h"

IMPLEMENT_DYNAMIC(CQvDSMetaView, CQvObject)

CQvDSMetaView::~CQvDSMetaView() {
  if (m_pDataSheet) m_pDataSheet->RemoveObserver(this);
}

int16_t CQvDSMetaView::AttachDocument(CQvMetaDocument* sheet) {
  if (sheet == m_pDataSheet) return 1;
  if (m_pDataSheet) m_pDataSheet->RemoveObserver(this);
  m_pDataSheet = sheet;
  if (sheet) sheet->AddObserver(this);
  return 1;
}
