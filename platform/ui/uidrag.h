// Drag and drop inside the program. A dragged object never travels as a
// pointer: the drag data holds a random token under the format's MIME type,
// and only this process, and only while that drag runs, turns the token back
// into the object. Data from any other source resolves to nothing.
#pragma once

#include <Qt>

class QMimeData;
class QWidget;

namespace vexo::ui {

// New drag data carrying a token for the object under the format. The token
// stays valid until UiEndDrag (UiDoDragDrop ends it itself).
QMimeData* UiNewDragData(unsigned format, void* object);
// The object of the data's token for that format; null for data that no
// running drag of this process made.
void* UiResolveDragData(const QMimeData* data, unsigned format);
void UiEndDrag(const QMimeData* data);
// Runs the drag (QDrag) from source and ends the token; the action the
// target performed, Qt::IgnoreAction when nothing was dropped.
Qt::DropAction UiDoDragDrop(QWidget* source, QMimeData* data, Qt::DropActions allowed);
// Whether a drag of this process is running.
bool UiIsDragRunning();

}  // namespace vexo::ui
