// Pictures as PNG, SVG and PDF bytes from the same drawing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QPainter>
#include <QSvgRenderer>

#include "imagecompare.h"
#include "qvgc.h"

namespace {

// A frame, a diagonal and a filled disc on a 3 x 2 inch page.
void Draw(QPainter* p) {
  CQvGcScope scope(p, 455.0f);
  QvSetColor(0);
  QvSetLineWidth(2);
  QvSetFill(-1, 0, 0);
  QvFillRect(QRectF(45, 45, 3 * 455 - 90, 2 * 455 - 90));
  QvSetColor(12);
  QvDrawLine({45, 45}, {3 * 455 - 45, 2 * 455 - 45}, 3);
  QvResetStroke(0);
  QvSetColor(9);
  QvSetSymbolSize(0.5f);
  QvDrawSymbol(455, 455, QV_SYM_CIRCLE);
}

QByteArray Picture(CQvPictureWriter::Format format) {
  CQvPictureWriter writer(format, 3.0, 2.0, 96.0);
  QPainter* p = writer.Begin();
  EXPECT_NE(p, nullptr);
  if (!p) return {};
  Draw(p);
  return writer.Finish();
}

}  // namespace

TEST(GcPictureWriter, MimeTypesNameTheFormats) {
  CQvPictureWriter::Format f;
  ASSERT_TRUE(CQvPictureWriter::FormatFromMime("image/png", &f));
  EXPECT_EQ(f, CQvPictureWriter::PNG);
  ASSERT_TRUE(CQvPictureWriter::FormatFromMime("image/svg+xml", &f));
  EXPECT_EQ(f, CQvPictureWriter::SVG);
  ASSERT_TRUE(CQvPictureWriter::FormatFromMime("application/pdf", &f));
  EXPECT_EQ(f, CQvPictureWriter::PDF);
  EXPECT_FALSE(CQvPictureWriter::FormatFromMime("image/gif", &f));
  EXPECT_FALSE(CQvPictureWriter::FormatFromMime(nullptr, &f));
}

TEST(GcPictureWriter, PngHasThePageSizeAndTheDrawing) {
  QByteArray png = Picture(CQvPictureWriter::PNG);
  ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
  QImage img;
  ASSERT_TRUE(img.loadFromData(png, "PNG"));
  EXPECT_EQ(img.size(), QSize(288, 192));
  EXPECT_EQ(QColor(img.pixel(96, 96)), QColor(0, 0, 255)) << "the disc";
  EXPECT_EQ(QColor(img.pixel(200, 40)), QColor(Qt::white));
}

TEST(GcPictureWriter, SvgRendersBackToTheSamePicture) {
  QByteArray svg = Picture(CQvPictureWriter::SVG);
  ASSERT_TRUE(svg.contains("<svg"));
  EXPECT_TRUE(svg.contains("viewBox=\"0 0 216 144\"")) << "one unit a point";
  QSvgRenderer renderer(svg);
  ASSERT_TRUE(renderer.isValid());
  QImage back(288, 192, QImage::Format_ARGB32_Premultiplied);
  back.fill(Qt::white);
  {
    QPainter p(&back);
    renderer.render(&p, QRectF(0, 0, 288, 192));
  }
  QImage png;
  ASSERT_TRUE(png.loadFromData(Picture(CQvPictureWriter::PNG), "PNG"));
  QvImageDiff d = QvCompareImages(back, png, 96);
  EXPECT_LT(d.Share(), 0.01) << d.differing;
}

TEST(GcPictureWriter, PdfIsOnePageOfThePageSize) {
  QByteArray pdf = Picture(CQvPictureWriter::PDF);
  QDir().mkpath(QVGC_ARTEFACT_DIR);
  QFile out(QString(QVGC_ARTEFACT_DIR) + "/picture.pdf");
  if (out.open(QIODevice::WriteOnly)) out.write(pdf);
  ASSERT_TRUE(pdf.startsWith("%PDF-"));
  QRegularExpression box(R"(/MediaBox \[0 0 216(\.0*)? 144(\.0*)?\])");
  EXPECT_TRUE(box.match(QString::fromLatin1(pdf)).hasMatch()) << "3 x 2 inches in points";
  QRegularExpression page("/Type /Page[^s]");
  EXPECT_EQ(QString::fromLatin1(pdf).count(page), 1);
  EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
}

TEST(GcPictureWriter, ImpossiblePagesAreRefused) {
  CQvPictureWriter zero(CQvPictureWriter::PNG, 0.0, 2.0);
  EXPECT_EQ(zero.Begin(), nullptr);
  EXPECT_TRUE(zero.Finish().isEmpty());
  CQvPictureWriter huge(CQvPictureWriter::PDF, 5000.0, 2.0);
  EXPECT_EQ(huge.Begin(), nullptr);
}
