// Helpers for tests that drive real widgets offscreen: answering the next
// modal dialog as a user would, and checking PDF files.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

namespace vexo::ui::testing {

// Waits (polling, up to timeoutMs) for a modal widget of type T to be shown
// and hands it to act; the dialog then runs on as the user left it. Answers
// a flag that becomes true once act ran.
template <class T>
std::shared_ptr<bool> WhenModal(std::function<void(T*)> act, int timeoutMs = 20000) {
  auto done = std::make_shared<bool>(false);
  // Owned by the application, so a wait that never sees its dialog ends
  // with the program.
  auto* timer = new QTimer(QCoreApplication::instance());
  auto started = std::make_shared<qint64>(0);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, act, done, started, timeoutMs] {
    *started += 20;
    if (auto* w = dynamic_cast<T*>(QApplication::activeModalWidget())) {
      if (w->isVisible()) {
        timer->stop();
        timer->deleteLater();
        *done = true;
        act(w);
        return;
      }
    }
    if (*started > timeoutMs) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
  return done;
}

// Runs the event loop until the condition holds or the time is up; the
// condition's last answer. (QTest's QTRY macros return silently inside
// GoogleTest tests, so tests poll with this.) The loop waits as a modal
// loop does, so the program's tasks get their turns meanwhile.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) return condition();
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// Clicks the message box's button with that text (mnemonics ignored) and
// keeps the box's text.
inline std::shared_ptr<bool> AnswerMessageBox(const QString& button, std::string* text = nullptr,
                                              int timeoutMs = 20000) {
  return WhenModal<QMessageBox>([button, text](QMessageBox* box) {
    if (text) *text = box->text().toStdString();
    for (QAbstractButton* b : box->buttons())
      if (b->text().remove(QLatin1Char('&')) == button) {
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
    box->reject();
  }, timeoutMs);
}

// The number of pages of a PDF file as its page objects count them; -1 when
// the file is no PDF (no header or no end marker).
inline int PdfPageCount(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  QByteArray data = f.readAll();
  if (!data.startsWith("%PDF-") || !data.trimmed().endsWith("%%EOF")) return -1;
  int count = 0;
  for (qsizetype at = data.indexOf("/Type /Page"); at >= 0; at = data.indexOf("/Type /Page", at + 1)) {
    qsizetype next = at + 11;
    if (next < data.size() && data[next] == 's') continue;
    ++count;
  }
  return count;
}

}  // namespace vexo::ui::testing
