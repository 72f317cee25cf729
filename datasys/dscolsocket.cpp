/*
 * Ties a reference-counted column to its place in a sheet: the socket owns one reference to the
 * column, the column points back uncounted, and name changes are pushed to it through SyncName.
 */
#include "dscolmap.h"

#include "dsservices.h"
#include "qvexcept.h"

IMPLEMENT_DYNAMIC(CQvDSColSocket, CQvObject)

CQvDSColSocket::~CQvDSColSocket() {
  m_pSheet = nullptr;
  m_strName.clear();
  m_nPosition = 0;
  SetSocketColumn(nullptr);
}

void CQvDSColSocket::SetSocketName(const char* name) {
  m_strName = name ? name : "";
  if (m_pColumn) m_pColumn->SyncName(m_strName);
}

void CQvDSColSocket::SetSocketColumn(CQvDSColumn* column) {
  CQvDSColumn* old = m_pColumn;
  if (old) {
    if (vexo::datasys::UnlockForTask(old) == 1 && column) vexo::datasys::LockForTask(column, 3);
    old->SetSocket(nullptr);
    old->SyncName(std::string());
  }
  // The new column is counted before the old one is released, so setting the column already held
  // cannot delete it.
  if (column) column->AddRef();
  m_pColumn = column;
  if (old) old->Release();
  if (column) {
    column->SetSocket(this);
    column->SyncName(m_strName);
  }
}

int32_t CQvDSColSocket::Release() {
  if (m_nRefCount > 0) --m_nRefCount;
  if (m_nRefCount <= 0) {
    delete this;
    return 0;
  }
  return m_nRefCount;
}

int16_t CQvDSColSocket::ColumnReleaseAllowed() {
  if (!m_pColumn) QvThrowInternalError("a column socket holds no column");
  return m_pSheet && m_pSheet->AllowSocketRelease(this) ? 1 : 0;
}
