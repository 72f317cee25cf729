// Damaged data sheet files of all three versions, mutated from files the
// sheet itself wrote. A file either loads or is refused with the file's own
// message (or the archive's end of file); a refused file changes nothing of
// the sheet it was read into and opens no sheet.
#include <set>
#include <string>

#include "../../../platform/classlib/tests/bytemutator.h"
#include "dsfile.h"
#include "dssheetfile.h"
#include "file.h"
#include "sheet_fixture.h"

using namespace vexo::datasys;
using vexo::testing::ByteMutator;
using vexo::testing::Bytes;

namespace {

Bytes Written(const std::function<void(CArchive&)>& write) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    write(ar);
    ar.Close();
  }
  return f.Data();
}

// Everything of a sheet a file can change, as text.
std::string Digest(CQvDataSheet* s) {
  std::string t = "cols=" + std::to_string(s->GetColumnCount()) +
                  " cur=" + std::to_string(s->GetCurrentColumn()) + "," +
                  std::to_string(s->GetCurrentRow()) + " desc=" + s->GetDescription() +
                  " links=" + s->GetDDELinkText() + "\n";
  for (int16_t n = 1; n <= s->GetColumnCount(); ++n) {
    CQvDSColumn* c = s->PeekColumn(n);
    if (!c) {
      t += "-\n";
      continue;
    }
    std::string name, description, cell;
    s->GetColumnName(n, name);
    c->GetDescription(description);
    t += name + "/" + c->GetDataType() + "/" + description + "/" +
         std::to_string(static_cast<int>(c->GetWidth())) + c->GetJustification() +
         c->GetFormatType() + std::to_string(c->GetPrecision()) + ":";
    for (int32_t r = 1; r <= c->GetLength(); ++r) {
      c->GetCellText(r, cell);
      t += cell + "|";
    }
    t += "\n";
  }
  return t;
}

class DataSheetFileDamaged : public SheetTest {
 protected:
  // A sheet with numeric and character columns, a gap, missing values,
  // descriptions and a link text.
  void FillMixed(int32_t id, int rows) {
    CQvDataSheet* s = Sheet(id);
    s->CreateColumn(1, "Time", 'F', nullptr);
    for (int r = 1; r <= rows; ++r)
      if (r % 3 != 2) DSSetFloatCell(id, 1, r, 0.25f * static_cast<float>(r));
    DSSetColumnDescription(id, 1, "seconds");
    DSSetColumnFormat(id, 1, 9, 'L', 'S', 4);
    s->CreateColumn(3, "City", 'S', nullptr);
    for (int r = 1; r <= rows / 2 + 1; ++r)
      DSSetStringCell(id, 3, r, std::string(static_cast<size_t>(r % 31), 'a' + r % 26).c_str());
    s->CreateColumn(4, "", 'F', nullptr);
    s->SetCurrentColumn(3);
    s->SetCurrentRow(2);
    s->SetDescription("damaged-file test");
    s->SetDDELinkText("__LINKDDE|A__TO|B");
  }

  std::vector<Bytes> Seeds() {
    std::vector<Bytes> seeds;
    int32_t empty = NewSheet("Empty1");
    int32_t small = NewSheet("Small1");
    FillMixed(small, 4);
    int32_t large = NewSheet("Large1");
    FillMixed(large, 40);
    for (int32_t id : {empty, small, large}) {
      CQvDataSheet* s = Sheet(id);
      seeds.push_back(Written([&](CArchive& ar) { WriteDataSheetFile(ar, s); }));
      seeds.push_back(Written([&](CArchive& ar) { WriteDataSheetRecords(ar, s); }));
    }
    // The older archive body: no format number, no link text.
    CQvDataSheet* s = Sheet(small);
    DSSheetImage im;
    s->MakeImage(&im);
    seeds.push_back(Written([&](CArchive& ar) {
      const uint8_t signature[6] = {'V', 'e', 'x', 'o', kDataSheetVersionOldArchive, 0};
      ar.Write(signature, sizeof signature);
      WriteArchiveBodyImage(ar, 0, im);
    }));
    for (int32_t id : {empty, small, large}) DSCloseSheet(id);
    return seeds;
  }

  int16_t SheetCount() {
    int16_t n = -1;
    DSGetSheetCount(context_, &n);
    return n;
  }

  // The sheet files are read into: one column and a link text of its own.
  int32_t NewTarget() {
    int32_t id = NewSheet("Target");
    Sheet(id)->CreateColumn(2, "Old", 'F', nullptr);
    DSSetFloatCell(id, 2, 1, 7.0f);
    Sheet(id)->SetDDELinkText("old links");
    return id;
  }
};

