// The properties dialogs of polar line and Smith plots as a user meets them
// in the real program under an X server of the test's own: the plot made
// from the palette out of typed columns, opened by a double click on its
// line, its fields read and changed through their widgets, OK, the change
// drawn, and Edit > Undo taking it back as one step.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTabWidget>
#include <QTest>

#include "journey.h"
#include "qvcmd.h"
#include "qvgc.h"
#include "qvgr.h"
#include "qvgraphview.h"
#include "qvgrp.h"

using namespace vexo::journey;

namespace {

// Walks the sheet's children in order and returns the first graph that is a T itself or whose
// first "Plot" child is one; a T further down the same graph is not found. A missing view,
// document or sheet gives null, so the function can be polled before any graph window exists.
template <class T>
T* FirstOf(CQvGraphSheetView* view) {
  CQvGraphDocument* doc = view ? view->GetGraphDocument() : nullptr;
  CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
  if (!sheet) return nullptr;
  const CQvObList& children = sheet->GetOrderedChildren();
  // GetNext moves pos on as it hands out the child, which is why the loop header has no step of
  // its own.
  for (POSITION pos = children.GetHeadPosition(); pos;)
    if (auto* graph = dynamic_cast<CQvGcGraph*>(children.GetNext(pos))) {
      if (auto* t = dynamic_cast<T*>(graph)) return t;
      CQvObject* plot = nullptr;
      if (graph->GetChildAt("Plot", 1, plot))
        if (auto* t = dynamic_cast<T*>(plot)) return t;
    }
  return nullptr;
}

// An attribute the object cannot give reads as -999, a value none of the comparisons below expect,
// so a failed read is not taken for a real 0 or 3.
long Attribute(CQvAttrObject* o, uint16_t id) {
  CQvAttrValue v(id);
  return v.GetFrom(o) ? v.GetLong() : -999;
}

// A graph sheet of the palette's plot of typed columns, maximised and fitted.
CQvGraphSheetView* PlotFromPalette(uint16_t tool, const std::vector<std::vector<const char*>>& columns) {
  if (!NewDocument("Data Sheet")) return nullptr;
  TypeColumns(columns);
  ClickTool(ShowPalette(41007), tool);
  Settle(100);
  // The active view is looked up afresh at each poll, because the graph window becomes active only
  // some time after the click. FirstOf accepts the null view until then.
  if (!WaitUntil([] { return FirstOf<CQvGcPlot>(ActiveWidget<CQvGraphSheetView>()) != nullptr; })) return nullptr;
  ActiveChild()->showMaximized();
  // The fit depends on the window's size, so maximising has to settle before FitInWindow, and the
  // fit in turn before a caller grabs pixels or clicks.
  Settle(200);
  CQvGraphSheetView* view = ActiveWidget<CQvGraphSheetView>();
  view->FitInWindow();
  Settle(200);
  return view;
}

// Every message box shown is answered with its default button, its text kept.
class TBoxCloser : public QObject {
 public:
  // Installed on the application, the filter sees the events of all its widgets, so a box is
  // caught whoever opens it. It works for as long as this object lives.
  TBoxCloser() { qApp->installEventFilter(this); }
  ~TBoxCloser() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* box = e->type() == QEvent::Show ? qobject_cast<QMessageBox*>(o) : nullptr;
    if (!box) return false;
    texts << box->text();
    QPointer<QMessageBox> guard(box);
    // The answer comes 30 ms after the Show event, not inside it, so the box is up before it is
    // closed. The box is also the timer's context, so the call is dropped if the box goes first.
    QTimer::singleShot(30, box, [guard] {
      if (guard) guard->accept();
    });
    // False lets the Show event go on to the box; the filter only watches.
    return false;
  }
  QStringList texts;
};

// A point on the plot's symbols, as the screen shows them.
QPoint OnSymbols(CQvGraphSheetView* view, CQvAttrObject* plot) {
  // PixelsNear reports where it met the symbols' colour, and the point is then moved one right and
  // two down: a match at (40, 60) gives (41, 62) as the place to double click.
  QPoint on(-1, -1);
  PixelsNear(view->grab().toImage(), QvColorFromIndex(static_cast<int16_t>(Attribute(plot, 1397))), &on);
  return on + QPoint(1, 2);
}

}  // namespace

