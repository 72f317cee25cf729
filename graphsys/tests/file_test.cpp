// The graph sheet file: written and read back to the same objects and the
// same bytes, a file built by hand from the byte tables, the header checks
// with their messages, every truncation refused with nothing half-built,
// damaged files of every kind refused or read whole, and the data links a
// file brings.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "../../platform/classlib/tests/bytemutator.h"
#include "gsaxis.h"
#include "gsfixture.h"
#include "gsgraphdoc.h"
#include "gslinkitem.h"
#include "gslinks.h"
#include "gssheetobj.h"
#include "safesave.h"

namespace fs = std::filesystem;
using vexo::testing::Bytes;
using vexo::testing::ByteMutator;

namespace {

// Stores documents in memory and loads them again, intact, patched or cut, and compares their
// attributes as text. BuildSheet gives the filled sheet most tests start from. Write closes its
// archive before the bytes are taken, as some could still be in the archive's buffer. Tests that
// patch bytes rely on the layout of the start: 4 bytes of magic, 4 of version, 4 of item count, 6
// of class record and 19 of class name, which puts the class version at offset 37.
Bytes Write(SheetDoc& doc) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    doc.Serialize(ar);
    ar.Close();
  }
  return f.Detach();
}

// Loads into the document as it stands and lets exceptions through, so a test can check what a
// failed load left behind.
void Read(SheetDoc& doc, const Bytes& bytes) {
  CMemFile f(bytes.data(), bytes.size());
  CArchive ar(&f, CArchive::load);
  doc.Serialize(ar);
}

// Brings an attribute into a comparable text. Numbers get six decimals and commas, so {0, 0} reads
// "0.000000,0.000000" and differences far below a millionth do not show.
std::string Text(CQvAttrObject* o, uint16_t id) {
  CQvAttrValue v(id);
  v.GetFrom(o);
  if (v.GetData().kind == QvValueData::numbers) {
    std::string t;
    for (int i = 0; i < v.GetData().nNumbers; ++i)
      t += (i ? "," : "") + std::to_string(v.GetData().dValues[i]);
    return t;
  }
  return v.GetString();
}

// The thirty attributes of a sheet object.
const uint16_t kSheetIds[] = {1310, 1859, 1860, 1861, 1099, 1353, 1350, 1351, 1352, 1882,
                              1883, 1252, 1249, 1250, 1251, 1388, 1389, 1007, 7075, 1010,
                              1863, 1862, 1070, 1164, 1073, 7002, 7003, 7004, 7005, 7006};

// Picks the form by id: two numbers for the unit-carrying attributes, texts for 1164 and 1073,
// whole numbers for the rest. 7002 and 7075 get set values whatever a is. A failed ASSERT leaves
// only this function, so the caller goes on with the next attribute.
void SetValue(CQvAttrObject* o, uint16_t id, double a, double b = 0) {
  CQvAttrValue v(id);
  const double n[2] = {a, b};
  if (id == 1859 || id == 1860 || id == 1861 || (id >= 1350 && id <= 1353)) v.SetNumbers(n, 2);
  else if (id == 1164) v.SetString("one\ntwo\n\nfour");
  else if (id == 1073) v.SetString("K record");
  else if (id == 7002) v.SetLong(2);  // a show mode: 0 to 3
  else if (id == 7075) v.SetLong(1);
  else v.SetLong(static_cast<int32_t>(a));
  ASSERT_TRUE(QvGetSetAttribute(o, &v, 0)) << id;
}

// A sheet with a graph of two axes and a bound plot.
CQvGraphSheetObject* BuildSheet() {
  // Returned as a plain pointer; the tests hand it to SetRootObject at once.
  auto* root = new CQvGraphSheetObject;
  // Comes before the container is asked for below, in the same order as for any graph document
  // here.
  root->AttachDocument(nullptr);
  int k = 0;
  // Gives the attributes different values, so that two exchanged ones would show: 1310 gets -1,
  // 1860 gets {-2, 1}, 1861 gets {-3, 1}. The page unit 1859 gets {2.54, 0} and uses up no number,
  // as k is raised only in the other branch.
  for (uint16_t id : kSheetIds) SetValue(root, id, id == 1859 ? 2.54 : -(++k), id == 1859 ? 0 : 1);
  auto* graph = new CQvGraph;
  graph->SetName("Graph1");
  root->GetSheetContainer()->AddChild(graph);
  graph->AddChild(new CQvAxisX);
  graph->AddChild(new CQvAxisY);
  auto* plot = new TPlot;
  plot->SetName("Plot1");
  plot->texts[0] = "DS1";
  plot->texts[1] = "1";
  plot->texts[2] = "2..3";
  graph->AddChild(plot);
  return root;
}

}  // namespace

