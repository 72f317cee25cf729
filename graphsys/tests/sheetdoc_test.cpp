// The graph sheet object's attributes and units, the window document's
// links and their syntax, the server item's extent, partner-program sheets.
#include <cmath>
#include <cstring>

#include "gsfixture.h"
#include "gsgraphdoc.h"
#include "gsitem.h"
#include "gslinkitem.h"
#include "gslinks.h"
#include "gslinksource.h"
#include "gssheetobj.h"
#include "gsview.h"

namespace {

void SetUnit(CQvAttrObject* o, uint16_t id, float value, uint16_t word) {
  CQvUnitValue v(id);
  v.Set(value, word);
  ASSERT_TRUE(QvGetSetAttribute(o, &v, 0));
}

int32_t Long(CQvAttrObject* o, uint16_t id) {
  CQvAttrValue v(id);
  EXPECT_TRUE(v.GetFrom(o)) << id;
  return v.GetLong();
}

// A graph sheet document's new graph, holding `plot` when one is given; the
// document owns both.
CQvGraph* AddGraph(SheetDoc& doc, TPlot* plot = nullptr) {
  auto* graph = new CQvGraph;
  doc.GetRootObject()->GetSheetContainer()->AddChild(graph);
  if (plot) graph->AddChild(plot);
  return graph;
}

// A link item the document holds.
CQvRef<CQvCntrDatumItem> NewItem(SheetDoc& doc) {
  CQvRef<CQvCntrDatumItem> item(new CQvCntrDatumItem(&doc));
  doc.AddItem(item.get());
  return item;
}

// The document made a graph sheet whose one graph holds one plot of two
// data columns.
TPlot* TwoColumnPlotSheet(SheetDoc& doc) {
  doc.SetRootObject(new CQvGraphSheetObject);
  auto* plot = new TPlot;
  plot->layout = {1, 4, 1, 1, 1};
  AddGraph(doc, plot);
  return plot;
}

// `to` made what `from` is through the archive, as a document saved and
// opened again makes its items.
void CopyThroughArchive(CQvCntrDatumItem* from, CQvCntrDatumItem* to) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    from->Serialize(ar);
    ar.Close();
  }
  f.SeekToBegin();
  {
    CArchive ar(&f, CArchive::load);
    to->Serialize(ar);
  }
}

}  // namespace

TEST(SheetObject, DefaultsAndUnitScale) {
  CQvRef<CQvGraphSheetObject> s(new CQvGraphSheetObject);
  EXPECT_EQ(Long(s.get(), 1882), 15);
  for (uint16_t id : {1310, 1099, 1883, 1252, 1389, 1007, 1010, 1863, 1070})
    EXPECT_EQ(Long(s.get(), id), 0) << id;
  float f = 0;
  // {0, 0}: counts as inches both ways.
  EXPECT_EQ(s->GetUnitScale(f, 1), 1);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(s->GetUnitScale(f, 0), 1);
  EXPECT_EQ(f, 1.0f);
  SetUnit(s.get(), ATTR_PAGE_UNIT, 0.0f, 2);
  EXPECT_EQ(s->GetUnitScale(f, 0), 1);
  EXPECT_FLOAT_EQ(f, 2.54f);
  SetUnit(s.get(), ATTR_PAGE_UNIT, 0.0f, 1);
  EXPECT_EQ(s->GetUnitScale(f, 1), 0);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(s->GetTypeName(), "GraphSheet");
  EXPECT_EQ(s->GetCreationCommandId(), 13394);
  EXPECT_EQ(QvGetType("GraphSheet"), &CQvGraphSheetObject::typeInfo);
  EXPECT_EQ(CQvGraphSheetObject::typeInfo.GetVersion(), 4);
  EXPECT_TRUE(QvIsDocumentType(&CQvGraphSheetObject::typeInfo));
}

TEST(SheetObject, CopiesHaveTheirOwnWindowSettings) {
  CQvRef<CQvGraphSheetObject> s(new CQvGraphSheetObject);
  CQvAttrValue show(7002);
  show.SetLong(1);
  QvGetSetAttribute(s.get(), &show, 0);
  SetUnit(s.get(), ATTR_PAGE_WIDTH, 27.94f, 1);
  CQvRef<CQvGraphDocument> copy(s->CreateInstance());
  auto* c = dynamic_cast<CQvGraphSheetObject*>(copy.get());
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->GetSheetContainer(), nullptr);
  EXPECT_EQ(c->GetSheetContainer()->GetParent(), c);
  EXPECT_EQ(Long(c, 7002), 1);
  CQvUnitValue w(ATTR_PAGE_WIDTH);
  w.GetFrom(c);
  EXPECT_EQ(w.GetFloat(), 27.94f);
  EXPECT_EQ(w.GetWord(), 1);
  show.SetLong(3);
  QvGetSetAttribute(c, &show, 0);
  EXPECT_EQ(Long(s.get(), 7002), 1);  // the source keeps its own
}

