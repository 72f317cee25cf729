// The dialogs a user passes through: the command dialogs of the Tools and
// Data menus, the options pages, Import and Export Data, printing, Save
// Project and the help, each reached through its menu item and answered
// through its widgets, under a real X server and window manager.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "dsexports.h"
#include "dssheet.h"
#include "journey.h"
#include "mainframe.h"
#include "qvcmd.h"
#include "qvcmddlg.h"
#include "qvmetadoc.h"
#include "tests/ui_test_support.h"
#include "vexoapp.h"

using namespace vexo::journey;

namespace {

// Answers every message box as it shows: with the button whose text a rule
// names when the box's text holds the rule's words, else with its default
// (or escape) button. What the boxes said stays in MessageBoxesSeen().
class TBoxAnswerer : public QObject {
 public:
  // The filter sits on the application object, so it sees the Show event of any widget, including
  // boxes opened deep inside a command. It works for as long as this object lives, so each journey
  // makes it first inside Run, when qApp exists.
  TBoxAnswerer() { qApp->installEventFilter(this); }
  ~TBoxAnswerer() override { qApp->removeEventFilter(this); }
  // Rules add up and stay in force until the object goes. The words are matched case-sensitively
  // anywhere in the box's text; the button is given by its text without '&', such as "Yes".
  void When(const QString& words, const QString& button) { m_rules.emplace_back(words, button); }

  // Returns false on each path, so the event goes on to the widget and the box really shows; the
  // answer itself comes later from a timer.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Show) return false;
    // Each showing is answered once (a box may take the place in memory of
    // one answered before).
    auto* box = qobject_cast<QMessageBox*>(o);
    if (!box) return false;
    QPointer<QMessageBox> guard(box);
    // The click waits 30 ms so that the show event is over and the box's own event loop can take
    // it. With the box as context the timer dies with the box, and the guard covers it too. The
    // lambda reads the rules through this, so the answerer has to outlive the boxes it answers.
    QTimer::singleShot(30, box, [this, guard] {
      if (!guard) return;
      QString wanted;
      // There is no break, so when several rules match the last one added wins.
      for (const auto& [words, button] : m_rules)
        if (guard->text().contains(words)) wanted = button;
      // A rule whose button the box doesn't have falls through to the default button below, just
      // as if no rule had matched.
      for (QAbstractButton* b : guard->buttons())
        if (!wanted.isEmpty() && b->text().remove('&') == wanted) return b->click();
      if (QAbstractButton* d = guard->defaultButton()) return d->click();
      if (QAbstractButton* esc = guard->escapeButton()) return esc->click();
      // A box with neither a default nor an escape button is still closed, as otherwise its modal
      // loop would hold the journey.
      guard->reject();
    });
    return false;
  }

 private:
  std::vector<std::pair<QString, QString>> m_rules;
};

// The area windows may use, without panels. With no screen it is an empty rectangle, which
// contains nothing, so ExpectOnScreen fails instead of passing.
QRect Screen() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect();
}

// The dialog's window, frame included, lies on the screen.
void ExpectOnScreen(QWidget* w, const std::string& what) {
  // frameGeometry counts the title bar and borders the window manager adds; geometry() would miss
  // a title bar pushed off the top.
  const QRect frame = w->frameGeometry();
  EXPECT_TRUE(Screen().contains(frame)) << what << ": " << frame.x() << "," << frame.y() << " "
                                        << frame.width() << "x" << frame.height() << " on a screen of "
                                        << Screen().width() << "x" << Screen().height();
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
    if (b->isVisible() && (b->text() == "OK" || b->text() == "Cancel")) {
      // A button's own geometry is relative to its parent, so its corner is mapped to screen
      // coordinates before it is compared with the screen.
      const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
      EXPECT_TRUE(Screen().contains(r)) << what << ": " << b->text().toStdString() << " is off the screen";
    }
}

// Every label the user reads shows its mnemonic as a mnemonic: a label
// with an '&' has a field to move to.
void ExpectNoLiteralAmpersands(QWidget* w, const std::string& what) {
  for (QLabel* l : w->findChildren<QLabel*>()) {
    // Hidden labels, such as those on a page not in front, are not what the user reads, and in
    // rich text an '&' may begin an entity.
    if (!l->isVisible() || l->textFormat() == Qt::RichText) continue;
    const QString t = l->text();
    // "&&" is Qt's way to write a real ampersand, so such a label is left alone.
    if (t.contains('&') && !t.contains("&&")) {
      // QLabel turns "&Name" into an underlined N only when it has a buddy; without one the '&' is
      // drawn as it stands.
      EXPECT_NE(l->buddy(), nullptr) << what << ": the label \"" << t.toStdString() << "\" shows its '&'";
    }
  }
}

