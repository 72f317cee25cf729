/*
 * Drives the tool palette and its tool tips through real and hand-built mouse and key events, and
 * checks layout, commands, captions, pictures and tip texts. Most tests build a fixture: a string
 * source, a main frame that records the commands it gets, and a shown palette of seven buttons
 * over that frame. Clicks travel from the palette to the frame's command list, and the checked
 * tool travels back through the frame's update handler. Tips, tool tip settings, gallery painters
 * and the binding registry are shared by the process, so tests that install a registry or a
 * painter, or switch tool tips on, undo that before they end.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <dlfcn.h>
#include <QTest>
#include <fstream>
#include <memory>
#include <vector>

#include "modules.h"
#include "tests/ui_test_support.h"
#include "qvclip.h"
#include "qvgallery.h"
#include "qvstrmap.h"
#include "qvinit.h"
#include "qvpalette.h"
#include "uiapp.h"
#include "uiframe.h"

using vexo::ui::CUiCmdUI;
using vexo::ui::CUiMainFrame;

namespace {

// The string source of the tests. In 28051 the part before the line break is the status prompt;
// false means that the number has no string.
bool Strings(unsigned id, std::string& text) {
  switch (id) {
    case 107:
      text = "2D";
      return true;
    case 28051:
      text = "2D Line Plot\nLine";
      return true;
    case 109:
      text = "Missing column name or number";
      return true;
    default:
      return false;
  }
}

class Frame : public CUiMainFrame {
 public:
  Frame() {
    MapCommandRange(28000, 28999, [this](unsigned id) { commands.push_back(id); });
    // A Shift-click sends the id with 0x8000 set. The ids lie below 0x8000, so the two ranges
    // cannot overlap: 28000 becomes 60768.
    MapCommandRange(0x8000 | 28000, 0x8000 | 28999, [this](unsigned id) { commands.push_back(id); });
    // The check value is a command id, not a flag: the palette reads the current tool from the
    // first button's update. With current at 0 no check is set.
    MapUpdate(28050, [this](CUiCmdUI& ui) {
      ui.Enable(true);
      if (current) ui.SetCheck(current);
    });
  }
  std::vector<unsigned> commands;
  int current = 0;
};

const uint16_t kIds[] = {28050, 28051, 28052, 28053, 28054, 28055, 28056};

// The order of the members matters: the strings must be there when the palette looks up its title,
// and destruction in reverse takes the palette down before its frame.
struct Fixture {
  CDynLinkLibrary strings{"palette test", Strings};
  Frame frame;
  std::unique_ptr<CQvToolPalette> palette;
  Fixture() {
    frame.CreateStatusBar({0});
    frame.resize(800, 600);
    frame.show();
    frame.activateWindow();
    palette = std::make_unique<CQvToolPalette>(&frame, 107, kIds, 7, 3, 100, 100);
    // A new palette starts hidden, so one toggle shows it.
    palette->ToggleShow();
  }
  QPoint Center(int i) const { return palette->ButtonRect(i).center(); }
};

}  // namespace

TEST(Palettes, LayoutOfThe2DPalette) {
  std::vector<uint16_t> ids(39);
  for (int i = 0; i < 39; ++i) ids[i] = static_cast<uint16_t>(28050 + i);
  // 39 buttons in 3 columns make 13 rows. Button 4 is in row 1, column 1, so its image is 1 * 13 +
  // 1 = 14; button 38 is in row 12, column 2, which gives 2 * 13 + 12 = 38.
  CQvToolPalette p(nullptr, 107, ids.data(), 39, 3, 0, 0);
  // 13 rows; the bitmap holds the images column by column.
  EXPECT_EQ(p.ImageIndexOf(4), 14);
  EXPECT_EQ(p.ImageIndexOf(0), 0);
  EXPECT_EQ(p.ImageIndexOf(1), 13);
  EXPECT_EQ(p.ImageIndexOf(38), 38);
  QSize b = p.GetButtonSize();
  // Each button adds its width less the shared pixel: with buttons 24 wide, 23 * 3 + 7 = 76.
  EXPECT_EQ(p.width(), (b.width() - 1) * 3 + 3 + 3 + 1);
  EXPECT_EQ(p.height(), 13 * (b.height() - 1) + p.GetCaptionHeight() + 2 + 3 + 1);
  // Neighbouring buttons share their edges; the hit test follows.
  EXPECT_EQ(p.ButtonRect(4).topLeft(), QPoint(3 + (b.width() - 1), p.GetCaptionHeight() + 2 + (b.height() - 1)));
  EXPECT_EQ(p.HitTest(p.ButtonRect(4).center()), 4);
  // This point lies in the caption, above the buttons.
  EXPECT_EQ(p.HitTest(QPoint(1, 1)), -1);
  // A palette with fewer buttons than columns has one row and its images in
  // order.
  const uint16_t one[] = {41253};
  CQvToolPalette single(nullptr, 105, one, 1, 3, 0, 0);
  EXPECT_EQ(single.ImageIndexOf(0), 0);
  EXPECT_EQ(single.HitTest(single.ButtonRect(0).center()), 0);
  // ButtonRect works out a place even for an index past the last button, but the hit test accepts
  // only buttons that exist.
  EXPECT_EQ(single.HitTest(single.ButtonRect(1).center()), -1);
}

TEST(Palettes, ClicksSendTheirCommandToTheMainFrame) {
  Fixture f;
  EXPECT_EQ(f.palette->GetTitle(), "2D");
  QTest::mouseClick(f.palette.get(), Qt::LeftButton, Qt::NoModifier, f.Center(1));
  QTest::mouseClick(f.palette.get(), Qt::LeftButton, Qt::ShiftModifier, f.Center(4));
  // Pressed on one button, released over another: nothing.
  QTest::mousePress(f.palette.get(), Qt::LeftButton, Qt::NoModifier, f.Center(2));
  QTest::mouseRelease(f.palette.get(), Qt::LeftButton, Qt::NoModifier, f.Center(5));
  // The list holds the plain click on button 1 and the Shift-click on button 4, in that order; the
  // press that ended over another button left no entry.
  EXPECT_EQ(f.frame.commands, (std::vector<unsigned>{28051, 0x8000u | 28054}));
  // A click also asks for an idle update, so that the checked tool can follow the command.
  EXPECT_EQ(QvIsIdleUpdatePending(), 1);
  EXPECT_EQ(f.frame.GetMessageText(), f.frame.GetIdlePrompt());
}

TEST(Palettes, TheCurrentToolComesFromTheFirstButtonsUpdate) {
  Fixture f;
  f.frame.UpdateCommandUI();
  // The handler set no check, and the palette reports that as 0.
  EXPECT_EQ(f.palette->GetCheckedCommand(), 0);
  f.frame.current = 28053;
  f.frame.UpdateCommandUI();
  EXPECT_EQ(f.palette->GetCheckedCommand(), 28053);
}

TEST(Palettes, TheCloseBoxHidesAndDraggingWithoutRegistryDoesNothing) {
  Fixture f;
  EXPECT_TRUE(f.palette->IsShown());
  // Dragging a tool out with no binding registry: no drag, no command.
  QTest::mousePress(f.palette.get(), Qt::LeftButton, Qt::NoModifier, f.Center(0));
  // Built by hand so that the left button counts as held during the move, which is what makes it a
  // drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(f.Center(2)), f.palette->mapToGlobal(QPointF(f.Center(2))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.palette.get(), &move);
  QTest::mouseRelease(f.palette.get(), Qt::LeftButton, Qt::NoModifier, f.Center(2));
  EXPECT_TRUE(f.frame.commands.empty());
  EXPECT_EQ(CQvToolPalette::DragPaletteTool(28050), 0);
  int h = f.palette->GetCaptionHeight();
  // The close box is at the left end of the caption, so half the caption's height in both
  // directions hits it.
  QTest::mouseClick(f.palette.get(), Qt::LeftButton, Qt::NoModifier, QPoint(h / 2, h / 2));
  EXPECT_FALSE(f.palette->IsShown());
  EXPECT_FALSE(f.palette->isVisible());
}

TEST(ToolTips, TextsComeFromTipsThenMenusThenStrings) {
  Fixture f;
  static const QV_COMMAND_TIP tips[] = {{28052, "Registered tip"}, {1, nullptr}};
  RegisterCommandTips(tips);
  // This id has neither a registered tip nor a string, so the menu text is used, without the
  // ampersand, the dots and the shortcut after the tab.
  f.frame.GetAction(28053)->setText(QStringLiteral("&Spline Plot...\tCtrl+L"));
  EXPECT_EQ(CQvToolTipBar::TipText(28052), "Registered tip");
  EXPECT_EQ(CQvToolTipBar::TipText(28053), "Spline Plot");
  // The whole string is returned, line break included; the status prompt, in contrast, shows only
  // the part before it.
  EXPECT_EQ(CQvToolTipBar::TipText(28051), "2D Line Plot\nLine");
  EXPECT_EQ(CQvToolTipBar::TipText(28099), "No help tip.");
}

TEST(ToolTips, PlacementStaysOnTheScreen) {
  // The numbers passed are x and the anchor's top and bottom. Normally the tip goes 5 below the
  // bottom: 124 + 5 = 129. At x 750 it would reach 850 of 800, so it moves to 750 - 100 = 650.
  // Below 598 it would reach 623 of 600, so it goes to 2 * 580 - 598 = 562.
  QSize screen(800, 600), tip(100, 20);
  EXPECT_EQ(CQvToolTipBar::TipPosition(300, 100, 124, tip, screen), QPoint(300, 129));
  // Would leave at the right: it ends at x instead.
  EXPECT_EQ(CQvToolTipBar::TipPosition(750, 100, 124, tip, screen), QPoint(650, 129));
  // Would leave at the bottom: above the anchor, at 2T - B.
  EXPECT_EQ(CQvToolTipBar::TipPosition(300, 580, 598, tip, screen), QPoint(300, 562));
}

TEST(ToolTips, ShownAfterRestingAndHiddenByAKey) {
  Fixture f;
  QvEnableToolTips(1);
  QvSetToolTipDelay(-5);  // used as 1 ms
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame));
  QPoint at = f.Center(1);
  QCursor::setPos(f.palette->mapToGlobal(at));
  // A move with no button held is what starts the wait for the tip.
  QMouseEvent rest(QEvent::MouseMove, QPointF(at), f.palette->mapToGlobal(QPointF(at)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(f.palette.get(), &rest);
  // The tip comes from a timer, so the event loop has to run until it appears.
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return f.palette->IsTipShown(); }, 5000));
  EXPECT_EQ(QvGetToolTipDelay(), 1);
  EXPECT_EQ(f.palette->GetShownTip(), 28051);
  // The keys go to the frame, not the palette, and still count. Shift alone leaves the tip up,
  // since it is also used for clicking; an ordinary key hides it.
  QTest::keyClick(&f.frame, Qt::Key_Shift);
  EXPECT_TRUE(f.palette->IsTipShown());
  QTest::keyClick(&f.frame, Qt::Key_A);
  EXPECT_FALSE(f.palette->IsTipShown());
  // The switch holds for the whole process, so it is turned off again for the tests that follow.
  QvEnableToolTips(0);
}

TEST(Palettes, BigIconsDoubleTheButtonsForAnyValue) {
  std::string path = ::testing::TempDir() + "bigicons.ini";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // library reads it. The value 0 is deliberate: the key's presence is what doubles the buttons.
  std::ofstream(path) << "[Visually Challenged Settings]\nBigIcons=0\n";
  QvSetUtilitySettingsFile(path.c_str());
  CQvToolPalette p(nullptr, 107, kIds, 7, 3, 0, 0);
  EXPECT_EQ(p.GetButtonSize(), QSize(48, 44));
  QvSetUtilitySettingsFile(nullptr);
  // A new palette is built after the settings file is taken away, and it has the normal size
  // again.
  CQvToolPalette q(nullptr, 107, kIds, 7, 3, 0, 0);
  EXPECT_EQ(q.GetButtonSize(), QSize(24, 22));
}

namespace {

// A registry of the caller's that binds some of the buttons' ids.
struct Bound {
  // Raw storage: QvInitCommandBindings sets the map up and QvFreeCommandBindings takes it down, so
  // no constructor or destructor runs for it here.
  alignas(CMapWordToPtr) unsigned char storage[sizeof(CMapWordToPtr)];
  CMapWordToPtr* map = reinterpret_cast<CMapWordToPtr*>(storage);
  // The library's entry point, by its name, as the graph editor's broadcast
  // reaches it.
  using Bind = void* (*)(void*);
  // Searches the modules already loaded and gives null if the name is not exported, hence the
  // checks before each call.
  Bind bind = reinterpret_cast<Bind>(dlsym(RTLD_DEFAULT, "BINDGEDEXTENSIONS"));
  explicit Bound(std::initializer_list<uint16_t> ids) {
    QvInitCommandBindings(map);
    for (uint16_t id : ids) AddCommandBinding(id, new CQvCommandBinding(id, nullptr), map);
    EXPECT_NE(bind, nullptr);
    // The map is handed over only once it is filled.
    if (bind) bind(map);
  }
  ~Bound() {
    // The library must let go of the map before it is freed, or it would keep a pointer to dead
    // bindings.
    if (bind) bind(nullptr);
    QvFreeCommandBindings(map);
  }
};

// True means that the picture was drawn; false declines the id. Filling the whole rectangle lets a
// test judge by the centre pixel alone.
bool RedFor28050(QPainter& p, const QRectF& r, int id) {
  if (id != 28050) return false;
  p.fillRect(r, Qt::red);
  return true;
}

}  // namespace

TEST(Palettes, TheOwnersCaptionStandsWhereTheStringOfTheNumberIsAMessage) {
  CDynLinkLibrary strings{"caption test", Strings};
  CQvToolPalette p(nullptr, 109, kIds, 7, 4, 0, 0);
  EXPECT_EQ(p.GetTitle(), "Missing column name or number") << "the string of the number, as loaded";
  p.SetTitle("Symbol");
  EXPECT_EQ(p.GetTitle(), "Symbol");
  EXPECT_EQ(p.windowTitle(), QStringLiteral("Symbol"));
}

TEST(Palettes, AButtonNoModuleBindsIsDisabledAndItsClickSendsNothing) {
  Fixture f;
  // Once a registry is bound, only ids found in it are enabled; without one, as in the other click
  // tests, the buttons work. 28052, button 2, is left out on purpose.
  Bound bound{28050, 28051, 28053};
  EXPECT_TRUE(f.palette->IsButtonEnabled(0));
  EXPECT_TRUE(f.palette->IsButtonEnabled(1));
  EXPECT_FALSE(f.palette->IsButtonEnabled(2)) << "28052 has no binding";
  QTest::mouseClick(f.palette.get(), Qt::LeftButton, Qt::NoModifier, f.Center(2));
  QTest::mouseClick(f.palette.get(), Qt::LeftButton, Qt::NoModifier, f.Center(3));
  EXPECT_EQ(f.frame.commands, (std::vector<unsigned>{28053}));
}

TEST(Palettes, EachButtonShowsThePictureItsModuleDrawsAndADisabledOneIsFaint) {
  Fixture f;
  QvAddGalleryPainter(RedFor28050);
  f.palette->update();
  QImage shot = f.palette->grab().toImage();
  const QColor own = shot.pixelColor(f.Center(0));
  const QColor other = shot.pixelColor(f.Center(1));
  EXPECT_EQ(own, QColor(Qt::red));
  EXPECT_NE(other, QColor(Qt::red));
  {
    // Only 28051 is bound inside this block, so button 0 is disabled until the block ends and the
    // registry is withdrawn.
    Bound bound{28051};
    f.palette->update();
    shot = f.palette->grab().toImage();
    const QColor faint = shot.pixelColor(f.Center(0));
    // Pure red has no green. Drawn faint over a light ground, its green rises above 120 while red
    // stays high.
    EXPECT_GT(faint.green(), 120) << "the unbound button's picture is drawn faint";
    EXPECT_GT(faint.red(), 200);
  }
  QvRemoveGalleryPainter(RedFor28050);
  f.palette->update();
  shot = f.palette->grab().toImage();
  EXPECT_NE(shot.pixelColor(f.Center(0)), QColor(Qt::red)) << "the painter went with its module";
}

TEST(ToolTips, TheStatusPromptIsTheRegisteredTipBeforeAStringOfTheSameNumber) {
  Fixture f;
  static const QV_COMMAND_TIP tips[] = {{28054, "2D Step Plot (Horizontal First)"}, {1, nullptr}};
  RegisterCommandTips(tips);
  // Button 4 has a registered tip and no string; button 1 has a string only, of which the prompt
  // takes the part before the line break.
  for (int i : {4, 1}) {
    const QPoint at = f.Center(i);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), f.palette->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.palette.get(), &move);
    EXPECT_EQ(f.frame.GetMessageText().toStdString(),
              i == 4 ? "2D Step Plot (Horizontal First)" : "2D Line Plot");
  }
}
