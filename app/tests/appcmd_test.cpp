// The application's own commands in the running program, with the data
// sheet editor loaded from the module folder as the settings file lists it:
// File Open with its types, Undo and Redo with their lists, Unhide, Close All
// and Save All, About, File New, Import Data and the missing-feature notice,
// all through the main window's menu commands, keys and dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QResource>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <bit>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include "app_fixture.h"
#include "appcmds.h"
#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "fileopen.h"
#include "mainframe.h"
#include "qvcmd.h"
#include "qvblock.h"
#include "qvcommand.h"
#include "qvwnddoc.h"
#include "splash.h"
#include "spreadgrid.h"
#include "tests/ui_test_support.h"

using namespace apptest;
using vexo::spread::SpreadGrid;
using vexo::ui::testing::AnswerMessageBox;
using vexo::ui::testing::WaitUntil;
using vexo::ui::testing::WhenModal;

namespace {

using Program = RunningProgram;

// A sheet file of numeric columns, written through the data system.
void WriteSheet(const std::string& path, const std::vector<std::vector<float>>& columns) {
  int16_t context = 0;
  ASSERT_EQ(OpenDsysContext(&context, 1), 0);
  int32_t id = -1;
  ASSERT_EQ(DSCreateSheet(context, "MAKER", &id, 0), 0);
  for (size_t c = 0; c < columns.size(); ++c)
    for (size_t r = 0; r < columns[c].size(); ++r)
      DSSetFloatCell(id, static_cast<int16_t>(c + 1), static_cast<int32_t>(r + 1), columns[c][r]);
  EXPECT_EQ(DSSaveSheetFile(id, path.c_str()), 0);
  DSCloseSheet(id);
  CloseDsysContext(&context);
}

// What the user sees of a tool bar's buttons.
struct BarButtons {
  std::vector<unsigned> ids;
  std::vector<QImage> faces;
  QStringList tips;
  bool iconOnly = true;
};

BarButtons ReadButtons(QToolBar* bar) {
  BarButtons out;
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) continue;
    out.ids.push_back(a->data().toUInt());
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
    if (!button) continue;
    out.faces.push_back(button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32));
    out.tips.push_back(button->toolTip());
    out.iconOnly = out.iconOnly && button->toolButtonStyle() == Qt::ToolButtonIconOnly;
  }
  return out;
}

// Each button shows a picture, none the same as another's.
void ExpectAPictureOfItsOwnOnEach(const BarButtons& bar) {
  EXPECT_TRUE(bar.iconOnly);
  ASSERT_EQ(bar.faces.size(), bar.ids.size());
  for (size_t i = 0; i < bar.faces.size(); ++i) {
    int inked = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) inked += qAlpha(bar.faces[i].pixel(x, y)) > 128;
    EXPECT_GT(inked, 12) << "button " << bar.ids[i] << " has no picture";
    for (size_t j = 0; j < i; ++j)
      EXPECT_NE(bar.faces[i], bar.faces[j]) << "buttons " << bar.ids[j] << " and " << bar.ids[i];
  }
}

std::vector<CQvDocument*> Sheets() {
  std::vector<CQvDocument*> out;
  for (CQvDocument* d : QvGetOpenDocuments())
    if (dynamic_cast<CQvDataSheet*>(d->GetMetaDoc())) out.push_back(d);
  return out;
}

SpreadGrid* GridOf(CQvDocument* doc) {
  if (!doc || doc->GetFrames().empty()) return nullptr;
  auto* frame = dynamic_cast<QWidget*>(doc->GetFrames().front());
  auto* g = frame ? frame->findChild<SpreadGrid*>(QStringLiteral("DataSheetGrid")) : nullptr;
  if (g) WaitUntil([g] { return g->isVisible() && !g->HasPendingRequests(); }, 10000);
  return g;
}

// The text the window shows in the cell (the first rows and columns are in
// view in a new window: two header rows, the row-number column).
std::string Shown(SpreadGrid* g, int32_t col, int32_t row) {
  g->ShowCell(col, row, vexo::spread::kShowInView);
  WaitUntil([g] { return !g->HasPendingRequests(); }, 10000);
  QTest::qWait(1);
  const auto& rows = g->WindowRows();
  const auto& cols = g->WindowCols();
  int i = -1, j = -1;
  for (size_t k = 0; k < rows.size(); ++k)
    if (rows[k].row == row) i = static_cast<int>(k) + 2;
  for (size_t k = 0; k < cols.size(); ++k)
    if (cols[k].col == col) j = static_cast<int>(k) + 1;
  if (i < 0 || j < 0) return "<not in view>";
  return g->Table()->model()->index(i, j).data().toString().toStdString();
}