class GraphFile : public GraphSysTest {
 protected:
  // Joins the arguments of all reports so far. To compare with a single message, a test has to
  // clear the reports first.
  std::string Reported() const {
    std::string all;
    for (const auto& r : reporter->reports)
      for (const auto& a : r.args) all += a;
    return all;
  }
};

TEST_F(GraphFile, SheetReadsBackToTheSameObjectsAndBytes) {
  SheetDoc doc;
  doc.SetRootObject(BuildSheet());
  const Bytes first = Write(doc);
  // "ZYG" with a NUL, the float 4.0 in little-endian order, an item count of 0, then the mark of a
  // new class, its schema 0 and the name length 0x13 = 19.
  const uint8_t head[] = {0x5A, 0x59, 0x47, 0x00, 0x00, 0x00, 0x80, 0x40, 0, 0, 0, 0,
                          0xFF, 0xFF, 0x00, 0x00, 0x13, 0x00};
  ASSERT_GT(first.size(), sizeof head);
  EXPECT_EQ(Bytes(first.begin(), first.begin() + sizeof head), Bytes(head, head + sizeof head));
  // 18 bytes of head and 19 of name end at offset 37.
  EXPECT_EQ(std::string(first.begin() + 18, first.begin() + 37), "CQvGraphSheetObject");

  SheetDoc back;
  Read(back, first);
  CQvGraphSheetObject* root = back.GetRootObject();
  ASSERT_NE(root, nullptr);
  for (uint16_t id : kSheetIds)
    EXPECT_EQ(Text(root, id), Text(doc.GetRootObject(), id)) << id;
  CQvObject* graph = nullptr;
  ASSERT_EQ(root->GetChildByName("Graph", "Graph1", &graph), 1);
  auto* g = dynamic_cast<CQvGraph*>(graph);
  ASSERT_NE(g, nullptr);
  // The root finds the graph by name, but the graph's parent is the sheet container between them.
  EXPECT_EQ(g->GetParent(), root->GetSheetContainer());
  ASSERT_NE(g->GetAxis(0, 1), nullptr);
  ASSERT_NE(g->GetAxis(1, 1), nullptr);
  CQvObject* plot = nullptr;
  ASSERT_EQ(g->FindChild("Plot", "Plot1", plot), 1);
  auto* p = dynamic_cast<TPlot*>(plot);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->texts[2], "2..3");
  EXPECT_EQ(p->GetDocument(), root);
  // Written again (the named lists may come out in another order of their
  // map), it reads back to the same objects once more.
  SheetDoc third;
  // Loads what the loaded document wrote, so anything lost in the first round would be missing
  // here.
  Read(third, Write(back));
  for (uint16_t id : kSheetIds)
    EXPECT_EQ(Text(third.GetRootObject(), id), Text(doc.GetRootObject(), id)) << id;
  // Only the sizes are compared: a different order of the lists changes the bytes but not their
  // number.
  EXPECT_EQ(Write(third).size(), first.size());
}

TEST_F(GraphFile, NewSheetKeepsItsDefaults) {
  SheetDoc doc;
  doc.SetRootObject(new CQvGraphSheetObject);
  SheetDoc back;
  Read(back, Write(doc));
  CQvGraphSheetObject* root = back.GetRootObject();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Text(root, 1882), "15");
  EXPECT_EQ(Text(root, 1310), "0");
  // A new sheet has the page unit {0, 0}; with no factor above 0 it counts as inches.
  EXPECT_EQ(Text(root, 1859), "0.000000,0.000000");
  EXPECT_EQ(Text(root, 1252), "0");
}

