// Data sheets as a user works them, in the real program under an X server of
// the test's own: keys typed into the widget that has the keyboard focus,
// menu items and tool bar buttons used as a user uses them, and after each
// step the cells as the window paints them.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <functional>

#include "dscelltext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "journey.h"
#include "mainframe.h"
#include "profile.h"
#include "qvcommand.h"
#include "spreadgrid.h"
#include "vexoapp.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace vexo::journey;
using vexo::spread::kHeader;
using vexo::spread::kNameRow;
using vexo::spread::SpreadGrid;

namespace {

// The spreadsheet control of the active window.
SpreadGrid* ActiveGrid() {
  QWidget* w = ChildWidget(ActiveChild());
  QWidget* g = w ? w->findChild<QWidget*>("DataSheetGrid") : nullptr;
  return dynamic_cast<SpreadGrid*>(g);
}

// Keys as the keyboard gives them: each to whatever widget has the focus
// when it is pressed.
// The grid takes the keyboard once the window manager has made its window
// active; keys typed before then would go to whatever held the focus.
bool FocusGrid(SpreadGrid* g) {
  g->activateWindow();
  g->setFocus();
  return WaitUntil([g] {
    QWidget* f = QApplication::focusWidget();
    return f && (f == g || g->isAncestorOf(f));
  });
}

void TypeKeys(const QString& keys) {
  for (QChar ch : keys) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr) << "no widget has the keyboard focus before '" << ch.toLatin1() << "'";
    if (ch == '\n')
      QTest::keyClick(w, Qt::Key_Return);
    else
      QTest::keyClick(w, ch.toLatin1());
    Settle(5);
  }
}

// What the window shows in a cell once it has painted.
QString Painted(SpreadGrid* g, int32_t col, int32_t row) {
  WaitUntil([g] { return !g->HasPendingRequests(); });
  Settle(20);
  return g->PaintedText(col, row);
}

int32_t SheetId(const char* name) { return DSFindSheetId(0, name); }

// A click on a cell with the mouse.
void ClickCell(SpreadGrid* g, int32_t col, int32_t row, Qt::KeyboardModifiers mods = {}) {
  const vexo::spread::GridRect rc = g->GetCellRect(col, row);
  QTest::mouseClick(g->Client(), Qt::LeftButton, mods,
                    QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
  Settle(30);
}

// Makes the window that holds `w` the active one, as a click on it does.
void Activate(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) {
      if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
      Settle(30);
      return;
    }
}

// The program or output pane of the active script window.
QPlainTextEdit* ScriptPane(const char* which) {
  QWidget* w = ChildWidget(ActiveChild());
  QWidget* view = w ? w->findChild<QWidget*>(which) : nullptr;
  if (!view) return nullptr;
  if (auto* edit = qobject_cast<QPlainTextEdit*>(view)) return edit;
  return view->findChild<QPlainTextEdit*>();
}

float Cell(const char* sheet, int16_t col, int32_t row) {
  float f = -12345;
  DSGetFloatCell(SheetId(sheet), col, row, &f);
  return f;
}

// The main window's tool bar button of the action named `text`, clicked
// with the mouse (triggered when the bar has folded it away).
bool ClickToolButton(const QString& text) {
  CVexoApp* app = CVexoApp::GetApp();
  CMainFrame* frame = app ? app->GetMainWindow() : nullptr;
  if (!frame) return false;
  Settle(0);
  for (QToolBar* bar : frame->findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (a->text() == text || a->toolTip() == text) {
        if (!a->isEnabled()) {
          ADD_FAILURE() << text.toStdString() << " is disabled";
          return false;
        }
        QWidget* button = bar->widgetForAction(a);
        if (button && button->isVisible())
          QTest::mouseClick(button, Qt::LeftButton);
        else
          a->trigger();
        Settle(30);
        return true;
      }
  ADD_FAILURE() << "no tool bar button " << text.toStdString();
  return false;
}

// The texts of the cell-edit records undone or redone, then the data
// system's own handling of them.
CQvCellEditRecord::Handler g_dataSystemHandler = nullptr;
std::vector<std::string> g_undoneTexts;
int32_t RecordingHandler(int16_t undo, CQvCellEditRecord* record) {
  g_undoneTexts.clear();
  for (int i = 0; i < record->GetTextCount(); ++i) g_undoneTexts.push_back(record->GetText(i));
  return g_dataSystemHandler ? g_dataSystemHandler(undo, record) : 0;
}

std::string Text(const char* sheet, int16_t col, int32_t row) {
  char text[32] = {};
  DSGetStringCell(SheetId(sheet), col, row, text);
  return text;
}

// Each journey runs in a program of its own.
class SheetJourney : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_program.Started()); }
  // Runs `body` in the program's message loop.
  void Run(const std::function<void()>& body) { m_program.Run(body); }

  TProgram m_program;
};