void TypeIntoCell(SpreadGrid* g, int32_t col, int32_t row, const QString& text) {
  vexo::spread::GridRect rc = g->GetCellRect(col, row);
  QTest::mouseClick(g->Client(), Qt::LeftButton, {},
                    QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
  QTest::keyClicks(g->Table(), text.left(1));
  if (text.size() > 1) QTest::keyClicks(g->Editor(), text.mid(1));
  QTest::keyClick(g->Editor(), Qt::Key_Return);
}

float Cell(CQvDocument* doc, int16_t col, int32_t row) {
  float f = -12345;
  DSGetFloatCell(dynamic_cast<CQvDataSheet*>(doc->GetMetaDoc())->GetSheetId(), col, row, &f);
  return f;
}

bool Enabled(CMainFrame* frame, unsigned id) {
  frame->UpdateCommandUI();
  return frame->GetAction(id)->isEnabled();
}

QStringList ComboTexts(QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

// Moves the file type list to the entry as a user does, with the arrow keys.
void ChooseType(QFileDialog* dialog, const QString& text) {
  auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(combo, nullptr);
  int target = combo->findText(text);
  ASSERT_GE(target, 0) << text.toStdString();
  combo->setFocus();
  while (combo->currentIndex() < target) QTest::keyClick(combo, Qt::Key_Down);
  while (combo->currentIndex() > target) QTest::keyClick(combo, Qt::Key_Up);
}

void TypeFileName(QFileDialog* dialog, const QString& name) {
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->clear();
  QTest::keyClicks(edit, name);
  // The completion list would take the next key or click for itself.
  if (edit->completer() && edit->completer()->popup()) edit->completer()->popup()->hide();
  auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_NE(box, nullptr);
  for (QAbstractButton* b : box->buttons())
    if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace

TEST(AppCommands, FileOpenListsEveryTypeAndOpensTheTypedSheetIntoAWindow) {
  World w;
  WriteSheet(w.start + "/cells.zyd", {{1.25f, 2.5f, 3.75f}, {10, 20}});
  Program p(w, "[General]\nFilter1=Tab Files, *.tab, *.tsv\nFilter2=Anything\n"
               "Filter3=\"Broken, *.bad\nFilter4=Lists, \"*.lst\"\n");
  QStringList types, qtFilters;
  std::string status;
  p.Run([&](CMainFrame* frame) {
    auto seen = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      EXPECT_EQ(dialog->windowTitle(), "File Open");
      auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      types = ComboTexts(combo);
      qtFilters = dialog->nameFilters();
      ChooseType(dialog, "Data Sheets (*.zyd,*.dsf)");
      // No extension typed: the data sheets' own is proposed.
      TypeFileName(dialog, "cells");
    });
    frame->GetAction(57601)->trigger();
    EXPECT_TRUE(*seen);
    ASSERT_TRUE(WaitUntil([] { return Sheets().size() == 1; }));
    status = frame->GetMessageText().toStdString();
    SpreadGrid* g = GridOf(Sheets().front());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Sheets().front()->GetPathName(), w.start + "/cells.zyd");
    EXPECT_EQ(Shown(g, 1, 1), "1.25");
    EXPECT_EQ(Shown(g, 1, 3), "3.75");
    EXPECT_EQ(Shown(g, 2, 2), "20.00");
    // Opened again, the file's window is shown: the sheet is not read twice.
    TypeIntoCell(g, 1, 2, "99");
    WhenModal<QFileDialog>([&](QFileDialog* dialog) { TypeFileName(dialog, "cells.zyd"); });
    frame->GetAction(57601)->trigger();
    EXPECT_EQ(Sheets().size(), 1u);
    EXPECT_EQ(Cell(Sheets().front(), 1, 2), 99.0f);
  });
  // The templates' types, the settings file's (the badly quoted one left
  // out), then every file.
  ASSERT_GE(types.size(), 5);
  EXPECT_TRUE(types.contains("Data Sheets (*.zyd,*.dsf)")) << types.join("|").toStdString();
  EXPECT_EQ(types.mid(types.size() - 4),
            QStringList({"Tab Files", "Anything", "Lists", "All Files (*.*)"}));
  EXPECT_TRUE(qtFilters.contains("Tab Files (*.tab *.tsv)")) << qtFilters.join("|").toStdString();
  EXPECT_TRUE(qtFilters.contains("Anything (*)"));
  EXPECT_EQ(status, "Open completed.");
}

