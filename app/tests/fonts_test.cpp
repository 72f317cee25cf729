// The faces the program draws with: the font names documents use come out
// as the fixed faces the program depends on, and no other installed font is
// seen, so text measures and draws the same on every machine.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <string>

namespace {

QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "fonts_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return *app;
}

QImage Drawn(const QString& family, const QString& text) {
  QImage image(400, 60, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  QFont f(family);
  f.setPixelSize(18);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(QRectF(0, 0, 400, 60), Qt::AlignLeft | Qt::AlignVCenter, text);
  return image;
}

}  // namespace

TEST(ProgramFonts, TheFaceNamesOfDocumentsComeOutAsTheProgramsOwnFaces) {
  App();
  const char* file = getenv("FONTCONFIG_FILE");
  ASSERT_NE(file, nullptr);
  EXPECT_NE(std::string(file).find("/vexo-fonts.conf"), std::string::npos) << file;
  struct Case {
    const char* asked;
    const char* face;
  } cases[] = {
      {"Arial", "Liberation Sans"},           {"Helvetica", "Liberation Sans"},
      {"MS Sans Serif", "Liberation Sans"},   {"System", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"},
      {"Tms Rmn", "Liberation Serif"},         {"Courier New", "Liberation Mono"},
      {"Courier", "Liberation Mono"},          {"Nimbus Sans", "Liberation Sans"},
      // A name no document face maps: the sans face.
      {"No Such Face", "Liberation Sans"},
  };
  for (const Case& c : cases) {
    QFont font(QString::fromLatin1(c.asked), 12);
    EXPECT_EQ(QFontInfo(font).family().toStdString(), c.face) << c.asked;
  }
  // Measured and drawn as the face it stands for, to the pixel.
  const QString text = QStringLiteral("A comment that wraps at the same word");
  EXPECT_EQ(QFontMetricsF(QFont("Arial", 12)).horizontalAdvance(text),
            QFontMetricsF(QFont("Liberation Sans", 12)).horizontalAdvance(text));
  EXPECT_TRUE(Drawn("Arial", text) == Drawn("Liberation Sans", text));
  EXPECT_TRUE(Drawn("Courier New", text) == Drawn("Liberation Mono", text));
  EXPECT_FALSE(Drawn("Arial", text) == Drawn("Courier New", text));
}

TEST(ProgramFonts, NoOtherInstalledFontIsSeen) {
  App();
  const QStringList fixed = {"Liberation Sans", "Liberation Serif", "Liberation Mono",
                             "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"};
  const QStringList families = QFontDatabase::families();
  EXPECT_TRUE(families.contains("Liberation Sans")) << families.join(", ").toStdString();
  for (const QString& f : families) {
    // Qt lists the generic names as families too; they are the fixed faces.
    const QString face = QFontInfo(QFont(f, 12)).family();
    EXPECT_TRUE(fixed.contains(f) || fixed.contains(face))
        << f.toStdString() << " (" << face.toStdString() << ") is seen: a picture would depend on it";
  }
}
