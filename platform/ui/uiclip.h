// The clipboard with registered formats. A format registered by name gets
// the number of that name (shared with registered messages) and travels as
// the MIME type application/x-vexo-<name> (characters outside letters,
// digits and ".+-_" written as %XX, so every name gives one valid type);
// CF_TEXT is text/plain in UTF-8.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <utility>
#include <vector>

class QMimeData;

namespace vexo::ui {

unsigned UiRegisterClipboardFormat(const std::string& name);
// The MIME type of a format; empty for an unknown number.
QString UiMimeTypeOfFormat(unsigned format);
// The format of a MIME type; 0 when it is none of the program's.
unsigned UiFormatOfMimeType(const QString& mime);

// Puts the data of every format into mime (replacing what it held).
void UiFillMimeData(QMimeData* mime, const std::vector<std::pair<unsigned, QByteArray>>& data);
bool UiMimeHasFormat(const QMimeData* mime, unsigned format);
QByteArray UiMimeData(const QMimeData* mime, unsigned format);

// The system clipboard. Setting replaces its whole contents.
void UiSetClipboardData(const std::vector<std::pair<unsigned, QByteArray>>& data);
bool UiIsClipboardFormatAvailable(unsigned format);
// Empty when the format is not there.
QByteArray UiGetClipboardData(unsigned format);
// The program's formats the clipboard offers, in its order.
std::vector<unsigned> UiEnumClipboardFormats();
void UiEmptyClipboard();

}  // namespace vexo::ui
