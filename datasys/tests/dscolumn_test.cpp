// Columns: construction, values, the column record's bytes, attributes
// through the framework, and the registered types.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/classlib/modules.h"
#include "../platform/win/modload.h"
#include "archive.h"
#include "dscolumn.h"
#include "file.h"
#include "qvexcept.h"
#include "qvtype.h"

namespace {

// Supplies the texts for special cells while a CDynLinkLibrary built on it exists. In CellTexts
// the empty number shows 50003, infinity shows 50002 and a missing character cell shows 50006.
// False means that the id has no text here.
bool ProgramStrings(unsigned id, std::string& text) {
  switch (id) {
    case 50001: text = "NaN"; return true;
    case 50002: text = "M"; return true;
    case 50003: text = " "; return true;
    case 50006: text = "_"; return true;
    default: return false;
  }
}

// Owns one reference for the length of a scope, so the object goes away even when an ASSERT
// returns early or an exception passes. Helpers take the bare pointer p and leave the count alone.
template <class T>
struct Held {
  T* p;
  Held() : p(new T) { p->AddRef(); }
  ~Held() { p->Release(); }
  T* operator->() const { return p; }
};

std::vector<uint8_t> Store(CQvDSColumn* column) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    column->Serialize(ar);
    // An archive buffers what it is given, so it is closed, and its scope ended, before the file's
    // bytes are taken.
    ar.Close();
  }
  return file.Data();
}

void Load(CQvDSColumn* column, const std::vector<uint8_t>& bytes) {
  CMemFile file(bytes.data(), bytes.size());
  CArchive ar(&file, CArchive::load);
  // Exceptions from a refused record pass straight through; the damaged record test relies on
  // seeing them.
  column->Serialize(ar);
}

float F(uint32_t bits) {
  float f;
  // Copying the bits keeps the exact pattern, which matters for the empty value and for infinity.
  std::memcpy(&f, &bits, 4);
  return f;
}

TEST(Column, NewColumnsTakeTheModuleDefaults) {
  Held<CQvDSFloatColumnObject> f;
  Held<CQvDSStringColumnObject> s;
  EXPECT_EQ(f->GetJustification(), 'R');
  EXPECT_EQ(f->GetWidth(), 12.0f);
  EXPECT_EQ(f->GetPrecision(), 2);
  EXPECT_EQ(f->GetFormatType(), 'D');
  EXPECT_EQ(f->GetDataType(), 'F');
  EXPECT_EQ(s->GetFormatType(), 'C');
  EXPECT_EQ(s->GetDataType(), 'S');
  EXPECT_EQ(f->GetTag(), 1);
  EXPECT_EQ(f->GetLength(), 0);
  EXPECT_EQ(f->GetColumnNumber(), 0);
  EXPECT_EQ(f->GetSheet(), nullptr);
  // The fraction is cut off and not rounded, otherwise 12.9 would become 13.
  f->SetWidth(12.9f);
  EXPECT_EQ(f->GetWidth(), 12.0f);
  EXPECT_THROW(f->SetJustification('X'), CQvException);
}

TEST(Column, SettingARowBeyondTheEndFillsWithMissingValues) {
  Held<CQvDSFloatColumnObject> f;
  f->SetFloat(5, 2.5f);
  EXPECT_EQ(f->GetLength(), 5);
  for (int32_t r = 1; r <= 4; ++r) EXPECT_EQ(f->IsCellMissing(r), 1) << r;
  EXPECT_EQ(f->IsCellMissing(5), 0);
  // Starts at 0 so that the NaN below proves the failed read still wrote its result.
  float out = 0;
  EXPECT_NE(f->GetFloat(6, &out), 0);
  EXPECT_TRUE(std::isnan(out));
  Held<CQvDSStringColumnObject> s;
  s->SetString(2, "abc");
  EXPECT_EQ(s->GetLength(), 2);
  EXPECT_EQ(s->IsCellMissing(1), 1);
  EXPECT_EQ(s->IsCellMissing(2), 0);
}

