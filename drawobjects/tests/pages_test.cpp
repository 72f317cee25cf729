// The item pages: their converters, their twelve registered types, and a
// page shown through its registered callback, filled in and confirmed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "graphfixture.h"
#include "dsstartup.h"
#include "qvdraw.h"
#include "qvgr.h"
#include "qvgrc.h"
#include "qvint.h"
#include "qvradius.h"
#include "tests/ui_test_support.h"

using vexo::ui::testing::WhenModal;

namespace {

// Each test creates real drawing objects and, where a page is shown, fills it through its widgets
// and then reads the object's data back.
class ItemPages : public qvtest::TGraphModulesFixture {
 protected:
  ItemPages() : TGraphModulesFixture(20) {}
};

// Fills a field the way its widget takes input: a line edit gets key events, a combo box selects
// the entry with that text or, when findText answers -1, has its edit text set. Any other widget,
// or a null field, is left alone because both casts give null.
void SetText(QWidget* field, const char* text) {
  if (auto* edit = qobject_cast<QLineEdit*>(field)) {
    // Key clicks insert at the cursor, so without the clear the new text would be added to the
    // value already shown.
    edit->clear();
    QTest::keyClicks(edit, text);
  } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
    const int at = combo->findText(text);
    if (at >= 0) combo->setCurrentIndex(at);
    else combo->setEditText(text);
  }
}

}  // namespace

TEST_F(ItemPages, TheConvertersRewriteTheirTexts) {
  // One call of a converter: it gets the text in, must return applied, and must leave out in the
  // string. The row with "2" for QvConvZeroAsTenth is the one that expects 0 and an unchanged
  // text.
  struct Case {
    QvFieldConverter convert;
    uint16_t attribute;
    const char* in;
    int16_t applied;
    const char* out;
  };
  const Case cases[] = {
      {QvConvTransparentLabel, 1142, "Blue", 1, "Transparent"},
      {QvConvNoneLabel, 1047, "Solid", 1, "None"},
      {QvConvEmptyLabel, 1144, "Solid", 1, "Empty"},
      {QvConvYesNo, 1183, "0", 1, "Yes"},
      {QvConvYesNo, 1183, "1", 1, "No"},
      {QvConvZeroAsTenth, 1183, "0", 1, "0.1"},
      {QvConvZeroAsTenth, 1183, "2", 0, "2"},
      {QvConvSolidNone, 1183, "3", 1, "Solid"},
      {QvConvSolidNone, 1183, "0", 1, "None"},
  };
  for (const Case& c : cases) {
    // The converter writes into its argument, so each row starts from a string of its own.
    std::string text = c.in;
    EXPECT_EQ(c.convert(c.attribute, 0, text), c.applied) << c.in;
    EXPECT_EQ(text, c.out) << c.in;
  }
  std::string size = "1";
  // The answer is compared as a number, because the count of digits the converter writes is not
  // part of what is tested.
  EXPECT_EQ(QvConvScaledSize(1399, 0, size), 1);
  EXPECT_NEAR(std::stod(size), 0.76489, 1e-4) << size;
}

TEST_F(ItemPages, TwelvePageTypesAreRegisteredUnderTheirNames) {
  const char* names[] = {"SetArrowItemSpecs",       "SetArrowHeadItemSpecs",
                         "SetExtraArrowItemSpecs",  "SetExtraSymbolItemSpecs",
                         "SetDateStampSpecs",       "SetCommentItemSpecs",
                         "SetExtraLineItemSpecs",   "SetArcItemSpecs",
                         "SetRadialItemSpecs",      "SetExtraErrorBarItemSpecs",
                         "SetOverlayImageSpecs",    "SetUserProtectSpecs"};
  // The same name has to lead to both the type record and the binding; the two lookups are
  // separate, so a name known to one alone fails here.
  for (const char* name : names) {
    CQvTypeRecord* type = QvLookupType(name);
    ASSERT_NE(type, nullptr) << name;
    EXPECT_EQ(type->GetCommandName(), name);
    ASSERT_EQ(type->GetPages().size(), 1u) << name;
    EXPECT_EQ(type->GetPages().front()->GetKind(), 20);
    EXPECT_NE(type->GetPages().front()->GetCallback(), nullptr);
    const QV_ATTR_ID_LIST* fields = nullptr;
    const QvBindingRecord* binding = QvFindItemSpecsPage(name, &fields);
    ASSERT_NE(binding, nullptr) << name;
    // nCount includes the closing 0, so the last element, at nCount - 1, is the terminator and not
    // a field.
    EXPECT_EQ(fields->pIds[fields->nCount - 1], 0) << "the list ends with 0";
    // A binding that has a kind field must list it second, at index 1. Bindings whose kindField is
    // 0 are free of this rule.
    if (binding->kindField) {
      EXPECT_EQ(fields->pIds[1], binding->kindField) << name;
    }
  }
  EXPECT_EQ(QvFindItemSpecsPage("SetNothing", nullptr), nullptr);
}

