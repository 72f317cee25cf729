// The graph modules as the program starts them from its default settings:
// every tool of every palette bound, and a tool dragged out of its palette
// with the mouse onto a graph page makes its object there.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <map>
#include <set>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "app_fixture.h"
#include "collections.h"
#include "dsexports.h"
#include "dssheet.h"
#include "qvgallery.h"
#include "qvgraphtype.h"
#include "exports.h"
#include "mainframe.h"
#include "qvclip.h"
#include "qvpalette.h"
#include "qvstrmap.h"
#include "qvcommand.h"
#include "qvvalue.h"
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

namespace {

// What a graph sheet holds, one line an object, its children indented: the
// kind, the type it was made as and, for an object with data, its columns
// and rows.
void Describe(CQvAttrObject* parent, int depth, std::vector<std::string>& out) {
  if (!parent || depth > 3) return;
  for (const std::string& type : parent->GetChildTypes()) {
    CQvRef<CQvChildCursor> cursor;
    if (!parent->NewChildCursor(type.c_str(), cursor) || !cursor) continue;
    for (cursor->Reset(); cursor->More(); cursor->Next()) {
      auto* child = dynamic_cast<CQvAttrObject*>(cursor->Current());
      if (!child) continue;
      std::string line = std::string(depth * 2, ' ') + child->GetTypeName() + " " +
                         std::to_string(child->GetCreationCommandId());
      for (uint16_t id : {uint16_t{1088}, kFirstDimension, kSecondDimension, uint16_t{1521},
                          uint16_t{1528}, uint16_t{143}}) {
        std::string text;
        if (QvGetAttributeText(child, id, text) && !text.empty())
          line += " " + std::to_string(id) + "=" + text;
      }
      out.push_back(line);
      Describe(child, depth + 1, out);
    }
  }
}

std::vector<std::string> Describe(CQvAttrObject* sheet) {
  std::vector<std::string> out;
  Describe(sheet, 0, out);
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// One type as the graph-type dialog offers it: its tab, its place there.
struct Offer {
  int group = 0, row = 0;
  uint16_t id = 0;
  QString text;
};

std::vector<Offer> OfferedTypes(CMainFrame* frame) {
  std::vector<Offer> offers;
  vexo::ui::testing::WhenModal<CQvGraphTypeDialog>([&](CQvGraphTypeDialog* dialog) {
    for (int g = 0; g < dialog->Groups()->count(); ++g)
      for (int i = 0; i < dialog->GroupList(g)->count(); ++i) {
        QListWidgetItem* item = dialog->GroupList(g)->item(i);
        offers.push_back({g, i, static_cast<uint16_t>(item->data(Qt::UserRole).toUInt()), item->text()});
      }
    Press(dialog, QStringLiteral("Cancel"));
  });
  frame->GetAction(42316)->trigger();
  return offers;
}

// Insert > Graph with the type's tab and picture clicked, then OK: the
// graph sheet it made.
CQvMetaDocument* InsertGraphOfType(Program& program, const Offer& offer) {
  QString sheet;
  vexo::ui::testing::WhenModal<CQvGraphTypeDialog>([&](CQvGraphTypeDialog* dialog) {
    QTabBar* tabs = dialog->Groups()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(offer.group).center());
    QListWidget* list = dialog->GroupList(offer.group);
    list->scrollToItem(list->item(offer.row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(offer.row)).center());
    sheet = dialog->SheetField()->text();
    Press(dialog, QStringLiteral("OK"));
  });
  program.frame->GetAction(42316)->trigger();
  return program.GraphSheet(sheet.toStdString().c_str());
}

// The palette holding the type's button, clicked as a user does: the graph
// sheet it made.
CQvMetaDocument* PaletteGraphOfType(Program& program, uint16_t id) {
  for (unsigned palette : {41007u, 41008u, 41009u}) {
    if (!program.frame->GetPalette(palette) || !program.frame->GetPalette(palette)->IsShown())
      program.frame->ExecuteCommand(palette);
    CQvToolPalette* shown = program.frame->GetPalette(palette);
    const bool here = shown && !shown->CommandRect(id).isEmpty();
    if (here) {
      ClickTool(program.frame, palette, id);
      return QvGetCurrentGraphTarget();
    }
  }
  ADD_FAILURE() << "no palette holds " << id;
  return nullptr;
}

// The active graph window's page as the user sees it with View > Zoom >
// Fit in Window.
QImage ActivePage(CMainFrame* frame) {
  vexo::ui::CUiChildFrame* child = frame->GetActiveChild();
  QWidget* view = child ? child->GetActiveView() : nullptr;
  QAction* fit = frame->GetAction(42148);
  if (!view || !fit || fit->text() != QStringLiteral("Fit in &Window")) return {};
  fit->trigger();
  return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels whose colour differs clearly between two pictures of one size.
int DifferentPixels(const QImage& a, const QImage& b) {
  int differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p(a.pixel(x, y)), q(b.pixel(x, y));
      if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 48)
        ++differ;
    }
  return differ;
}