TEST(Column, CellTexts) {
  // Must outlive the GetCellText calls, since the texts for missing and special cells come from
  // its strings.
  CDynLinkLibrary program("vexo", ProgramStrings);
  Held<CQvDSFloatColumnObject> f;
  f->SetFloat(1, -1234.5f);
  f->SetFloat(2, F(QvEmptyFloatBits));
  // These bits are positive infinity.
  f->SetFloat(3, F(0x7F800000u));
  f->SetFormatType('$');
  std::string text;
  f->GetCellText(1, text);
  // The $ format puts a negative amount in parentheses and groups the thousands; the two decimals
  // are the column's default precision.
  EXPECT_EQ(text, "($1,234.50)");
  f->GetCellText(2, text);
  EXPECT_EQ(text, " ");
  f->GetCellText(3, text);
  EXPECT_EQ(text, "M");
  // Past its end a numeric column gives no text at all, whereas the character column below gives
  // the missing text for row 9 just as it does for the unset row 1.
  f->GetCellText(4, text);
  EXPECT_EQ(text, "");
  Held<CQvDSStringColumnObject> s;
  s->SetString(2, "New York");
  s->GetCellText(1, text);
  EXPECT_EQ(text, "_");
  s->GetCellText(2, text);
  EXPECT_EQ(text, "New York");
  s->GetCellText(9, text);
  EXPECT_EQ(text, "_");
  // What the cells hold, the missing text not among it.
  EXPECT_EQ(s->GetString(1), "");
  EXPECT_EQ(s->GetString(2), "New York");
  EXPECT_EQ(s->GetString(9), "");
  s->SetString(3, std::string(40, 'x').c_str());
  EXPECT_EQ(s->GetString(3), std::string(31, 'x')) << "a cell keeps 31 characters";
}

TEST(Column, RecordBytes) {
  Held<CQvDSFloatColumnObject> f;
  f->SetDescription("abc");
  // Four zero bytes, justification R, format D, width 12, precision 2, the description's length as
  // two bytes with the low one first, its three characters, and a final 0 because no values
  // follow: 14 bytes.
  std::vector<uint8_t> expect = {0, 0, 0, 0, 'R', 'D', 12, 2, 3, 0, 'a', 'b', 'c', 0};
  EXPECT_EQ(Store(f.p), expect);
  EXPECT_EQ(f->GetStorageSize(), 14);
  f->SetFloat(1, 1.0f);
  f->SetFloat(2, 2.0f);
  f->SetFloat(3, -0.5f);
  std::vector<uint8_t> bytes = Store(f.p);
  // The first 13 bytes are as before. Then come the flag (1), the count (4), the type (1) and
  // three floats (12), which makes 31.
  ASSERT_EQ(bytes.size(), 31u);
  EXPECT_EQ(f->GetStorageSize(), 31);
  // The flag is now 1, the count 3 is stored low byte first, and so are the floats: 1.0 is
  // 0x3F800000 and therefore ends in 0x80, 0x3F.
  const std::vector<uint8_t> tail = {1, 3, 0, 0, 0, 'F', 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0xBF};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 13, bytes.end()), tail);

  Held<CQvDSFloatColumnObject> back;
  Load(back.p, bytes);
  EXPECT_EQ(Store(back.p), bytes);
  // The loaded vector belongs to the column alone; a leftover count from reading would keep it
  // from being freed.
  EXPECT_EQ(back->GetVector()->refCount, 1);
  std::string d;
  back->GetDescription(d);
  EXPECT_EQ(d, "abc");
}

TEST(Column, StringRecordCarriesTheVersionWord) {
  Held<CQvDSStringColumnObject> s;
  s->SetString(1, "x");
  std::vector<uint8_t> bytes = Store(s.p);
  const uint16_t version = CQvDSStringColumnObject::typeInfo.GetVersion();
  // The version word (2), a head with an empty description (10), the flag (1), the count and type
  // (5) and one 32-byte cell: 50 bytes.
  ASSERT_EQ(bytes.size(), 2u + 10 + 1 + 5 + 32);
  EXPECT_EQ(bytes[0] | (bytes[1] << 8), version);
  // Another version word still loads.
  bytes[0] ^= 0x55;
  Held<CQvDSStringColumnObject> back;
  EXPECT_NO_THROW(Load(back.p, bytes));
  std::string text;
  back->GetCellText(1, text);
  EXPECT_EQ(text, "x");
}

