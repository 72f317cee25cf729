// The graph modules as the program starts them from its default settings:
// every tool of every palette bound, and a tool dragged out of its palette
// with the mouse onto a graph page makes its object there.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QTest>
#include <QTimer>
#include <map>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "app_fixture.h"
#include "collections.h"
#include "dsexports.h"
#include "dssheet.h"
#include "qvgraphtype.h"
#include "exports.h"
#include "mainframe.h"
#include "qvclip.h"
#include "qvpalette.h"
#include "qvstrmap.h"
#include "qvwnddoc.h"
#include "tests/ui_test_support.h"
#include "uidrag.h"

using namespace apptest;

namespace {

bool Bound(CMapWordToPtr* registry, uint16_t id) {
  CQvObList* list = nullptr;
  return registry && FindCommandBindings(id, &list, registry) && list && !list->IsEmpty();
}

std::vector<uint16_t> Range(uint16_t first, uint16_t last) {
  std::vector<uint16_t> ids;
  for (unsigned id = first; id <= last; ++id) ids.push_back(static_cast<uint16_t>(id));
  return ids;
}

// Type name -> count of the children of an object, by the framework's child
// cursors, as a script sees them.
std::map<std::string, int> Children(CQvAttrObject* parent) {
  std::map<std::string, int> out;
  if (!parent) return out;
  for (const std::string& type : parent->GetChildTypes()) {
    CQvRef<CQvChildCursor> cursor;
    if (!parent->NewChildCursor(type.c_str(), cursor) || !cursor) continue;
    for (cursor->Reset(); cursor->More(); cursor->Next())
      if (auto* child = dynamic_cast<CQvAttrObject*>(cursor->Current())) ++out[child->GetTypeName()];
  }
  return out;
}

CQvDocTemplate* TemplateNamed(const char* kind) {
  for (CQvDocTemplate* t : QvGetDocTemplates()) {
    std::string name;
    if (t && t->GetDocString(name, CQvDocTemplate::fileNewName) && name == kind) return t;
  }
  return nullptr;
}
CQvDocTemplate* GraphSheetTemplate() { return TemplateNamed("GraphSheet"); }

// The attributes naming a plot's columns.
constexpr uint16_t kFirstDimension = 1480, kSecondDimension = 1502;

// The program started as vexo starts, its window at a size that shows a
// page, with a data sheet in its window holding the columns, all of them
// selected.
struct Program {
  World w;
  TestApp app;
  CMainFrame* frame = nullptr;
  CQvDataSheet* sheet = nullptr;
  static Args& NoArgs() {
    static Args args({});
    return args;
  }
  Program() : app(NoArgs().argc, NoArgs().argv.data()) {}
  bool Start(const std::vector<std::vector<float>>& columns) {
    if (!app.InitInstance()) return false;
    frame = app.GetMainWindow();
    frame->setGeometry(100, 60, 1100, 800);
    CQvDocTemplate* sheets = TemplateNamed("Data Sheet");
    CQvDocument* doc = sheets ? sheets->OpenDocumentFile(nullptr, 1) : nullptr;
    sheet = doc ? dynamic_cast<CQvDataSheet*>(doc->GetMetaDoc()) : nullptr;
    if (!sheet) return false;
    const int32_t id = sheet->GetObjectNumber();
    for (size_t c = 0; c < columns.size(); ++c)
      for (size_t r = 0; r < columns[c].size(); ++r)
        DSSetFloatCell(id, static_cast<int16_t>(c + 1), static_cast<int32_t>(r + 1), columns[c][r]);
    sheet->SelectColumns(1, static_cast<int16_t>(columns.size()), 0);
    sheet->SelectRows(-2, -2, 0);
    return true;
  }
  // Every document closed unasked, then the program ended.
  void Stop() {
    for (CQvDocument* d : std::vector<CQvDocument*>(QvGetOpenDocuments())) d->OnCloseDocument();
    QTimer::singleShot(0, frame, [f = frame] { f->close(); });
    app.Run();
  }
  CQvMetaDocument* GraphSheet(const char* name) const {
    return QvGetProjectObject()->FindDocument("GraphSheet", name);
  }
};

// Clicks the palette's button of the command, as a user does.
void ClickTool(CMainFrame* frame, unsigned paletteCommand, uint16_t tool) {
  if (!frame->GetPalette(paletteCommand) || !frame->GetPalette(paletteCommand)->IsShown())
    frame->ExecuteCommand(paletteCommand);
  CQvToolPalette* palette = frame->GetPalette(paletteCommand);
  ASSERT_NE(palette, nullptr);
  const QRect button = palette->CommandRect(tool);
  ASSERT_FALSE(button.isEmpty()) << tool;
  QTest::mouseClick(palette, Qt::LeftButton, {}, button.center());
}

// The first child of a type, or null.
CQvAttrObject* FirstChild(CQvAttrObject* parent, const char* type) {
  CQvRef<CQvChildCursor> cursor;
  if (!parent || !parent->NewChildCursor(type, cursor) || !cursor) return nullptr;
  cursor->Reset();
  return cursor->More() ? dynamic_cast<CQvAttrObject*>(cursor->Current()) : nullptr;
}

std::string Text(CQvAttrObject* object, uint16_t id) {
  std::string text;
  if (object) QvGetAttributeText(object, id, text);
  return text;
}

// Types the sheet's name over the proposed one (none: kept) and presses the
// button of the text.
void Press(CQvGraphTypeDialog* dialog, const QString& button, const QString& sheet = {});

// Picks the type by its text in the graph-type dialog and confirms it.
void ChooseGraphType(const QString& text, const QString& sheet = {}) {
  vexo::ui::testing::WhenModal<CQvGraphTypeDialog>([text, sheet](CQvGraphTypeDialog* dialog) {
    for (int g = 0; g < dialog->Groups()->count(); ++g) {
      QListWidget* list = dialog->GroupList(g);
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) {
          dialog->Groups()->setCurrentIndex(g);
          list->scrollToItem(list->item(i));
          QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                            list->visualItemRect(list->item(i)).center());
        }
    }
    Press(dialog, QStringLiteral("OK"), sheet);
  });
}

