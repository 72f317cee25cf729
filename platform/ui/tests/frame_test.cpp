/*
 * Checks the clamping of window rectangles to the screens, the placement a main frame gives back,
 * and what hiding an MDI child does to the active child and the window menu. Placements hold
 * edges, not sizes, so widths and heights are worked out as right minus left and bottom minus top.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include "uiframe.h"

using namespace vexo::ui;

TEST(Placement, RectanglesAreKeptOnTheVisibleScreens) {
  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    UiPlacement in;
    QRect expect;
  };
  int w = screen.width(), h = screen.height();
  // The second case is 300 wide with 200 still visible, so it moves right by 100 to x 0. The
  // fourth lies beyond the lower right corner and ends flush with it, at w - 300, h - 200.
  const Case cases[] = {
      // Fully on the screen: unchanged.
      {{10, 20, 310, 220}, QRect(10, 20, 300, 200)},
      // Partly off to the left but more than 32 x 32 visible: pulled in.
      {{-100, 10, 200, 210}, QRect(0, 10, 300, 200)},
      // Far off every screen (what an unsigned round trip of -8 gives):
      // onto the screen, size kept.
      {{-5000, -5000, -4700, -4800}, QRect(0, 0, 300, 200)},
      {{65528, 65528, 65828, 65728}, QRect(w - 300, h - 200, 300, 200)},
      // Larger than the screen: shrunk to it.
      {{0, 0, w + 400, h + 300}, QRect(0, 0, w, h)},
  };
  for (const Case& c : cases) {
    UiPlacement out = UiClampToScreens(c.in);
    QRect got(out.left, out.top, out.right - out.left, out.bottom - out.top);
    EXPECT_EQ(got, c.expect.translated(screen.topLeft())) << c.in.left << "," << c.in.top;
  }
}

TEST(Placement, SetAndGetRoundTripWithSignedNumbers) {
  CUiMainFrame frame;
  UiPlacement p{40, 30, 540, 430, false, false};
  frame.SetPlacement(p, SW_SHOWNORMAL);
  UiPlacement back = frame.GetPlacement();
  // 540 - 40 gives 500 and 430 - 30 gives 400. Just the size is compared, not the position.
  EXPECT_EQ(back.right - back.left, 500);
  EXPECT_EQ(back.bottom - back.top, 400);
  EXPECT_FALSE(back.maximized);
  frame.ShowWithCommand(SW_SHOWMAXIMIZED);
  EXPECT_TRUE(frame.GetPlacement().maximized);
  // The normal rectangle survives maximising.
  EXPECT_EQ(frame.GetPlacement().right - frame.GetPlacement().left, 500);
}

TEST(Frames, HiddenChildrenNeverCountAsActiveAndTheWindowMenuListsTheShownOnes) {
  CUiMainFrame frame;
  frame.SetFrameMenu({{0, "&Window", {{57650, "&Cascade"}}, true}});
  frame.resize(600, 400);
  frame.show();
  auto* a = new CUiChildFrame;
  a->setWindowTitle(QStringLiteral("DS1"));
  a->SetView(new CUiView);
  auto* b = new CUiChildFrame;
  b->setWindowTitle(QStringLiteral("DS2"));
  b->SetView(new CUiView);
  frame.AddChild(a);
  frame.AddChild(b);
  a->show();
  b->show();
  frame.GetMdiArea()->setActiveSubWindow(b);
  EXPECT_EQ(frame.GetActiveChild(), b);
  b->hide();
  // The other child is still shown, yet it does not take over: the answer is null, not a.
  EXPECT_EQ(frame.GetActiveChild(), nullptr);
  QMenu* window = frame.menuBar()->actions().front()->menu();
  ASSERT_NE(window, nullptr);
  // QMenu sends this signal just before it opens. Emitting it by hand brings the list of children
  // up to date without popping up the menu.
  Q_EMIT window->aboutToShow();
  QStringList texts;
  for (QAction* act : window->actions()) texts << act->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("&1 DS1")));
  // The titles are joined so that DS2 is noticed under whatever number it might be listed.
  EXPECT_FALSE(texts.join(QLatin1Char('|')).contains(QStringLiteral("DS2")));
}