// The texts of the labels beside the fields of a command dialog.
QStringList FieldLabels(CQvCommandDialog* d) {
  // Labels with a buddy are taken as field labels. Check boxes carry their own text, so they are
  // added separately. '&' and outer blanks go, so that "&From " would compare equal to "From".
  QStringList labels;
  for (QLabel* l : d->findChildren<QLabel*>())
    if (l->buddy()) labels << l->text().remove('&').trimmed();
  for (QCheckBox* c : d->findChildren<QCheckBox*>()) labels << c->text().remove('&').trimmed();
  return labels;
}

// The items of a menu and its submenus that open a dialog ("..."), as
// paths of texts.
void DialogItems(QMenu* menu, QStringList path, std::vector<QStringList>& out) {
  // Emits the signal the menu sends before it opens, so that slots which fill it or enable its
  // items have run before the items are read. The recursion does the same for each submenu.
  QMetaObject::invokeMethod(menu, "aboutToShow");
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    // As the menu has it; MenuItem reads it as the user does.
    QString text = a->text();
    // Qt menu texts may carry the shortcut after a tab: "Name...\tCtrl+X" becomes "Name...".
    // Without the cut the test for the closing "..." would miss such items.
    text.truncate(text.indexOf('\t') < 0 ? text.size() : text.indexOf('\t'));
    // A submenu is entered with its own text added to the path, so an item comes out as the whole
    // way to it, top menu first. Only enabled items are kept, since the others can't be chosen.
    if (QMenu* sub = a->menu()) DialogItems(sub, path + QStringList{text}, out);
    else if (text.endsWith("...") && a->isEnabled()) out.push_back(path + QStringList{text});
  }
}

// Finds the menu by its text without the mnemonic, so "&Tools" answers to "Tools"; null when the
// bar has no such menu, which the callers check.
QMenu* TopMenu(const QString& title) {
  CMainFrame* frame = CVexoApp::GetApp()->GetMainWindow();
  for (QAction* a : frame->menuBar()->actions())
    if (a->menu() && a->text().remove('&') == title) return a->menu();
  return nullptr;
}

// A new data sheet through File > New.
void NewDataSheet() {
  // The answer is set up before the menu item is chosen, so that it is already waiting when the
  // dialog opens. The journeys below keep this order throughout.
  WhenDialog("New", [](QDialog* d) {
    auto* list = d->findChild<QListWidget*>("choiceList");
    ASSERT_NE(list, nullptr);
    auto found = list->findItems("Data Sheet", Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty());
    list->setCurrentItem(found.front());
    ClickButton(d, "OK");
  });
  ASSERT_TRUE(Choose({"File", "New"}));
  ASSERT_TRUE(WaitUntil([] { return ActiveChild() != nullptr; }));
}

// Answers the next file dialog that shows (message boxes are left to the
// answerer) with `path`.
void WhenFileDialog(const std::string& path, std::function<void()> then = {}) {
  // Polls every 20 ms from a timer, which also fires inside the event loop of a modal dialog. The
  // timer has no parent: it deletes itself once it has answered one dialog.
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, path, then] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<QFileDialog*>(w); f && f->isVisible()) {
        // Stopped before accept(), since accepting can open a question with an event loop of its
        // own, in which a running timer would find this same dialog again.
        timer->stop();
        timer->deleteLater();
        // Runs before the dialog is accepted, so that an answer to the next file dialog is in
        // place before the program goes on to open it.
        if (then) then();
        f->selectFile(QString::fromStdString(path));
        // accept() is protected in QFileDialog but public in QDialog; the cast gives access, and
        // the virtual call still runs the file dialog's own version.
        static_cast<QDialog*>(f)->accept();
        return;
      }
  });
  timer->start();
}

// Clicks OK; a dialog that stays open refused what it was given (a
// failure), and goes with Cancel so that the journey goes on.
void Confirm(QDialog* d, const char* button = "OK") {
  // The click may delete the dialog. The guard then turns null, so a deleted dialog and a merely
  // hidden one both count as closed.
  QPointer<QDialog> guard(d);
  ClickButton(d, button);
  Settle(50);
  if (guard && guard->isVisible()) {
    ADD_FAILURE() << guard->windowTitle().toStdString() << " stayed open after " << button << ": "
                  << MessageBoxesSeen().join("\n").toStdString();
    guard->reject();
  }
}

// The window takes the keyboard, as after the user's click on it.
void Activate(QWidget* w) {
  // The window manager grants activation some time after the request, so the code waits up to two
  // seconds for it; keys typed earlier could miss focus and shortcuts.
  w->activateWindow();
  w->raise();
  WaitUntil([w] { return w->isActiveWindow(); }, 2000);
}