// A new data sheet window and its grid; with `focus`, the grid holding the
// keyboard. Null (a test failure) when either is missing.
SpreadGrid* NewSheet(bool focus = true) {
  if (!NewDocument("Data Sheet")) {
    ADD_FAILURE() << "no new data sheet window";
    return nullptr;
  }
  SpreadGrid* g = ActiveGrid();
  if (!g) {
    ADD_FAILURE() << "the new window has no data sheet";
    return nullptr;
  }
  if (focus && !FocusGrid(g)) {
    ADD_FAILURE() << "the data sheet never took the keyboard";
    return nullptr;
  }
  return g;
}

void ExpectNoMessageBoxes() {
  EXPECT_TRUE(MessageBoxesSeen().isEmpty()) << MessageBoxesSeen().join("\n").toStdString();
}

}  // namespace

// An empty text cell shows the missing text; what it held before the typing
// or a Replace was nothing, and undo leaves it holding nothing again.
TEST_F(SheetJourney, TextTypedOrReplacedInAnEmptyCellUndoesToAnEmptyCell) {
  Run([&] {
    SpreadGrid* g = NewSheet(false);
    ASSERT_NE(g, nullptr);
    // An empty text cell shows the missing text of the settings file, read
    // once a process, at the first text cell shown.
    ASSERT_TRUE(vexo::win::WritePrivateProfileString("Data Sheets", "StringMissing", "_", "VEXO.INI"));
    ASSERT_EQ(GetStringMissingText(), "_") << "a text cell was shown before in this process";
    const int32_t id = SheetId("DS1");
    ASSERT_EQ(DSCreateColumn(id, 2, 'S'), 0);
    ASSERT_EQ(DSSetStringCell(id, 2, 2, "Cup"), 0);
    CQvDataSheet* sheet = DSGetSheet(id);
    ASSERT_NE(sheet, nullptr);
    sheet->UpdateViews(0, nullptr);
    EXPECT_EQ(Painted(g, 2, 1), "_") << "an empty cell inside the column";
    ASSERT_TRUE(FocusGrid(g)) << "the data sheet never took the keyboard";
    ClickCell(g, 2, 1);
    TypeKeys("Ball\n");
    ASSERT_EQ(Text("DS1", 2, 1), "Ball");
    EXPECT_EQ(Painted(g, 2, 1), "Ball");
    // Edit > Undo, the texts of the cell-edit record it undid kept.
    auto undo = [] {
      g_undoneTexts.clear();
      g_dataSystemHandler = QvSetCellEditHandler(RecordingHandler);
      const bool undone = Choose({"Edit", "Undo"});
      QvSetCellEditHandler(g_dataSystemHandler);
      return undone;
    };
    ASSERT_TRUE(undo());
    const std::vector<std::string> typed = {"DS1", "2", "1", "Ball", "", "2"};
    EXPECT_EQ(g_undoneTexts, typed) << "the old text is nothing, not the missing text";
    EXPECT_EQ(Text("DS1", 2, 1), "");
    EXPECT_EQ(Painted(g, 2, 1), "_");
    EXPECT_EQ(Text("DS1", 2, 2), "Cup");
    Screenshot("sheet-journey-empty-text-undone");
    ASSERT_TRUE(Choose({"Edit", "Redo"}));
    EXPECT_EQ(Painted(g, 2, 1), "Ball");
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    EXPECT_EQ(Text("DS1", 2, 1), "");

    // Replace works on the texts shown, the missing text among them; what
    // the cell held is still nothing.
    ASSERT_TRUE(Choose({"Edit", "Replace..."}));
    QDialog* replace = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (replace = FindDialog("Replace")) != nullptr; }));
    replace->findChild<QLineEdit*>("findText")->setText("_");
    replace->findChild<QLineEdit*>("replaceText")->setText("Pen");
    ClickButton(replace, "Replace All");
    ClickButton(replace, "Cancel");
    ASSERT_EQ(Text("DS1", 2, 1), "Pen");
    EXPECT_EQ(Text("DS1", 2, 2), "Cup");
    ASSERT_TRUE(undo());
    const std::vector<std::string> replaced = {"DS1", "2", "1", "Pen", "", "2"};
    EXPECT_EQ(g_undoneTexts, replaced);
    EXPECT_EQ(Text("DS1", 2, 1), "");
    EXPECT_EQ(Painted(g, 2, 1), "_");
  });
  ExpectNoMessageBoxes();
}

