// The start-up bench's baseline: a Qt program that shows an empty main
// window, says "shown" on standard output once the event loop sees it
// exposed (mapped, on an X server), and closes it.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(800, 600);
  window.show();
  QTimer check;
  check.setInterval(0);
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (!window.isVisible() || !window.windowHandle() || !window.windowHandle()->isExposed())
      return;
    check.stop();
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    window.close();
  });
  check.start();
  return app.exec();
}