TEST_F(DataSheetFileDamaged, EveryMutantLoadsOrIsRefusedWithItsMessage) {
  std::vector<Bytes> seeds = Seeds();
  ASSERT_EQ(seeds.size(), 7u);
  ByteMutator mutator(0xD5F11E00u);
  int32_t target = NewTarget();
  const std::string old = Digest(Sheet(target));
  const int16_t sheets = SheetCount();
  std::set<std::string> refusals;
  size_t accepted = 0, refused = 0;
  for (size_t k = 0; k < seeds.size(); ++k) {
    for (auto& m : mutator.Mutate(seeds[k], 650)) {
      SCOPED_TRACE("seed " + std::to_string(k) + ": " + m.how);
      CMemFile f(m.bytes.data(), m.bytes.size());
      CArchive ar(&f, CArchive::load);
      std::string why, detail;
      try {
        ReadDataSheetFile(ar, Sheet(target));
      } catch (const CQvException& e) {
        why = std::to_string(e.GetMessageId());
        if (e.GetMessageId() == kMsgNotDataSheetFile) why += " " + std::string(e.GetArg(0));
        if (e.GetMessageId() == -15) detail = e.GetArg(0);
      } catch (const CArchiveException& e) {
        why = "archive " + std::to_string(e.m_cause);
      }
      ASSERT_EQ(SheetCount(), sheets);
      if (why.empty()) {
        ++accepted;
        // What loaded is a sheet like any other: every cell reads.
        Digest(Sheet(target));
        DSCloseSheet(target);
        target = NewTarget();
        continue;
      }
      ++refused;
      refusals.insert(why);
      ASSERT_EQ(Digest(Sheet(target)), old) << why << " [" << detail << "]";
    }
  }
  const std::set<std::string> known = {
      "247 Target", "247 unrecognized column format", "10464", "20046", "-15",
      "archive " + std::to_string(CArchiveException::endOfFile)};
  for (const std::string& r : refusals)
    EXPECT_TRUE(known.count(r) || r.rfind("247 column count -", 0) == 0)
        << "unexpected refusal: " << r;
  EXPECT_GT(accepted, 100u);
  EXPECT_GT(refused, 1000u);
  EXPECT_TRUE(refusals.count("archive " + std::to_string(CArchiveException::endOfFile)));
  EXPECT_TRUE(refusals.count("10464"));
  EXPECT_TRUE(refusals.count("247 Target"));
}

// Files the mutation runs found mishandled: each loads into a sheet that has
// a column "Old" at position 2, or is refused leaving that sheet as it was.
TEST_F(DataSheetFileDamaged, FoundCasesLoadWholeOrNotAtAll) {
  struct Case {
    const char* what;
    std::vector<std::pair<bool, std::string>> columns;  // present, name
    bool records;                                      // version 0xFF, else 0xFD
    std::string raised;                                // "" when it loads
    std::vector<std::string> names;                    // after loading
  } cases[] = {
      // The old column stays where the file has none, and keeps its name.
      {"name of a column the file leaves", {{true, "Old"}, {false, ""}}, true, "-15 Old", {}},
      {"name of a column the file leaves, archive body", {{true, "x"}, {true, ""}, {true, "old"}},
       false, "", {"x", "", "old"}},
      // The old column is replaced by the file's second one: its name is free.
      {"name of a column the file replaces", {{true, "Old"}, {true, "New"}}, false, "",
       {"Old", "New"}},
      {"name of a column the file replaces, records", {{true, "Old"}, {true, ""}}, true, "",
       {"Old", ""}},
      // A name with a NUL byte: the name ends there.
      {"NUL inside a name", {{true, "T"}, {false, ""}, {true, std::string("\0S\0\0", 4)}}, true,
       "", {"T", "Old", ""}},
      {"NUL after a name", {{true, std::string("Ab\0c", 4)}, {true, "c"}}, false, "", {"Ab", "c"}},
      {"names equal up to a NUL", {{true, std::string("A\0x", 3)}, {true, std::string("a\0y", 3)}},
       false, "-15 a", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DSSheetImage im;
    for (const auto& [present, name] : c.columns) {
      DSColumnImage col;
      col.present = present;
      col.name = name;
      im.columns.push_back(std::move(col));
    }
    Bytes bytes = Written([&](CArchive& ar) {
      if (c.records) WriteDataSheetImageRecords(ar, im);
      else WriteDataSheetImage(ar, im);
    });
    int32_t target = NewTarget();
    const std::string old = Digest(Sheet(target));
    std::string raised;
    try {
      CMemFile f(bytes.data(), bytes.size());
      CArchive ar(&f, CArchive::load);
      ReadDataSheetFile(ar, Sheet(target));
    } catch (const CQvException& e) {
      raised = std::to_string(e.GetMessageId()) + " " + (e.GetArgCount() ? e.GetArg(0) : "");
    }
    EXPECT_EQ(raised, c.raised);
    if (raised.empty()) {
      std::vector<std::string> names;
      for (int16_t n = 1; n <= Sheet(target)->GetColumnCount(); ++n) {
        std::string name;
        Sheet(target)->GetColumnName(n, name);
        names.push_back(name);
      }
      EXPECT_EQ(names, c.names);
    } else {
      EXPECT_EQ(Digest(Sheet(target)), old);
    }
    DSCloseSheet(target);
  }
}

}  // namespace