TEST_F(SheetJourney, TypedValuesStayAndCommandsAndUndoShowAtOnce) {
  Run([&] {
    SpreadGrid* g = NewSheet();
    ASSERT_NE(g, nullptr);
    Settle(50);
    TypeKeys("1.5\n2.5\n3.5\n");
    EXPECT_EQ(Painted(g, 1, 1), "1.50");
    EXPECT_EQ(Painted(g, 1, 2), "2.50");
    EXPECT_EQ(Painted(g, 1, 3), "3.50");
    EXPECT_EQ(Cell("DS1", 1, 3), 3.5f);
    TypeKeys("12345678901234\n");
    const QString hashes = Painted(g, 1, 4);
    EXPECT_TRUE(!hashes.isEmpty() && hashes == QString(hashes.size(), '#'))
        << hashes.toStdString() << " " << g->GetColWidth(1);
    Screenshot("sheet-journey-typed");

    // A command redraws what it changed: sorting descending puts the
    // largest first, on screen at once.
    g->SetActiveCell(1, 1);
    ASSERT_TRUE(ClickToolButton("Sort Column Descending"));
    EXPECT_EQ(Cell("DS1", 1, 1), 12345678901234.0f);
    EXPECT_EQ(Painted(g, 1, 2), "3.50");
    EXPECT_EQ(Painted(g, 1, 4), "1.50");
    ASSERT_TRUE(Choose({"Data", "Convert to Character"}));
    EXPECT_EQ(Painted(g, 1, kHeader), "1*");
    Screenshot("sheet-journey-converted");
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    EXPECT_EQ(Painted(g, 1, kHeader), "1");
    EXPECT_EQ(Painted(g, 1, 2), "3.50");
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    EXPECT_EQ(Painted(g, 1, 1), "1.50") << "the sort undone";
    Screenshot("sheet-journey-undone");
  });
  ExpectNoMessageBoxes();
}

TEST_F(SheetJourney, AScriptsColumnsAndStatisticsShowAndGoWithUndo) {
  QString output;
  Run([&] {
    SpreadGrid* g = NewSheet();
    ASSERT_NE(g, nullptr);
    TypeKeys("36.8972\n2\n");
    ASSERT_TRUE(NewDocument("Script File"));
    QPlainTextEdit* program = ScriptPane("ScriptProgram");
    QPlainTextEdit* out = ScriptPane("ScriptOutput");
    ASSERT_TRUE(program && out);
    program->setFocus();
    program->setPlainText(
        "CurrentDS 16=DS1\n"
        "Stats 54=1, DataSheet=DS1, ByVariable=0\n"
        "print @1[1]\n");
    ASSERT_TRUE(Choose({"Script", "Run"}));
    WaitUntil([&] { return out->toPlainText().contains("36"); }, 10000);
    output = out->toPlainText();
    EXPECT_EQ(Painted(g, 2, kNameRow), "Variable");
    EXPECT_EQ(Painted(g, 3, kNameRow), "Min");
    EXPECT_EQ(Painted(g, 3, 1), "2.00");
    Screenshot("sheet-journey-statistics");
    Activate(g);
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    EXPECT_EQ(Painted(g, 2, kNameRow), "") << "no old name over an empty column";
    EXPECT_EQ(Painted(g, 3, kNameRow), "");
    EXPECT_EQ(Painted(g, 3, 1), "");
    EXPECT_EQ(Painted(g, 1, 1), "36.90");
    // A script writing a column: the window shows it at once.
    Activate(program);
    program->setPlainText("CurrentDS 16=DS1\n@1 = replicate(7, 3)\n");
    ASSERT_TRUE(Choose({"Script", "Run"}));
    WaitUntil([&] { return Cell("DS1", 1, 3) == 7.0f; }, 10000);
    EXPECT_EQ(Painted(g, 1, 1), "7.00");
    EXPECT_EQ(Painted(g, 1, 3), "7.00");
    Screenshot("sheet-journey-script-column");

    // The history shows the statements the framework wrote, nothing else.
    Activate(g);
    g->SetActiveCell(1, 1);
    ASSERT_TRUE(ClickToolButton("Increase Precision"));
    WhenDialog("History", [](QDialog* d) { ClickButton(d, "OK"); });
    ASSERT_TRUE(Choose({"Window", "History", "Display..."}));
    WaitUntil([] { return ActiveChild() && ActiveChild()->windowTitle().startsWith("History"); });
    QPlainTextEdit* history = ScriptPane("ScriptProgram");
    ASSERT_NE(history, nullptr);
    const QString text = history->toPlainText();
    EXPECT_TRUE(text.contains("FormatCol 54=1, Precision=@+1")) << text.toStdString();
    EXPECT_FALSE(text.contains("using=")) << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(1))) << text.toStdString();
    Screenshot("sheet-journey-history");
  });
  EXPECT_TRUE(output.contains("36.8972\n") || output.endsWith("36.8972")) << output.toStdString();
  EXPECT_FALSE(output.contains("36.8972015")) << output.toStdString();
}

