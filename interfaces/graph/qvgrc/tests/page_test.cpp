// Property pages from binding tables, filled in and confirmed as a user
// does it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "qvgr.h"
#include "qvgrc.h"
#include "qvint.h"
#include "dsstartup.h"
#include "tests/ui_test_support.h"
#include "uicmd.h"

// Filled by the test program's capture function, which appends, so back() is the newest message.
extern std::vector<std::string> g_reported;

using vexo::ui::testing::WaitUntil;
using vexo::ui::testing::WhenModal;

namespace {

// The closing 0 is part of the count of 9. Of the eight ids, 1165 and 1309 have no entry in
// kPlotEntries and 1006 is the record's kind field, so a page built from this list has five
// fields.
const uint16_t kPlotFields[] = {1165, 1006, 1071, 1698, 1699, 1181, 1183, 1309, 0};
const QV_ATTR_ID_LIST kPlotList = {9, kPlotFields};
// Field 1071 has two entries, so one choice sets both colours. It is shown from the first of them:
// a plot with line colour 1 and symbol colour 4 shows "Blue", which is colour 1.
const QvBindingEntry kPlotEntries[] = {
    {1071, ATTR_LINE_COLOR, -1, nullptr},     {1071, ATTR_SYMBOL_COLOR, -1, nullptr},
    {1698, ATTR_LINE_STYLE, -1, nullptr},     {1699, ATTR_LINE_WIDTH, -1, QvLineConverter},
    {1181, ATTR_SYMBOL_SIZE, -1, nullptr},    {1183, ATTR_HIDDEN, -1, nullptr},
};
// The 6 has to follow the length of kPlotEntries, as the record holds only a pointer to them.
// Members after the last null keep their defaults, so this page has no looks.
const QvBindingRecord kPlotPage = {1006, 0, kPlotEntries, 6, "Plot2D", nullptr, nullptr, nullptr};

const uint16_t kGraphFields[] = {1165, 1496, 1518, 0};
const QV_ATTR_ID_LIST kGraphList = {4, kGraphFields};
// Both fields write to the same attribute, one through its x (0) and one through its y (1), so a
// change of one has to carry the other coordinate over.
const QvBindingEntry kGraphEntries[] = {
    {1496, ATTR_GRAPH_ORIGIN, 0, nullptr},
    {1518, ATTR_GRAPH_ORIGIN, 1, nullptr},
};
const QvBindingRecord kGraphPage = {0, 0, kGraphEntries, 2, "Graph2D", nullptr, nullptr, nullptr};

// Picks an item by its exact text. A failed ASSERT leaves only this helper, not the test: the
// failure is recorded and the page goes on with its old choice.
void Choose(CQvBindingPage* page, uint16_t id, const char* text) {
  auto* combo = qobject_cast<QComboBox*>(page->GetField(id));
  ASSERT_NE(combo, nullptr) << id;
  const int at = combo->findText(text);
  ASSERT_GE(at, 0) << text;
  combo->setCurrentIndex(at);
}

// Empties the edit first, since key clicks add to the text already there. It serves plain edits
// only; a number field with items is a combo box and fails the cast.
void Type(CQvBindingPage* page, uint16_t id, const char* text) {
  auto* edit = qobject_cast<QLineEdit*>(page->GetField(id));
  ASSERT_NE(edit, nullptr) << id;
  edit->clear();
  QTest::keyClicks(edit, text);
}

// Gives each test freshly started libraries, undo switched on and an empty message list. TearDown
// closes the libraries in the reverse order of SetUp; the objects a test holds in local references
// are let go before that, when its body returns.
class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    QVINTINIT();
    QVDATASYSINIT();
    QVGRINIT();
    QvEnableUndo(20);
    g_reported.clear();
  }
  void TearDown() override {
    QVGREXIT();
    QVDATASYSEXIT();
    QVINTEXIT();
  }
};

}  // namespace

