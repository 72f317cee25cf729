// The document windows as the running program makes them: where a new one
// opens and how large, what Window > Cascade does to windows a user sized,
// the icons of the program and of each kind of document, and the main
// window's title beside a maximised document.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>
#include <set>

#include "app_fixture.h"
#include "qvpalette.h"
#include "tests/ui_test_support.h"

using namespace apptest;
using vexo::ui::testing::WaitUntil;
using vexo::ui::testing::WhenModal;

namespace {

QString Plain(QString text) {
  text = text.left(text.indexOf(QLatin1Char('\t')));
  return text.remove(QLatin1Char('&'));
}

// The menu bar's item at the path of texts (without "&" and the key), or null.
QAction* MenuItem(CMainFrame* frame, const QStringList& path) {
  QList<QAction*> actions = frame->menuBar()->actions();
  QAction* found = nullptr;
  for (const QString& step : path) {
    found = nullptr;
    for (QAction* a : actions)
      if (Plain(a->text()) == step) found = a;
    if (!found) return nullptr;
    if (found->menu()) {
      // The menu refreshes its items as it opens.
      Q_EMIT found->menu()->aboutToShow();
      actions = found->menu()->actions();
    }
  }
  return found;
}

// File > New with the kind picked in the list, as a user picks it.
QMdiSubWindow* NewDocument(CMainFrame* frame, const QString& kind) {
  const int before = static_cast<int>(frame->GetMdiArea()->subWindowList().size());
  WhenModal<QDialog>([kind](QDialog* dialog) {
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("choiceList"));
    if (!list) return dialog->reject();
    auto found = list->findItems(kind, Qt::MatchExactly);
    if (found.size() != 1) return dialog->reject();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
    QTest::keyClick(list, Qt::Key_Return);
  }, 3000);
  QAction* item = MenuItem(frame, {"File", "New"});
  if (!item) return nullptr;
  item->trigger();
  if (!WaitUntil([&] { return frame->GetMdiArea()->subWindowList().size() > before; }, 5000)) return nullptr;
  return frame->GetMdiArea()->subWindowList().back();
}

QImage Rendered(const QString& svg, int side) {
  QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QSvgRenderer renderer(svg);
  QPainter p(&img);
  renderer.render(&p);
  return img;
}

QImage IconImage(const QIcon& icon, int side) {
  return icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

TEST(DocumentWindows, NewWindowsOpenAtTwoThirdsOfTheAreaCascadedAndCascadeKeepsAUsefulSize) {
  World w;
  RunningProgram p(w);
  p.Run([&](CMainFrame* frame) {
    frame->show();
    QSize area = frame->GetMdiArea()->viewport()->size();
    std::vector<QMdiSubWindow*> made;
    for (const char* kind : {"Data Sheet", "GraphSheet", "Data Sheet"}) {
      QMdiSubWindow* win = NewDocument(frame, QString::fromLatin1(kind));
      ASSERT_NE(win, nullptr) << kind;
      made.push_back(win);
    }
    for (size_t i = 0; i < made.size(); ++i) {
      const QRect g = made[i]->geometry();
      // (The tool bars of the kinds differ, so the area's height does too.)
      EXPECT_NEAR(g.width(), area.width() * 2 / 3, area.width() * 0.03) << i;
      EXPECT_NEAR(g.height(), area.height() * 2 / 3, area.height() * 0.03) << i;
      EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(g)) << i;
      if (i > 0) {
        // Down and right of the one before, by a title bar.
        const QPoint step = g.topLeft() - made[i - 1]->geometry().topLeft();
        EXPECT_EQ(step.x(), step.y());
        EXPECT_GE(step.x(), 20);
        EXPECT_LE(step.x(), 60);
      }
    }
    // The user makes one window small and another one large; Cascade gives
    // the small one a size to work in and leaves the large one as it is.
    area = frame->GetMdiArea()->viewport()->size();
    made[0]->resize(150, 100);
    const QSize large(area.width() * 5 / 6, area.height() * 5 / 6);
    made[1]->resize(large);
    QAction* cascade = MenuItem(frame, {"Window", "Cascade"});
    ASSERT_NE(cascade, nullptr);
    cascade->trigger();
    QTest::qWait(20);
    area = frame->GetMdiArea()->viewport()->size();
    EXPECT_GE(made[0]->width(), area.width() * 2 / 3 - 2);
    EXPECT_GE(made[0]->height(), area.height() * 2 / 3 - 2);
    EXPECT_EQ(made[1]->size(), large.boundedTo(area - QSize(made[1]->x(), made[1]->y())));
    for (QMdiSubWindow* win : made) EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(win->geometry()));
    std::set<int> lefts;
    for (QMdiSubWindow* win : made) lefts.insert(win->x());
    EXPECT_EQ(lefts.size(), made.size()) << "the windows overlap, each one step further";
  });
}