TEST_F(SheetJourney, TheQuickToolBarButtonsDoWhatTheySayOneUndoStepEach) {
  Run([&] {
    SpreadGrid* g = NewSheet();
    ASSERT_NE(g, nullptr);
    TypeKeys("1.5\n22\n");
    g->SetActiveCell(1, 1);
    const int32_t id = SheetId("DS1");
    auto format = [&] {
      uint8_t width = 0, precision = 0;
      char justification = 0, letter = 0;
      DSGetColumnFormat(id, 1, &width, &justification, &letter, &precision);
      return std::make_tuple(width, justification, precision);
    };
    const auto [width0, just0, precision0] = format();
    ASSERT_TRUE(ClickToolButton("Left Justify"));
    EXPECT_EQ(std::get<1>(format()), 'L');
    Painted(g, 1, 1);
    ASSERT_NE(g->GetCellType(1, 1), nullptr);
    EXPECT_TRUE(g->GetCellType(1, 1)->Alignment() & Qt::AlignLeft);
    ASSERT_TRUE(ClickToolButton("Center Justify"));
    EXPECT_EQ(std::get<1>(format()), 'C');
    ASSERT_TRUE(ClickToolButton("Increase Precision"));
    EXPECT_EQ(Painted(g, 1, 1), "1.500");
    ASSERT_TRUE(ClickToolButton("Decrease Precision"));
    ASSERT_TRUE(ClickToolButton("Decrease Precision"));
    EXPECT_EQ(Painted(g, 1, 1), "1.5");
    ASSERT_TRUE(ClickToolButton("Increase column width"));
    EXPECT_EQ(std::get<0>(format()), width0 + 1);
    EXPECT_EQ(g->GetColWidth(1), width0 + 1);
    ASSERT_TRUE(ClickToolButton("Decrease column width"));
    ASSERT_TRUE(ClickToolButton("Decrease column width"));
    EXPECT_EQ(std::get<0>(format()), width0 - 1);
    ASSERT_TRUE(ClickToolButton("Column width to fit data"));
    EXPECT_EQ(std::get<0>(format()), 4) << "\"22.0\" is the widest";
    ASSERT_TRUE(ClickToolButton("Right Justify"));
    EXPECT_EQ(std::get<1>(format()), 'R');
    Screenshot("sheet-journey-quick-buttons");
    // Ten presses, ten undo steps, back to the start.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Choose({"Edit", "Undo"})) << i;
    EXPECT_EQ(format(), std::make_tuple(width0, just0, precision0));
    EXPECT_EQ(Painted(g, 1, 1), "1.50");
  });
  ExpectNoMessageBoxes();
}