TEST(Column, DamagedRecordsAreRefusedBeforeTheyAllocate) {
  Held<CQvDSStringColumnObject> s;
  s->SetString(1, "text");
  std::vector<uint8_t> stringRecord = Store(s.p);
  // A character vector in a numeric column's record.
  std::vector<uint8_t> wrongType(stringRecord.begin() + 2, stringRecord.end());
  Held<CQvDSFloatColumnObject> f;
  // Without its version word the character record has the numeric layout, so everything up to the
  // type byte reads well and it is the S that gets it refused.
  EXPECT_THROW(Load(f.p, wrongType), CQvException);
  EXPECT_EQ(f->GetVector(), nullptr);

  // A count far beyond the bytes that follow.
  std::vector<uint8_t> huge = {0, 0, 0, 0, 'L', 'D', 9, 3, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0x7F, 'F', 1, 2, 3, 4};
  Held<CQvDSFloatColumnObject> g;
  const char justification = g->GetJustification();
  const float width = g->GetWidth();
  // The check after the refusal proves something only if the record's L differs from what the
  // column already has; its width of 9 differs from the default 12 likewise.
  ASSERT_NE(justification, 'L');
  // The count is 0x7FFFFFFF but only four bytes, one float, follow. This ends as the archive's own
  // exception, not as the CQvException a wrong type gives.
  EXPECT_THROW(Load(g.p, huge), CArchiveException);
  EXPECT_EQ(g->GetVector(), nullptr);
  // Nothing of the refused record reaches the column, not even what was
  // read before the values.
  EXPECT_EQ(g->GetJustification(), justification);
  EXPECT_EQ(g->GetWidth(), width);
}

TEST(Column, DeletingAllRowsDropsTheVector) {
  Held<CQvDSFloatColumnObject> f;
  for (int32_t r = 1; r <= 4; ++r) f->SetFloat(r, static_cast<float>(r));
  // Rows 2 and 3 become new missing rows, and the old rows 2 to 4 move to 4 to 6.
  f->InsertRows(2, 2);
  EXPECT_EQ(f->GetLength(), 6);
  EXPECT_EQ(f->IsCellMissing(2), 1);
  f->DeleteRows(1, 6);
  EXPECT_EQ(f->GetLength(), 0);
  // A column without rows holds no vector, the same state as a new one, so callers of GetVector
  // must expect null.
  EXPECT_EQ(f->GetVector(), nullptr);
}

TEST(Column, SharingValues) {
  Held<CQvDSFloatColumnObject> src, empty, two;
  for (int32_t r = 1; r <= 3; ++r) src->SetFloat(r, static_cast<float>(r));
  // A column without values takes the source's vector itself, which then counts two holders. The
  // copy is put off until one of them writes.
  empty->ShareValuesOf(src.p);
  EXPECT_EQ(empty->GetVector(), src->GetVector());
  EXPECT_EQ(src->GetVector()->refCount, 2);
  // A change made through one holder leaves the other's values alone.
  empty->SetFloat(1, 9.0f);
  EXPECT_NE(empty->GetVector(), src->GetVector());
  float v;
  src->GetFloat(1, &v);
  EXPECT_EQ(v, 1.0f);

  two->SetFloat(1, 7.0f);
  two->SetFloat(2, 8.0f);
  // A column that already has values gets the source's appended: 2 and 3 rows make 5, and row 3
  // holds the source's first value.
  two->ShareValuesOf(src.p);
  EXPECT_EQ(two->GetLength(), 5);
  two->GetFloat(3, &v);
  EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(src->GetLength(), 3);

  Held<CQvDSStringColumnObject> s;
  try {
    s->ShareValuesOf(src.p);
    FAIL();
  } catch (const CQvException& e) {
    EXPECT_EQ(e.GetMessageId(), 97);
  }
}