TEST(PlotPropertiesJourney, APolarPlotsLineColourPickedInItsOwnDialogIsDrawnAndEditUndoTakesItBackInOneStep) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  const QColor ltRed = QvColorFromIndex(12);
  // Results are gathered inside Run and checked after it. A failed ASSERT leaves only the lambda,
  // so the start values must fail later: -1 is not above 100, and the empty title does not match.
  int redBefore = -1, redAfter = -1, redUndone = -1, steps = -1;
  std::string title;
  QStringList labels, styles;
  bool hideIsABox = false, colourHasSwatches = false;
  program.Run([&] {
    QvClearUndo();
    CQvGraphSheetView* view = PlotFromPalette(28157, {{"1", "2", "3", "4", "5"}, {"10", "40", "90", "160", "250"}});
    ASSERT_NE(view, nullptr);
    auto* plot = FirstOf<CQvPolarLinePlot>(view);
    ASSERT_NE(plot, nullptr);
    const QPoint on = OnSymbols(view, plot);
    redBefore = PixelsNear(view->grab().toImage(), ltRed);
    // The handler has to be in place before the double click further down, since that click is
    // what opens the dialog.
    WhenDialog("Properties", [&](QDialog* d) {
      title = d->windowTitle().toStdString();
      // The ampersand marking a shortcut letter is stripped, so the labels compare with the plain
      // words in the list below.
      for (QLabel* l : d->findChildren<QLabel*>()) labels << l->text().remove('&');
      for (QCheckBox* b : d->findChildren<QCheckBox*>()) labels << b->text().remove('&');
      hideIsABox = qobject_cast<QCheckBox*>(DialogField(d, 1183)) != nullptr;
      auto* style = qobject_cast<QComboBox*>(DialogField(d, 1236));
      for (int i = 0; style && i < style->count(); ++i) styles << style->itemText(i);
      auto* colour = qobject_cast<QComboBox*>(DialogField(d, 1233));
      colourHasSwatches = colour && !colour->itemIcon(0).isNull();
      auto* width = qobject_cast<QLineEdit*>(DialogField(d, 1237));
      // Cancelling when a field is missing closes the dialog, so the wait after the double click
      // can still end and the failure is reported.
      if (!colour || !width) {
        ADD_FAILURE() << "the plot's page has no line colour or width";
        ClickButton(d, "Cancel");
        return;
      }
      PickFromList(colour, QStringLiteral("Lt Red"));
      width->setFocus();
      // With the old text selected, the typed 3 replaces it; otherwise the digit would join the
      // width already there.
      width->selectAll();
      QTest::keyClicks(width, "3");
      Screenshot("plot-polar-dialog");
      ClickButton(d, "OK");
    });
    QTest::mouseDClick(view, Qt::LeftButton, {}, on);
    // The handler fills the title, so a title with no dialog left means opened and closed again.
    // Without the title the wait could succeed before the dialog had appeared.
    ASSERT_TRUE(WaitUntil([&] { return !title.empty() && !FindDialog("Properties"); }));
    // The selection is cleared so that its own marks are not in the picture whose pixels are
    // counted.
    view->Select(nullptr);
    Settle(200);
    redAfter = PixelsNear(view->grab().toImage(), ltRed);
    EXPECT_EQ(Attribute(plot, 1237), 3);
    Screenshot("plot-polar-line-light-red");
    steps = QvGetUndoCount();
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    Settle(200);
    redUndone = PixelsNear(view->grab().toImage(), ltRed);
    EXPECT_EQ(Attribute(plot, 1237), 0) << "the width undone with the colour";
    // Colour and width were changed by one OK, so one Undo must restore both and lower the count
    // by exactly one.
    EXPECT_EQ(QvGetUndoCount(), steps - 1);
  });
  EXPECT_EQ(title, "Polar Line/Scatter Plot Properties - P1");
  for (const char* label : {"Hide the plot", "Line Style:", "Line Color:", "Line Width:", "Show symbols",
                            "Symbol:", "Symbol Color:", "Symbol Size:", "Symbol Line Width:"})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(label))) << label << " in " << labels.join('|').toStdString();
  EXPECT_TRUE(hideIsABox);
  EXPECT_TRUE(colourHasSwatches);
  EXPECT_EQ(styles.value(0), "None");
  EXPECT_TRUE(styles.contains("Dot Dash"));
  // A few near matches are tolerated, up to 19 pixels, while the drawn line has to give more than
  // 100; the gap keeps the two states apart.
  EXPECT_LT(redBefore, 20);
  EXPECT_GT(redAfter, 100) << "the line in light red";
  EXPECT_LT(redUndone, 20) << "undone";
  for (const QString& box : MessageBoxesSeen()) ADD_FAILURE() << box.toStdString();
}

