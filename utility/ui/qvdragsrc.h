// Dragging an object of the program inside the program: the data carries a
// token for the object under the clipboard format of its data type, and a
// drop target of this process turns the token back into the object.
#pragma once

#include <cstdint>

#include "qvobject.h"

class QMimeData;
class QWidget;

// Drop effects, as the program names them.
enum : uint32_t { QV_DROPEFFECT_NONE = 0, QV_DROPEFFECT_COPY = 1, QV_DROPEFFECT_MOVE = 2 };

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