TEST(AppCommands, FileOpenKeepsTheTypeChosenLastAndTakesTheTypeOfATypedName) {
  World w;
  WriteSheet(w.start + "/RESULTS.dsf", {{4, 5, 6}});
  apptest::WriteFile(w.start + "/plain.xyz", "1 2 3\n");
  Program p(w, "[General]\nFilter1=Tab Files, *.tab, *.tsv\n");
  int afterCancel = 0, afterTyped = 0;
  QString initialAfterCancel;
  std::string message, status;
  p.Run([&](CMainFrame* frame) {
    // A type chosen and the dialog cancelled: still the type next time.
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      ChooseType(dialog, "Tab Files");
      dialog->reject();
    });
    frame->GetAction(57601)->trigger();
    afterCancel = VexoGetLastFilterIndex();
    // A typed name whose extension a type lists makes that type the next
    // one, whatever type the list shows.
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      initialAfterCancel = combo->currentText();
      TypeFileName(dialog, "RESULTS.dsf");
    });
    frame->GetAction(57601)->trigger();
    afterTyped = VexoGetLastFilterIndex();
    EXPECT_EQ(Sheets().size(), 1u);
    // No template owns the extension: the message names it, and the
    // status line does not say the open completed.
    auto answered = AnswerMessageBox("OK", &message);
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      ChooseType(dialog, "All Files (*.*)");
      TypeFileName(dialog, "plain.xyz");
    });
    frame->GetAction(57601)->trigger();
    EXPECT_TRUE(WaitUntil([&] { return *answered; }));
    status = frame->GetMessageText().toStdString();
  });
  EXPECT_EQ(initialAfterCancel, "Tab Files");
  EXPECT_GT(afterCancel, 1);
  EXPECT_NE(afterTyped, afterCancel);
  EXPECT_EQ(message,
            "The file extension \".xyz\" does not match any of the extensions that Vexo knows "
            "about, and so the file cannot be opened.\n");
  EXPECT_NE(status, "Open completed.");
}

TEST(AppCommands, FindFilterIndexForNameTakesTheLastTypeListingTheExtension) {
  const std::vector<std::string> types = {"Data Sheets (*.zyd,*.dsf)", "Scripts (*.zys)",
                                          "Tab Files", "Abc Files (*.abc,*.ab)", "Ab Files (*.ab,*.x)",
                                          "All Files (*.*)"};
  struct Case {
    const char* name;
    int index;
  } cases[] = {
      {"RESULTS.dsf", 1}, {"/home/x/run.ZYS", 2}, {"data.abc", 4},
      // A short extension matches only at the end of a list.
      {"data.ab", 4},
      {"noext", -1},      {"", -1},               {"a.unknown", -1},
      // The folder's dot is not the file's extension.
      {"/tmp/MY.DSF/notes", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindFilterIndexForName(types, c.name), c.index) << c.name;
}

TEST(AppCommands, UndoAndRedoFromTheMenuAndTheirListsBringBackExactValues) {
  World w;
  WriteSheet(w.start + "/undo.zyd", {{0.1f, 1234567.0f, 3}});
  Program p(w);
  p.Run([&](CMainFrame* frame) {
    QvClearUndo();
    CQvDocument* doc = p.app->OpenDocumentFile(w.start + "/undo.zyd");
    ASSERT_NE(doc, nullptr);
    SpreadGrid* g = GridOf(doc);
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(Enabled(frame, 57643));
    EXPECT_FALSE(Enabled(frame, 41010));
    TypeIntoCell(g, 1, 1, "7654321");
    TypeIntoCell(g, 1, 2, "12345678");
    TypeIntoCell(g, 1, 3, "-2.5e-7");
    ASSERT_EQ(Cell(doc, 1, 3), -2.5e-7f);
    EXPECT_TRUE(Enabled(frame, 57643));
    // Ctrl+Z in the sheet's window: the exact old value.
    QTest::keyClick(g->Table(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(doc, 1, 3), 3.0f);
    EXPECT_TRUE(Enabled(frame, 57644));
    frame->GetAction(57644)->trigger();
    EXPECT_EQ(Cell(doc, 1, 3), -2.5e-7f);
    // The third line of the undo list undoes three operations.
    std::vector<std::string> lines;
    WhenModal<QDialog>([&](QDialog* dialog) {
      auto* list = dialog->findChild<QListWidget*>(QStringLiteral("choiceList"));
      ASSERT_NE(list, nullptr);
      for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
      for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
    });
    frame->GetAction(41010)->trigger();
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::bit_cast<uint32_t>(Cell(doc, 1, 1)), std::bit_cast<uint32_t>(0.1f));
    EXPECT_EQ(Cell(doc, 1, 2), 1234567.0f);
    EXPECT_EQ(Cell(doc, 1, 3), 3.0f);
    EXPECT_FALSE(Enabled(frame, 57643));
    EXPECT_EQ(Shown(g, 1, 1), "0.10");
    // The redo list's second line redoes the first two edits; cancelling
    // the list does nothing.
    WhenModal<QDialog>([&](QDialog* dialog) { dialog->reject(); });
    frame->GetAction(41011)->trigger();
    EXPECT_EQ(Cell(doc, 1, 1), 0.1f);
    WhenModal<QDialog>([&](QDialog* dialog) {
      auto* list = dialog->findChild<QListWidget*>(QStringLiteral("choiceList"));
      ASSERT_NE(list, nullptr);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
      QTest::keyClick(list, Qt::Key_Return);
    });
    frame->GetAction(41011)->trigger();
    EXPECT_EQ(Cell(doc, 1, 1), 7654321.0f);
    EXPECT_EQ(Cell(doc, 1, 2), 12345678.0f);
    EXPECT_EQ(Cell(doc, 1, 3), 3.0f);
    EXPECT_EQ(Shown(g, 1, 2), "12345678.00");
  });
}

TEST(AppCommands, UnhideShowsASheetThatHasNoWindow) {
  World w;
  Program p(w);
  std::vector<std::string> lines;
  bool okBefore = true, okAfter = false;
  p.Run([&](CMainFrame* frame) {
    EXPECT_FALSE(Enabled(frame, 40151));
    int16_t context = 0;
    ASSERT_EQ(OpenDsysContext(&context, 1), 0);
    int32_t id = -1;
    ASSERT_EQ(DSCreateSheet(context, "QUIET", &id, 0), 0);
    DSSetFloatCell(id, 1, 1, 42.5f);
    CloseDsysContext(&context);
    EXPECT_TRUE(Sheets().empty());
    ASSERT_TRUE(Enabled(frame, 40151));
    WhenModal<CQvUnhideDlg>([&](CQvUnhideDlg* dialog) {
      QListWidget* list = dialog->List();
      for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
      okBefore = dialog->GetControl(vexo::ui::ID_OK)->isEnabled();
      EXPECT_TRUE(list->hasFocus());
      ASSERT_GE(list->count(), 1);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
      okAfter = dialog->GetControl(vexo::ui::ID_OK)->isEnabled();
      QTest::mouseClick(dialog->Control<QPushButton>(vexo::ui::ID_OK), Qt::LeftButton);
    });
    frame->GetAction(40151)->trigger();
    ASSERT_EQ(Sheets().size(), 1u);
    CQvDocument* doc = Sheets().front();
    EXPECT_FALSE(doc->IsHidden());
    SpreadGrid* g = GridOf(doc);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Shown(g, 1, 1), "42.50");
    EXPECT_FALSE(Enabled(frame, 40151));
  });
  EXPECT_EQ(lines, std::vector<std::string>({"QUIET\tData Sheet"}));
  EXPECT_FALSE(okBefore);
  EXPECT_TRUE(okAfter);
}

