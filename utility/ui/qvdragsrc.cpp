/*
 * Carries one object through a drag inside the program and reads drag data back on the drop side.
 * The constructor turns the provider's data type into a clipboard format, and DoDragDrop offers
 * the object under it and records what the target did. The free functions go from type to format
 * or back to find the object or its bytes. CQvFormatEnum walks its own copy of the format list by
 * one position.
 */
#include "qvdragsrc.h"

#include <QMimeData>
#include <algorithm>
#include <QWidget>

#include "qvclip.h"
#include "uiclip.h"
#include "uiapp.h"
#include "uidrag.h"
#include "uiframe.h"

CQvDragSource::CQvDragSource(CQvObject* provider, uint32_t allowedEffects)
    : m_provider(provider), m_allowed(allowedEffects) {
  // A provider without a type leaves both at 0, and a format of 0 makes DoDragDrop and GetFormats
  // give nothing.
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
  // An action other than copy or move counts as no effect, so the caller gets 0 for it.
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

std::vector<QvFormatEtc> CQvDragSource::GetFormats() const {
  if (!m_format) return {};
  return {QvFormatEtc{m_format, nullptr, 0, 0, 0}};
}

CQvFormatEnum* CQvDragSource::EnumFormats() const { return new CQvFormatEnum(GetFormats()); }

HRESULT CQvFormatEnum::Next(uint32_t count, QvFormatEtc* out, uint32_t* fetched) {
  if (count == 0 || !out) return QV_E_INVALIDARG;
  // With one format left, Next(2) copies one entry, sets fetched to 1 and answers QV_S_FALSE; a
  // further call copies none.
  uint32_t n = 0;
  while (n < count && m_at < m_formats.size()) out[n++] = m_formats[m_at++];
  if (fetched) *fetched = n;
  return n == count ? QV_S_OK : QV_S_FALSE;
}

HRESULT CQvFormatEnum::Skip(uint32_t count) {
  if (count == 0) return QV_E_INVALIDARG;
  // Relies on m_at not being past the size, or the unsigned difference would wrap; Next and Skip
  // both stop at the end.
  const size_t left = m_formats.size() - m_at;
  const size_t n = std::min<size_t>(count, left);
  m_at += n;
  return n == count ? QV_S_OK : QV_S_FALSE;
}

HRESULT CQvFormatEnum::Reset() {
  m_at = 0;
  return QV_S_OK;
}

CQvFormatEnum* CQvFormatEnum::Clone() const { return new CQvFormatEnum(m_formats, m_at); }

int QvDataObjectHasFormat(const QMimeData* data, uint16_t format, QvFormatEtc* entry) {
  if (!data || !format || !vexo::ui::UiMimeHasFormat(data, format)) return 0;
  if (entry) {
    // Data that resolve to a live object are marked HGLOBAL and others ISTORAGE; QvGetDataForType
    // reads bytes only from the latter.
    const bool token = vexo::ui::UiResolveDragData(data, format) != nullptr;
    *entry = QvFormatEtc{format, nullptr, 1, -1, token ? QV_TYMED_HGLOBAL : QV_TYMED_ISTORAGE};
  }
  return 1;
}

std::optional<std::string> QvGetDataForType(const QMimeData* data, uint32_t type) {
  if (!data || !type) return std::nullopt;
  for (const QString& mime : data->formats()) {
    const unsigned format = vexo::ui::UiFormatOfMimeType(mime);
    if (!format || QvClipboardFormatToType(static_cast<uint16_t>(format)) != type) continue;
    QvFormatEtc entry;
    if (!QvDataObjectHasFormat(data, static_cast<uint16_t>(format), &entry)) continue;
    // The first match decides: an object's token ends the search, even if a later format of the
    // type has bytes.
    if (entry.medium != QV_TYMED_ISTORAGE) return std::nullopt;
    const QByteArray bytes = vexo::ui::UiMimeData(data, format);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  return std::nullopt;
}