// Goes through key events instead of setText(), so that the signals of a user's edit are sent as
// well. The old text is deleted first, so an empty text leaves an empty field. The field must not
// be null.
void TypeInto(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Replaces what the file held. Binary mode keeps "\n" as written, and the stream closes on return,
// so the program under test finds the file complete.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A file that can't be opened gives an empty string, not a failure, so callers also check for text
// they expect.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Rows and columns are passed as the sheet numbers them, the first data cell being 1, 1. The
// preset -12345 comes back if the call writes nothing, and it matches no value the journeys
// expect.
float Cell(CQvDataSheet* s, int16_t col, int32_t row) {
  float f = -12345;
  DSGetFloatCell(s->GetSheetId(), col, row, &f);
  return f;
}

// Null when the found object is no CQvDataSheet as well as when there is none. Imported sheets go
// by the file's name in capitals: line.csv is found as "LINE".
CQvDataSheet* Sheet(const char* name) { return dynamic_cast<CQvDataSheet*>(QvFindDataSheet(name)); }

// File > Import Data with `file` typed into its name field (as the user
// types it: relative to the folder the dialog shows) and its Options page
// naming row 1 as the names; `preview` ticks Preview Only. `inspect` sees
// the dialog before OK.
void ImportThroughTheDialog(const QString& file, bool preview,
                            const std::function<void(vexo::ui::CUiDialog*)>& inspect = {}) {
  // Captures by value, since the callback may run after this function's arguments are gone.
  WhenDialog("Import Data", [=](QDialog* q) {
    auto* d = dynamic_cast<vexo::ui::CUiDialog*>(q);
    ASSERT_NE(d, nullptr);
    auto* name = d->Control<QLineEdit>(1152);
    ASSERT_NE(name, nullptr);
    Activate(d);
    name->setFocus();
    QTest::keyClicks(name, file);
    // Tab takes the focus off the name field, so what the dialog does at the end of an edit has
    // happened before the page is changed.
    QTest::keyClick(name, Qt::Key_Tab);
    ClickButton(d, "Options");
    TypeInto(d->Control<QLineEdit>(4113), "1");
    ClickButton(d, "Data Specs");
    // On its box, where the user clicks it (the widget runs the row's width).
    if (auto* box = d->Control<QCheckBox>(4110); preview && box)
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    // Called after the name, the names row and the preview tick are in, so the inspector sees the
    // state that OK will use.
    if (inspect) inspect(d);
    ClickButton(d, "OK");
  });
  ASSERT_TRUE(Choose({"File", "Import Data"}));
}

}  // namespace

TEST(DialogJourney, EveryCommandDialogOfToolsAndDataFitsTheScreenShowsItsFieldsOnceAndTakesItsDefaults) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  std::vector<std::string> opened, refused;
  // A failed ASSERT inside the lambda leaves only the lambda. The results are therefore gathered
  // in variables outside it and checked after Run, starting from values that a skipped journey
  // can't turn into a pass.
  program.Run([&] {
    TBoxAnswerer boxes;
    NewDataSheet();
    std::vector<QStringList> items;
    for (const char* menu : {"Tools", "Data"}) {
      QMenu* m = TopMenu(menu);
      ASSERT_NE(m, nullptr) << menu;
      DialogItems(m, {menu}, items);
    }
    // Guards against an empty or half-filled menu: with no items the loop below would check
    // nothing and pass.
    ASSERT_GE(items.size(), 15u);
    for (const QStringList& path : items) {
      const std::string name = path.join(" > ").remove('&').toStdString();
      // Each run starts on the sheet, so that its commands have their sheet.
      if (QMdiSubWindow* child = ActiveChild()) child->setFocus();
      // MessageBoxesSeen() keeps growing over the journey, so only boxes from this index on belong
      // to this item: with 3 before and 4 after, just index 3 is looked at.
      const int boxesBefore = MessageBoxesSeen().size();
      bool answered = false;
      WhenDialog("", [&](QDialog* d) {
        answered = true;
        opened.push_back(name);
        // An item may answer with a message box in place of its dialog. It counts as opened, but
        // the checks for dialogs don't apply to it.
        if (qobject_cast<QMessageBox*>(d)) return d->reject();
        ExpectOnScreen(d, name);
        ExpectNoLiteralAmpersands(d, name);
        if (auto* c = dynamic_cast<CQvCommandDialog*>(d)) {
          std::vector<uint16_t> ids = c->GetFieldIds();
          // The set drops repeats: the ids 7007, 7008, 7007 make a set of 2 against a list of 3,
          // which shows that a field is there twice.
          std::set<uint16_t> once(ids.begin(), ids.end());
          EXPECT_EQ(once.size(), ids.size()) << name << ": a field shows twice";
          EXPECT_FALSE(ids.empty()) << name << ": no field";
          // The script form's words are no fields.
          for (const QString& label : FieldLabels(c))
            for (const char* word : {"From", "To", "using", "With", "for", "on"})
              EXPECT_NE(label, QString(word)) << name << ": a field labelled \"" << word << "\"";
          EXPECT_FALSE(d->windowTitle().startsWith("SetOp")) << name;
        }
        // remove() changes the string in place and path is const, so it works on a copy.
        const QString item = QString(path.last()).remove('&');
        if (item == "Regression...") Screenshot("dialog-regression");
        if (item == "Fill...") Screenshot("dialog-fill");
        QPointer<QDialog> guard(d);
        // A dialog without an OK button is closed by rejecting it, so that the next item can still
        // be chosen.
        if (!ClickButton(d, "OK")) return d->reject();
        Settle(50);
        // OK with what the dialog proposes is taken: the dialog goes.
        if (guard && guard->isVisible()) {
          // The refusal is noted and the dialog closed instead of stopping here, so that one run
          // reports all the dialogs that refused their defaults.
          refused.push_back(name);
          guard->reject();
        }
      }, 4000);
      ASSERT_TRUE(Choose(path)) << name;
      // The callback holds references to this round's name, path and flag, so the round waits for
      // it before they go.
      WaitUntil([&] { return answered; }, 4000);
      const QStringList boxesNow = MessageBoxesSeen();
      for (int i = boxesBefore; i < boxesNow.size(); ++i)
        EXPECT_FALSE(boxesNow[i].contains("is not valid for")) << name << ": " << boxesNow[i].toStdString();
    }
  });
  EXPECT_GE(opened.size(), 20u) << ::testing::PrintToString(opened);
  EXPECT_TRUE(refused.empty()) << "OK refused in: " << ::testing::PrintToString(refused);
}