TEST(AppCommands, CloseAllAsksFirstAndSaveAllWritesWhatReopens) {
  World w;
  const std::string path = w.start + "/keep.zyd";
  WriteSheet(path, {{1, 2, 3}});
  Program p(w);
  std::string question;
  p.Run([&](CMainFrame* frame) {
    CQvDocument* doc = p.app->OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    TypeIntoCell(GridOf(doc), 1, 2, "65.25");
    ASSERT_TRUE(doc->IsModified());
    // Cancel in the save question: nothing closes.
    auto asked = AnswerMessageBox("Cancel", &question);
    frame->GetAction(40001)->trigger();
    EXPECT_TRUE(*asked);
    EXPECT_EQ(Sheets().size(), 1u);
    // Save All writes the sheet (asking first), Close All then closes it.
    auto saved = AnswerMessageBox("Yes");
    frame->GetAction(40002)->trigger();
    EXPECT_TRUE(*saved);
    EXPECT_FALSE(doc->IsModified());
    frame->GetAction(40001)->trigger();
    EXPECT_TRUE(WaitUntil([] { return Sheets().empty(); }));
    CQvDocument* again = p.app->OpenDocumentFile(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Cell(again, 1, 2), 65.25f);
    EXPECT_EQ(Cell(again, 1, 3), 3.0f);
  });
  EXPECT_EQ(question, "Save changes to keep.zyd?");
}

// The splash window shows the picture the build drew for it, kept as its
// pixels, and that picture is the one the program draws: the same text,
// curve and colours with the program's fonts.
TEST(Splash, ShowsThePreparedPictureOfWhatTheProgramDraws) {
  const QResource pixels(QStringLiteral(":/vexo/splash.rgb32"));
  ASSERT_TRUE(pixels.isValid());
  EXPECT_EQ(pixels.compressionAlgorithm(), QResource::NoCompression);
  EXPECT_EQ(pixels.size(), qint64(CVexoSplash::kSplashWidth) * CVexoSplash::kSplashHeight * 4);
  World w;
  Program p(w);
  p.Run([&](CMainFrame*) {
    const QImage prepared = CVexoSplash::Bitmap("SPLASH_BITMAP").toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    const QImage drawn = CVexoSplash::Draw("SPLASH_BITMAP").toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(prepared.size(), QSize(CVexoSplash::kSplashWidth, CVexoSplash::kSplashHeight));
    ASSERT_EQ(drawn.size(), prepared.size());
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) {
        const QRgb a = prepared.pixel(x, y), b = drawn.pixel(x, y);
        if (std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 ||
            std::abs(qBlue(a) - qBlue(b)) > 8)
          ++differing;
      }
    // Only the edges of the text may come out a little differently.
    EXPECT_LE(differing, drawn.width() * drawn.height() / 200) << differing << " pixels differ";
    CVexoSplash splash(false, nullptr);
    QPushButton* button = splash.GetBitmapButton();
    EXPECT_EQ(button->iconSize(), prepared.size());
    EXPECT_EQ(button->icon().pixmap(button->iconSize(), QIcon::Disabled).toImage().convertToFormat(
                  QImage::Format_ARGB32_Premultiplied),
              prepared);
  });
}