void Press(CQvGraphTypeDialog* dialog, const QString& button, const QString& sheet) {
  if (!sheet.isEmpty()) {
    dialog->SheetField()->selectAll();
    QTest::keyClicks(dialog->SheetField(), sheet);
  }
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == button) QTest::mouseClick(b, Qt::LeftButton);
}

// Once the palette's drag runs, the mouse goes on to the middle of the
// target and lets go there.
void DropOnto(QWidget* target) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, target] {
    if (!vexo::ui::UiIsDragRunning()) return;
    poll->stop();
    poll->deleteLater();
    QWindow* window = target->window()->windowHandle();
    const QPoint b = target->mapTo(target->window(), target->rect().center());
    QTest::mouseMove(window, b - QPoint(6, 0));
    QTest::mouseMove(window, b);
    QTest::mouseRelease(window, Qt::LeftButton, {}, b);
  });
  poll->start();
}

// Presses the palette's button and moves the mouse off it: the tool is
// dragged out.
void DragButtonOut(CQvToolPalette* palette, int index, QWidget* target) {
  const QRect button = palette->ButtonRect(index);
  DropOnto(target);
  QTest::mousePress(palette, Qt::LeftButton, {}, button.center());
  QTest::mouseMove(palette, button.center() + QPoint(button.width(), button.height() * 3));
  QTest::mouseRelease(palette, Qt::LeftButton, {}, button.center());
}

}  // namespace

