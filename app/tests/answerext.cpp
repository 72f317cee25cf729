// An extension of the tests' own for runs of the real program in a child
// process: it answers every message box the program shows with the button
// that VEXO_TEST_ANSWER names (the box's default one when it has no such
// button), writing "box: <text>" to VEXO_TEST_LOG first, and closes the main
// window once the program has started and no script is left running. When
// VEXO_TEST_MAPS names a file, the program's mapped files (/proc/self/maps)
// are copied there just before, for the tests of what a start maps.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "modentry.h"
#include "modload.h"
#include "modules.h"
#include "qvinit.h"
#include "qvtask.h"
#include "qvwnddoc.h"
#include "uiframe.h"

namespace {
std::unique_ptr<CDynLinkLibrary> g_node;
QTimer* g_timer = nullptr;
int g_idleTurns = 0;

void Record(const std::string& what) {
  if (const char* path = std::getenv("VEXO_TEST_LOG")) std::ofstream(path, std::ios::app) << what << "\n";
}

void Look() {
  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
    if (!box->isVisible()) return;
    Record("box: " + box->text().toStdString());
    const char* wanted = std::getenv("VEXO_TEST_ANSWER");
    for (QAbstractButton* b : box->buttons())
      if (wanted && b->text().remove(QLatin1Char('&')) == QLatin1String(wanted)) {
        b->click();
        return;
      }
    if (QAbstractButton* d = box->defaultButton()) d->click();
    else box->reject();
    return;
  }
  // Started, nothing but the main task left, for a few turns in a row.
  if (QvIsAppStarted() && QvTaskExists(0) == 1 && !QApplication::activeModalWidget()) {
    if (++g_idleTurns < 10) return;
    g_timer->stop();
    if (const char* path = std::getenv("VEXO_TEST_MAPS"))
      std::ofstream(path, std::ios::trunc) << std::ifstream("/proc/self/maps").rdbuf();
    if (vexo::ui::CUiMainFrame* frame = QvGetMainFrame()) frame->close();
  } else {
    g_idleTurns = 0;
  }
}
}  // namespace

extern "C" {
void INITQVEXTENSION() {
  g_node = std::make_unique<CDynLinkLibrary>(
      "qvtestanswer", nullptr, QvGetModuleOf(reinterpret_cast<const void*>(&INITQVEXTENSION)));
  g_timer = new QTimer(QCoreApplication::instance());
  g_timer->setInterval(20);
  QObject::connect(g_timer, &QTimer::timeout, &Look);
  g_timer->start();
}

void EXITQVEXTENSION() {
  delete g_timer;
  g_timer = nullptr;
  g_node.reset();
}
}