// Pixels not white: the page's drawing.
int Ink(const QImage& page) {
  int ink = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (QColor(page.pixel(x, y)).lightness() < 200) ++ink;
  return ink;
}

void Close(CQvMetaDocument* sheet) {
  if (sheet && sheet->GetDocument()) sheet->GetDocument()->OnCloseDocument();
}

}  // namespace

TEST(GraphFromData, InsertGraphAndThePaletteButtonMakeTheSameGraphForEveryOfferedType) {
  Program program;
  // Three columns x, y and x*y over a grid of three by three.
  ASSERT_TRUE(program.Start(
      {{1, 2, 3, 1, 2, 3, 1, 2, 3}, {1, 1, 1, 2, 2, 2, 3, 3, 3}, {1, 2, 3, 2, 4, 6, 3, 6, 9}}));
  const std::vector<Offer> offers = OfferedTypes(program.frame);
  ASSERT_EQ(offers.size(), 60u);
  // Kinds whose pages are compared as pictures too.
  const std::set<uint16_t> pictured = {28051, 28102, 28104, 28116, 28157, 28159};
  for (const Offer& offer : offers) {
    SCOPED_TRACE(offer.text.toStdString() + " " + std::to_string(offer.id));
    CQvMetaDocument* inserted = InsertGraphOfType(program, offer);
    ASSERT_NE(inserted, nullptr);
    const std::vector<std::string> viaDialog = Describe(inserted);
    const bool picture = pictured.count(offer.id) != 0;
    const QImage dialogPage = picture ? ActivePage(program.frame) : QImage();
    Close(inserted);
    CQvMetaDocument* clicked = PaletteGraphOfType(program, offer.id);
    ASSERT_NE(clicked, nullptr);
    ASSERT_NE(clicked, inserted);
    const std::vector<std::string> viaPalette = Describe(clicked);
    EXPECT_EQ(Joined(viaDialog), Joined(viaPalette));
    // One graph; a 3D type makes one object of its kind of the three
    // columns (2D types make one plot a Y column).
    const std::string made = " " + std::to_string(offer.id);
    int ofType = 0, graphs = 0;
    for (const std::string& line : viaDialog) {
      if (line.find(made) != std::string::npos) ++ofType;
      if (line.rfind("Graph ", 0) == 0) ++graphs;
    }
    if (offer.id >= 28100 && offer.id <= 28120) EXPECT_EQ(ofType, 1) << Joined(viaDialog);
    else EXPECT_GE(ofType, 1) << Joined(viaDialog);
    EXPECT_EQ(graphs, 1) << Joined(viaDialog);
    if (picture) {
      const QImage palettePage = ActivePage(program.frame);
      ASSERT_FALSE(dialogPage.isNull());
      ASSERT_EQ(dialogPage.size(), palettePage.size());
      std::filesystem::create_directories(ARTEFACT_DIR);
      const QString stem = QString(ARTEFACT_DIR "/insert-graph-%1").arg(offer.id);
      dialogPage.save(stem + "-dialog.png");
      palettePage.save(stem + "-palette.png");
      EXPECT_GT(Ink(dialogPage), 500) << "the graph is drawn";
      EXPECT_LT(DifferentPixels(dialogPage, palettePage), dialogPage.width() * dialogPage.height() / 1000);
    }
    Close(clicked);
  }
  program.Stop();
}

