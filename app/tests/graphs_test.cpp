// The graph modules as the program starts them from its default settings:
// every tool of every palette bound, and a tool dragged out of its palette
// with the mouse onto a graph page makes its object there.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QTest>
#include <QTimer>
#include <map>

#include "app_fixture.h"
#include "collections.h"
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

CQvDocTemplate* GraphSheetTemplate() {
  for (CQvDocTemplate* t : QvGetDocTemplates()) {
    std::string name;
    if (t && t->GetDocString(name, CQvDocTemplate::fileNewName) && name == "GraphSheet") return t;
  }
  return nullptr;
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