TEST(SheetObject, AttributesOutsideTheThirtyGoToTheFramework) {
  CQvRef<CQvGraphSheetObject> s(new CQvGraphSheetObject);
  CQvTextValue name(QV_ATTR_NAME);
  name.SetText("GS7");
  EXPECT_TRUE(QvGetSetAttribute(s.get(), &name, 0));
  EXPECT_EQ(s->GetName(), "GS7");
  CQvAttrValue unknown(1999);
  EXPECT_FALSE(unknown.GetFrom(s.get()));
}

TEST(LinkNames, Syntax) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"{a@}b}", {"a}b"}},
      {"{x}{y}{x}", {"x", "y"}},
      {"{open", {}},
      {"plain", {}},
      {"@{no}", {}},
      {"DS1 {a@@} and {b@{c}", {"a@", "b{c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(QvParseLinkNames(c.text), c.names) << c.text;
  for (const std::string name : {"a}b", "end@", "{x}", "plain"}) {
    const std::string text = QvEscapeLinkName(name);
    EXPECT_EQ(QvParseLinkNames(text), std::vector<std::string>{name}) << text;
  }
  EXPECT_EQ(QvEscapeLinkName("end@"), "{end@@}");
  std::string text = "{Book1} col Book1 {Book10}";
  EXPECT_TRUE(QvRenameLinkReferences(text, "Book1", "New{1}"));
  // Only the whole reference changes; the bare word and the longer name stay.
  EXPECT_EQ(text, "{New@{1@}} col Book1 {Book10}");
  EXPECT_FALSE(QvRenameLinkReferences(text, "Book1", "x"));
}

class SheetDocument : public GraphSysTest {};

TEST_F(SheetDocument, RegistryOperations) {
  SheetDoc doc;
  CQvRef<CQvCntrDatumItem> a(new CQvCntrDatumItem(&doc)), b(new CQvCntrDatumItem(&doc));
  EXPECT_EQ(doc.AddLink("x", a.get()), 1);
  EXPECT_EQ(doc.AddLink("x", b.get()), 0);  // the first item stays
  CQvCntrDatumItem* found = nullptr;
  EXPECT_EQ(doc.FindLink("x", found), 1);
  EXPECT_EQ(found, a.get());
  EXPECT_EQ(doc.RenameLink("x", "y"), 1);
  EXPECT_EQ(doc.FindLink("x", found), 0);
  EXPECT_EQ(doc.RemoveLink("y"), 1);
  EXPECT_EQ(doc.RemoveLink("y"), 0);
  EXPECT_EQ(doc.RegisterLinks("{open", 1, ATTR_PLOT_DATA), 0);
}

TEST_F(SheetDocument, RootMustBeAGraphDocument) {
  SheetDoc doc;
  CQvRef<CQvPlot> plot(new CQvPlot);
  EXPECT_THROW(doc.SetRootObject(plot.get()), CQvException);
  EXPECT_EQ(doc.GetRootObject(), nullptr);
}

TEST_F(SheetDocument, LinkedDataReachThePlotAndItemsShareASheet) {
  SheetDoc doc;
  TPlot* plot = TwoColumnPlotSheet(doc);
  CQvRef<CQvCntrDatumItem> item = NewItem(doc);
  ASSERT_EQ(item->LinkDataToTarget("Calc!A1:B3", "x\ty\n1\t10\n2\t20\n3\t30\n", plot), 1);
  EXPECT_EQ(plot->texts[0], "{Calc!A1:B3}");
  EXPECT_EQ(plot->texts[1], "x");
  EXPECT_EQ(plot->texts[2], "y");
  float y[3];
  ASSERT_EQ(plot->ReadDimensionBlock(1, 'F', y, sizeof y, 0, 3, 0, 0), 3);
  EXPECT_EQ(y[2], 30.0f);
  CQvCntrDatumItem* registered = nullptr;
  ASSERT_EQ(doc.FindLink("Calc!A1:B3", registered), 1);
  EXPECT_EQ(registered, item.get());

  // A second item of the same link shares the sheet and registers under
  // the name with its use count.
  CQvRef<CQvCntrDatumItem> second = NewItem(doc);
  CopyThroughArchive(item.get(), second.get());
  ASSERT_EQ(second->UpdateData(0, 0), 1);
  EXPECT_EQ(second->GetDataSheet(), item->GetDataSheet());
  EXPECT_EQ(second->GetRegistryKey(), "Calc!A1:B31");
  // The first item going leaves the sheet to the second.
  const std::string sheetName = item->GetDataSheet()->GetName();
  doc.RemoveItem(item.get());
  item = nullptr;
  EXPECT_NE(QvFindDataSheet(sheetName.c_str()), nullptr);
  EXPECT_EQ(doc.FindLink("Calc!A1:B3", registered), 0);
  doc.RemoveItem(second.get());
  second = nullptr;
  EXPECT_EQ(QvFindDataSheet(sheetName.c_str()), nullptr);
}

// The sources link items use, as the follower hears of them: "+" when an
// item starts using one, "-" when it stops.
std::vector<std::string>& FollowerLog() {
  static std::vector<std::string> log;
  return log;
}

// Each item tells the follower once of the source it uses, of a new name in
// place of the old, and lets go of it when it goes: so an advise loop that
// lasts while anybody uses the source ends with its last item.
TEST_F(SheetDocument, LinkItemsTellTheFollowerOfTheSourceTheyUseOnceAndLetGoWhenTheyGo) {
  const QvLinkSourceFollower recorder{
      [](const std::string& name) { FollowerLog().push_back("+" + name); },
      [](const std::string& name) { FollowerLog().push_back("-" + name); }};
  FollowerLog().clear();
  QvSetLinkSourceFollower(&recorder);
  {
    SheetDoc doc;
    TPlot* plot = TwoColumnPlotSheet(doc);
    CQvRef<CQvCntrDatumItem> item = NewItem(doc);
    ASSERT_EQ(item->LinkDataToTarget("Calc!A1:B3", "1\t10\n2\t20\n", plot), 1);
    // Fresh data of the same source are no new use.
    ASSERT_EQ(item->UpdateData(0, 0), 1);
    CQvRef<CQvCntrDatumItem> second = NewItem(doc);
    CopyThroughArchive(item.get(), second.get());
    ASSERT_EQ(second->UpdateData(0, 0), 1);
    const std::string renamed = "Calc!A1:B4";
    ASSERT_EQ(item->RefreshLinkName(&renamed), 1);
    EXPECT_EQ(FollowerLog(), (std::vector<std::string>{"+Calc!A1:B3", "+Calc!A1:B3",
                                                        "-Calc!A1:B3", "+Calc!A1:B4"}));
    doc.RemoveItem(item.get());
    item = nullptr;
    EXPECT_EQ(FollowerLog().back(), "-Calc!A1:B4");
    doc.RemoveItem(second.get());
    second = nullptr;
  }
  QvSetLinkSourceFollower(nullptr);
  QvInstallLinkSources();
  EXPECT_EQ(FollowerLog(),
            (std::vector<std::string>{"+Calc!A1:B3", "+Calc!A1:B3", "-Calc!A1:B3", "+Calc!A1:B4",
                                      "-Calc!A1:B4", "-Calc!A1:B3"}));
}

TEST_F(SheetDocument, ALinkWithoutDataIsReported) {
  SheetDoc doc;
  doc.SetRootObject(new CQvGraphSheetObject);
  CQvRef<TPlot> plot(new TPlot);
  CQvRef<CQvCntrDatumItem> item(new CQvCntrDatumItem(&doc));
  EXPECT_THROW(item->LinkDataToTarget("Calc!A1", "", plot.get()), CQvException);
  ASSERT_FALSE(reporter->reports.empty());
  EXPECT_EQ(reporter->reports.back().args.at(0),
            "Vexo was unable to establish a link to the data. Please try again.");
}

TEST_F(SheetDocument, RenamedSourceRewritesOnlyItsReferences) {
  SheetDoc doc;
  doc.SetRootObject(new CQvGraphSheetObject);
  auto* plot = new TPlot;
  AddGraph(doc, plot);
  CQvRef<CQvCntrDatumItem> item = NewItem(doc);
  plot->layout = {1, 1, 1, 1, 1};
  ASSERT_EQ(item->LinkDataToTarget("Old", "1\n2\n", plot), 1);
  plot->texts[0] = "{Old} Old {Older}";
  item->AddSubscriber(plot->GetReference(), ATTR_PLOT_DATA);
  const std::string renamed = "New";
  ASSERT_EQ(item->RefreshLinkName(&renamed), 1);
  EXPECT_EQ(plot->texts[0], "{New} Old {Older}");
  CQvCntrDatumItem* found = nullptr;
  EXPECT_EQ(doc.FindLink("New", found), 1);
  EXPECT_EQ(doc.FindLink("Old", found), 0);
  EXPECT_EQ(item->GetDataSheet()->GetName(), "{New}");
  // The last user leaving takes the item with it.
  CQvRef<CQvCntrDatumItem> keep = item;
  item = nullptr;
  keep->RemoveSubscriber(plot->GetReference(), ATTR_PLOT_DATA);
  EXPECT_TRUE(doc.GetItems().empty());
}

TEST_F(SheetDocument, AChangedDataSpecificationLeavesOnlyItsOwnLink) {
  SheetDoc doc;
  doc.SetRootObject(new CQvGraphSheetObject);
  CQvGraph* graph = AddGraph(doc);
  TPlot* plots[2] = {new TPlot, new TPlot};
  CQvRef<CQvCntrDatumItem> item = NewItem(doc);
  plots[0]->layout = {1, 1, 1, 1, 1};
  for (TPlot* p : plots) graph->AddChild(p);
  ASSERT_EQ(item->LinkDataToTarget("Shared", "1\n2\n", plots[0]), 1);
  for (TPlot* p : plots) {
    p->texts[0] = "{Shared}";
    p->texts[1] = "1";
    doc.RegisterLinks(p->texts[0], p->GetReference(), ATTR_PLOT_DATA);
  }
  EXPECT_EQ(item->SubscriberCount(), 2);
  CQvRef<CQvDataReader> r;
  ASSERT_EQ(plots[0]->GetReader(0, r), 1);
  plots[0]->texts[0] = "Elsewhere";  // a new data sheet for one plot
  EXPECT_EQ(plots[0]->IsDataOutOfDate(0), 1);
  EXPECT_EQ(item->SubscriberCount(), 1);  // the other plot keeps its data
  ASSERT_EQ(doc.GetItems().size(), 1u);
  EXPECT_NE(item->GetDataSheet(), nullptr);
}

TEST_F(SheetDocument, ServerItemExtents) {
  struct Case {
    float width, height;
    uint16_t unit;
    int16_t cx, cy;
  } cases[] = {
      {11.0f, 8.5f, 1, 9313, 7196},
      {25.4f, 20.32f, 2, 8466, 6773},
      {7.5f, 7.5f, 1, 6349, 6349},  // the extended product lies just below 6350
  };
  for (const Case& c : cases) {
    SheetDoc doc;
    doc.SetRootObject(new CQvGraphSheetObject);
    SetUnit(doc.GetRootObject(), ATTR_PAGE_UNIT, 0.0f, c.unit);
    SetUnit(doc.GetRootObject(), ATTR_PAGE_WIDTH, c.width, 0);
    SetUnit(doc.GetRootObject(), ATTR_PAGE_HEIGHT, c.height, 0);
    CGraphItem* item = doc.OnGetEmbeddedItem();
    EXPECT_EQ(doc.OnGetEmbeddedItem(), item);
    int16_t cx = 0, cy = 0;
    ASSERT_EQ(item->OnGetExtent(QV_ASPECT_CONTENT, cx, cy), 1);
    EXPECT_EQ(cx, c.cx) << c.width;
    EXPECT_EQ(cy, c.cy) << c.height;
    EXPECT_EQ(item->OnGetExtent(4, cx, cy), 0);  // the icon is not the sheet's
  }
  SheetDoc doc;
  doc.SetRootObject(new CQvGraphSheetObject);
  SetUnit(doc.GetRootObject(), ATTR_PAGE_WIDTH, 1.0f, 1);  // the document's width
  QvSetPrinterSizeFunction(nullptr);
  CGraphItem* item = doc.OnGetEmbeddedItem();
  int16_t cx = 0, cy = 0;
  item->OnGetExtent(QV_ASPECT_CONTENT, cx, cy);
  EXPECT_EQ(cx, 7196);  // 8.5 inches of the page without a printer
  int16_t dx = 0, dy = 0;
  item->OnDraw(nullptr, dx, dy);
  EXPECT_EQ(dx, -1);
  EXPECT_EQ(dy, -1);
  ASSERT_EQ(item->OnSetExtent(QV_ASPECT_CONTENT, 100, 50), 1);
  item->OnGetExtent(QV_ASPECT_CONTENT, cx, cy);
  EXPECT_EQ(cx, 100);
  EXPECT_EQ(item->HasUnnotedChanges(), 1);
  item->NoteChanges(0);
  EXPECT_EQ(item->HasUnnotedChanges(), 0);
  // The picture comes from the drawing module's renderer.
  std::string bytes;
  EXPECT_FALSE(item->GetPicture("image/png", bytes));
  QvSetGraphPictureRenderer([](CQvGraphDocument*, const char* mime, float w, float, std::string& out) {
    out = std::string(mime) + " " + std::to_string(static_cast<int>(w * 100));
    return true;
  });
  ASSERT_TRUE(item->GetPicture("image/svg+xml", bytes));
  EXPECT_EQ(bytes, "image/svg+xml 850");
  QvSetGraphPictureRenderer(nullptr);
}

TEST_F(SheetDocument, PartnerRequestIsTakenWhole) {
  QvExecuteScriptText("__SUMVELATEMPGSID = 0\n__SUMVELATEMPDS = \"Temp1\"\n__SUMVELAAUTOREMOVEDS = 1\n");
  {
    SheetDoc doc;
    EXPECT_EQ(doc.GetPartnerId(), 0);
  }
  int32_t v = 0;
  EXPECT_EQ(QvGetIntVariable("__SUMVELAAUTOREMOVEDS", &v), 0);  // no stale request left
  std::string text;
  EXPECT_EQ(QvGetStringVariable("__SUMVELATEMPDS", &text), 0);
  CQvMetaDocument* temp = QvNewTempDataSheet("PTEMP");
  CQvMetaDocument* user = QvCreateDataSheet("PUSER", nullptr, 0, nullptr);
  ASSERT_NE(temp, nullptr);
  ASSERT_NE(user, nullptr);
  QvExecuteScriptText("__SUMVELATEMPGSID = 7\n__SUMVELATEMPDS = \"PUSER\"\n__SUMVELAAUTOREMOVEDS = 1\n");
  {
    SheetDoc doc;
    EXPECT_EQ(doc.GetPartnerId(), 7);
    EXPECT_EQ(doc.GetTempSheetName(), "PUSER");
    EXPECT_EQ(doc.GetAutoRemove(), 1);
    doc.SetRootObject(new CQvGraphSheetObject);
    EXPECT_EQ(QvGetProjectObject()->CountPartnerSheets(), 1);
    EXPECT_EQ(doc.PartnerDataUpdate(8, "PTEMP"), 0);  // another document's id
  }
  EXPECT_EQ(QvGetProjectObject()->CountPartnerSheets(), 0);
  EXPECT_NE(QvFindDataSheet("PUSER"), nullptr);  // a user's sheet is never closed
  QvExecuteScriptText("__SUMVELATEMPGSID = 9\n__SUMVELATEMPDS = \"PTEMP\"\n__SUMVELAAUTOREMOVEDS = 1\n");
  {
    SheetDoc doc;
    EXPECT_EQ(doc.GetTempSheetName(), "PTEMP");
  }
  EXPECT_EQ(QvFindDataSheet("PTEMP"), nullptr);  // its temporary sheet is
}

TEST_F(SheetDocument, PartnerDataRewritesEveryPlot) {
  QvExecuteScriptText("__SUMVELATEMPGSID = 3\n");
  SheetDoc doc;
  ASSERT_EQ(doc.GetPartnerId(), 3);
  doc.SetRootObject(new CQvGraphSheetObject);
  for (int g = 0; g < 2; ++g) AddGraph(doc, new TPlot);
  EXPECT_EQ(doc.PartnerDataUpdate(3, "NEWDS"), 1);
  CQvRef<CQvChildCursor> graphs;
  doc.GetRootObject()->NewChildCursor("Graph", graphs);
  int plots = 0;
  for (graphs->Reset(); graphs->More(); graphs->Next()) {
    CQvRef<CQvChildCursor> p;
    dynamic_cast<CQvAttrObject*>(graphs->Current())->NewChildCursor("Plot", p);
    for (p->Reset(); p->More(); p->Next(), ++plots)
      EXPECT_EQ(dynamic_cast<TPlot*>(p->Current())->texts[0], "NEWDS");
  }
  EXPECT_EQ(plots, 2);
  EXPECT_EQ(doc.GetTempSheetName(), "NEWDS");
  EXPECT_EQ(doc.PartnerDataUpdate(3, "x **__SUMVELATEMPDS"), 1);
  EXPECT_EQ(doc.GetTempSheetName(), "NEWDS");  // partner data keep the sheet
}