TEST(GraphFromData, InsertGraphShowsTheFirstRowOfPicturesOfEveryTabWhole) {
  Program program;
  ASSERT_TRUE(program.Start({{1, 2, 3}, {1, 4, 9}}));
  struct Seen {
    QString tab;
    int scrolled = -1, firstTop = -1, inkAtTop = -1;
    bool inside = false;
  };
  std::vector<Seen> seen;
  vexo::ui::testing::WhenModal<CQvGraphTypeDialog>([&](CQvGraphTypeDialog* dialog) {
    QTabBar* tabs = dialog->Groups()->tabBar();
    for (int g = 0; g < dialog->Groups()->count(); ++g) {
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(g).center());
      QListWidget* list = dialog->GroupList(g);
      Seen s;
      s.tab = dialog->Groups()->tabText(g);
      s.scrolled = list->verticalScrollBar()->value();
      // The first row's cells, in the list's own coordinates.
      const QRect frame = list->contentsRect();
      const QRect first = list->visualItemRect(list->item(0)).translated(list->viewport()->pos());
      s.firstTop = first.top() - frame.top();
      s.inside = frame.contains(first);
      // What the user sees along the top edge: the list's colour only, no
      // picture running into the frame.
      const QImage picture = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
      const QRgb base = list->palette().color(QPalette::Base).rgb();
      s.inkAtTop = 0;
      for (int y = frame.top(); y < frame.top() + 4; ++y)
        for (int x = frame.left(); x < frame.right() - list->verticalScrollBar()->width(); ++x)
          if (picture.pixel(x, y) != base) ++s.inkAtTop;
      seen.push_back(s);
    }
    Press(dialog, QStringLiteral("Cancel"));
  });
  program.frame->GetAction(42316)->trigger();
  ASSERT_EQ(seen.size(), 2u);
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.tab.toStdString());
    EXPECT_EQ(s.scrolled, 0);
    EXPECT_TRUE(s.inside);
    EXPECT_GE(s.firstTop, 4) << "a margin above the first row";
    EXPECT_EQ(s.inkAtTop, 0);
  }
  program.Stop();
}

TEST(GraphFromData, APlaneButtonClickedInAnEmptyGraphWindowMakesA3DGraphHoldingThePlane) {
  Program program;
  ASSERT_TRUE(program.Start({{1, 2, 3}, {1, 2, 3}, {1, 4, 9}}));
  CQvDocTemplate* graphs = GraphSheetTemplate();
  ASSERT_NE(graphs, nullptr);
  CQvDocument* doc = graphs->OpenDocumentFile(nullptr, 1);
  ASSERT_NE(doc, nullptr);
  ClickTool(program.frame, 41008, 28118);
  CQvMetaDocument* sheet = doc->GetMetaDoc();
  EXPECT_EQ(Children(sheet), (std::map<std::string, int>{{"Graph", 1}})) << "no plane on the page alone";
  CQvAttrObject* graph = FirstChild(sheet, "Graph");
  EXPECT_EQ(Children(graph), (std::map<std::string, int>{{"Axes3D", 1}, {"Grid3D", 1}}));
  CQvAttrObject* plane = FirstChild(graph, "Grid3D");
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->GetCreationCommandId(), 28118);
  program.Stop();
}