TEST(DialogJourney, RegressionRunsOnImportedDataWithTheDialogsPredictionDefaults) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  const std::string csv = program.Path("line.csv");
  // The points lie exactly on y = x + 1.5, so the fit has a plain solution and no box about the
  // data is expected.
  WriteFile(csv, "x,y\n1,2.5\n2,3.5\n3,4.5\n4,5.5\n");
  int columnsBefore = 0, columnsAfter = 0;
  int dialogHeight = 0;
  program.Run([&] {
    TBoxAnswerer boxes;
    ImportThroughTheDialog(QString::fromStdString(csv), false);
    ASSERT_TRUE(WaitUntil([] { return Sheet("LINE") != nullptr; }));
    // Counted between the import and the regression, so any growth comes from the results. The
    // file has x and y, hence the 2 expected below.
    columnsBefore = Sheet("LINE")->GetColumnCount();
    WhenDialog("Regression", [&](QDialog* d) {
      auto* c = dynamic_cast<CQvCommandDialog*>(d);
      ASSERT_NE(c, nullptr);
      dialogHeight = d->frameGeometry().height();
      EXPECT_EQ(c->GetPageCaptions(), (std::vector<std::string>{"Regression", "Results"}));
      auto* dependent = dynamic_cast<QComboBox*>(c->GetField(69));
      auto* independent = dynamic_cast<QComboBox*>(c->GetField(70));
      ASSERT_TRUE(dependent && independent);
      dependent->setEditText("y");
      independent->setEditText("x");
      Confirm(d);
    });
    ASSERT_TRUE(Choose({"Tools", "Regression"}));
    Settle(200);
    columnsAfter = Sheet("LINE")->GetColumnCount();
  });
  EXPECT_LE(dialogHeight, 900);
  EXPECT_EQ(columnsBefore, 2);
  EXPECT_GT(columnsAfter, columnsBefore) << "the regression wrote no results";
  // This journey should raise no box at all; the answerer would have closed one quietly, so each
  // is reported here with its text.
  for (const QString& box : MessageBoxesSeen()) ADD_FAILURE() << box.toStdString();
}

TEST(DialogJourney, FillWithItsPrefilledReplicationsWritesTheSequence) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  std::vector<float> cells;
  std::string replications;
  program.Run([&] {
    TBoxAnswerer boxes;
    NewDataSheet();
    WhenDialog("Fill", [&](QDialog* d) {
      auto* c = dynamic_cast<CQvCommandDialog*>(d);
      ASSERT_NE(c, nullptr);
      auto* columns = dynamic_cast<QComboBox*>(c->GetField(7067));
      auto* length = dynamic_cast<QComboBox*>(c->GetField(7007));
      auto* reps = dynamic_cast<QLineEdit*>(c->GetField(7010));
      ASSERT_TRUE(columns && length && reps);
      // Read before anything is typed, so it is the dialog's own proposal. It is left as it is,
      // and the cells below show that "0" still writes each value once.
      replications = reps->text().toStdString();
      columns->setEditText("1");
      length->setEditText("5");
      TypeInto(dynamic_cast<QLineEdit*>(c->GetField(7008)), "10");
      TypeInto(dynamic_cast<QLineEdit*>(c->GetField(7009)), "2.5");
      Confirm(d);
    });
    ASSERT_TRUE(Choose({"Data", "Fill"}));
    Settle(100);
    CQvDataSheet* s = Sheet("DS1");
    ASSERT_NE(s, nullptr);
    // Reads to the sheet's longest column and not just to row 5, so a sixth value would make the
    // list longer and fail the comparison.
    for (int32_t r = 1; r <= s->GetLongestColumnLength(); ++r) cells.push_back(Cell(s, 1, r));
  });
  EXPECT_EQ(replications, "0");
  // Start 10 in field 7008, step 2.5 in field 7009 and length 5 give 10, 12.5, 15, 17.5, 20. All
  // are exact in a float, so they can be compared with ==.
  EXPECT_EQ(cells, (std::vector<float>{10, 12.5, 15, 17.5, 20}));
  for (const QString& box : MessageBoxesSeen()) ADD_FAILURE() << box.toStdString();
}

