// Damaged attribute streams and command texts, mutated from what the
// framework wrote. A stream either loads or is refused with an archive
// exception and leaves the object as it was; a text either parses, and then
// reads back the same when written again, or is refused with its reason.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../../../platform/classlib/tests/bytemutator.h"
#include "fixtures.h"

namespace {

using vexo::testing::ByteMutator;
using vexo::testing::Bytes;

// Flattens the attributes and the name into one string, so that one comparison covers the whole
// object. std::to_string prints floating values with six decimals; a smaller change would go
// unseen.
std::string State(const fx::TestItem& i) {
  return std::to_string(i.m_fWidth) + "|" + std::to_string(i.m_nColor) + "|" + i.m_strLabel +
         "|" + std::to_string(i.m_point[0]) + "," + std::to_string(i.m_point[1]) + "|" +
         i.GetName();
}

class QvcmdDamaged : public ::testing::Test {
 protected:
  void SetUp() override { fx::RegisterAll(); }
  void TearDown() override { fx::UnregisterAll(); }
};

TEST_F(QvcmdDamaged, AttributeStreamsLoadWholeOrNotAtAll) {
  std::vector<Bytes> seeds;
  // The inner block closes and destroys the archive before the file's bytes are taken as a seed.
  auto store = [&](fx::TestItem& item) {
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      item.Serialize(ar);
      ar.Close();
    }
    seeds.push_back(file.Data());
  };
  {
    // Three seeds: an item as constructed, the same item with each attribute changed, and a
    // derived item whose label holds a comma and quotes.
    fx::TestItem a;
    store(a);
    a.m_fWidth = 0.25f;
    a.m_nColor = 2;
    // 270 characters do not fit the single length byte of a short string, so this seed also holds
    // the longer form of a length for the mutator to damage.
    a.m_strLabel = std::string(270, 'L');
    a.m_point[0] = 1e30;
    a.m_point[1] = -3;
    a.SetName("Item7");
    store(a);
    fx::WideItem w;
    w.m_strLabel = "wide, \"quoted\"";
    store(w);
  }
  ByteMutator mutator(0xA77B0001u);
  fx::Capture capture;  // version warnings go here
  std::set<int> causes;
  size_t loaded = 0;
  for (size_t k = 0; k < seeds.size(); ++k)
    for (auto& m : mutator.Mutate(seeds[k], 1000)) {
      SCOPED_TRACE("seed " + std::to_string(k) + ": " + m.how);
      fx::TestItem item;
      // A fresh item has its point at 0, 0, so the 9 makes a fall back to defaults as visible as a
      // half-applied stream.
      item.m_strLabel = "old";
      item.m_point[0] = 9;
      const std::string old = State(item);
      CMemFile in(m.bytes.data(), m.bytes.size());
      CArchive ar(&in, CArchive::load);
      try {
        // A mutant that loads is only counted, since damage inside a number or a text still gives
        // a well-formed stream with other values. An exception of another type is not caught here
        // and fails the test.
        item.Serialize(ar);
        ++loaded;
      } catch (const CArchiveException& e) {
        causes.insert(e.m_cause);
        ASSERT_EQ(State(item), old);
      }
    }
  // Keeps the test from passing on refusals alone, which would say nothing about streams that
  // load.
  EXPECT_GT(loaded, 50u);
  // Equality, not inclusion: both causes have to turn up among the mutants, and a third one is an
  // error.
  EXPECT_EQ(causes, (std::set<int>{CArchiveException::endOfFile, CArchiveException::badSchema}));
}

