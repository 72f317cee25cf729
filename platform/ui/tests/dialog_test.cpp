/*
 * Drives modal dialogs and message boxes with key presses and clicks, then checks the answer and
 * the values left behind. DoModal and UiMessageBox block, so a test first hands WhenModal a
 * callback that acts on the window once it is up; the blocking call comes after it and returns
 * when the callback has closed the window. Setting up the callback later would leave the window
 * waiting for input.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "tests/ui_test_support.h"
#include "uicmd.h"
#include "uidialog.h"
#include "uimsgbox.h"

using namespace vexo::ui;
using vexo::ui::testing::AnswerMessageBox;
using vexo::ui::testing::WhenModal;

namespace {

// A settings dialog of the kind the program builds: a margin edit checked
// against 0..9999, a check box and a combo box, exchanged by control id.
class MarginDialog : public CUiDialog {
 public:
  MarginDialog() {
    auto* layout = new QVBoxLayout(this);
    auto* edit = new QLineEdit(this);
    auto* check = new QCheckBox(QStringLiteral("&Grid"), this);
    auto* combo = new QComboBox(this);
    combo->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
    // These ids are the link to DoDataExchange and to the Control lookups in the tests, so a
    // changed id has to change there too. The buttons are found the same way, by the id given to
    // AddButton.
    SetControl(4000, edit);
    SetControl(4004, check);
    SetControl(4010, combo);
    layout->addWidget(edit);
    layout->addWidget(check);
    layout->addWidget(combo);
    layout->addWidget(AddButton(ID_OK, QStringLiteral("OK"), true));
    layout->addWidget(AddButton(ID_CANCEL, QStringLiteral("Cancel")));
  }
  // The same code serves both directions: it loads the controls from the fields when the dialog
  // opens and reads them back on OK. MinMax has to follow Float for the same id, because it checks
  // the value Float has just read: "abc" fails in Float, "10000" passes it and fails the range.
  void DoDataExchange(CUiDataExchange& dx) override {
    dx.Float(4000, margin);
    dx.MinMax(4000, margin, 0.0, 9999.0);
    dx.Check(4004, grid);
    dx.ComboText(4010, justify);
  }
  float margin = 0.5f;
  int grid = 1;
  std::string justify = "Center";
};

// Types text into the margin edit and presses OK, as a user would.
void TypeAndOk(MarginDialog* d, const QString& text) {
  auto* edit = d->Control<QLineEdit>(4000);
  // The old text is deleted first because typed keys would be added to it. With an empty text the
  // edit simply stays empty, which is one of the bad inputs.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
  QTest::mouseClick(d->Control<QPushButton>(ID_OK), Qt::LeftButton);
}

}  // namespace

TEST(DialogDataExchange, BadNumbersGetTheLibraryMessagesAndTheDialogStays) {
  MarginDialog d;
  struct Step {
    const char* typed;
    const char* message;
  };
  std::vector<std::string> seen;
  const Step steps[] = {{"abc", "Please enter a number."},
                        {"10000", "Please enter a number between 0 and 9999."},
                        {"", "Please enter a number."}};
  size_t next = 0;
  // One run types one bad input, waits for its message and queues the next run with a zero timer,
  // so the runs do not nest. After the third, "12.5" is accepted and closes the dialog. The lambda
  // needs a std::function to call itself, and its captured references stay valid because DoModal
  // returns within this scope.
  std::function<void(MarginDialog*)> step = [&](MarginDialog* dlg) {
    if (next == std::size(steps)) {
      TypeAndOk(dlg, QStringLiteral("12.5"));
      return;
    }
    const Step& s = steps[next++];
    auto* text = new std::string;
    // Must be set up before the click on OK, since the message box opened by that click blocks
    // until it is answered.
    auto answered = AnswerMessageBox(QStringLiteral("OK"), text);
    TypeAndOk(dlg, QString::fromUtf8(s.typed));
    EXPECT_TRUE(vexo::ui::testing::WaitUntil([&] { return *answered; }));
    seen.push_back(*text);
    delete text;
    // The dialog is still open: the next step.
    QTimer::singleShot(0, dlg, [&step, dlg] { step(dlg); });
  };
  auto started = WhenModal<MarginDialog>([&](MarginDialog* dlg) { step(dlg); });
  int result = d.DoModal();
  EXPECT_TRUE(*started);
  EXPECT_EQ(result, static_cast<int>(ID_OK));
  // Ends the test on a wrong count, so the loop below cannot index past the steps.
  ASSERT_EQ(seen.size(), std::size(steps));
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], steps[i].message) << i;
  EXPECT_FLOAT_EQ(d.margin, 12.5f);
}

TEST(DialogDataExchange, ControlsAreLoadedAndReadBackByTheirIds) {
  MarginDialog d;
  d.margin = 0.25f;
  d.grid = 1;
  d.justify = "Right";
  auto done = WhenModal<MarginDialog>([](MarginDialog* dlg) {
    EXPECT_EQ(dlg->Control<QLineEdit>(4000)->text(), QStringLiteral("0.25"));
    EXPECT_TRUE(dlg->Control<QCheckBox>(4004)->isChecked());
    EXPECT_EQ(dlg->Control<QComboBox>(4010)->currentText(), QStringLiteral("Right"));
    dlg->Control<QCheckBox>(4004)->setFocus();
    // Space toggles the focused check box, so grid goes from 1 to 0.
    QTest::keyClick(dlg->Control<QCheckBox>(4004), Qt::Key_Space);
    dlg->Control<QComboBox>(4010)->setCurrentIndex(0);
    QTest::mouseClick(dlg->Control<QPushButton>(ID_OK), Qt::LeftButton);
  });
  EXPECT_EQ(d.DoModal(), static_cast<int>(ID_OK));
  EXPECT_EQ(d.grid, 0);
  EXPECT_EQ(d.justify, "Left");
}

TEST(DialogDataExchange, CancelAndEscapeLeaveTheValues) {
  MarginDialog d;
  WhenModal<MarginDialog>([](MarginDialog* dlg) {
    // The typed digits change just the edit. Escape closes the dialog without reading the controls
    // back, so margin keeps its 0.5.
    QTest::keyClicks(dlg->Control<QLineEdit>(4000), QStringLiteral("77"));
    QTest::keyClick(dlg, Qt::Key_Escape);
  });
  EXPECT_EQ(d.DoModal(), static_cast<int>(ID_CANCEL));
  EXPECT_FLOAT_EQ(d.margin, 0.5f);
}

TEST(MessageBoxes, ButtonsAnswerWithTheirIds) {
  struct Case {
    unsigned style;
    QString click;  // empty: press Escape; "Return": press Enter
    int answer;
  };
  // Escape answers Cancel where there is such a button, and No for a plain Yes/No box. Enter takes
  // the default button: the first one, Yes, unless MB_DEFBUTTON2 moves it to the second, here
  // Cancel.
  const Case cases[] = {
      {MB_OK, QStringLiteral("OK"), ID_OK},
      {MB_YESNO | MB_ICONEXCLAMATION, QStringLiteral("No"), ID_NO},
      {MB_YESNOCANCEL, QString(), ID_CANCEL},
      {MB_YESNO, QString(), ID_NO},
      {MB_OKCANCEL | MB_DEFBUTTON2, QStringLiteral("Return"), ID_CANCEL},
      {MB_ABORTRETRYIGNORE, QStringLiteral("Retry"), ID_RETRY},
      {MB_YESNO, QStringLiteral("Return"), ID_YES},
  };
  for (const Case& c : cases) {
    WhenModal<QMessageBox>([c](QMessageBox* box) {
      if (c.click.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Escape);
      } else if (c.click == QLatin1String("Return")) {
        QTest::keyClick(box, Qt::Key_Return);
      } else {
        // Button texts may carry a mnemonic mark, so "&No" is compared as "No".
        for (QAbstractButton* b : box->buttons())
          if (b->text().remove(QLatin1Char('&')) == c.click) QTest::mouseClick(b, Qt::LeftButton);
      }
    });
    EXPECT_EQ(UiMessageBox(nullptr, "Question", "Vexo", c.style), c.answer) << c.style;
  }
}