TEST(DialogJourney, EachOptionsPageShowsItsOptionsAndKeepsWhatOkAppliedAcrossARestart) {
  char tmpl[] = "/tmp/vexo-options-journey-XXXXXX";
  // mkdtemp writes the unique name over the X's, so the template has to be a writable array. Both
  // programs below are given this folder, which is what lets the second one find the first one's
  // options.
  const std::string root = mkdtemp(tmpl);
  std::map<std::string, int> fields;
  std::map<std::string, std::string> titles;
  std::string undosAfterOk, undosAfterRestart, historyAfterRestart;
  {
    // The inner block ends the first program before the second starts, so the values read later
    // must have been stored and can't come from memory.
    TProgram program({}, root);
    ASSERT_TRUE(program.Started());
    program.Run([&] {
      TBoxAnswerer boxes;
      for (const char* page : {"Paths...", "Project Settings...", "Undo && History...", "Cycling...", "Graphs..."}) {
        WhenDialog("", [&, page](QDialog* d) {
          titles[page] = d->windowTitle().toStdString();
          // A page that is no command dialog leaves no entry. The map then gives 0 in the checks
          // below, and they fail.
          if (auto* c = dynamic_cast<CQvCommandDialog*>(d)) fields[page] = int(c->GetFieldIds().size());
          ExpectOnScreen(d, page);
          ExpectNoLiteralAmpersands(d, page);
          // "Paths..." and "Project Settings..." share their first letter, so the second one
          // decides: 'a' means paths.
          Screenshot(std::string("dialog-options-") + (page[0] == 'U' ? "undo" : page[0] == 'P' && page[1] == 'a' ? "paths" : page[0] == 'P' ? "project" : page[0] == 'C' ? "cycling" : "graphs"));
          ClickButton(d, "Cancel");
        });
        ASSERT_TRUE(Choose({"Options", page}));
      }
      // A changed option is what the page shows next time.
      WhenDialog("", [&](QDialog* d) {
        auto* c = dynamic_cast<CQvCommandDialog*>(d);
        auto* undos = c ? dynamic_cast<QLineEdit*>(c->GetField(4111)) : nullptr;
        auto* history = c ? dynamic_cast<QLineEdit*>(c->GetField(4112)) : nullptr;
        if (!undos || !history) {
          ADD_FAILURE() << "the Undo and History page has no fields";
          return d->reject();
        }
        // 7 and 123 are two different values, so the reads after the restart also show whether the
        // two fields were mixed up.
        TypeInto(undos, "7");
        TypeInto(history, "123");
        Confirm(d);
      });
      ASSERT_TRUE(Choose({"Options", "Undo && History..."}));
      WhenDialog("", [&](QDialog* d) {
        auto* c = dynamic_cast<CQvCommandDialog*>(d);
        if (auto* undos = c ? dynamic_cast<QLineEdit*>(c->GetField(4111)) : nullptr)
          undosAfterOk = undos->text().toStdString();
        d->reject();
      });
      ASSERT_TRUE(Choose({"Options", "Undo && History..."}));
    });
  }
  {
    TProgram again({}, root);
    ASSERT_TRUE(again.Started());
    again.Run([&] {
      WhenDialog("", [&](QDialog* d) {
        auto* c = dynamic_cast<CQvCommandDialog*>(d);
        if (auto* undos = c ? dynamic_cast<QLineEdit*>(c->GetField(4111)) : nullptr)
          undosAfterRestart = undos->text().toStdString();
        if (auto* history = c ? dynamic_cast<QLineEdit*>(c->GetField(4112)) : nullptr)
          historyAfterRestart = history->text().toStdString();
        d->reject();
      });
      ASSERT_TRUE(Choose({"Options", "Undo && History..."}));
    });
  }
  std::error_code ec;
  // With an error code the removal doesn't throw, so a leftover file can't hide the results
  // checked below.
  std::filesystem::remove_all(root, ec);
  EXPECT_EQ(titles["Paths..."], "Paths");
  EXPECT_EQ(titles["Project Settings..."], "Project Settings");
  EXPECT_EQ(titles["Undo && History..."], "Undo and History");
  EXPECT_EQ(titles["Cycling..."], "Cycling Options");
  EXPECT_EQ(titles["Graphs..."], "Graphs");
  EXPECT_EQ(fields["Paths..."], 5);
  EXPECT_EQ(fields["Undo && History..."], 2);
  EXPECT_GE(fields["Project Settings..."], 5);
  EXPECT_GE(fields["Cycling..."], 70);
  EXPECT_GE(fields["Graphs..."], 3);
  EXPECT_EQ(undosAfterOk, "7");
  EXPECT_EQ(undosAfterRestart, "7");
  EXPECT_EQ(historyAfterRestart, "123");
}