TEST_F(Pages, FieldsShowTheObjectAndOkAppliesEveryEntryAsOneStep) {
  CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(qvgr::QV_PLOT_LINE_SYMBOL));
  std::vector<uint16_t> ids;
  std::string shownColor, shownWidth;
  // The callback is set up before the page is built because QvBuildPropertyPage returns only once
  // the dialog is closed. What the page showed is copied into locals, as the page can be read only
  // while it is open.
  auto done = WhenModal<CQvBindingPage>([&](CQvBindingPage* page) {
    ids = page->GetFieldIds();
    shownColor = page->FieldText(1071);
    shownWidth = page->FieldText(1699);
    Choose(page, 1071, "Lt Red");
    Choose(page, 1698, "Dots");
    Type(page, 1699, "2.6");
    Type(page, 1181, "0.2");
    // Return in an edit confirms the dialog as its OK button would, which lets the build call
    // return 1.
    QTest::keyClick(page->GetField(1181), Qt::Key_Return);
  });
  EXPECT_EQ(QvBuildPropertyPage(plot.get(), &kPlotList, &kPlotPage), 1);
  ASSERT_TRUE(*done);
  EXPECT_EQ(ids, (std::vector<uint16_t>{1071, 1698, 1699, 1181, 1183}))
      << "the kind field and the unbound ones are not shown";
  EXPECT_EQ(shownColor, "Blue");
  EXPECT_EQ(shownWidth, "0");
  EXPECT_EQ(plot->Settings().lineColor, 12);
  EXPECT_EQ(plot->Settings().symbolColor, 12) << "one field, two entries";
  EXPECT_EQ(plot->Settings().lineStyle, 2);
  EXPECT_EQ(plot->Settings().lineWidth, 3) << "the converter rounds to whole points";
  EXPECT_FLOAT_EQ(plot->Settings().symbolSize, 0.2f);
  // A single undo has to bring back what several fields changed, which proves that the entries
  // went into one step. The two colours return to different values, 1 and 4, although one field
  // set them both.
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_EQ(plot->Settings().lineColor, 1);
  EXPECT_EQ(plot->Settings().symbolColor, 4);
  EXPECT_EQ(plot->Settings().lineWidth, 0);
}

// The colour is valid and its entries come before that of the size. Were entries applied as they
// are read, the line would already be green when "big" is refused; the unchanged colour 1 shows
// that all texts are checked first.
TEST_F(Pages, ARefusedTextKeepsThePageOpenAndChangesNothing) {
  CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(qvgr::QV_PLOT_LINE));
  bool stillOpen = false;
  auto done = WhenModal<CQvBindingPage>([&](CQvBindingPage* page) {
    Choose(page, 1071, "Green");
    Type(page, 1181, "big");
    QTest::keyClick(page->GetField(1181), Qt::Key_Return);
    stillOpen = page->isVisible();
    // The refused page is still modal, so it has to be ended here or the build call would not
    // return; cancelling makes that call give 0.
    page->EndDialog(vexo::ui::ID_CANCEL);
  });
  EXPECT_EQ(QvBuildPropertyPage(plot.get(), &kPlotList, &kPlotPage), 0);
  ASSERT_TRUE(*done);
  EXPECT_TRUE(stillOpen);
  ASSERT_FALSE(g_reported.empty());
  EXPECT_NE(g_reported.back().find("The value \"big\" is not valid for"), std::string::npos)
      << g_reported.back();
  EXPECT_EQ(plot->Settings().lineColor, 1) << "nothing applied";
}

TEST_F(Pages, ComponentsEditOneCoordinateOfTheAttribute) {
  CQvRef<CQvGcGraph> graph(QvNewGraph2D());
  std::string x, y;
  auto done = WhenModal<CQvBindingPage>([&](CQvBindingPage* page) {
    x = page->FieldText(1496);
    y = page->FieldText(1518);
    // Only x is typed. The origin goes from (1, 0.75) to (2.5, 0.75), so the y checked below must
    // survive a write to the same attribute.
    Type(page, 1496, "2.5");
    QTest::keyClick(page->GetField(1496), Qt::Key_Return);
  });
  EXPECT_EQ(QvBuildPropertyPage(graph.get(), &kGraphList, &kGraphPage), 1);
  ASSERT_TRUE(*done);
  EXPECT_EQ(x, "1");
  EXPECT_EQ(y, "0.75");
  EXPECT_FLOAT_EQ(graph->Layout().origin[0], 2.5f);
  EXPECT_FLOAT_EQ(graph->Layout().origin[1], 0.75f);
}

