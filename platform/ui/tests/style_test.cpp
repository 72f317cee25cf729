#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <memory>

// The program's style draws the main window's tool bars in its own way over
// some platform styles; they must look exactly as the platform's style
// draws them.
namespace {
QImage DrawBars(QStyle* style) {
  QMainWindow window;
  window.resize(420, 300);
  struct Place {
    Qt::ToolBarArea area;
    bool breakBefore;
  };
  // Two rows at the top and the left, one at the bottom and the right, so
  // that every position in a row of bars (beginning, middle, end, only one)
  // is drawn somewhere.
  const Place places[] = {{Qt::TopToolBarArea, false},    {Qt::TopToolBarArea, true},
                          {Qt::LeftToolBarArea, false},   {Qt::LeftToolBarArea, true},
                          {Qt::BottomToolBarArea, false}, {Qt::RightToolBarArea, false}};
  for (const Place& p : places) {
    if (p.breakBefore) window.addToolBarBreak(p.area);
    auto* bar = new QToolBar(&window);
    bar->setMinimumSize(40, 40);
    window.addToolBar(p.area, bar);
  }
  if (style) {
    window.setStyle(style);
    for (QToolBar* bar : window.findChildren<QToolBar*>()) bar->setStyle(style);
  }
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.show();
  QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  window.render(&image);
  return image;
}
}  // namespace

TEST(ProgramStyle, ToolBarsInEveryAreaAndRowPositionLookAsThePlatformStyleDrawsThem) {
  auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
  ASSERT_TRUE(proxy);
  std::unique_ptr<QStyle> platform(QStyleFactory::create(proxy->baseStyle()->name()));
  ASSERT_TRUE(platform);
  QImage ours = DrawBars(nullptr);
  QImage theirs = DrawBars(platform.get());
  ASSERT_EQ(ours.size(), theirs.size());
  int differing = 0;
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x)
      if (ours.pixel(x, y) != theirs.pixel(x, y)) ++differing;
  EXPECT_EQ(differing, 0);
  // The bars were drawn at all: the top one's light edge over its gradient.
  EXPECT_NE(ours.pixel(100, 0), ours.pixel(100, 10));
}

TEST(ProgramStyle, TheExtensionArrowIsTheStylesPictureWhenItIsDrawn) {
  QIcon arrow = QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
  ASSERT_FALSE(arrow.isNull());
  QImage expected(QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-16.png"),
                  "png");
  ASSERT_FALSE(expected.isNull());
  // Both as the screen holds them: a pixmap keeps its colours premultiplied.
  expected = QPixmap::fromImage(expected).toImage().convertToFormat(QImage::Format_ARGB32);
  QImage got = arrow.pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << got.width() << "x" << got.height() << " format " << got.format()
                               << " against " << expected.width() << "x" << expected.height();
  EXPECT_EQ(arrow.availableSizes().size(), 3);
}