TEST(AppCommands, AboutFeatureNoticeFileNewAndImportData) {
  World w;
  Program p(w);
  std::string notice, aboutTitle;
  bool creditsWhilePressed = false, aboutAgainAfter = false;
  p.Run([&](CMainFrame* frame) {
    WhenModal<QDialog>([&](QDialog* about) {
      aboutTitle = about->windowTitle().toStdString();
      auto* button = about->findChild<QPushButton*>(QStringLiteral("control113"));
      ASSERT_NE(button, nullptr);
      EXPECT_TRUE(button->isEnabled());
      const QImage credits = CVexoSplash::Bitmap("CREDITS_BITMAP").toImage();
      const QImage aboutImage = CVexoSplash::Bitmap("ABOUT_BITMAP").toImage();
      QTest::mousePress(button, Qt::LeftButton);
      creditsWhilePressed = button->icon().pixmap(button->iconSize()).toImage() == credits;
      QTest::mouseRelease(button, Qt::LeftButton);
      aboutAgainAfter = button->icon().pixmap(button->iconSize()).toImage() == aboutImage;
      for (auto* b : about->findChildren<QPushButton*>())
        if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
    });
    frame->GetAction(57664)->trigger();
    auto noticed = AnswerMessageBox("OK", &notice);
    frame->GetAction(40250)->trigger();
    EXPECT_TRUE(*noticed);
    // File New: a data sheet (chosen when other kinds make new documents).
    WhenModal<QDialog>([&](QDialog* dialog) {
      auto* list = dialog->findChild<QListWidget*>(QStringLiteral("choiceList"));
      ASSERT_NE(list, nullptr);
      auto found = list->findItems("Data Sheet", Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
      QTest::keyClick(list, Qt::Key_Return);
    }, 3000);
    frame->GetAction(57600)->trigger();
    EXPECT_TRUE(WaitUntil([] { return Sheets().size() == 1; }));
    // Import Data shows the editor's dialog; Cancel imports nothing.
    ASSERT_TRUE(Enabled(frame, 44099));
    bool importShown = false;
    WhenModal<QDialog>([&](QDialog* dialog) {
      importShown = true;
      dialog->reject();
    });
    frame->GetAction(44099)->trigger();
    EXPECT_TRUE(importShown);
    EXPECT_EQ(Sheets().size(), 1u);
    // Transform and Function show their commands' dialogs.
    for (unsigned id : {44125u, 42181u}) {
      bool shown = false;
      WhenModal<QDialog>([&](QDialog* dialog) {
        shown = true;
        dialog->reject();
      }, 5000);
      frame->GetAction(id)->trigger();
      EXPECT_TRUE(shown) << id;
    }
  });
  EXPECT_EQ(aboutTitle, "About Vexo");
  EXPECT_TRUE(creditsWhilePressed);
  EXPECT_TRUE(aboutAgainAfter);
  EXPECT_EQ(notice, "This feature is not available in the release version of the product.");
}

// Fills the Transform dialog's statements field as a user types, then OK.
std::shared_ptr<bool> TypeTransformStatements(const QString& statements, std::string* title) {
  return WhenModal<QDialog>([statements, title](QDialog* dialog) {
    *title = dialog->windowTitle().toStdString();
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("control7061"));
    if (!edit) {
      dialog->reject();
      return;
    }
    edit->setFocus();
    QTest::keyClicks(edit, statements);
    for (auto* b : dialog->findChildren<QPushButton*>())
      if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
  }, 5000);
}

