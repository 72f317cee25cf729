// Dragging an object of the program inside the program: the data carries a
// token for the object under the clipboard format of its data type, and a
// drop target of this process turns the token back into the object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qvobject.h"

class QMimeData;
class QWidget;

// Drop effects, as the program names them.
enum : uint32_t { QV_DROPEFFECT_NONE = 0, QV_DROPEFFECT_COPY = 1, QV_DROPEFFECT_MOVE = 2 };

// One entry of a data object's format list: the clipboard format, no target
// device, the content aspect, every piece, the medium the data come in.
struct QvFormatEtc {
  uint16_t format = 0;
  void* target = nullptr;
  uint32_t aspect = 0;
  int32_t index = 0;
  uint32_t medium = 0;
};
// The medium of data that are bytes to be read (a stream of objects), and of
// data that are an object of this process (a running drag's token).
enum : uint32_t { QV_TYMED_HGLOBAL = 1, QV_TYMED_ISTORAGE = 8 };

class CQvFormatEnum;

class CQvDragSource {
 public:
  // Holds the provider while the drag source lives; its data type and
  // format come from the provider (0 when it does not tell).
  CQvDragSource(CQvObject* provider, uint32_t allowedEffects);
  ~CQvDragSource();
  CQvDragSource(const CQvDragSource&) = delete;
  CQvDragSource& operator=(const CQvDragSource&) = delete;

  // Runs the drag from the widget (null: the main window); 1 when the data
  // was dropped. Without a format there is nothing to drag: 0.
  int DoDragDrop(QWidget* source = nullptr);
  uint32_t GetDataType() const { return m_type; }
  uint16_t GetFormat() const { return m_format; }
  // The effect the target performed (0 none, 1 copy, 2 move).
  uint32_t GetPerformedEffect() const { return m_performed; }
  // The formats the drag offers: its one format (none without a format).
  std::vector<QvFormatEtc> GetFormats() const;
  // An enumerator over them, positioned at the first, held by the caller.
  CQvFormatEnum* EnumFormats() const;

 private:
  CQvRef<CQvObject> m_provider;
  uint32_t m_type = 0;
  uint16_t m_format = 0;
  uint32_t m_allowed;
  uint32_t m_performed = 0;
};

// Whether the data offers an object of the type (a running drag of this
// process made it).
bool QvDataHasObjectOfType(const QMimeData* data, uint32_t type);
// The dragged object of the type; null for data this process's drags did
// not make.
CQvObject* QvGetDraggedObject(const QMimeData* data, uint32_t type);

// The formats a drag offers, one after another, as a drop target asks for
// them: Next copies up to count entries (QV_S_OK when count were copied,
// QV_S_FALSE when fewer), Skip passes count (the same answers), Reset goes
// back to the first, Clone gives a new enumerator at the same place. A
// count of 0 or no array is QV_E_INVALIDARG.
inline constexpr HRESULT QV_S_FALSE = 1;
class CQvFormatEnum : public CQvObject {
 public:
  explicit CQvFormatEnum(std::vector<QvFormatEtc> formats, size_t at = 0)
      : m_formats(std::move(formats)), m_at(at) {}
  HRESULT Next(uint32_t count, QvFormatEtc* out, uint32_t* fetched);
  HRESULT Skip(uint32_t count);
  HRESULT Reset();
  CQvFormatEnum* Clone() const;

 private:
  std::vector<QvFormatEtc> m_formats;
  size_t m_at;
};

// 1 when the data offer the format for reading (entry, when given, then
// holds the matching entry), else 0.
int QvDataObjectHasFormat(const QMimeData* data, uint16_t format, QvFormatEtc* entry);
// The first offered format whose type is `type`, fetched: its bytes when it
// comes as a stream to be read; nothing when none matches or the data are
// only a running drag's object of this process.
std::optional<std::string> QvGetDataForType(const QMimeData* data, uint32_t type);