TEST(Column, VectorsOfAnotherTypeAreRefused) {
  Held<CQvDSFloatColumnObject> f;
  DSVector* longs = NewDSVector(2, 'L');
  EXPECT_THROW(f->SetVector(longs), CQvException);
  // A refused vector gains no reference and stays the caller's to free. An accepted one, as below,
  // is held by the column, so the test must not free it.
  EXPECT_EQ(longs->refCount, 0);
  FreeDSVector(&longs);
  DSVector* floats = NewDSVector(2, 'F');
  f->SetVector(floats);
  EXPECT_EQ(floats->refCount, 1);
  f->SetVector(floats);  // storing the vector held is harmless
  EXPECT_EQ(floats->refCount, 1);
  EXPECT_EQ(f->GetLength(), 2);
}

int32_t ReadAttr(CQvAttrObject* o, uint16_t id) {
  // The last argument of QvGetSetAttribute picks the direction, 1 to read and 0 to write; an
  // answer of 0 means the attribute was not handled.
  CQvAttrValue v(id);
  EXPECT_NE(QvGetSetAttribute(o, &v, 1), 0) << id;
  return v.GetLong();
}

void WriteAttr(CQvAttrObject* o, uint16_t id, int32_t value) {
  CQvAttrValue v(id);
  v.SetLong(value);
  EXPECT_NE(QvGetSetAttribute(o, &v, 0), 0) << id;
}

TEST(ColumnObject, NumberedAttributes) {
  Held<CQvDSFloatColumnObject> f;
  // Attribute 44 carries the format letter as a number: 0 stands for M and 2 for S.
  WriteAttr(f.p, 44, 0);
  EXPECT_EQ(f->GetFormatType(), 'M');
  f->SetFormatType('S');
  EXPECT_EQ(ReadAttr(f.p, 44), 2);
  WriteAttr(f.p, 42, 5);
  EXPECT_EQ(f->GetPrecision(), 5);
  EXPECT_EQ(ReadAttr(f.p, 42), 5);
  WriteAttr(f.p, 39, 2);
  EXPECT_EQ(f->GetJustification(), 'R');
  // For attribute 39, 0 is L and 2 is R. A number outside the known ones falls back to L, where
  // SetJustification would throw for an unknown letter.
  WriteAttr(f.p, 39, 7);
  EXPECT_EQ(f->GetJustification(), 'L');
  EXPECT_EQ(ReadAttr(f.p, 39), 0);
  WriteAttr(f.p, 41, 20);
  EXPECT_EQ(f->GetWidth(), 20.0f);
  CQvAttrValue note(25);
  note.SetString("speed in m/s");
  QvGetSetAttribute(f.p, &note, 0);
  std::string d;
  f->GetDescription(d);
  EXPECT_EQ(d, "speed in m/s");
}

TEST(ColumnObject, CopiesKeepTheAttributes) {
  Held<CQvDSFloatColumnObject> f;
  f->SetFormatType('$');
  f->SetPrecision(4);
  f->SetDescription("d");
  f->SetJustification('C');
  CQvObject* copy = f->CreateCopy();
  auto* c = dynamic_cast<CQvDSFloatColumnObject*>(copy);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetFormatType(), '$');
  EXPECT_EQ(c->GetPrecision(), 4);
  EXPECT_EQ(c->GetJustification(), 'C');
  std::string d;
  c->GetDescription(d);
  EXPECT_EQ(d, "d");
  // The copy arrives without a reference, so taking one and releasing it destroys the copy.
  copy->AddRef();
  copy->Release();
}