TEST(DocumentWindows, EachKindShowsItsOwnIconAndTheTitleNamesTheProgramOnce) {
  World w;
  RunningProgram p(w);
  p.Run([&](CMainFrame* frame) {
    frame->show();
    const int side = 32;
    const QImage program = Rendered(QStringLiteral(":/vexo/vexo.svg"), side);
    ASSERT_FALSE(program.isNull());
    EXPECT_EQ(IconImage(frame->windowIcon(), side), program);
    EXPECT_EQ(IconImage(QApplication::windowIcon(), side), program);
    const struct {
      const char* kind;
      const char* icon;
    } kinds[] = {{"Data Sheet", ":/vexo/application-x-vexo-datasheet.svg"},
                 {"GraphSheet", ":/vexo/application-x-vexo-graphsheet.svg"},
                 {"Script File", ":/vexo/application-x-vexo-script.svg"}};
    QMdiSubWindow* last = nullptr;
    for (const auto& k : kinds) {
      QMdiSubWindow* win = NewDocument(frame, QString::fromLatin1(k.kind));
      ASSERT_NE(win, nullptr) << k.kind;
      const QImage own = Rendered(QString::fromLatin1(k.icon), side);
      EXPECT_EQ(IconImage(win->windowIcon(), side), own) << k.kind;
      EXPECT_NE(own, program) << k.kind;
      last = win;
    }
    // The window system adds the program's name to the main window's
    // title: the title itself must not carry it, neither before nor beside
    // a maximised document.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Vexo"));
    EXPECT_FALSE(frame->windowTitle().contains(QStringLiteral("Vexo")));
    last->showMaximized();
    QTest::qWait(20);
    EXPECT_FALSE(frame->windowTitle().contains(QStringLiteral("Vexo"))) << frame->windowTitle().toStdString();
    EXPECT_TRUE(frame->windowTitle().contains(last->windowTitle())) << frame->windowTitle().toStdString();
    last->showNormal();
  });
}

TEST(DocumentWindows, EveryKindsWindowMenuShowsAndHidesThePalettes) {
  World w;
  RunningProgram p(w);
  p.Run([&](CMainFrame* frame) {
    frame->show();
    for (const char* kind : {"", "Data Sheet", "GraphSheet", "Script File"}) {
      if (*kind) {
        ASSERT_NE(NewDocument(frame, QString::fromLatin1(kind)), nullptr) << kind;
      }
      for (const char* item : {"2D Plots Palette", "3D Plots Palette", "Graph Types Palette",
                               "Drawing Tools Palette", "Tool Palette"}) {
        QAction* a = MenuItem(frame, {"Window", item});
        ASSERT_NE(a, nullptr) << kind << " " << item;
        frame->UpdateCommandUI();
        ASSERT_TRUE(a->isEnabled()) << kind << " " << item;
        const unsigned id = a->data().toUInt();
        a->trigger();
        frame->UpdateCommandUI();
        CQvToolPalette* palette = frame->GetPalette(id);
        ASSERT_NE(palette, nullptr) << kind << " " << item;
        EXPECT_TRUE(palette->isVisible()) << kind << " " << item;
        EXPECT_TRUE(a->isChecked()) << kind << " " << item;
        a->trigger();
        EXPECT_FALSE(frame->GetPalette(id) && frame->GetPalette(id)->isVisible()) << kind << " " << item;
      }
    }
  });
}