TEST_F(ItemPages, TheExtraLinePageServesABoxOnlyWhenItsFieldSaysYes) {
  const QvBindingRecord* page = QvFindItemSpecsPage("SetExtraLineItemSpecs", nullptr);
  ASSERT_NE(page, nullptr);
  CQvRef<CQvObject> box(CreateBoxForCommand(41257));
  CQvRef<CQvObject> line(CreateDrawingForCommand(41251));
  auto* b = dynamic_cast<CQvAttrObject*>(box.get());
  auto* l = dynamic_cast<CQvAttrObject*>(line.get());
  // The same page answers for two objects, and the text alone decides which: with these values it
  // serves the box and turns the line away.
  for (const char* yes : {"yes", "YES", "1"}) {
    EXPECT_TRUE(QvBindingServes(page, b, yes)) << yes;
    EXPECT_FALSE(QvBindingServes(page, l, yes)) << yes;
  }
  // A lone "Y" does not count as yes, and neither does an empty text; both give the page to the
  // line, like "0" and "no".
  for (const char* no : {"Y", "", "0", "no"}) {
    EXPECT_TRUE(QvBindingServes(page, l, no)) << no;
    EXPECT_FALSE(QvBindingServes(page, b, no)) << no;
  }
}

// Follows the whole path a user takes: registered callback, page, typed fields, Return, changed
// object, undo.
TEST_F(ItemPages, TheSymbolPageThroughItsCallbackAppliesItsFields) {
  CQvRef<CQvObject> made(CreateSymbolForCommand(41208));
  auto* symbol = dynamic_cast<CQvSymbol*>(made.get());
  ASSERT_NE(symbol, nullptr);
  CQvTypeRecord* type = QvLookupType("SetExtraSymbolItemSpecs");
  ASSERT_NE(type, nullptr);
  QvPageCallback callback = type->GetPages().front()->GetCallback();
  std::string shownX;
  // Set up before the callback is called, because the callback comes back only once the page has
  // been closed; the filling has to happen while it is open.
  auto done = WhenModal<CQvBindingPage>([&](CQvBindingPage* page) {
    // Read before anything is typed, so it holds what the page took from the new symbol, whose
    // anchor x is 0.
    shownX = page->FieldText(1493);
    SetText(page->GetField(1493), "2.5");
    SetText(page->GetField(1515), "1.25");
    SetText(page->GetField(1181), "0.3");
    QTest::keyClick(page->GetField(1181), Qt::Key_Return);
  });
  EXPECT_EQ(callback(nullptr, symbol), 1);
  // If the page never appeared, the lambda did not run and the checks below would say nothing
  // about it.
  ASSERT_TRUE(*done);
  EXPECT_EQ(shownX, "0");
  // Field 1493 reaches anchor.x, 1515 anchor.y and 1181 the size.
  EXPECT_FLOAT_EQ(symbol->D().anchor.x, 2.5f);
  EXPECT_FLOAT_EQ(symbol->D().anchor.y, 1.25f);
  EXPECT_FLOAT_EQ(symbol->D().size, 0.3f);
  EXPECT_EQ(symbol->D().style, 6) << "fields left alone keep their values";
  // One undo takes the page's change back, so confirming it must have been recorded as a command.
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_FLOAT_EQ(symbol->D().anchor.x, 0);
}