TEST(ColumnObject, TypesAreRegisteredAtLoad) {
  CQvTypeRecord* column = QvGetType("Column");
  CQvTypeRecord* numeric = QvGetType("FLOATCOL");
  CQvTypeRecord* character = QvGetType("STRINGCOL");
  ASSERT_NE(column, nullptr);
  ASSERT_NE(numeric, nullptr);
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(column->GetParent(), &CQvAttrObject::typeInfo);
  EXPECT_EQ(numeric->GetParent(), column);
  EXPECT_EQ(character->GetParent(), column);
  EXPECT_EQ(column->GetFlags(), 8);
  EXPECT_EQ(column->GetAttributeIds(), (std::vector<uint16_t>{37, 25, 41, 39}));
  // Each type lists only the attributes it adds. A numeric column still answers 25, 39 and 41, as
  // the numbered attribute test shows, through its parent.
  EXPECT_EQ(numeric->GetAttributeIds(), (std::vector<uint16_t>{44, 46, 42}));
  EXPECT_EQ(character->GetAttributeIds(), (std::vector<uint16_t>{45, 47}));
  ASSERT_FALSE(numeric->GetPages().empty());
  EXPECT_EQ(numeric->GetPages()[0]->GetCaption(), "Numeric Column");
  EXPECT_EQ(character->GetPages()[0]->GetCaption(), "Character Column");
  // Creates the object from its type record alone, without naming the class; the cast then shows
  // which class was registered.
  CQvObject* made = QvNewObjectOfType(character, 0);
  EXPECT_NE(dynamic_cast<CQvDSStringColumnObject*>(made), nullptr);
  made->AddRef();
  made->Release();
  EXPECT_STREQ(DSGetFloatColumnDataType().quotedTypeName, "\"FLOATCOL\"");
  EXPECT_EQ(DSGetStringColumnDataType().displayStringId, 45001);
}

TEST(ColumnObject, AdaptersComeFromTheLoadedEditorOnly) {
  // Read before the module directory is redirected, because the fixture library is copied from
  // here.
  const std::string bin = QvGetModuleDirectory();
  // The process id keeps test runs going on at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("vexo-qvded-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::filesystem::path(bin) / "dsqvded_fixture.so", dir / "qvded.so");
  QvSetModuleDirectory(dir.string());
  Held<CQvDSFloatColumnObject> f;
  Held<CQvDSStringColumnObject> s;
  CQvObject asker;
  // Present in the module directory but not loaded: no adapter, and the
  // query does not load it.
  EXPECT_EQ(f->GetEditorAdapter(&asker), nullptr);
  // RTLD_NOLOAD gives a handle only for a library that is already loaded, so null proves the query
  // above did not load it.
  EXPECT_EQ(dlopen((dir / "qvded.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  void* editor = dlopen((dir / "qvded.so").c_str(), RTLD_NOW);
  ASSERT_NE(editor, nullptr);
  // The fixture answers with the column's own address for a numeric column and the address plus
  // one for a character column, which tells the two apart. The results are only compared, never
  // used as objects.
  EXPECT_EQ(static_cast<void*>(f->GetEditorAdapter(&asker)), static_cast<void*>(f.p));
  EXPECT_EQ(static_cast<void*>(s->GetEditorAdapter(&asker)),
            static_cast<void*>(reinterpret_cast<char*>(s.p) + 1));
  EXPECT_EQ(f->GetEditorAdapter(nullptr), nullptr);
  dlclose(editor);
  // Asking again after the close shows that the column neither keeps the library loaded nor
  // remembers an adapter from it.
  EXPECT_EQ(f->GetEditorAdapter(&asker), nullptr);
  QvSetModuleDirectory("");
  std::filesystem::remove_all(dir);
}

TEST(ColumnNames, ColumnsOutsideASheetCannotBeRenamed) {
  Held<CQvDSFloatColumnObject> f;
  EXPECT_EQ(f->SetName("x"), 0);
  // Filled beforehand to show that GetName clears the text when there is no name.
  std::string name = "unchanged";
  f->GetName(name);
  EXPECT_EQ(name, "");
}

}  // namespace

namespace {

TEST(Column, TagThroughThePlainExports) {
  Held<CQvDSFloatColumnObject> f;
  EXPECT_EQ(SetTag(77, f.p), 77);
  EXPECT_EQ(GetTag(f.p), 77);
  EXPECT_EQ(f->GetTag(), 77);
  // The plain functions accept a null column and answer 0, even when a tag is being set.
  EXPECT_EQ(GetTag(nullptr), 0);
  EXPECT_EQ(SetTag(5, nullptr), 0);
}

}  // namespace
