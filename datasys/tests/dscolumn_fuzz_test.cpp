// Damaged column records, mutated from records numeric and character
// columns wrote. A record either loads or is refused with the unreadable
// column message, the memory message or the archive's end of file; a
// refused record never touches the values the column had.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../platform/classlib/tests/bytemutator.h"
#include "archive.h"
#include "dscolumn.h"
#include "dsvector.h"
#include "file.h"
#include "qvexcept.h"

namespace {

using vexo::testing::ByteMutator;
using vexo::testing::Bytes;

template <class T>
struct Held {
  T* p;
  Held() : p(new T) { p->AddRef(); }
  ~Held() { p->Release(); }
  T* operator->() const { return p; }
};

Bytes Store(CQvDSColumn* column) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    column->Serialize(ar);
    ar.Close();
  }
  return file.Data();
}

// The values of a column as text, read the way the sheet reads them.
std::string Values(CQvDSColumn* c) {
  std::string t = std::to_string(c->GetLength()) + ":";
  const DSVector* v = c->GetVector();
  for (int32_t r = 1; v && r <= c->GetLength(); ++r) {
    if (v->type == 'S') {
      char cell[32];
      EXPECT_EQ(GetDSVectorString(v, r, cell), kDSOk);
      EXPECT_LT(std::strlen(cell), 32u);
      t += std::string(cell) + "|";
    } else {
      float f = 0;
      EXPECT_EQ(GetDSVectorFloat(v, r, &f), kDSOk);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      t += std::to_string(bits) + "|";
    }
  }
  return t;
}

// The record's settings of a column as text.
std::string Settings(CQvDSColumn* c) {
  std::string description;
  c->GetDescription(description);
  return std::to_string(static_cast<int>(c->GetJustification())) + "/" +
         std::to_string(static_cast<int>(c->GetFormatType())) + "/" +
         std::to_string(c->GetWidth()) + "/" + std::to_string(c->GetPrecision()) + "/" +
         description;
}

// What reading answered: "" when it loaded.
template <class Column>
std::string ReadInto(Column* c, const Bytes& bytes) {
  try {
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    c->Serialize(ar);
  } catch (const CQvException& e) {
    return std::to_string(e.GetMessageId()) + " " + (e.GetArgCount() ? e.GetArg(0) : "");
  } catch (const CArchiveException& e) {
    return "archive " + std::to_string(e.m_cause);
  }
  return "";
}

template <class Column>
std::set<std::string> ReadMutants(const std::vector<Bytes>& seeds, uint32_t seed,
                                  void (*fillOld)(Column*)) {
  ByteMutator mutator(seed);
  std::set<std::string> refusals;
  for (size_t k = 0; k < seeds.size(); ++k)
    for (auto& m : mutator.Mutate(seeds[k], 700)) {
      SCOPED_TRACE("seed " + std::to_string(k) + ": " + m.how);
      Held<Column> c;
      fillOld(c.p);
      const DSVector* oldVector = c->GetVector();
      const std::string old = Values(c.p);
      const std::string settings = Settings(c.p);
      std::string why = ReadInto(c.p, m.bytes);
      if (why.empty()) {
        Values(c.p);  // every cell of what loaded reads
        continue;
      }
      refusals.insert(why);
      EXPECT_EQ(c->GetVector(), oldVector) << why;
      EXPECT_EQ(Values(c.p), old) << why;
      EXPECT_EQ(Settings(c.p), settings) << why;
      if (::testing::Test::HasFailure()) return refusals;
    }
  return refusals;
}

const std::set<std::string> kKnown = {"10464 0", "20046 ",
                                      "archive " + std::to_string(CArchiveException::endOfFile)};

TEST(ColumnDamaged, NumericRecords) {
  std::vector<Bytes> seeds;
  {
    Held<CQvDSFloatColumnObject> c;
    seeds.push_back(Store(c.p));  // no values
    for (int32_t r = 1; r <= 5; ++r)
      if (r != 3) c->SetFloat(r, 1.5f * static_cast<float>(r));
    c->SetDescription("volts");
    seeds.push_back(Store(c.p));
    c->SetDescription(std::string(300, 'd'));
    for (int32_t r = 6; r <= 40; ++r) c->SetFloat(r, -static_cast<float>(r));
    seeds.push_back(Store(c.p));
  }
  auto refusals = ReadMutants<CQvDSFloatColumnObject>(seeds, 0xC01F0001u, [](CQvDSFloatColumnObject* c) {
    c->SetFloat(1, 42.0f);
    c->SetFloat(2, 43.0f);
  });
  for (const std::string& r : refusals) EXPECT_TRUE(kKnown.count(r)) << r;
  EXPECT_TRUE(refusals.count("10464 0"));
}

TEST(ColumnDamaged, CharacterRecords) {
  std::vector<Bytes> seeds;
  {
    Held<CQvDSStringColumnObject> c;
    seeds.push_back(Store(c.p));
    c->SetString(1, "alpha");
    c->SetString(3, std::string(31, 'z').c_str());
    c->SetDescription("places");
    seeds.push_back(Store(c.p));
  }
  auto refusals = ReadMutants<CQvDSStringColumnObject>(
      seeds, 0xC01F0002u, [](CQvDSStringColumnObject* c) { c->SetString(1, "kept"); });
  for (const std::string& r : refusals) EXPECT_TRUE(kKnown.count(r)) << r;
  EXPECT_TRUE(refusals.count("10464 0"));
}

// Records the mutation runs found answered with an internal error: they are
// a damaged file's, and say so.
TEST(ColumnDamaged, FoundCasesGiveTheUnreadableColumnMessage) {
  const Bytes head = {0, 0, 0, 0, 'R', 'D', 12, 2, 0, 0, 1};
  struct Case {
    const char* what;
    Bytes values;  // count and type after the record's head
    std::string raised;
  } cases[] = {
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 'F'}, "10464 0"},
      {"character values in a numeric column", {1, 0, 0, 0, 'S'}, "10464 0"},
      {"unknown value type", {1, 0, 0, 0, 'X', 0, 0, 0, 0}, "10464 0"},
      {"no values, any type", {0, 0, 0, 0, 'X'}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = head;
    bytes.insert(bytes.end(), c.values.begin(), c.values.end());
    Held<CQvDSFloatColumnObject> col;
    col->SetFloat(1, 5.0f);
    const DSVector* old = col->GetVector();
    const std::string settings = Settings(col.p);
    EXPECT_EQ(ReadInto(col.p, bytes), c.raised);
    if (!c.raised.empty()) {
      // Nothing of a refused record reaches the column.
      EXPECT_EQ(col->GetVector(), old);
      EXPECT_EQ(Settings(col.p), settings);
    }
  }
}

}  // namespace
