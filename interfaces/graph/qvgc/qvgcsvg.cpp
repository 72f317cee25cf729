// The SVG writer of CQvPictureWriter, a module of its own (qvgc_svg.so)
// that libqvgc.so loads on the first SVG picture: the SVG library is mapped
// only by a program that writes one.
#include <QIODevice>
#include <QRectF>
#include <QSizeF>
#include <QSvgGenerator>

extern "C" {
// A paint device writing one picture of widthPoints x heightPoints, one SVG
// unit a point, into out; freed by QvgcSvgFree.
QPaintDevice* QvgcSvgNew(QIODevice* out, double widthPoints, double heightPoints) {
  auto* svg = new QSvgGenerator;
  svg->setOutputDevice(out);
  svg->setResolution(72);
  const QSizeF size(widthPoints, heightPoints);
  svg->setSize(size.toSize());
  svg->setViewBox(QRectF(QPointF(0, 0), size));
  return svg;
}

void QvgcSvgFree(QPaintDevice* device) {
  delete static_cast<QSvgGenerator*>(device);
}
}