TEST_F(SheetJourney, SelectAllFindAndReplaceFromTheEditMenu) {
  Run([&] {
    SpreadGrid* g = NewSheet();
    ASSERT_NE(g, nullptr);
    TypeKeys("1.5\n2.25\n3\n");
    ASSERT_TRUE(Choose({"Edit", "Select All"}));
    EXPECT_TRUE(g->IsSelected(40, 1000));
    g->SetActiveCell(1, 1);
    ASSERT_TRUE(Choose({"Edit", "Find..."}));
    QDialog* find = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (find = FindDialog("Find")) != nullptr; }));
    auto* what = find->findChild<QLineEdit*>("findText");
    ASSERT_NE(what, nullptr);
    // The dialog takes the keys once it shows.
    const bool focused = WaitUntil([&] { return what->hasFocus(); });
    ASSERT_TRUE(focused) << "the Find dialog has no focus";
    TypeKeys("3.0");
    EXPECT_EQ(what->text(), "3.0");
    ClickButton(find, "Find Next");
    int32_t c = 0, r = 0;
    g->GetActiveCell(c, r);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(Cell("DS1", 1, 1), 1.5f) << "the keys went to the dialog, not the sheet";
    Screenshot("sheet-journey-find");
    ClickButton(find, "Cancel");
    ASSERT_TRUE(Choose({"Edit", "Replace..."}));
    QDialog* replace = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (replace = FindDialog("Replace")) != nullptr; }));
    replace->findChild<QLineEdit*>("findText")->setText("2");
    replace->findChild<QLineEdit*>("replaceText")->setText("4");
    ClickButton(replace, "Replace All");
    EXPECT_EQ(Painted(g, 1, 2), "4.45");
    Screenshot("sheet-journey-replace");
    ClickButton(replace, "Cancel");
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    EXPECT_EQ(Painted(g, 1, 2), "2.25");
  });
  ExpectNoMessageBoxes();
}

TEST_F(SheetJourney, OpenDSInAScriptMakesTheNewSheetCurrentWithoutAWord) {
  QString output;
  Run([&] {
    ASSERT_TRUE(NewDocument("Script File"));
    QPlainTextEdit* program = ScriptPane("ScriptProgram");
    QPlainTextEdit* out = ScriptPane("ScriptOutput");
    ASSERT_TRUE(program && out);
    program->setPlainText("OpenDS 20=NEWSHEET\n@A = replicate(5, 3)\nprint \"done\"\n");
    ASSERT_TRUE(Choose({"Script", "Run"}));
    WaitUntil([&] { return out->toPlainText().contains("done"); }, 10000);
    output = out->toPlainText();
    EXPECT_GE(SheetId("NEWSHEET"), 0);
    EXPECT_EQ(DSGetColumnLength(SheetId("NEWSHEET"), 1), 3) << "the script went on in it";
    Screenshot("sheet-journey-opends");
  });
  EXPECT_EQ(output.trimmed(), "done");
  ExpectNoMessageBoxes();
}

TEST_F(SheetJourney, DeletingALinkedCellWithTheDeleteKeyEndsItsLink) {
  Run([&] {
    SpreadGrid* source = NewSheet(false);
    ASSERT_NE(source, nullptr);
    source->setFocus();
    TypeKeys("1\n2\n");
    ClickCell(source, 1, 1);
    ClickCell(source, 1, 2, Qt::ShiftModifier);
    ASSERT_TRUE(Choose({"Edit", "Copy"}));
    SpreadGrid* target = NewSheet(false);
    ASSERT_NE(target, nullptr);
    target->setFocus();
    Settle(30);
    ASSERT_TRUE(Choose({"Edit", "Paste Link"}));
    ASSERT_TRUE(WaitUntil([&] { return Cell("DS2", 1, 1) == 1.0f; }));
    EXPECT_EQ(Painted(target, 1, 1), "1.00");
    CQvDataSheet* sheet = DSGetSheet(SheetId("DS2"));
    ASSERT_NE(sheet, nullptr);
    std::string links;
    sheet->GetDDELinksText(links);
    ASSERT_FALSE(links.empty());
    ClickCell(target, 1, 1);
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key_Delete);
    Settle(50);
    sheet->GetDDELinksText(links);
    EXPECT_TRUE(links.empty()) << links;
    Screenshot("sheet-journey-link-deleted");
    // The source's cell no longer reaches the target.
    Activate(source);
    ClickCell(source, 1, 1);
    TypeKeys("5\n");
    Settle(300);
    EXPECT_EQ(Cell("DS1", 1, 1), 5.0f);
    EXPECT_FALSE(std::isfinite(Cell("DS2", 1, 1)));
  });
}