TEST_F(GraphFile, HandBuiltFileFromTheByteTables) {
  Bytes b = {0x5A, 0x59, 0x47, 0x00, 0x00, 0x00, 0x80, 0x40,  // "ZYG", 4.0
             0x00, 0x00, 0x00, 0x00,                          // no items
             0xFF, 0xFF, 0x00, 0x00, 0x13, 0x00};             // new class, schema 0
  for (char c : std::string("CQvGraphSheetObject")) b.push_back(static_cast<uint8_t>(c));
  // Low byte first, as the file has it: 1310 is 0x051E and goes out as 1E 05.
  auto u16 = [&b](uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
  };
  auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
  };
  // Goes through the integer's value, so the byte order in the file does not depend on the
  // machine.
  auto f32 = [&u32](float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  };
  // 4 is the highest class version that loads; the header test shows 5 being refused.
  u16(4);  // the class version
  u16(1);  // the framework's attribute stream
  const struct {
    uint16_t id;
    int kind;  // 0 word, 1 unit, 2 dword
    double value;
    uint16_t word;
  } records[] = {
      {1310, 0, 7, 0},      {1859, 1, 2.54, 2},   {1860, 1, 27.94, 0},  {1861, 1, 21.59, 1},
      {1099, 0, -1, 0},     {1353, 1, 0.5, 3},    {1350, 1, 0, 0},      {1351, 1, 0, 0},
      {1352, 1, 1.25, 9},   {1882, 0, -2, 0},     {1883, 0, 32767, 0},  {1252, 2, 100000, 0},
      {1249, 2, -5, 0},     {1250, 2, 0, 0},      {1251, 2, 0, 0},      {1388, 2, 0, 0},
      {1389, 2, 7, 0},      {1007, 0, 0, 0},      {1010, 0, 3, 0},      {1863, 2, 0, 0},
      {1862, 2, 0, 0},      {1070, 2, 42, 0},
  };
  for (const auto& r : records) {
    u16(r.id);
    // A word attribute takes four bytes in the file, with its sign extended. The step through
    // int32_t is needed because converting a negative double straight to an unsigned type is
    // undefined.
    if (r.kind == 0) u32(static_cast<uint32_t>(static_cast<int32_t>(r.value)));
    if (r.kind == 1) {
      // The word comes before the float, the reverse of the text form "float, word".
      u16(r.word);
      f32(static_cast<float>(r.value));
    }
    if (r.kind == 2) u32(static_cast<uint32_t>(static_cast<int32_t>(r.value)));
  }
  u16(1164);
  for (const char* t : {"a", "", "c", "d"}) {
    // One length byte, then the characters without a NUL. The empty second text is a single 0
    // byte, and it must be written or the later texts would move up.
    b.push_back(static_cast<uint8_t>(std::strlen(t)));
    for (const char* p = t; *p; ++p) b.push_back(static_cast<uint8_t>(*p));
  }
  u16(1073);
  b.push_back(1);
  b.push_back('K');
  u16(0);  // end of the attribute stream
  // The sheet container: a new class, its version word, its empty
  // attribute stream, the root as its parent (object 2), no children, the
  // named lists and the coordinate system.
  u16(0xFFFF);
  u16(0);
  u16(13);
  for (char c : std::string("CQvGraphSheet")) b.push_back(static_cast<uint8_t>(c));
  u16(1);
  u16(1);
  u16(0);
  // The archive counts classes and objects in one row from 1: the class of the root is 1 and the
  // root itself 2.
  u16(2);
  u16(0);
  u16(0xFFFF);
  u16(0);
  u16(9);
  for (char c : std::string("CQvYamYam")) b.push_back(static_cast<uint8_t>(c));
  u16(0);
  u16(0xFFFF);
  u16(0);
  u16(16);
  for (char c : std::string("CQvCoordSystem2D")) b.push_back(static_cast<uint8_t>(c));
  u16(0);  // no transform

  SheetDoc doc;
  Read(doc, b);
  CQvGraphSheetObject* root = doc.GetRootObject();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Text(root, 1310), "7");
  EXPECT_EQ(Text(root, 1882), "-2");  // FE FF FF FF is -2
  EXPECT_EQ(Text(root, 1883), "32767");
  EXPECT_EQ(Text(root, 1252), "100000");
  EXPECT_EQ(Text(root, 1070), "42");
  EXPECT_EQ(Text(root, 1073), "K");
  CQvUnitValue unit(ATTR_PAGE_UNIT);
  ASSERT_TRUE(unit.GetFrom(root));
  EXPECT_EQ(unit.GetWord(), 2);
  // The file holds a float, so the comparison is with 2.54f; the double 2.54 would differ.
  EXPECT_EQ(unit.GetFloat(), 2.54f);
  CQvFourTextValue texts(ATTR_SHEET_TEXTS);
  texts.GetFrom(root);
  EXPECT_EQ(texts.GetText(3), "d");
  ASSERT_NE(root->GetSheetContainer(), nullptr);
  EXPECT_EQ(root->GetSheetContainer()->GetParent(), root);
  // Written again, the records come out in the same order and form.
  const Bytes again = Write(doc);
  // Bytes 41 to 46 are the first attribute record, id 1310 with the value 7, right after the class
  // version and the stream's version word. A search without a match gives the end, so a result
  // equal to the size means not found.
  const auto at = [&](const Bytes& bytes) {
    return std::search(bytes.begin(), bytes.end(), b.begin() + 41, b.begin() + 47) - bytes.begin();
  };
  EXPECT_NE(at(again), static_cast<long>(again.size()));
}