TEST(GraphStartUp, TheDefaultModulesBindEveryPaletteToolAndADraggedToolMakesItsObject) {
  World w;
  static Args args({});
  TestApp app(args.argc, args.argv.data());
  ASSERT_TRUE(app.InitInstance());
  auto* registry = static_cast<CMapWordToPtr*>(GetCommandBindingRegistry());
  ASSERT_NE(registry, nullptr) << "the graph editor's broadcast reached the program";
  EXPECT_EQ(QvGetPaletteBindingRegistry(), registry) << "and the palettes";

  std::vector<uint16_t> twoD = Range(28050, 28079);
  for (uint16_t id : {28150, 28151, 28153, 28154, 28155, 28156}) twoD.push_back(id);
  std::vector<uint16_t> drawing = Range(41200, 41215);
  for (uint16_t id : {41251, 41252, 41254, 41255, 41256, 41257, 41258, 41259, 41261, 41262, 41263,
                      41264, 41265})
    drawing.push_back(id);
  const struct {
    const char* what;
    std::vector<uint16_t> ids;
  } kinds[] = {{"2D", twoD},
               {"3D", Range(28100, 28120)},
               {"polar and Smith", {28152, 28157, 28159}},
               {"drawing", drawing}};
  EXPECT_EQ(twoD.size(), 36u);
  EXPECT_EQ(drawing.size(), 29u);
  for (const auto& k : kinds)
    for (uint16_t id : k.ids) EXPECT_TRUE(Bound(registry, id)) << k.what << " " << id;

  CMainFrame* frame = app.GetMainWindow();
  frame->setGeometry(200, 100, 1000, 760);
  CQvDocTemplate* graphs = GraphSheetTemplate();
  ASSERT_NE(graphs, nullptr);
  // The first bound tool of each palette, dragged onto an empty page.
  const struct {
    unsigned palette;
    std::map<std::string, int> made, inside;
  } drags[] = {{41007, {{"Graph", 1}}, {{"AxisX", 1}, {"AxisY", 1}, {"Plot", 1}}},
               {41008, {{"Graph", 1}}, {{"Axes3D", 1}, {"Plot", 1}}},
               {41314, {{"CommentDate", 1}}, {}}};
  for (const auto& d : drags) {
    SCOPED_TRACE(d.palette);
    CQvDocument* doc = graphs->OpenDocumentFile(nullptr, 1);
    ASSERT_NE(doc, nullptr);
    vexo::ui::CUiChildFrame* child = frame->GetActiveChild();
    ASSERT_NE(child, nullptr);
    QWidget* view = child->GetActiveView();
    ASSERT_NE(view, nullptr);
    child->showMaximized();
    frame->ExecuteCommand(d.palette);
    CQvToolPalette* palette = frame->GetPalette(d.palette);
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(palette->IsShown());
    int first = 0;
    while (first < palette->GetButtonCount() && !Bound(registry, palette->GetButtonId(first))) ++first;
    ASSERT_LT(first, palette->GetButtonCount());
    DragButtonOut(palette, first, view);
    CQvMetaDocument* sheet = doc->GetMetaDoc();
    EXPECT_EQ(Children(sheet), d.made);
    CQvRef<CQvChildCursor> made;
    ASSERT_TRUE(sheet->NewChildCursor(d.made.begin()->first.c_str(), made) && made);
    made->Reset();
    EXPECT_EQ(Children(dynamic_cast<CQvAttrObject*>(made->Current())), d.inside);
    frame->ExecuteCommand(d.palette);
    doc->OnCloseDocument();
  }
  QTimer::singleShot(0, frame, [frame] { frame->close(); });
  app.Run();
}

