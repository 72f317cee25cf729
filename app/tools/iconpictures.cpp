// Build tool: draws a scalable icon as pictures of the sizes the window
// system asks for, so that the program shows its icons without loading the
// SVG renderer, or decoding any picture, at start.
//   vexo-iconpictures ICON.svg OUTPUT-PREFIX SIZE...
// writes OUTPUT-PREFIX-SIZE.argb32 for each size: SIZE x SIZE pixels of
// premultiplied 32-bit ARGB, row after row, as QImage keeps them in the
// memory of this machine (the program is built where it runs).
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: vexo-iconpictures ICON.svg OUTPUT-PREFIX SIZE...\n", stderr);
    return 2;
  }
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid()) {
    std::fprintf(stderr, "vexo-iconpictures: %s is no icon\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const int side = std::atoi(argv[i]);
    if (side <= 0 || side > 1024) {
      std::fprintf(stderr, "vexo-iconpictures: %s is no size\n", argv[i]);
      return 2;
    }
    // The whole icon drawn into a transparent picture of that size.
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
      QPainter p(&picture);
      renderer.render(&p);
    }
    QFile out(QString::fromLocal8Bit(argv[2]) + QLatin1Char('-') + QString::number(side) +
              QStringLiteral(".argb32"));
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (int y = 0; written && y < side; ++y)
      written = out.write(reinterpret_cast<const char*>(picture.constScanLine(y)), side * 4) == side * 4;
    if (!written || !out.flush()) {
      std::fprintf(stderr, "vexo-iconpictures: cannot write %s\n", qPrintable(out.fileName()));
      return 1;
    }
  }
  return 0;
}