TEST(FramePalettes, TheyOpenSideBySideAtTheFramesEdgeAndReopenWhereTheyWereLeft) {
  World w;
  RunningProgram p(w);
  p.Run([&](CMainFrame* frame) {
    frame->show();
    QTest::qWait(20);
    const QRect area(frame->GetMdiArea()->mapToGlobal(QPoint(0, 0)), frame->GetMdiArea()->size());
    std::vector<CQvToolPalette*> open;
    for (const char* item : {"2D Plots Palette", "3D Plots Palette", "Graph Types Palette",
                             "Drawing Tools Palette", "Tool Palette"}) {
      QAction* a = MenuItem(frame, {"Window", item});
      ASSERT_NE(a, nullptr) << item;
      a->trigger();
      CQvToolPalette* palette = frame->GetPalette(a->data().toUInt());
      ASSERT_NE(palette, nullptr) << item;
      open.push_back(palette);
    }
    for (size_t i = 0; i < open.size(); ++i) {
      const QRect g = open[i]->geometry();
      EXPECT_TRUE(area.contains(g)) << open[i]->GetTitle() << " lies over the windows' area";
      for (size_t j = 0; j < i; ++j)
        EXPECT_FALSE(g.intersects(open[j]->geometry())) << open[i]->GetTitle() << " over " << open[j]->GetTitle();
    }
    // The first at the right edge, the others leftwards beside it.
    EXPECT_LE(area.right() - open[0]->geometry().right(), 8);
    // Moved by the user, closed and opened again: where it was left.
    open[1]->move(open[1]->pos() + QPoint(-40, 60));
    const QPoint left = open[1]->pos();
    QAction* toggle = MenuItem(frame, {"Window", "3D Plots Palette"});
    toggle->trigger();
    EXPECT_FALSE(frame->GetPalette(ID_PALETTE_3D) && frame->GetPalette(ID_PALETTE_3D)->isVisible());
    toggle->trigger();
    ASSERT_NE(frame->GetPalette(ID_PALETTE_3D), nullptr);
    EXPECT_EQ(frame->GetPalette(ID_PALETTE_3D)->pos(), left);
    // Each caption is the palette table's.
    std::vector<std::string> captions;
    for (unsigned id : {ID_PALETTE_2D, ID_PALETTE_3D, ID_PALETTE_GRAPH, ID_PALETTE_DRAWING, ID_PALETTE_ONE})
      captions.push_back(frame->GetPalette(id)->GetTitle());
    EXPECT_EQ(captions, (std::vector<std::string>{"2D", "3D", "Graph", "Symbol", "Tools"}));
  });
}

TEST(FramePalettes, EveryButtonTipNamesItsGraphTypeOrTool) {
  World w;
  RunningProgram p(w);
  p.Run([&](CMainFrame* frame) {
    for (unsigned id : {ID_PALETTE_2D, ID_PALETTE_3D, ID_PALETTE_GRAPH, ID_PALETTE_DRAWING, ID_PALETTE_ONE}) {
      frame->TogglePalette(id);
      CQvToolPalette* palette = frame->GetPalette(id);
      ASSERT_NE(palette, nullptr);
      for (int i = 0; i < palette->GetButtonCount(); ++i) {
        const std::string tip = CQvToolTipBar::TipText(palette->GetButtonId(i));
        EXPECT_NE(tip, "No help tip.") << "button " << palette->GetButtonId(i);
        EXPECT_EQ(tip.find('\n'), std::string::npos) << tip;
      }
    }
    EXPECT_EQ(CQvToolTipBar::TipText(28051), "2D Line Plot");
    EXPECT_EQ(CQvToolTipBar::TipText(41252), "Arrow");
  });
}