TEST(GraphFromData, InsertGraphOffersTheBoundTypesAndPlotsTheSelectedColumnsInTheNamedSheet) {
  Program program;
  ASSERT_TRUE(program.Start({{1, 2, 3, 4, 5}, {1, 4, 9, 16, 25}}));
  // What the dialog offers: the bound types only, as the palettes group
  // them, each with its name and a picture, and the next free sheet name.
  std::vector<QString> groups;
  int items = 0;
  QString proposed;
  bool pictures = true;
  vexo::ui::testing::WhenModal<CQvGraphTypeDialog>([&](CQvGraphTypeDialog* dialog) {
    for (int g = 0; g < dialog->Groups()->count(); ++g) {
      groups.push_back(dialog->Groups()->tabText(g));
      items += dialog->GroupList(g)->count();
      for (int i = 0; i < dialog->GroupList(g)->count(); ++i)
        pictures = pictures && !dialog->GroupList(g)->item(i)->icon().isNull();
    }
    proposed = dialog->SheetField()->text();
    Press(dialog, QStringLiteral("Cancel"));
  });
  QAction* insert = program.frame->GetAction(42316);
  ASSERT_TRUE(insert->isEnabled());
  insert->trigger();
  EXPECT_EQ(groups, (std::vector<QString>{QStringLiteral("2D"), QStringLiteral("3D")}));
  EXPECT_EQ(items, 39 + 21) << "the 2D palette's 39 (polar and Smith with them) and the 3D's 21";
  EXPECT_TRUE(pictures);
  EXPECT_EQ(proposed, QStringLiteral("GS1"));
  EXPECT_EQ(program.GraphSheet("GS1"), nullptr) << "Cancel makes nothing";

  // The line type into a sheet named by the user.
  ChooseGraphType(QStringLiteral("2D Line Plot"), QStringLiteral("Squares"));
  program.frame->GetAction(42316)->trigger();
  CQvMetaDocument* made = program.GraphSheet("Squares");
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->GetDocument(), nullptr) << "shown in a window of its own";
  CQvAttrObject* graph = FirstChild(made, "Graph");
  ASSERT_NE(graph, nullptr);
  CQvAttrObject* plot = FirstChild(graph, "Plot");
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->GetCreationCommandId(), 28051);
  EXPECT_NE(Text(plot, kFirstDimension).find("1"), std::string::npos) << Text(plot, kFirstDimension);
  EXPECT_NE(Text(plot, kSecondDimension).find("2"), std::string::npos) << Text(plot, kSecondDimension);
  program.Stop();
}

TEST(GraphFromData, APaletteButtonPlotsTheSelectedColumnsInANewSheetThenIntoTheActiveSheet) {
  Program program;
  ASSERT_TRUE(program.Start({{1, 2, 3, 4, 5}, {1, 4, 9, 16, 25}}));
  // From the data sheet, with no graph sheet yet: a new one.
  ClickTool(program.frame, 41007, 28051);
  CQvMetaDocument* made = program.GraphSheet("GS1");
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->GetDocument(), nullptr);
  EXPECT_EQ(QvGetCurrentGraphTarget(), made) << "its window is the one worked in";
  CQvAttrObject* line = FirstChild(FirstChild(made, "Graph"), "Plot");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetCreationCommandId(), 28051);
  EXPECT_NE(Text(line, kSecondDimension).find("2"), std::string::npos);
  // With the graph sheet active and nothing selected there: a further graph
  // of that sheet, from the data sheet's selection.
  ClickTool(program.frame, 41007, 28050);
  EXPECT_EQ(Children(made), (std::map<std::string, int>{{"Graph", 2}}));
  EXPECT_EQ(program.GraphSheet("GS2"), nullptr);
  program.Stop();
}

TEST(GraphFromData, A3DPaletteButtonOnThreeColumnsMakesA3DGraphWithItsPlot) {
  Program program;
  ASSERT_TRUE(program.Start(
      {{0, 1, 2, 0, 1, 2, 0, 1, 2}, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}));
  ClickTool(program.frame, 41008, 28102);
  CQvMetaDocument* made = program.GraphSheet("GS1");
  ASSERT_NE(made, nullptr);
  CQvAttrObject* graph = FirstChild(made, "Graph");
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(Children(graph), (std::map<std::string, int>{{"Axes3D", 1}, {"Plot", 1}}));
  CQvAttrObject* surface = FirstChild(graph, "Plot");
  EXPECT_EQ(surface->GetCreationCommandId(), 28102);
  program.Stop();
}