TEST_F(Pages, APageServesOnlyItsTypes) {
  CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(qvgr::QV_PLOT_LINE));
  CQvRef<CQvGcGraph> graph(QvNewGraph2D());
  EXPECT_TRUE(QvBindingServes(&kPlotPage, plot.get()));
  EXPECT_FALSE(QvBindingServes(&kPlotPage, graph.get()));
  // No callback waits for a dialog here: the page has to be turned down before it is shown, or
  // nobody would close it.
  EXPECT_EQ(QvBuildPropertyPage(graph.get(), &kPlotList, &kPlotPage), 0) << "no page shown";
  QvBindingRecord chosen = kPlotPage;
  // Without a type name the record leaves the choice to its chooser. The chooser's text is handed
  // straight to QvBindingServes, so no chooser field is needed: "1" names Graph2D and fits the
  // graph, "0" names Plot2D and does not.
  chosen.typeName = nullptr;
  chosen.chooser = [](const char* text, std::string& type) -> int16_t {
    type = std::string(text) == "1" ? "Graph2D" : "Plot2D";
    return 1;
  };
  EXPECT_TRUE(QvBindingServes(&chosen, graph.get(), "1"));
  EXPECT_FALSE(QvBindingServes(&chosen, graph.get(), "0"));
}

namespace {

// A field that takes a radius for a size attribute, as the polar area's
// radius field does.
int16_t Twice(uint16_t, uint16_t, std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character that is not part of a number, so "0.15x" leaves *end at
  // 'x' and the entry is skipped. Empty text needs its own test, because there *end is already the
  // terminator and the value would pass as 0.
  if (text.empty() || *end) return 0;
  // to_string writes six decimals: "0.15" becomes "0.300000", which the attribute keeps as 0.3.
  text = std::to_string(v * 2);
  return 1;
}

const uint16_t kRadiusFields[] = {1165, 1181, 1698, 0};
const QV_ATTR_ID_LIST kRadiusList = {4, kRadiusFields};
const QvBindingEntry kRadiusEntries[] = {
    {1181, ATTR_SYMBOL_SIZE, -1, Twice},
    {1698, ATTR_LINE_STYLE, -1, nullptr},
};
const QvBindingRecord kRadiusPage = {0, 0, kRadiusEntries, 2, "Plot2D", nullptr, nullptr, nullptr};

}  // namespace

TEST_F(Pages, APageConfirmedAsItWasShownChangesNothing) {
  CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(qvgr::QV_PLOT_LINE_SYMBOL));
  const float size = plot->Settings().symbolSize;
  const int16_t style = plot->Settings().lineStyle;
  struct Case {
    const char* radius;  // null: left as shown
    const char* style;
    float wantSize;
    int wantSteps;
  };
  // The cases run in turn on one plot and build on each other: the second leaves the size at 0.3,
  // and the third expects to find it there, not doubled again to 0.6.
  const Case cases[] = {
      {nullptr, nullptr, size, 0},  // confirmed unchanged: no doubling, no undo step
      {"0.15", nullptr, 0.3f, 1},   // the radius typed: the size is twice it
      {nullptr, "Dots", 0.3f, 1},   // another field: the size stays
  };
  for (const Case& c : cases) {
    // Counted anew for each case, so the difference is the steps of that case alone.
    const int before = QvGetUndoCount();
    std::string shownRadius;
    auto done = WhenModal<CQvBindingPage>([&](CQvBindingPage* page) {
      shownRadius = page->FieldText(1181);
      if (c.radius) Type(page, 1181, c.radius);
      if (c.style) Choose(page, 1698, c.style);
      QTest::keyClick(page->GetField(1181), Qt::Key_Return);
    });
    // OK gives 1 even when nothing was changed; only the undo count tells the first case from the
    // others.
    EXPECT_EQ(QvBuildPropertyPage(plot.get(), &kRadiusList, &kRadiusPage), 1);
    ASSERT_TRUE(*done);
    EXPECT_EQ(shownRadius, "") << "a size is not shown where a radius is asked for";
    EXPECT_FLOAT_EQ(plot->Settings().symbolSize, c.wantSize) << (c.radius ? c.radius : "-");
    EXPECT_EQ(QvGetUndoCount() - before, c.wantSteps);
  }
  EXPECT_NE(plot->Settings().lineStyle, style);
  // The last step holds the style alone, so undoing it leaves the size of the second case in
  // place.
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_EQ(plot->Settings().lineStyle, style);
  EXPECT_FLOAT_EQ(plot->Settings().symbolSize, 0.3f);
}

