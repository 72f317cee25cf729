// The start-up bench's extension: loaded like every extension, it watches
// from the event loop for the program's main window to be exposed (mapped,
// on an X server), says "shown" on standard output and closes the window as
// a user would.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "modentry.h"
#include "modload.h"
#include "modules.h"

namespace {
std::unique_ptr<CDynLinkLibrary> g_node;
QTimer* g_check = nullptr;

void Check() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* main = qobject_cast<QMainWindow*>(w);
    if (!main || !main->isVisible() || !main->windowHandle() || !main->windowHandle()->isExposed())
      continue;
    g_check->stop();
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    QMetaObject::invokeMethod(main, &QWidget::close, Qt::QueuedConnection);
    return;
  }
}
}  // namespace

extern "C" {
// Joins the chain of modules, through which the program's broadcasts come.
void INITQVEXTENSION() {
  g_node = std::make_unique<CDynLinkLibrary>(
      "qvbenchshown", nullptr, QvGetModuleOf(reinterpret_cast<const void*>(&INITQVEXTENSION)));
}

int16_t BINDEXTENSIONS(void*) {
  g_check = new QTimer(QCoreApplication::instance());
  g_check->setInterval(0);
  QObject::connect(g_check, &QTimer::timeout, &Check);
  g_check->start();
  return 1;
}

int16_t UNBINDEXTENSIONS(void*) {
  delete g_check;
  g_check = nullptr;
  return 1;
}

void EXITQVEXTENSION() { g_node.reset(); }
}