namespace {

// The graph types palette's tools, each with the class of the graph it adds
// and the classes of what that graph holds: its axes, no plot.
struct EmptyGraphKind {
  uint16_t id;
  const char* type;
  std::map<std::string, int> inside;
};
const EmptyGraphKind kEmptyGraphKinds[] = {
    {28200, "CQvGcGraph", {{"CQvGcAxisX", 1}, {"CQvGcAxisY", 1}}},
    {28201, "CQvGcGraph3D", {{"CQvGcAxes3D", 1}}},
    {28202, "CQvGcGraph", {{"CQvGcAxisX", 1}, {"CQvGcAxisY", 2}}},
    {28203, "CQvGcGraph", {{"CQvGcAxisX", 2}, {"CQvGcAxisY", 1}}},
    {28204, "CQvGcGraphPolar", {{"CQvGcAxesPolar", 1}}},
    {28205, "CQvGcGraphSmith", {}},
};

// A graph's frame on the page, from its corner and size.
QRectF FrameOf(CQvAttrObject* graph) {
  CQvAttrValue corner(1166), size(1167);
  double c[2] = {0, 0}, z[2] = {0, 0};
  if (!graph || !corner.GetFrom(graph) || !size.GetFrom(graph) || corner.GetNumbers(c, 2) != 2 ||
      size.GetNumbers(z, 2) != 2)
    return {};
  return QRectF(c[0], c[1], z[0], z[1]);
}

// Class name -> count of an object's children.
std::map<std::string, int> ChildClasses(CQvAttrObject* parent) {
  std::map<std::string, int> out;
  if (!parent) return out;
  for (const std::string& type : parent->GetChildTypes()) {
    CQvRef<CQvChildCursor> cursor;
    if (!parent->NewChildCursor(type.c_str(), cursor) || !cursor) continue;
    for (cursor->Reset(); cursor->More(); cursor->Next())
      if (auto* child = dynamic_cast<CQvAttrObject*>(cursor->Current()))
        ++out[child->GetRuntimeClass()->m_lpszClassName];
  }
  return out;
}

std::vector<CQvAttrObject*> Graphs(CQvAttrObject* sheet) {
  std::vector<CQvAttrObject*> out;
  CQvRef<CQvChildCursor> cursor;
  if (!sheet || !sheet->NewChildCursor("Graph", cursor) || !cursor) return out;
  for (cursor->Reset(); cursor->More(); cursor->Next())
    if (auto* g = dynamic_cast<CQvAttrObject*>(cursor->Current())) out.push_back(g);
  return out;
}

}  // namespace

TEST(GraphTypesPalette, EachButtonClickedInAGraphWindowAddsAnEmptyGraphOfItsKindOffTheFirstThatUndoRemoves) {
  Program program;
  ASSERT_TRUE(program.app.InitInstance());
  program.frame = program.app.GetMainWindow();
  program.frame->setGeometry(100, 60, 1100, 800);
  CQvDocTemplate* graphs = GraphSheetTemplate();
  ASSERT_NE(graphs, nullptr);
  for (const EmptyGraphKind& k : kEmptyGraphKinds) {
    SCOPED_TRACE(k.id);
    CQvDocument* doc = graphs->OpenDocumentFile(nullptr, 1);
    ASSERT_NE(doc, nullptr);
    if (!program.frame->GetPalette(41009) || !program.frame->GetPalette(41009)->IsShown())
      program.frame->ExecuteCommand(41009);
    CQvToolPalette* palette = program.frame->GetPalette(41009);
    ASSERT_NE(palette, nullptr);
    int index = -1;
    for (int i = 0; i < palette->GetButtonCount(); ++i)
      if (palette->GetButtonId(i) == k.id) index = i;
    ASSERT_GE(index, 0);
    EXPECT_TRUE(palette->IsButtonEnabled(index));
    CQvMetaDocument* sheet = doc->GetMetaDoc();
    ClickTool(program.frame, 41009, k.id);
    ASSERT_EQ(Children(sheet), (std::map<std::string, int>{{"Graph", 1}}));
    CQvAttrObject* graph = FirstChild(sheet, "Graph");
    EXPECT_EQ(graph->GetRuntimeClass()->m_lpszClassName, std::string(k.type));
    EXPECT_EQ(ChildClasses(graph), k.inside);
    // A second one goes where it covers none of the first.
    ClickTool(program.frame, 41009, k.id);
    const std::vector<CQvAttrObject*> two = Graphs(sheet);
    ASSERT_EQ(two.size(), 2u);
    const QRectF first = FrameOf(two[0]), second = FrameOf(two[1]);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(first.size(), second.size());
    // No free place for it whole on the page: a half inch down and right,
    // its title and corner in view.
    EXPECT_NEAR(second.x() - first.x(), 0.5, 1e-4);
    EXPECT_NEAR(second.y() - first.y(), 0.5, 1e-4);
    // Each click is one step of Edit > Undo.
    QAction* undo = program.frame->GetAction(vexo::ui::ID_EDIT_UNDO);
    program.frame->UpdateCommandUI();
    undo->trigger();
    EXPECT_EQ(Graphs(sheet).size(), 1u);
    program.frame->UpdateCommandUI();
    undo->trigger();
    EXPECT_TRUE(Children(sheet).empty());
    doc->OnCloseDocument();
  }
  program.Stop();
}