namespace {

// A plot page whose fields have looks: a box that shows the plot (the
// attribute keeps whether it hides), a colour list whose items stand for
// palette numbers, a size within a range that also takes a word, a
// read-only text and a field not offered.
std::string ShownWhenNotHidden(CQvAttrObject*, const std::string& hidden) { return hidden == "0" ? "1" : "0"; }
// Has to be the inverse of ShownWhenNotHidden: hidden "0" shows as a ticked "1", and a box cleared
// to "0" is taken as hidden "1".
std::string HiddenOfShown(const std::string& shown) { return shown == "1" ? "0" : "1"; }
// Compares texts, not numbers: "0.01" shows as "Tiny", while any other spelling or size shows as
// it is. SizeTaken turns the word back before the entries get it.
std::string SizeShown(CQvAttrObject*, const std::string& size) { return size == "0.01" ? "Tiny" : size; }
std::string SizeTaken(const std::string& text) { return text == "Tiny" ? "0.01" : text; }
// The added word makes the shown text differ from the attribute's, so the test can tell that the
// hook was used.
std::string StyleAsRead(CQvAttrObject*, const std::string& style) { return "style " + style; }

const char* const kTinyItems[] = {"Tiny"};
const char* const kColours[] = {"Blue", "Lt Red"};
const char* const kColourTexts[] = {"Blue", "Lt Red"};
const int16_t kSwatches[] = {1, 12};

// Looks are found by field id, so their order here does not matter. The small functions run once,
// when the table is initialised, and set later members by name instead of spelling out all those
// before them.
const QvFieldLook kLooks[] = {
    [] {
      QvFieldLook l{1183, "&Show the plot", nullptr, QvFieldKind::check};
      l.shown = ShownWhenNotHidden;
      l.taken = HiddenOfShown;
      return l;
    }(),
    {1071, "&Colour", "Look", QvFieldKind::colour, kColours, kColourTexts, 2, kSwatches},
    [] {
      // With no texts given, the item stands for itself: the field's text is "Tiny", and SizeTaken
      // makes it "0.01", the lowest value of the range set below.
      QvFieldLook l{1181, "Symbol &Size", "Look", QvFieldKind::number, kTinyItems, nullptr, 1};
      l.low = 0.01;
      l.high = 1;
      l.shown = SizeShown;
      l.taken = SizeTaken;
      return l;
    }(),
    [] {
      QvFieldLook l{1698, "Style", "Look", QvFieldKind::readOnly};
      l.shown = StyleAsRead;
      return l;
    }(),
    {1699, "", nullptr, QvFieldKind::omitted},
};
// Binds the same six entries as kPlotPage, so what differs on the page comes from the looks. The
// last two nulls before kLooks are the list name and the value parser; the 5 has to match the
// length of kLooks.
const QvBindingRecord kLookedPage = {1006, 0, kPlotEntries, 6, "Plot2D", nullptr, nullptr, nullptr, nullptr,
                                     nullptr, kLooks, 5};

}  // namespace

TEST_F(Pages, LookedFieldsAreBoxesListsWithSwatchesAndCheckedNumbersInFramesAndApplyTheirTexts) {
  CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(qvgr::QV_PLOT_LINE_SYMBOL));
  const int16_t style = plot->Settings().lineStyle;
  std::vector<uint16_t> ids;
  std::string shownShow, shownStyle;
  QString frame;
  int swatches = 0;
  bool styleReadOnly = false;
  auto done = WhenModal<CQvBindingPage>([&](CQvBindingPage* page) {
    ids = page->GetFieldIds();
    shownShow = page->FieldText(1183);
    shownStyle = page->FieldText(1698);
    auto* colour = qobject_cast<QComboBox*>(page->GetField(1071));
    ASSERT_NE(colour, nullptr);
    for (int i = 0; i < colour->count(); ++i) swatches += colour->itemIcon(i).isNull() ? 0 : 1;
    if (auto* box = page->findChild<QGroupBox*>()) frame = box->title();
    auto* edit = qobject_cast<QLineEdit*>(page->GetField(1698));
    styleReadOnly = edit && edit->isReadOnly();
    // The user clears the box, picks the colour and picks the size's word.
    auto* show = qobject_cast<QCheckBox*>(page->GetField(1183));
    ASSERT_NE(show, nullptr);
    // A check box takes clicks only on its indicator and label. The default point is the widget's
    // centre, which can lie beyond the label when the layout stretches the box, so the click goes
    // near the left edge at half height.
    QTest::mouseClick(show, Qt::LeftButton, {}, QPoint(6, show->height() / 2));
    Choose(page, 1071, "Lt Red");
    auto* size = qobject_cast<QComboBox*>(page->GetField(1181));
    ASSERT_NE(size, nullptr);
    ASSERT_TRUE(size->isEditable());
    // Picking the item puts its word into the editable list, as if the user had typed it.
    size->setCurrentIndex(size->findText("Tiny"));
    QTest::keyClick(page->GetField(1071), Qt::Key_Return);
  });
  EXPECT_EQ(QvBuildPropertyPage(plot.get(), &kPlotList, &kLookedPage), 1);
  ASSERT_TRUE(*done);
  // The fields follow the order of kPlotFields, not that of the looks, where 1183 comes first.
  EXPECT_EQ(ids, (std::vector<uint16_t>{1071, 1698, 1181, 1183})) << "the omitted field is not offered";
  EXPECT_EQ(shownShow, "1");
  EXPECT_EQ(shownStyle, "style Solid") << "a read-only field shows what its look makes of the attribute";
  EXPECT_TRUE(styleReadOnly);
  EXPECT_EQ(swatches, 2);
  EXPECT_EQ(frame, QStringLiteral("Look"));
  EXPECT_EQ(plot->Settings().hidden, 1) << "cleared: hidden";
  EXPECT_EQ(plot->Settings().lineColor, 12);
  EXPECT_FLOAT_EQ(plot->Settings().symbolSize, 0.01f) << "the word's text";
  EXPECT_EQ(plot->Settings().lineStyle, style) << "a read-only field is never applied";
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_EQ(plot->Settings().hidden, 0);
  EXPECT_EQ(plot->Settings().lineColor, 1);
}