TEST(DialogJourney, ImportOpensTheSheetsWindowAndPreviewShowsOneTableWithTheColumnNames) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  // The folder's name has a dot of its own, so the whole path has two; the sheet must still be
  // named after the file.
  std::filesystem::create_directories(program.Path("my.dir"));
  const std::string csv = program.Path("my.dir/points.csv");
  WriteFile(csv, "x,y,label\n1,2.5,a\n2,3.5,b\n3,4.5,c\n");
  QStringList headers, firstRow;
  int previewRows = -1;
  bool csvOffered = false;
  std::string windowTitle;
  int boxesAfterPreview = -1;
  program.Run([&] {
    TBoxAnswerer boxes;
    // The preview: one table, closed with Esc.
    WhenDialog("Import Preview", [&](QDialog* d) {
      auto* table = d->findChild<QTableWidget*>("previewTable");
      ASSERT_NE(table, nullptr);
      for (int c = 0; c < table->columnCount(); ++c) headers << table->horizontalHeaderItem(c)->text();
      for (int c = 0; c < table->columnCount(); ++c)
        firstRow << (table->item(0, c) ? table->item(0, c)->text() : QString());
      // Leaving -1 tells the wait after the import that the preview has shown; a preview that
      // didn't come fails the row check below.
      previewRows = table->rowCount();
      ExpectOnScreen(d, "Import Preview");
      Screenshot("dialog-import-preview");
      QTest::keyClick(d, Qt::Key_Escape);
    });
    ImportThroughTheDialog(QString::fromStdString(csv), true, [&](vexo::ui::CUiDialog* d) {
      EXPECT_TRUE(d->Control<QCheckBox>(4110)->isChecked());
      // With the preview ticked, 4109 shows PREVIEW, where the sheet's name would otherwise stand.
      EXPECT_EQ(d->Control<QComboBox>(4109)->currentText(), "PREVIEW");
      auto* type = d->Control<QComboBox>(1136);
      csvOffered = type && type->currentText().contains("*.csv");
      ExpectOnScreen(d, "Import Data");
      ExpectNoLiteralAmpersands(d, "Import Data");
      Screenshot("dialog-import");
    });
    WaitUntil([&] { return previewRows >= 0; });
    Settle(100);
    // Taken before the real import, so that a box raised there isn't blamed on the preview.
    boxesAfterPreview = MessageBoxesSeen().size();
    EXPECT_EQ(Sheet("POINTS"), nullptr) << "a preview made a sheet";
    // The import itself: its sheet's window opens and is the active one.
    ImportThroughTheDialog(QString::fromStdString(csv), false);
    WaitUntil([] { return ActiveChild() != nullptr; });
    if (QMdiSubWindow* child = ActiveChild()) windowTitle = child->windowTitle().toStdString();
    Screenshot("journey-import-window");
  });
  EXPECT_TRUE(csvOffered);
  EXPECT_EQ(headers, (QStringList{"x", "y", "label"}));
  EXPECT_EQ(firstRow, (QStringList{"1", "2.5", "a"}));
  EXPECT_EQ(previewRows, 3);
  EXPECT_EQ(boxesAfterPreview, 0) << MessageBoxesSeen().join("\n").toStdString();
  EXPECT_NE(windowTitle.find("POINTS"), std::string::npos) << windowTitle;
}

TEST(DialogJourney, ImportTakesTheExtensionFromTheFileNameNotFromAFolder) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  std::filesystem::create_directories(program.Path("my.dir"));
  // The only dot is in the folder's name. A search for the last dot in the whole path would take
  // "dir/readings" as the extension, and with it choose a wrong type and pattern.
  const std::string plain = program.Path("my.dir/readings");
  WriteFile(plain, "1 2\n3 4\n");
  QString typeShown, sheetProposed, nameNextTime;
  program.Run([&] {
    TBoxAnswerer boxes;
    WhenDialog("Import Data", [&](QDialog* q) {
      auto* d = dynamic_cast<vexo::ui::CUiDialog*>(q);
      ASSERT_NE(d, nullptr);
      auto* name = d->Control<QLineEdit>(1152);
      Activate(d);
      name->setFocus();
      QTest::keyClicks(name, QString::fromStdString(plain));
      QTest::keyClick(name, Qt::Key_Tab);
      // Read after Tab has ended the edit, so the type and the sheet name are those the dialog
      // derived from the typed path.
      typeShown = d->Control<QComboBox>(1136)->currentText();
      sheetProposed = d->Control<QComboBox>(4109)->currentText();
      ClickButton(d, "Cancel");
    });
    ASSERT_TRUE(Choose({"File", "Import Data"}));
    // The next time the dialog offers no pattern made of the folder's name.
    WhenDialog("Import Data", [&](QDialog* q) {
      auto* d = dynamic_cast<vexo::ui::CUiDialog*>(q);
      ASSERT_NE(d, nullptr);
      nameNextTime = d->Control<QLineEdit>(1152)->text();
      ClickButton(d, "Cancel");
    });
    ASSERT_TRUE(Choose({"File", "Import Data"}));
  });
  EXPECT_TRUE(typeShown.startsWith("Text")) << typeShown.toStdString();
  // A file without an extension proposes no sheet name.
  EXPECT_EQ(sheetProposed, QString()) << sheetProposed.toStdString();
  EXPECT_EQ(nameNextTime, QString()) << nameNextTime.toStdString();
}

