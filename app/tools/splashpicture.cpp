// Build tool: draws the splash window's image as the program draws it, with
// the program's fonts, and writes its pixels for the program to show as
// they are (CVexoSplash::Bitmap), so that the start draws no text for it.
//   vexo-splashpicture OUTPUT.rgb32
// The file holds the image's rows of opaque 32-bit RGB pixels (0xffRRGGBB)
// as QImage keeps them in the memory of this machine (the program is built
// where it runs). Runs beside the program, whose font configuration it
// takes (platform/fonts).
#include <QApplication>
#include <QFile>
#include <QImage>
#include <cstdio>

#include "programfonts.h"
#include "splash.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vexo-splashpicture OUTPUT.rgb32\n", stderr);
    return 2;
  }
  VexoUseProgramFonts();
  QApplication app(argc, argv);
  const QImage picture =
      CVexoSplash::Draw("SPLASH_BITMAP").toImage().convertToFormat(QImage::Format_RGB32);
  QFile out(QString::fromLocal8Bit(argv[1]));
  bool written = picture.width() == CVexoSplash::kSplashWidth &&
                 picture.height() == CVexoSplash::kSplashHeight &&
                 out.open(QIODevice::WriteOnly | QIODevice::Truncate);
  const qint64 row = qint64(picture.width()) * 4;
  for (int y = 0; written && y < picture.height(); ++y)
    written = out.write(reinterpret_cast<const char*>(picture.constScanLine(y)), row) == row;
  if (!written || !out.flush()) {
    std::fprintf(stderr, "vexo-splashpicture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
