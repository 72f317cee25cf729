#include "uidrag.h"

#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QWidget>
#include <map>
#include <random>
#include <vector>

#include "uiclip.h"

namespace vexo::ui {

namespace {
struct Entry {
  void* object;
  unsigned format;
};
std::map<QByteArray, Entry>& Tokens() {
  static std::map<QByteArray, Entry> tokens;
  return tokens;
}
int g_running = 0;

QByteArray NewToken() {
  static std::random_device device;
  QByteArray token(16, '\0');
  for (int i = 0; i < token.size(); i += 4) {
    uint32_t v = device();
    for (int k = 0; k < 4; ++k) token[i + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
  }
  return token;
}
}  // namespace

QMimeData* UiNewDragData(unsigned format, void* object) {
  auto* data = new QMimeData;
  QByteArray token = NewToken();
  while (Tokens().count(token)) token = NewToken();
  Tokens()[token] = Entry{object, format};
  QString type = UiMimeTypeOfFormat(format);
  if (!type.isEmpty()) data->setData(type, token);
  return data;
}

void* UiResolveDragData(const QMimeData* data, unsigned format) {
  if (!data) return nullptr;
  QString type = UiMimeTypeOfFormat(format);
  if (type.isEmpty() || !data->hasFormat(type)) return nullptr;
  auto it = Tokens().find(data->data(type));
  if (it == Tokens().end() || it->second.format != format) return nullptr;
  return it->second.object;
}

void UiEndDrag(const QMimeData* data) {
  if (!data) return;
  for (const QString& type : data->formats()) Tokens().erase(data->data(type));
}

Qt::DropAction UiDoDragDrop(QWidget* source, QMimeData* data, Qt::DropActions allowed) {
  // The drag owns the data and may delete it; the tokens are read first.
  std::vector<QByteArray> tokens;
  for (const QString& type : data->formats()) tokens.push_back(data->data(type));
  auto* drag = new QDrag(source);
  drag->setMimeData(data);
  ++g_running;
  Qt::DropAction action = drag->exec(allowed);
  --g_running;
  for (const QByteArray& t : tokens) Tokens().erase(t);
  drag->deleteLater();
  return action;
}

bool UiIsDragRunning() { return g_running > 0; }

}  // namespace vexo::ui