// A stream damaged after its first records: before, they were applied one by
// one and the refused stream left them in the object.
TEST_F(QvcmdDamaged, RecordsBeforeADamagedOneAreNotApplied) {
  // Each stream starts with the version word 01 00; ids follow low byte first. E9 03 is 0x03E9 =
  // 1001 with the float 2.5 (00 00 20 40), a good record, and CF 07 is 1999, which has no
  // descriptor. The second stream stops where the end mark 00 00 belongs, and the third announces
  // 04 00 numbers for a point that has two.
  struct Case {
    const char* what;
    Bytes bytes;
    int cause;
  } cases[] = {
      {"unknown attribute after a width",
       {0x01, 0x00, 0xE9, 0x03, 0x00, 0x00, 0x20, 0x40, 0xCF, 0x07, 0x01, 0x00, 0x00, 0x00},
       CArchiveException::badSchema},
      {"no end mark after a label", {0x01, 0x00, 0xEB, 0x03, 0x03, 'n', 'e', 'w'},
       CArchiveException::endOfFile},
      {"four numbers in a point after a colour",
       {0x01, 0x00, 0xEA, 0x03, 0x02, 0x00, 0x00, 0x00, 0xEC, 0x03, 0x04, 0x00},
       CArchiveException::badSchema},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fx::TestItem item;
    const std::string old = State(item);
    CMemFile in(c.bytes.data(), c.bytes.size());
    CArchive ar(&in, CArchive::load);
    // Stays -1 when nothing is thrown, so a stream that loads fails the comparison below.
    int cause = -1;
    try {
      item.Serialize(ar);
    } catch (const CArchiveException& e) {
      cause = e.m_cause;
    }
    EXPECT_EQ(cause, c.cause);
    EXPECT_EQ(State(item), old);
  }
}

// The window record: every cut of it is refused and keeps the old window.
TEST_F(QvcmdDamaged, EveryCutOfAWindowRecordKeepsTheWindow) {
  CQvDocumentInfo info(1, 2);
  QvSetDocumentRect(&info, 10, 20, 300, -1);
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    info.Serialize(ar);
    ar.Close();
  }
  const Bytes bytes = file.Data();
  // The loop tries the lengths 0 to 19. The fixed size makes a change of the record's layout show
  // up here first.
  ASSERT_EQ(bytes.size(), 20u);
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    CQvDocumentInfo kept(0, 1);
    // Each of the six values differs from the stored one in its place, so a single member taken
    // from a cut record is noticed.
    QvSetDocumentRect(&kept, 5, 6, 7, 8);
    CMemFile in(bytes.data(), n);
    CArchive ar(&in, CArchive::load);
    EXPECT_THROW(kept.Serialize(ar), CArchiveException);
    EXPECT_EQ(std::vector<int32_t>({kept.m_nHide, kept.m_nShow, kept.m_nLeft, kept.m_nTop,
                                    kept.m_nWidth, kept.m_nHeight}),
              std::vector<int32_t>({0, 1, 5, 6, 7, 8}));
  }
  // The uncut record loads, which shows that the cuts were refused for their length and not for
  // their content.
  CQvDocumentInfo back;
  CMemFile in(bytes.data(), bytes.size());
  CArchive ar(&in, CArchive::load);
  back.Serialize(ar);
  EXPECT_EQ(std::vector<int32_t>({back.m_nHide, back.m_nShow, back.m_nLeft, back.m_nTop,
                                  back.m_nWidth, back.m_nHeight}),
            std::vector<int32_t>({1, 2, 10, 20, 300, -1}));
}

// ---------------------------------------------------------------- text

const uint16_t kBlockIds[] = {fx::kWidth, fx::kLabel, fx::kColor, fx::kPoint, 0};
// The count includes the closing 0: four ids and the end mark make 5.
const QV_ATTR_ID_LIST kBlockList = {5, kBlockIds};
CQvTypeRecord g_block;

class QvcmdDamagedText : public QvcmdDamaged {
 protected:
  // The framework's types come first, then the module, then the command type; TearDown undoes them
  // in reverse.
  void SetUp() override {
    QvcmdDamaged::SetUp();
    QVCMDINIT();
    ASSERT_EQ(QvRegisterType(&g_block, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr,
                             &kBlockList, "DrawBlock", "DrawBlock"),
              1);
  }
  void TearDown() override {
    QvUnregisterType(&g_block);
    QVCMDEXIT();
    QvcmdDamaged::TearDown();
  }
};