TEST(DialogJourney, ExportKeepsItsOptionsFromOneUseToTheNextAndSaysWhereItWrote) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  const std::string csv = program.Path("pairs.csv");
  WriteFile(csv, "a,b\n1,2\n3,4\n");
  const std::string first = program.Path("first.txt"), second = program.Path("second.txt");
  QString delimiterShown, statusAfter;
  program.Run([&] {
    TBoxAnswerer boxes;
    ImportThroughTheDialog(QString::fromStdString(csv), false);
    ASSERT_TRUE(WaitUntil([] { return ActiveChild() != nullptr; }));
    WhenDialog("Export Data", [&](QDialog* q) {
      auto* d = dynamic_cast<vexo::ui::CUiDialog*>(q);
      ASSERT_NE(d, nullptr);
      ExpectOnScreen(d, "Export Data");
      TypeInto(d->Control<QLineEdit>(1152), QString::fromStdString(first));
      ClickButton(d, "Options");
      TypeInto(d->Control<QLineEdit>(4141), ";");
      ClickButton(d, "OK");
    });
    ASSERT_TRUE(Choose({"File", "Export Data"}));
    Settle(100);
    // Read before the second export, which would put its own message in its place.
    statusAfter = program.Frame()->GetMessageText();
    WhenDialog("Export Data", [&](QDialog* q) {
      auto* d = dynamic_cast<vexo::ui::CUiDialog*>(q);
      ASSERT_NE(d, nullptr);
      // Read before anything is typed, so ";" can only have been kept from the first use. The
      // second export then goes through without visiting the Options page.
      delimiterShown = d->Control<QLineEdit>(4141)->text();
      TypeInto(d->Control<QLineEdit>(1152), QString::fromStdString(second));
      ClickButton(d, "OK");
    });
    ASSERT_TRUE(Choose({"File", "Export Data"}));
    Settle(100);
  });
  EXPECT_EQ(delimiterShown, ";");
  EXPECT_TRUE(statusAfter.contains(QString::fromStdString(first))) << statusAfter.toStdString();
  // Two missing files would compare equal as empty strings, so the next check also asks for the
  // row "1;2", which needs both the export and the kept delimiter.
  EXPECT_EQ(Slurp(first), Slurp(second));
  EXPECT_NE(Slurp(first).find("1;2"), std::string::npos) << Slurp(first);
}

TEST(DialogJourney, CtrlPOffersAPdfFileByNameAndPrintsIntoIt) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  const std::string csv = program.Path("print.csv");
  WriteFile(csv, "a,b\n1,2\n3,4\n");
  const std::string pdf = program.Path("sheet.pdf");
  QString destination, proposed, status;
  program.Run([&] {
    TBoxAnswerer boxes;
    ImportThroughTheDialog(QString::fromStdString(csv), false);
    ASSERT_TRUE(WaitUntil([] { return ActiveChild() != nullptr; }));
    WhenDialog("Print", [&](QDialog* d) {
      auto* where = d->findChild<QComboBox*>("destination");
      auto* name = d->findChild<QLineEdit*>("filename");
      ASSERT_TRUE(where && name);
      EXPECT_TRUE(name->isVisible() && name->isEnabled());
      destination = where->currentText();
      proposed = name->text();
      ExpectOnScreen(d, "Print");
      ExpectNoLiteralAmpersands(d, "Print");
      Screenshot("dialog-print");
      TypeInto(name, QString::fromStdString(pdf));
      ClickButton(d, "Print");
    });
    // A shortcut fires only in the active window, so the frame is activated before Ctrl+P goes to
    // the sheet's widget.
    Activate(program.Frame());
    QTest::keyClick(ActiveChild()->widget(), Qt::Key_P, Qt::ControlModifier);
    Settle(300);
    status = program.Frame()->GetMessageText();
  });
  EXPECT_TRUE(status.contains(QString::fromStdString(pdf))) << status.toStdString();
  EXPECT_EQ(destination, "PDF file");
  EXPECT_TRUE(proposed.endsWith("PRINT.pdf")) << proposed.toStdString();
  EXPECT_GE(vexo::ui::testing::PdfPageCount(pdf), 1);
  EXPECT_FALSE(std::filesystem::exists(program.Path("../start/print.pdf")));
}