// Field 3101 decides what the two size fields do. With "0" the box is hidden and its size becomes
// 0.1 by 0.1 whatever was typed; with "1" it is shown again and the typed sizes count.
TEST_F(ItemPages, TheProtectPageTurnsProtectionIntoHiddenAndATinyArea) {
  CQvRef<CQvObject> made(CreateBoxForCommand(41257));
  auto* box = dynamic_cast<CQvBox*>(made.get());
  ASSERT_NE(box, nullptr);
  const QV_ATTR_ID_LIST* fields = nullptr;
  const QvBindingRecord* binding = QvFindItemSpecsPage("SetUserProtectSpecs", &fields);
  auto done = WhenModal<CQvBindingPage>([&](CQvBindingPage* page) {
    SetText(page->GetField(3101), "0");
    SetText(page->GetField(1717), "3");
    SetText(page->GetField(1181), "2");
    QTest::keyClick(page->GetField(3101), Qt::Key_Return);
  });
  // Called directly with the list and binding looked up above, without going through the type's
  // callback.
  EXPECT_EQ(QvBuildPropertyPage(box, fields, binding), 1);
  ASSERT_TRUE(*done);
  EXPECT_EQ(box->D().hidden, 1) << "not protected: hidden";
  EXPECT_FLOAT_EQ(box->D().size.x, 0.1f);
  EXPECT_FLOAT_EQ(box->D().size.y, 0.1f);
  // The second page needs a new handler and a new flag, since the first flag is already set. The
  // box still has its hidden state and tiny area from the first round, so this also shows that
  // both can be left again.
  done = WhenModal<CQvBindingPage>([&](CQvBindingPage* page) {
    SetText(page->GetField(3101), "1");
    SetText(page->GetField(1717), "3");
    SetText(page->GetField(1181), "2");
    QTest::keyClick(page->GetField(3101), Qt::Key_Return);
  });
  EXPECT_EQ(QvBuildPropertyPage(box, fields, binding), 1);
  ASSERT_TRUE(*done);
  EXPECT_EQ(box->D().hidden, 0);
  // Field 1717 gives the width and 1181 the height.
  EXPECT_FLOAT_EQ(box->D().size.x, 3);
  EXPECT_FLOAT_EQ(box->D().size.y, 2);
}

// The radius and error bar pages reach the attributes the objects keep:
// the radius's centre, the bar's line style, width, colour and position.
TEST_F(ItemPages, TheRadiusAndErrorBarPagesSetTheirObjectsPlaceAndLook) {
  // The two references keep the objects alive for the whole test; the table below holds plain
  // pointers to them.
  CQvRef<CQvObject> madeRadius(CreateDrawingForCommand(41255));
  auto* radius = dynamic_cast<CQvRadius*>(madeRadius.get());
  CQvRef<CQvObject> madeBar(CreateDrawingForCommand(41261));
  auto* bar = dynamic_cast<CQvErrBar*>(madeBar.get());
  ASSERT_NE(radius, nullptr);
  ASSERT_NE(bar, nullptr);
  // A page's name, the object it is shown for, and the field ids with the texts to enter, in that
  // order.
  struct Case {
    const char* page;
    CQvAttrObject* object;
    std::vector<std::pair<uint16_t, const char*>> fields;
  };
  const Case cases[] = {
      {"SetRadialItemSpecs", radius, {{1479, "3.5"}, {1501, "2.25"}}},
      {"SetExtraErrorBarItemSpecs", bar, {{1493, "1.5"}, {1515, "4"}, {1698, "2"}, {1699, "3"}}},
  };
  for (const Case& c : cases) {
    const QV_ATTR_ID_LIST* fields = nullptr;
    const QvBindingRecord* binding = QvFindItemSpecsPage(c.page, &fields);
    ASSERT_NE(binding, nullptr) << c.page;
    auto done = WhenModal<CQvBindingPage>([&](CQvBindingPage* page) {
      for (const auto& [id, text] : c.fields) SetText(page->GetField(id), text);
      // Return is sent to the first field of the row, after all fields are filled, because it
      // confirms and closes the page.
      QTest::keyClick(page->GetField(c.fields.front().first), Qt::Key_Return);
    });
    EXPECT_EQ(QvBuildPropertyPage(c.object, fields, binding), 1) << c.page;
    ASSERT_TRUE(*done) << c.page;
  }
  // Checked after both pages have closed, so a page that wrote into the wrong object would show up
  // too.
  EXPECT_FLOAT_EQ(radius->D().centre.x, 3.5f);
  EXPECT_FLOAT_EQ(radius->D().centre.y, 2.25f);
  EXPECT_FLOAT_EQ(bar->D().position.x, 1.5f);
  EXPECT_FLOAT_EQ(bar->D().position.y, 4.0f);
  EXPECT_EQ(bar->D().style, 2) << "the style chosen reaches the bar";
  EXPECT_EQ(bar->D().width, 3);
}