TEST(AppCommands, ToolsTransformRunsTheTypedStatementsOnTheCurrentSheetAndReportsTheirErrors) {
  World w;
  // A sheet without columns, as a new one is.
  WriteSheet(w.start + "/trans.zyd", {});
  Program p(w);
  std::string title, refused;
  std::vector<float> filled, afterError;
  std::vector<std::string> shown, shownAfterError;
  int16_t column = -1;
  p.Run([&](CMainFrame* frame) {
    CQvDocument* doc = p.app->OpenDocumentFile(w.start + "/trans.zyd");
    ASSERT_NE(doc, nullptr);
    SpreadGrid* g = GridOf(doc);
    ASSERT_NE(g, nullptr);
    const int32_t sheet = dynamic_cast<CQvDataSheet*>(doc->GetMetaDoc())->GetSheetId();
    QAction* transform = frame->GetAction(44125);
    ASSERT_NE(transform, nullptr);
    // replicate(value, count): five ones, summed as they go.
    auto typed = TypeTransformStatements("@A = cumsum(replicate(1, 5))", &title);
    transform->trigger();
    ASSERT_TRUE(*typed);
    // The window shows what the statements wrote (read before the test
    // itself reads the sheet, which holds its window's updates meanwhile).
    EXPECT_TRUE(WaitUntil([&] { return Shown(g, 1, 5) == "5.00"; }, 10000));
    for (int32_t r = 1; r <= 5; ++r) shown.push_back(Shown(g, 1, r));
    // A statement the interpreter refuses: its message, and the sheet as it was.
    typed = TypeTransformStatements("@A = cumsum(replicate(2, 5)", &title);
    auto answered = AnswerMessageBox("OK", &refused, 5000);
    transform->trigger();
    EXPECT_TRUE(*typed);
    EXPECT_TRUE(WaitUntil([&] { return *answered; }, 5000));
    for (int32_t r = 1; r <= 5; ++r) shownAfterError.push_back(Shown(g, 1, r));
    column = DSFindColumn(sheet, "A");
    for (int32_t r = 1; r <= 5; ++r) filled.push_back(Cell(doc, 1, r));
    afterError = filled;
    doc->SetModifiedFlag(0);
  });
  EXPECT_EQ(title, "Transform");
  EXPECT_EQ(column, 1);
  EXPECT_EQ(filled, std::vector<float>({1, 2, 3, 4, 5}));
  EXPECT_EQ(shown, std::vector<std::string>({"1.00", "2.00", "3.00", "4.00", "5.00"}));
  EXPECT_EQ(refused, "')' expected near the end of the line.");
  EXPECT_EQ(shownAfterError, shown);
}

// The main window's menu item at the end of a path of menu texts, its menus
// brought up to date as they are when they open.
QAction* MenuAction(CMainFrame* frame, const QStringList& path) {
  auto* bar = frame->findChild<QMenuBar*>();
  if (!bar) return nullptr;
  QList<QAction*> actions = bar->actions();
  QAction* found = nullptr;
  for (const QString& text : path) {
    found = nullptr;
    for (QAction* a : actions)
      if (a->text() == text || a->text().section(QLatin1Char('\t'), 0, 0) == text) found = a;
    if (!found) return nullptr;
    if (found->menu()) {
      Q_EMIT found->menu()->aboutToShow();
      actions = found->menu()->actions();
    }
  }
  frame->UpdateCommandUI();
  return found;
}

// The column headings from..to clicked, the second with Shift, as a user
// selects whole columns.
void SelectColumns(SpreadGrid* g, int32_t from, int32_t to) {
  for (int32_t col : {from, to}) {
    vexo::spread::GridRect rc = g->GetCellRect(col, vexo::spread::kHeader);
    QTest::mouseClick(g->Client(), Qt::LeftButton, col == from ? Qt::KeyboardModifiers{} : Qt::ShiftModifier,
                      QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
  }
}

// OK in the dialog the action brings, its fields as they came; the texts
// of the message boxes shown meanwhile, every one answered.
QStringList OkWithTheDefaults(QAction* action, bool* shown) {
  auto messages = std::make_shared<QStringList>();
  auto* answer = new QTimer(QApplication::instance());
  QObject::connect(answer, &QTimer::timeout, [messages] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      *messages << box->text();
      box->accept();
    }
  });
  answer->start(20);
  auto ok = WhenModal<QDialog>([](QDialog* dialog) {
    for (auto* b : dialog->findChildren<QPushButton*>())
      if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
  }, 5000);
  action->trigger();
  QTest::qWait(200);
  *shown = *ok;
  delete answer;
  return *messages;
}

TEST(AppCommands, ToolsStatisticsRunWithTheirDialogsDefaultsOnColumnsSelectedByTheirHeadings) {
  World w;
  WriteSheet(w.start + "/DS1.zyd", {{1, 2, 3, 4}, {2, 4, 6, 9}, {5, 3, 1, 1}});
  Program p(w);
  struct Seen {
    bool shown = false;
    QStringList messages;
    bool appeared = false;
    std::vector<std::string> cells;
  };
  // Each item's first result column and the cells the user reads there
  // (row 1 of the columns named), appended after what is already there.
  struct Item {
    const char* text;
    int32_t first;
    std::vector<int32_t> columns;
  };
  const Item items[] = {
      // Variable, Min ... UpperCL95, then Statistic and one column per variable.
      {"&Descriptive...", 4, {4, 5, 6, 8, 17, 18}},
      // Variable, then the matrix.
      {"&Correlation...", 21, {21, 22, 23, 24}},
      // Per column: its intervals' lower and upper ends and counts.
      {"&Frequency...", 25, {25, 26, 27}},
  };
  std::map<std::string, Seen> seen;
  p.Run([&](CMainFrame* frame) {
    CQvDocument* doc = p.app->OpenDocumentFile(w.start + "/DS1.zyd");
    ASSERT_NE(doc, nullptr);
    SpreadGrid* g = GridOf(doc);
    ASSERT_NE(g, nullptr);
    for (const Item& item : items) {
      SelectColumns(g, 1, 3);
      QAction* a = MenuAction(frame, {"&Tools", "&Statistics", item.text});
      ASSERT_NE(a, nullptr) << item.text;
      Seen& s = seen[item.text];
      s.messages = OkWithTheDefaults(a, &s.shown);
      s.appeared = WaitUntil([&] { return !Shown(g, item.first, 1).empty(); }, 5000);
      for (int32_t col : item.columns) s.cells.push_back(Shown(g, col, 1));
    }
    doc->SetModifiedFlag(0);
  });
  const std::map<std::string, std::vector<std::string>> expected = {
      // Column 1 (1, 2, 3, 4): min 1, max 4, mean 2.5; by variable, Minimum
      // of each column.
      {"&Descriptive...", {"1", "1.00", "4.00", "2.50", "Minimum", "1.00"}},
      {"&Correlation...", {"1", "1.00", "0.99", "-0.94"}},
      {"&Frequency...", {"1.00", "2.00", "1.00"}},
  };
  for (const Item& item : items) {
    const Seen& s = seen[item.text];
    EXPECT_TRUE(s.shown) << item.text;
    EXPECT_TRUE(s.messages.isEmpty()) << item.text << ": " << s.messages.join(" | ").toStdString();
    EXPECT_TRUE(s.appeared) << item.text;
    EXPECT_EQ(s.cells, expected.at(item.text)) << item.text;
  }
}