TEST(DialogJourney, SaveProjectOffersToSaveEachUnsavedDocumentFirst) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  const std::string project = program.Path("work.zyp");
  const std::string sheetFile = program.Path("kept.zyd");
  QStringList questions;
  std::string savedFirst;
  program.Run([&] {
    TBoxAnswerer boxes;
    // DS1 gets saved, which leads to a Save As, while DS2 stays unsaved. Both rules stay in force
    // for the second Save Project, where DS2 is asked about again.
    boxes.When("Save DS1 now?", "Yes");
    boxes.When("Save DS2 now?", "No");
    NewDataSheet();
    NewDataSheet();
    // The Save As the first Yes leads to, then the project's own dialog.
    WhenFileDialog(sheetFile, [&] { WhenFileDialog(project); });
    ASSERT_TRUE(Choose({"File", "Save Project"}));
    Settle(200);
    questions = MessageBoxesSeen();
    // Kept from before the fill, so that the size of the second save can be compared with it.
    savedFirst = Slurp(sheetFile);
    // A change to the saved sheet is offered too before the next project.
    for (QMdiSubWindow* child : program.Frame()->GetMdiArea()->subWindowList())
      if (child->windowTitle().contains("kept")) program.Frame()->GetMdiArea()->setActiveSubWindow(child);
    WhenDialog("Fill", [&](QDialog* d) {
      auto* c = dynamic_cast<CQvCommandDialog*>(d);
      ASSERT_NE(c, nullptr);
      dynamic_cast<QComboBox*>(c->GetField(7067))->setEditText("1");
      dynamic_cast<QComboBox*>(c->GetField(7007))->setEditText("3");
      Confirm(d);
    });
    ASSERT_TRUE(Choose({"Data", "Fill"}));
    Settle(100);
    // The sheet now has a file, so its question has other words and needs a rule of its own. The
    // project file exists from the first save, hence the rule for replacing it.
    boxes.When("Save changes to kept", "Yes");
    boxes.When("already exists", "Yes");
    WhenFileDialog(project);
    ASSERT_TRUE(Choose({"File", "Save Project"}));
    Settle(200);
    // The file dialog's own question on replacing the project aside.
    questions = MessageBoxesSeen().filter(QRegularExpression("^(?!.*already exists)"));
  });
  // The first save asks about DS1 and DS2, the second about the changed kept sheet and again about
  // DS2, which makes four in that order.
  ASSERT_EQ(questions.size(), 4) << questions.join("\n").toStdString();
  EXPECT_TRUE(questions[0].contains("DS1")) << questions[0].toStdString();
  EXPECT_TRUE(questions[1].contains("DS2")) << questions[1].toStdString();
  EXPECT_TRUE(questions[2].contains("Save changes to kept")) << questions[2].toStdString();
  EXPECT_TRUE(questions[3].contains("DS2")) << questions[3].toStdString();
  EXPECT_TRUE(std::filesystem::exists(sheetFile));
  // The second save kept the filled column.
  EXPECT_GT(Slurp(sheetFile).size(), savedFirst.size());
  const std::string text = Slurp(project);
  EXPECT_NE(text.find("kept.zyd"), std::string::npos) << text;
  // DS2 was declined both times and so has no file; the project must not name it.
  EXPECT_EQ(text.find("DS2"), std::string::npos) << text;
}

TEST(DialogJourney, F1ShowsTheDocumentationInAHelpWindowAndHelpHasNoLinkItem) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  QString shown, followed;
  bool partnerItem = false;
  program.Run([&] {
    Activate(program.Frame());
    QTest::keyClick(program.Frame(), Qt::Key_F1);
    ASSERT_TRUE(WaitUntil([] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "helpWindow" && w->isVisible()) return true;
      return false;
    }));
    QTextBrowser* browser = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "helpWindow") browser = w->findChild<QTextBrowser*>("helpBrowser");
    ASSERT_NE(browser, nullptr);
    shown = browser->toPlainText();
    ExpectOnScreen(browser->window(), "Help");
    Screenshot("journey-help");
    // A link to another page of the documentation opens it there.
    QTextCursor at = browser->document()->find("the script language");
    // find() gives a null cursor when the phrase isn't on the page, and there would be no link to
    // click.
    ASSERT_FALSE(at.isNull());
    // Besides selecting the phrase this scrolls it into view, so the rectangle taken next lies
    // inside the viewport.
    browser->setTextCursor(at);
    const QRect r = browser->cursorRect(at);
    // The cursor stands at the end of the found phrase, so going 20 pixels left lands on its last
    // letters, inside the link. The point is in viewport coordinates, which is why the mouse
    // events go to the viewport and not to the browser.
    const QPoint p(r.center().x() - 20, r.center().y());
    QTest::mouseMove(browser->viewport(), p);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, p);
    Settle(100);
    followed = browser->toPlainText();
    QMenu* help = TopMenu("Help");
    ASSERT_NE(help, nullptr);
    // Gathers over all items, so one text with "Link" anywhere in the menu is enough to fail the
    // check.
    for (QAction* a : help->actions()) partnerItem |= a->text().contains("Link");
  });
  EXPECT_TRUE(shown.startsWith("Vexo help")) << shown.left(80).toStdString();
  EXPECT_TRUE(followed.startsWith("The Vexo script language")) << followed.left(80).toStdString();
  EXPECT_FALSE(partnerItem);
  for (const QString& box : MessageBoxesSeen()) ADD_FAILURE() << box.toStdString();
}