TEST_F(GraphFile, HeaderChecksAndTheirMessages) {
  SheetDoc good;
  good.SetRootObject(new CQvGraphSheetObject);
  const Bytes valid = Write(good);
  struct Case {
    const char* name;
    // The patch lands on the magic at 0, the file version at 4 or the class version at 37.
    size_t at;
    std::vector<uint8_t> bytes;
    const char* message;  // null: loads
  } cases[] = {
      {"fourth byte not NUL", 3, {0x20}, "The file is not an Vexo GraphSheet file or has been damaged.\n"},
      {"wrong magic", 0, {'Z', 'Y', 'X'}, "The file is not an Vexo GraphSheet file or has been damaged.\n"},
      {"version 3.5", 4, {0x00, 0x00, 0x60, 0x40}, nullptr},
      {"version 4.0001", 4, {0x1A, 0x00, 0x80, 0x40},
       "The GraphSheet file is a later version than the current version of Vexo can read.\n"},
      {"version 0", 4, {0x00, 0x00, 0x00, 0x00}, "The file is not an Vexo GraphSheet file or has been damaged.\n"},
      {"version -4", 4, {0x00, 0x00, 0x80, 0xC0}, "The file is not an Vexo GraphSheet file or has been damaged.\n"},
      {"version NaN", 4, {0x00, 0x00, 0xC0, 0x7F}, "The file is not an Vexo GraphSheet file or has been damaged.\n"},
      {"class version 5", 37, {0x05, 0x00},
       "The GraphSheet file is a later version than the current version of Vexo can read.\n"},
  };
  // Versions above 0 and up to 4.0 load, anything above 4.0 is a later version, and 0 or less
  // counts as damage. NaN needs care: both version > 4 and version <= 0 are false for it, so
  // neither test alone would catch it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = valid;
    std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + static_cast<long>(c.at));
    // Reported joins everything since the last clearing, so the messages of earlier cases would
    // spoil the comparison.
    reporter->reports.clear();
    SheetDoc doc;
    if (!c.message) {
      EXPECT_NO_THROW(Read(doc, b));
      EXPECT_NE(doc.GetRootObject(), nullptr);
      continue;
    }
    EXPECT_THROW(Read(doc, b), CQvException);
    EXPECT_EQ(doc.GetRootObject(), nullptr);
    // Compares the whole joined text, so a second report for the same failure would show as well.
    EXPECT_EQ(Reported(), c.message);
  }
}

TEST_F(GraphFile, EveryTruncationIsRefusedAndChangesNothing) {
  SheetDoc doc;
  doc.SetRootObject(BuildSheet());
  const Bytes valid = Write(doc);
  SheetDoc target;
  target.SetRootObject(new CQvGraphSheetObject);
  // The pointer is kept to prove that a failed load leaves the very same root in place, not an
  // equal one.
  CQvGraphSheetObject* before = target.GetRootObject();
  // Starts with an empty file and stops one byte short of the whole one, which would load.
  for (size_t n = 0; n < valid.size(); ++n) {
    reporter->reports.clear();
    try {
      Read(target, Bytes(valid.begin(), valid.begin() + static_cast<long>(n)));
      ADD_FAILURE() << "a file cut at " << n << " loaded";
    } catch (CQvException& e) {
      // The message has already gone to the reporter by now; the exception carries only this mark,
      // so that a caller does not report it twice.
      EXPECT_TRUE(QvSameMessageId(e.GetMessageId(), QV_MSG_ALREADY_REPORTED)) << n;
    }
    EXPECT_EQ(target.GetRootObject(), before) << n;
    ASSERT_FALSE(reporter->reports.empty()) << n;
    // Takes the last report only, since others may come before the closing message.
    EXPECT_EQ(reporter->reports.back().args.at(0),
              "The file is not an Vexo GraphSheet file or has been damaged.\n")
        << n;
  }
}