TEST(GraphTypesPalette, EachButtonShowsItsModulesPictureOfAnEmptyGraphOfItsKind) {
  World w;
  static Args args({});
  TestApp app(args.argc, args.argv.data());
  ASSERT_TRUE(app.InitInstance());
  const QSize size(40, 40);
  auto inked = [](const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (qAlpha(img.pixel(x, y)) > 128 && qGray(img.pixel(x, y)) < 160) ++n;
    return n;
  };
  std::map<uint16_t, QImage> pictures;
  for (const EmptyGraphKind& k : kEmptyGraphKinds) {
    SCOPED_TRACE(k.id);
    const QImage img = QvGalleryPicture(k.id, size).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(img.isNull());
    // A module's picture lies on a transparent ground; the sketch of a
    // type no module draws, on white.
    int clear = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) clear += qAlpha(img.pixel(x, y)) == 0;
    EXPECT_GT(clear, 400) << "drawn by the graph's module";
    EXPECT_GT(inked(img, img.rect()), 40);
    for (const auto& [id, other] : pictures) EXPECT_NE(img, other) << "like " << id;
    pictures[k.id] = img;
  }
  // The second axis where the graph has it: the right quarter holds a
  // vertical axis only with two Y axes, the top quarter a horizontal one
  // only with two X axes.
  const QRect right(29, 10, 9, 20), top(10, 2, 20, 8);
  EXPECT_GT(inked(pictures[28202], right), 10);
  EXPECT_LT(inked(pictures[28200], right), 3);
  EXPECT_GT(inked(pictures[28203], top), 10);
  EXPECT_LT(inked(pictures[28200], top), 3);
  QTimer::singleShot(0, app.GetMainWindow(), [f = app.GetMainWindow()] { f->close(); });
  app.Run();
}

TEST(GraphTypesPalette, AButtonClickedWithADataSheetsWindowActiveAddsItsEmptyGraphToANewGraphSheet) {
  Program program;
  ASSERT_TRUE(program.Start({{1, 2, 3}, {1, 4, 9}}));
  ClickTool(program.frame, 41009, 28202);
  CQvMetaDocument* sheet = program.GraphSheet("GS1");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(Children(sheet), (std::map<std::string, int>{{"Graph", 1}}));
  EXPECT_EQ(ChildClasses(FirstChild(sheet, "Graph")),
            (std::map<std::string, int>{{"CQvGcAxisX", 1}, {"CQvGcAxisY", 2}}))
      << "no plot of the selected columns";
  program.Stop();
}