TEST(PlotPropertiesJourney, ASmithPlotsDialogOffersItsDataKindsAndRefusesABadSymbolSizeChangingNothing) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  QStringList boxTexts;
  std::string title, data;
  QStringList kinds;
  bool stillOpen = false;
  std::vector<std::string> tabs;
  std::string angles, impedance;
  // The two start values differ, so a run that stops early cannot pass the comparison of after
  // with size at the end.
  long size = -1, after = -2;
  int undo = -1;
  program.Run([&] {
    // The closer must exist before OK is clicked on the bad size, or the message box would wait
    // for an answer. Its texts are copied out before the lambda ends and destroys it.
    TBoxCloser boxes;
    QvClearUndo();
    CQvGraphSheetView* view = PlotFromPalette(28159, {{"1", "0.5", "2", "1"}, {"0", "1", "-1", "0.5"}});
    ASSERT_NE(view, nullptr);
    auto* plot = FirstOf<CQvSmithPlot>(view);
    ASSERT_NE(plot, nullptr);
    CQvAttrValue s(1399);
    s.GetFrom(plot);
    // Sizes are compared as whole thousandths, so 0.08 becomes 80 and rounding noise in the double
    // does not matter.
    size = std::lround(s.GetDouble() * 1000);
    undo = QvGetUndoCount();
    const QPoint on = OnSymbols(view, plot);
    WhenDialog("Properties", [&](QDialog* d) {
      title = d->windowTitle().toStdString();
      auto* kind = qobject_cast<QComboBox*>(DialogField(d, 1385));
      auto* edit = qobject_cast<QLineEdit*>(DialogField(d, 1399));
      if (!kind || !edit) {
        ADD_FAILURE() << "the plot's page has no data kind or symbol size";
        ClickButton(d, "Cancel");
        return;
      }
      data = kind->currentText().toStdString();
      for (int i = 0; i < kind->count(); ++i) kinds << kind->itemText(i);
      for (QTabWidget* t : d->findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i) tabs.push_back(t->tabText(i).toStdString());
      if (auto* unit = qobject_cast<QComboBox*>(DialogField(d, 1003))) angles = unit->currentText().toStdString();
      if (auto* z = qobject_cast<QLineEdit*>(DialogField(d, 1273))) impedance = z->text().toStdString();
      Screenshot("plot-smith-dialog");
      edit = qobject_cast<QLineEdit*>(DialogField(d, 1399));
      edit->setFocus();
      edit->selectAll();
      QTest::keyClicks(edit, "big");
      ClickButton(d, "OK");
      Settle(300);
      // Visibility is read between OK and Cancel: the refused OK must have left the dialog open,
      // and Cancel then closes it for the wait below.
      stillOpen = d->isVisible();
      ClickButton(d, "Cancel");
    });
    QTest::mouseDClick(view, Qt::LeftButton, {}, on);
    ASSERT_TRUE(WaitUntil([&] { return !title.empty() && !FindDialog("Properties"); }));
    CQvAttrValue t(1399);
    t.GetFrom(plot);
    after = std::lround(t.GetDouble() * 1000);
    // The refused text must not leave an undo step behind, even one that changes nothing.
    EXPECT_EQ(QvGetUndoCount(), undo);
    boxTexts = boxes.texts;
  });
  EXPECT_EQ(title, "Smith Plot Properties - P1");
  EXPECT_EQ(data, "Impedances");
  EXPECT_EQ(kinds, QStringList({"Circles", "Impedances", "Reflection Coefficients"}));
  EXPECT_EQ(tabs, std::vector<std::string>{"Smith Plot"}) << "one page, the angle unit and impedance on it";
  EXPECT_EQ(angles, "Radians");
  EXPECT_EQ(impedance, "50");
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(boxTexts, QStringList({"Please enter a number."}));
  EXPECT_EQ(after, size) << "nothing changed";
}