TEST_F(Pages, ANumberOutsideItsFieldsRangeOrNoNumberIsRefusedWithTheSystemsMessage) {
  CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(qvgr::QV_PLOT_LINE_SYMBOL));
  const float size = plot->Settings().symbolSize;
  struct Case {
    const char* typed;
    const char* message;
  };
  // The limits in the first message are the look's low and high. The accepted number comes last
  // because the refused cases compare with the size the plot started with.
  const Case cases[] = {{"5", "Please enter a number between 0.01 and 1."},
                        {"big", "Please enter a number."},
                        {"0.5", nullptr}};
  for (const Case& c : cases) {
    // Emptied for each case, since the accepted number has to leave no message at all.
    g_reported.clear();
    bool stillOpen = false;
    auto done = WhenModal<CQvBindingPage>([&](CQvBindingPage* page) {
      auto* combo = qobject_cast<QComboBox*>(page->GetField(1181));
      ASSERT_NE(combo, nullptr);
      // Selecting the shown text lets the typed one replace it.
      combo->lineEdit()->selectAll();
      QTest::keyClicks(combo->lineEdit(), c.typed);
      QTest::keyClick(page->GetField(1071), Qt::Key_Return);
      stillOpen = page->isVisible();
      // An accepted page has already closed itself; only a refused one must be ended here for the
      // build call to return.
      if (stillOpen) page->EndDialog(vexo::ui::ID_CANCEL);
    });
    QvBuildPropertyPage(plot.get(), &kPlotList, &kLookedPage);
    ASSERT_TRUE(*done);
    if (c.message) {
      EXPECT_TRUE(stillOpen) << c.typed;
      ASSERT_FALSE(g_reported.empty()) << c.typed;
      EXPECT_EQ(g_reported.back(), c.message);
      EXPECT_FLOAT_EQ(plot->Settings().symbolSize, size) << "nothing applied";
    } else {
      EXPECT_FALSE(stillOpen);
      EXPECT_TRUE(g_reported.empty());
      EXPECT_FLOAT_EQ(plot->Settings().symbolSize, 0.5f);
    }
  }
}

TEST(PropertiesTitles, AGraphObjectsDialogIsTitledByItsKindAndNameAndItsStepNamedForIt) {
  CQvRef<CQvGcGraph> graph(QvNewGraph2D());
  const std::string kind = graph->GetTypeRecord()->GetDisplayName();
  // Cuts a " Properties" the display name may already end with, so the word is not doubled. When
  // there is none, rfind gives npos and substr keeps the whole name.
  EXPECT_EQ(QvPropertiesTitle(graph.get()), kind.substr(0, kind.rfind(" Properties")) + " Properties");
  graph->SetName("G7");
  // " - G7" is five characters long, so this compares exactly the end of the title.
  EXPECT_EQ(QvPropertiesTitle(graph.get()).substr(QvPropertiesTitle(graph.get()).size() - 5), " - G7");
  // Searching backwards from position 0 can match only at the very start, so 0 means the name
  // begins with "Change ".
  EXPECT_EQ(QvPropertiesStepName(graph.get()).rfind("Change ", 0), 0u);
  EXPECT_NE(QvPropertiesStepName(graph.get()).find("G7"), std::string::npos);
}