// Writes a parsed statement back as a line: a space before the first argument, a comma and a space
// before later ones. The arguments A=plain and B=a b of Cmd become Cmd A=plain, B="a b".
std::string Rewritten(const QvCommandStatement& st) {
  std::string line = st.name;
  for (size_t k = 0; k < st.args.size(); ++k)
    line += (k ? ", " : " ") + st.args[k].first + "=" + QvQuoteCommandValue(st.args[k].second);
  return line;
}

TEST_F(QvcmdDamagedText, StatementsParseAndReadBackOrGiveTheirReason) {
  std::vector<std::string> lines = {
      "DrawBlock Width=3, Label=\"A, B=\\\"C\\\"\", Color=Blue",
      "DrawBlock Label=\"back\\\\slash # not a comment\", Point=\"1, 2\"  # done",
      "SetSheetSpecs RowHeight=20, Show=Maximized, Top=Auto, Name=DS1, Type=DataSheet",
      "Undo",
      "DrawBlock 1004=\"1, 2\", 1003=x",
  };
  // The complete texts of the fixed reasons. One more reason contains the subcommand's name, so it
  // is compared by its beginning below.
  const std::set<std::string> reasons = {
      "a statement begins with a command name",
      "a subcommand name is missing",
      "a quoted value does not end on its line",
      "an expression in parentheses needs a script to be evaluated",
      "a value is missing",
      "subcommands are separated by commas",
      "one statement per line",
  };
  ByteMutator mutator(0x7E470001u);
  fx::Capture capture;
  size_t parsed = 0, built = 0;
  std::set<std::string> seen;
  for (size_t k = 0; k < lines.size(); ++k) {
    Bytes seed(lines[k].begin(), lines[k].end());
    for (auto& m : mutator.Mutate(seed, 900)) {
      const std::string line(m.bytes.begin(), m.bytes.end());
      SCOPED_TRACE("line " + std::to_string(k) + ": " + m.how + ": " + line);
      QvCommandStatement st;
      std::string error;
      if (!QvParseCommandStatement(line, st, &error)) {
        // rfind with position 0 tests whether the error starts with the given text.
        ASSERT_TRUE(reasons.count(error) || error.rfind("'=' must follow the subcommand ", 0) == 0)
            << error;
        // Ten characters are enough to tell the reasons apart, and they cut off the subcommand's
        // name, so that reason counts once however many names the mutants produce.
        seen.insert(error.substr(0, 10));
      } else {
        ++parsed;
        QvCommandStatement again;
        std::string why;
        ASSERT_TRUE(QvParseCommandStatement(Rewritten(st), again, &why)) << why;
        ASSERT_EQ(again.name, st.name);
        ASSERT_EQ(again.args, st.args);
      }
      std::string buildError;
      // Building asks for more than parsing: a line can be well formed and still name an unknown
      // command or subcommand. It therefore has its own count and a lower limit.
      CQvRef<CQvCommand> c(QvCommandFromText(line, &buildError));
      if (c) {
        ++built;
        EXPECT_TRUE(buildError.empty());
        // What the framework writes of it reads back to the same command.
        const std::string written = c->GetScriptText();
        CQvRef<CQvCommand> again(QvCommandFromText(written, &buildError));
        ASSERT_TRUE(again) << written << ": " << buildError;
        // Compared with the first written text and not with the line, because writing may reorder
        // arguments and replace numbers by names.
        ASSERT_EQ(again->GetScriptText(), written);
      } else {
        EXPECT_FALSE(buildError.empty());
      }
      capture.Clear();
    }
  }
  // Lower limits against an empty success: enough mutants have to survive parsing and building,
  // and at least five of the eight kinds of reason have to occur.
  EXPECT_GT(parsed, 200u);
  EXPECT_GT(built, 50u);
  EXPECT_GE(seen.size(), 5u);
}

}  // namespace