TEST(AppCommands, TheDataSheetToolBarShowsAPictureForEachButtonWhileASheetIsActiveAndRunsItsCommands) {
  World w;
  WriteSheet(w.start + "/bar.zyd", {{1, 2, 3}, {10, 20}});
  Program p(w);
  std::vector<unsigned> ids;
  bool shownWithSheet = false;
  int leftAfterClose = -1, before = -1;
  int32_t lengthBefore = -1, lengthAfter = -1;
  float kept = 0;
  BarButtons faces;
  p.Run([&](CMainFrame* frame) {
    QToolBar* bar = frame->GetDocumentToolBar();
    ASSERT_NE(bar, nullptr);
    before = static_cast<int>(bar->actions().size());
    CQvDocument* doc = p.app->OpenDocumentFile(w.start + "/bar.zyd");
    ASSERT_NE(doc, nullptr);
    SpreadGrid* g = GridOf(doc);
    ASSERT_NE(g, nullptr);
    QApplication::processEvents();
    shownWithSheet = bar->isVisible();
    faces = ReadButtons(bar);
    const int32_t sheet = dynamic_cast<CQvDataSheet*>(doc->GetMetaDoc())->GetSheetId();
    lengthBefore = DSGetColumnLength(sheet, 1);
    // Clear Column on the current column, from its button.
    vexo::spread::GridRect rc = g->GetCellRect(1, 2);
    QTest::mouseClick(g->Client(), Qt::LeftButton, {}, QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
    frame->UpdateCommandUI();
    QAction* clear = frame->GetAction(41410);
    ASSERT_TRUE(clear->isEnabled());
    QTest::mouseClick(bar->widgetForAction(clear), Qt::LeftButton);
    lengthAfter = DSGetColumnLength(sheet, 1);
    kept = Cell(doc, 2, 2);
    doc->SetModifiedFlag(0);
    frame->GetAction(40001)->trigger();
    QApplication::processEvents();
    frame->RefreshDocumentToolBar();
    leftAfterClose = static_cast<int>(bar->actions().size());
  });
  EXPECT_TRUE(shownWithSheet);
  ExpectAPictureOfItsOwnOnEach(faces);
  EXPECT_EQ(faces.tips.front(), QStringLiteral("Left Justify"));
  EXPECT_EQ(faces.tips.back(), QStringLiteral("Decrease column width"));
  EXPECT_EQ(faces.ids, std::vector<unsigned>({41403, 41404, 41405, 41411, 41412, 44122, 44123, 41408, 46163,
                                        41409, 41410, 41406, 41407, 46182, 46183, 46184}));
  EXPECT_EQ(lengthBefore, 3);
  EXPECT_EQ(lengthAfter, 0);
  EXPECT_EQ(kept, 20.0f);
  EXPECT_EQ(before, 0);
  EXPECT_EQ(leftAfterClose, 0);
}

// What the window shows at once (no idle time in between) after a button of
// the data sheet's tool bar, or Edit > Clear, with columns 1 to 3 selected by
// their headings: row 1 of columns 1 to 4 and their widths.
TEST(AppCommands, TheDataSheetToolBarsColumnButtonsAndEditClearActAtOnceOnThreeColumnsSelectedByTheirHeadings) {
  struct Case {
    const char* tip;  // the button's tip; empty: Edit > Clear
    std::vector<std::string> cells;
    // Each width against the one before: -1 narrower, 0 the same, 1 wider.
    std::vector<int> widths;
  };
  const Case cases[] = {
      {"Clear Column", {"", "", "", "7.00"}, {0, 0, 0, 0}},
      {"Delete Column", {"7.00", "", "", ""}, {}},
      // One column, before the first selected.
      {"Insert Numeric Column", {"", "1.00", "10.00", "100.00"}, {}},
      {"Increase column width", {"1.00", "10.00", "100.00", "7.00"}, {1, 1, 1, 0}},
      {"Decrease column width", {"1.00", "10.00", "100.00", "7.00"}, {-1, -1, -1, 0}},
      {"Column width to fit data", {"1.00", "10.00", "100.00", "7.00"}, {-1, -1, -1, 0}},
      {"", {"", "", "", "7.00"}, {0, 0, 0, 0}},
  };
  World w;
  for (size_t k = 0; k < std::size(cases); ++k)
    WriteSheet(w.start + "/cols" + std::to_string(k) + ".zyd", {{1, 2, 3}, {10, 20, 30}, {100, 200, 300}, {7, 8, 9}});
  Program p(w);
  std::vector<std::vector<std::string>> cells(std::size(cases));
  std::vector<std::vector<int>> widths(std::size(cases));
  std::vector<bool> found(std::size(cases), false);
  p.Run([&](CMainFrame* frame) {
    QToolBar* bar = frame->findChild<QToolBar*>(QStringLiteral("documentToolBar"));
    ASSERT_NE(bar, nullptr);
    for (size_t k = 0; k < std::size(cases); ++k) {
      CQvDocument* doc = p.app->OpenDocumentFile(w.start + "/cols" + std::to_string(k) + ".zyd");
      ASSERT_NE(doc, nullptr);
      SpreadGrid* g = GridOf(doc);
      ASSERT_NE(g, nullptr);
      QApplication::processEvents();
      std::vector<int> before;
      for (int32_t col = 1; col <= 4; ++col) before.push_back(g->GetColPixels(col));
      SelectColumns(g, 1, 3);
      frame->UpdateCommandUI();
      if (*cases[k].tip) {
        QAction* act = nullptr;
        for (QAction* a : bar->actions())
          if (a->toolTip() == cases[k].tip) act = a;
        if (!act || !act->isEnabled()) continue;
        found[k] = true;
        QTest::mouseClick(bar->widgetForAction(act), Qt::LeftButton);
      } else {
        QAction* clear = MenuAction(frame, {"&Edit", "Cle&ar"});
        if (!clear || !clear->isEnabled()) continue;
        found[k] = true;
        clear->trigger();
      }
      for (int32_t col = 1; col <= 4; ++col) cells[k].push_back(Shown(g, col, 1));
      if (!cases[k].widths.empty())
        for (int32_t col = 1; col <= 4; ++col) {
          const int now = g->GetColPixels(col), was = before[static_cast<size_t>(col - 1)];
          widths[k].push_back(now > was ? 1 : now < was ? -1 : 0);
        }
      doc->SetModifiedFlag(0);
    }
  });
  for (size_t k = 0; k < std::size(cases); ++k) {
    const std::string name = *cases[k].tip ? cases[k].tip : "Edit > Clear";
    EXPECT_TRUE(found[k]) << name;
    EXPECT_EQ(cells[k], cases[k].cells) << name;
    EXPECT_EQ(widths[k], cases[k].widths) << name;
  }
}

TEST(AppCommands, TheScriptWindowsToolBarShowsAPictureForEachButtonAndItsNameAsTheTip) {
  World w;
  {
    std::ofstream(w.start + "/tool.zys") << "x = 1\n";
  }
  Program p(w);
  BarButtons faces;
  p.Run([&](CMainFrame* frame) {
    ASSERT_NE(p.app->OpenDocumentFile(w.start + "/tool.zys"), nullptr);
    QApplication::processEvents();
    faces = ReadButtons(frame->GetDocumentToolBar());
  });
  EXPECT_EQ(faces.ids, std::vector<unsigned>({41503, 41504, 41511, 41510, 57636}));
  ExpectAPictureOfItsOwnOnEach(faces);
  EXPECT_EQ(faces.tips.join(QStringLiteral(", ")).toStdString(),
            "Check Syntax, Run Script, Pause Script, Stop Script, Find Text");
}

// With no "Data Sheets" section in the settings file, a cell that holds no
// number shows the program's own text for it.
TEST(AppCommands, AMissingCellShowsTheProgramsOwnTextWhenTheSettingsNameNone) {
  World w;
  WriteSheet(w.start + "/odd.zyd", {{1, QvGetMissingFloat(), 3, 4}});
  Program p(w);
  std::string missing = "?", number = "?";
  p.Run([&](CMainFrame*) {
    CQvDocument* doc = p.app->OpenDocumentFile(w.start + "/odd.zyd");
    ASSERT_NE(doc, nullptr);
    SpreadGrid* g = GridOf(doc);
    ASSERT_NE(g, nullptr);
    g->GetCellText(1, 2, missing);
    g->GetCellText(1, 4, number);
  });
  EXPECT_EQ(missing, "M");
  EXPECT_EQ(number, "4.00");
}
