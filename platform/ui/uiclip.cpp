/*
 * Translates between numeric clipboard formats and MIME types, and uses that translation to fill,
 * query and read Qt MIME data. The clipboard functions at the end put the same helpers to work on
 * the system clipboard. CF_TEXT goes through Qt's text calls, while other formats pass as raw
 * bytes under an escaped name.
 */
#include "uiclip.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "messages.h"

namespace vexo::ui {

namespace {
const QString kPrefix = QStringLiteral("application/x-vexo-");

// Compares ASCII ranges, so the locale has no say. The percent sign is not among them, so one
// inside a name is escaped too and decoding stays unambiguous.
bool Plain(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '+' || c == '-' || c == '_';
}
}  // namespace

unsigned UiRegisterClipboardFormat(const std::string& name) {
  return vexo::win::RegisterClipboardFormat(name);
}

QString UiMimeTypeOfFormat(unsigned format) {
  if (format == vexo::win::CF_TEXT) return QStringLiteral("text/plain");
  std::string name = vexo::win::ClipboardFormatName(format);
  if (name.empty()) return {};
  std::string sub;
  static const char hex[] = "0123456789ABCDEF";
  for (char c : name) {
    if (Plain(c)) {
      sub.push_back(c);
    } else {
      // Where char is signed, a byte such as 0xE9 is negative and its shift would index outside
      // hex; as unsigned it gives %E9.
      auto b = static_cast<unsigned char>(c);
      sub.push_back('%');
      sub.push_back(hex[b >> 4]);
      sub.push_back(hex[b & 15]);
    }
  }
  return kPrefix + QString::fromStdString(sub);
}

unsigned UiFormatOfMimeType(const QString& mime) {
  if (mime == QLatin1String("text/plain")) return vexo::win::CF_TEXT;
  if (!mime.startsWith(kPrefix)) return 0;
  QByteArray sub = mime.mid(kPrefix.size()).toLatin1();
  std::string name;
  for (int i = 0; i < sub.size(); ++i) {
    char c = sub[i];
    // Both digits must lie inside the string: for "%41", i is 0 and 2 < 3 holds. A cut-off escape
    // falls to the last branch and gives 0.
    if (c == '%' && i + 2 < sub.size()) {
      bool ok = false;
      int v = sub.mid(i + 1, 2).toInt(&ok, 16);
      if (!ok) return 0;
      name.push_back(static_cast<char>(v));
      i += 2;
    } else if (Plain(c)) {
      name.push_back(c);
    } else {
      return 0;
    }
  }
  if (name.empty()) return 0;
  // Only names this process registered map back; a type written by another
  // program does not create a format here.
  unsigned format = vexo::win::FindRegisteredMessage(name);
  // Encoding the name again rejects its other spellings: %41 decodes to A, but A encodes as
  // itself, so the types differ and the answer is 0.
  return format && UiMimeTypeOfFormat(format) == mime ? format : 0;
}

void UiFillMimeData(QMimeData* mime, const std::vector<std::pair<unsigned, QByteArray>>& data) {
  mime->clear();
  for (const auto& [format, bytes] : data) {
    if (format == vexo::win::CF_TEXT) {
      mime->setText(QString::fromUtf8(bytes));
      continue;
    }
    QString type = UiMimeTypeOfFormat(format);
    if (!type.isEmpty()) mime->setData(type, bytes);
  }
}

bool UiMimeHasFormat(const QMimeData* mime, unsigned format) {
  if (!mime) return false;
  if (format == vexo::win::CF_TEXT) return mime->hasText();
  QString type = UiMimeTypeOfFormat(format);
  return !type.isEmpty() && mime->hasFormat(type);
}

QByteArray UiMimeData(const QMimeData* mime, unsigned format) {
  if (!UiMimeHasFormat(mime, format)) return {};
  if (format == vexo::win::CF_TEXT) return mime->text().toUtf8();
  return mime->data(UiMimeTypeOfFormat(format));
}

void UiSetClipboardData(const std::vector<std::pair<unsigned, QByteArray>>& data) {
  // The clipboard takes ownership of this object, so it is not deleted here.
  auto* mime = new QMimeData;
  UiFillMimeData(mime, data);
  QGuiApplication::clipboard()->setMimeData(mime);
}

bool UiIsClipboardFormatAvailable(unsigned format) {
  return UiMimeHasFormat(QGuiApplication::clipboard()->mimeData(), format);
}

QByteArray UiGetClipboardData(unsigned format) {
  return UiMimeData(QGuiApplication::clipboard()->mimeData(), format);
}

std::vector<unsigned> UiEnumClipboardFormats() {
  std::vector<unsigned> out;
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime) return out;
  bool text = false;
  for (const QString& type : mime->formats()) {
    // Variants such as text/plain;charset=utf-8 match as well, and the flag folds them into one
    // CF_TEXT entry.
    if (type.startsWith(QLatin1String("text/plain"))) {
      if (!text) out.push_back(vexo::win::CF_TEXT);
      text = true;
      continue;
    }
    if (unsigned f = UiFormatOfMimeType(type)) out.push_back(f);
  }
  return out;
}

void UiEmptyClipboard() { QGuiApplication::clipboard()->clear(); }

}  // namespace vexo::ui
