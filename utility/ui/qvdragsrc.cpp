#include "qvdragsrc.h"

#include <QMimeData>
#include <QWidget>

#include "qvclip.h"
#include "uiapp.h"
#include "uidrag.h"
#include "uiframe.h"

CQvDragSource::CQvDragSource(CQvObject* provider, uint32_t allowedEffects)
    : m_provider(provider), m_allowed(allowedEffects) {
  m_type = QvGetObjectDataType(provider);
  if (m_type) m_format = QvTypeToClipboardFormat(m_type);
}

CQvDragSource::~CQvDragSource() = default;

int CQvDragSource::DoDragDrop(QWidget* source) {
  if (!m_format || !m_provider) return 0;
  if (!source)
    if (vexo::ui::CUiApp* app = vexo::ui::CUiApp::Get()) source = app->GetMainFrame();
  if (!source) return 0;
  Qt::DropActions allowed;
  if (m_allowed & QV_DROPEFFECT_COPY) allowed |= Qt::CopyAction;
  if (m_allowed & QV_DROPEFFECT_MOVE) allowed |= Qt::MoveAction;
  QMimeData* data = vexo::ui::UiNewDragData(m_format, m_provider.get());
  Qt::DropAction done = vexo::ui::UiDoDragDrop(source, data, allowed);
  m_performed = done == Qt::CopyAction ? QV_DROPEFFECT_COPY
                : done == Qt::MoveAction ? QV_DROPEFFECT_MOVE
                                         : QV_DROPEFFECT_NONE;
  return m_performed ? 1 : 0;
}

bool QvDataHasObjectOfType(const QMimeData* data, uint32_t type) {
  return QvGetDraggedObject(data, type) != nullptr;
}

CQvObject* QvGetDraggedObject(const QMimeData* data, uint32_t type) {
  uint16_t format = QvTypeToClipboardFormat(type);
  if (!format) return nullptr;
  return static_cast<CQvObject*>(vexo::ui::UiResolveDragData(data, format));
}