TEST_F(GraphFile, DamagedFilesLoadWholeOrAreRefused) {
  SheetDoc doc;
  doc.SetRootObject(BuildSheet());
  const Bytes valid = Write(doc);
  // A constant seed gives the same 3000 damaged files in each run, so a failure can be repeated;
  // m.how tells which damage it was.
  ByteMutator mutator(0x2A96C0DEu);
  int loaded = 0, refused = 0;
  for (auto& m : mutator.Mutate(valid, 3000)) {
    SheetDoc target;
    try {
      Read(target, m.bytes);
      ++loaded;
      // What loaded is whole: it writes again and reads back.
      SheetDoc again;
      // Stays in the same try on purpose of the check below: if this second round throws, target
      // already has a root, and the catch reports that as a failure.
      Read(again, Write(target));
    } catch (CException&) {
      // Catches the base class, as damage can surface as an archive or memory exception as well as
      // a CQvException.
      ++refused;
      EXPECT_EQ(target.GetRootObject(), nullptr) << m.how;
    }
  }
  // Both counts must be above 0, or the damaged files would have tested only one of the two
  // outcomes.
  EXPECT_GT(refused, 0);
  EXPECT_GT(loaded, 0);
}

TEST_F(GraphFile, SavedFileOnDiskAndAFailedSaveKeepsTheOld) {
  // The process id keeps test runs at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("gsfile_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "sheet.zyg").string();
  SheetDoc doc;
  doc.SetRootObject(BuildSheet());
  ASSERT_EQ(doc.OnSaveDocument(path.c_str()), 1);
  const Bytes saved = Write(doc);
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being read as the declaration of a function.
  const Bytes disk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(disk, saved);
  // Makes the next save fail. The setting holds beyond the call, so it is cleared right after the
  // save.
  SetSaveFaults({1, 0});
  EXPECT_EQ(doc.OnSaveDocument(path.c_str()), 0);
  SetSaveFaults({});
  std::ifstream again(path, std::ios::binary);
  const Bytes kept((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  // The failed save must leave the earlier file complete, byte for byte, not cut or emptied.
  EXPECT_EQ(kept, saved);
  SheetDoc back;
  ASSERT_EQ(back.OnOpenDocument(path.c_str()), 1);
  ASSERT_NE(back.GetRootObject(), nullptr);
  fs::remove_all(dir);
}

TEST_F(GraphFile, LinksOfTheFileComeBackWithTheirData) {
  SheetDoc doc;
  doc.SetRootObject(BuildSheet());
  CQvObject* graph = nullptr;
  doc.GetRootObject()->GetChildByName("Graph", "Graph1", &graph);
  auto* g = dynamic_cast<CQvGraph*>(graph);
  // Two plots share one link; the item brings its data with it.
  for (const char* name : {"PlotA", "PlotB"}) {
    auto* p = new TPlot;
    p->SetName(name);
    // The link name is escaped before it goes into the sheet text; both plots get the same one,
    // which is what makes them share the link.
    p->texts[0] = QvEscapeLinkName("Book1!R1C1:R3C2");
    p->texts[1] = "1";
    g->AddChild(p);
  }
  CQvRef<CQvCntrDatumItem> item(new CQvCntrDatumItem(&doc));
  doc.AddItem(item.get());
  ASSERT_EQ(item->LinkToSource("Book1!R1C1:R3C2"), 0);  // no source reachable
  // Tabs part the columns and line ends the rows: three rows of two columns.
  const std::string data = "1\t10\n2\t20\n3\t30\n";
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    // With no source to reach, the item gets its data by loading a hand-made record: the link's
    // name, then the data as text.
    ar << std::string("Book1!R1C1:R3C2") << data;
    ar.Close();
  }
  // Writing left the position at the end, where loading would find nothing.
  f.SeekToBegin();
  {
    CArchive ar(&f, CArchive::load);
    item->Serialize(ar);
  }
  const Bytes bytes = Write(doc);
  // Lets go of the first document's item before the second is loaded, so what is found below comes
  // from the bytes.
  item = nullptr;

  SheetDoc back;
  Read(back, bytes);
  ASSERT_EQ(back.LinkCount(), 1);
  CQvCntrDatumItem* loaded = nullptr;
  ASSERT_EQ(back.FindLink("Book1!R1C1:R3C2", loaded), 1);
  // PlotA and PlotB subscribe to the one link; Plot1 names the sheet DS1 and does not count.
  EXPECT_EQ(loaded->SubscriberCount(), 2);
  ASSERT_NE(loaded->GetDataSheet(), nullptr);
  EXPECT_EQ(loaded->GetDataSheet()->GetName(), "{Book1!R1C1:R3C2}");
  auto* sheet = dynamic_cast<CQvDataSheet*>(loaded->GetDataSheet());
  ASSERT_NE(sheet, nullptr);
  float v = 0;
  // Column 2, row 3 is the 30 of the last line, so the text was split at tabs and line ends into
  // the sheet's cells.
  DSGetFloatCell(sheet->GetSheetId(), 2, 3, &v);
  EXPECT_EQ(v, 30.0f);
}
