// The start-up bench's baseline: a Qt program that shows an empty main
// window, says "shown" on standard output once the event loop sees it
// visible, and closes it.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(800, 600);
  window.show();
  QTimer check;
  check.setInterval(0);
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (!window.isVisible()) return;
    check.stop();
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    window.close();
  });
  check.start();
  return app.exec();
}
