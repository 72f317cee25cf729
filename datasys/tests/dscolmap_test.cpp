// The column map: numbering after insertion and removal, names, the column
// cursor, the limits; and what a column in a sheet tells its sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dscolmap.h"
#include "qvexcept.h"

namespace {

// The least a sheet does for its columns: renames through the map and notes
// what it was told.
class RecordingSheet : public CQvDSColumnOwner {
 public:
  // Filled in by the fixture once the map exists, as the map's constructor already needs the
  // sheet. Borrowed: the sheet takes no reference, and RenameColumnTo uses it without a null
  // check.
  CQvDSColMap* map = nullptr;
  std::vector<std::string> calls;
  CQvMetaDocument* GetSheetDocument() override { return nullptr; }
  // The call is noted before the map acts, so a refused rename is recorded too. A column without a
  // name has no old name to look up and is named by its number instead.
  int16_t RenameColumnTo(CQvDSColumn* column, const std::string& name) override {
    std::string old;
    column->GetName(old);
    calls.push_back("rename " + old + " " + name);
    return old.empty() ? static_cast<int16_t>(map->SetNameAt(column->GetColumnNumber(), name))
                       : static_cast<int16_t>(map->Rename(old, name));
  }
  void NotifyColumnChanged(CQvDSColumn* column, int16_t flag) override {
    calls.push_back("changed " + std::to_string(column->GetColumnNumber()));
  }
  void RefreshColumn(int16_t number) override { calls.push_back("refresh " + std::to_string(number)); }
  char GetDefaultJustification() const override { return 'L'; }
  int16_t GetDefaultColumnWidth() const override { return 0; }
  // ApplySheetDefaults leaves a column's precision of 2 alone when the sheet answers -1, while a
  // width of 0 is taken over as it stands.
  int16_t GetDefaultPrecision() const override { return -1; }
  char GetDefaultFormatType() const override { return 'C'; }
};

class ColumnMap : public ::testing::Test {
 protected:
  // The sheet is declared before the map, so it is built by the time its address is passed. The
  // reference taken here is the fixture's own, and the destructor gives it back while the sheet
  // still exists.
  ColumnMap() : map(new CQvDSColMap(&sheet)) {
    map->AddRef();
    sheet.map = map;
  }
  ~ColumnMap() override { map->Release(); }

  // A numeric column in a new socket at index, under name.
  CQvDSColumn* Put(int index, const std::string& name, bool insert = false) {
    // The column returned is borrowed: its socket holds it and the map holds the socket. A test
    // that removes the column and then looks at it must take its own reference first.
    auto* socket = new CQvDSColSocket(&sheet);
    auto* column = new CQvDSFloatColumnObject;
    socket->SetSocketColumn(column);
    int ok = insert ? map->InsertAt(index, socket, name) : map->SetAt(index, socket, name);
    EXPECT_EQ(ok, 1) << name;
    if (!ok) socket->Release();
    return column;
  }

  std::vector<std::string> Layout() {
    std::vector<std::string> out;
    for (int i = 1; i <= map->GetLastIndex(); ++i) {
      CQvDSColumn* c = map->GetColumnAt(i);
      std::string name;
      if (c) c->GetName(name);
      // The number comes from the column and not from the loop, so a column that moved without
      // being renumbered would show the wrong number after the @.
      out.push_back(c ? name + "@" + std::to_string(c->GetColumnNumber()) : "-");
    }
    return out;
  }

  RecordingSheet sheet;
  CQvDSColMap* map;
};

TEST_F(ColumnMap, InsertionRenumbersTheFollowingColumns) {
  Put(1, "a");
  Put(2, "b");
  Put(1, "c", true);
  EXPECT_EQ(Layout(), (std::vector<std::string>{"c@1", "a@2", "b@3"}));
  // A null socket opens an empty place: a moves from 2 to 3 and b from 3 to 4, while c stays at 1.
  map->InsertAt(2, nullptr, "");
  EXPECT_EQ(Layout(), (std::vector<std::string>{"c@1", "-", "a@3", "b@4"}));
  int index = 0;
  // Names are found whatever their case, and the index is the one after both insertions.
  ASSERT_EQ(map->IndexOfName("B", index), 1);
  EXPECT_EQ(index, 4);
}

TEST_F(ColumnMap, RemovalRenumbersAndDetaches) {
  CQvDSColumn* a = Put(1, "a");
  a->AddRef();
  Put(2, "b");
  Put(3, "c");
  map->RemoveNamed("a");
  EXPECT_EQ(Layout(), (std::vector<std::string>{"b@1", "c@2"}));
  // The column left with its socket: no number, no name, no sheet.
  EXPECT_EQ(a->GetColumnNumber(), 0);
  EXPECT_EQ(a->GetSheet(), nullptr);
  a->Release();
  // Only two columns are left, so a count of 5 reaches past the end and simply empties the map.
  map->RemoveAt(1, 5);
  EXPECT_EQ(map->GetSize(), 0);
}

TEST_F(ColumnMap, NamesStayUniqueAndMustExist) {
  Put(1, "a");
  Put(2, "b");
  // B clashes with b because case does not count. A clash answers 0 and changes neither name,
  // while an old name that is not in the map throws.
  EXPECT_EQ(map->Rename("a", "B"), 0);
  EXPECT_EQ(Layout(), (std::vector<std::string>{"a@1", "b@2"}));
  EXPECT_EQ(map->Rename("a", "x"), 1);
  EXPECT_EQ(Layout(), (std::vector<std::string>{"x@1", "b@2"}));
  int index = 0;
  EXPECT_EQ(map->IndexOfName("nothere", index), 0);
  EXPECT_THROW(map->IndexOfName("", index), CQvException);
  EXPECT_THROW(map->Rename("nothere", "y"), CQvException);
  std::string name;
  EXPECT_EQ(map->GetNameAt(2, name), 1);
  EXPECT_EQ(name, "b");
}

TEST_F(ColumnMap, LimitsAreInternalErrors) {
  EXPECT_EQ(map->GetMaximumIndex(), 16000);
  auto* socket = new CQvDSColSocket(&sheet);
  // This reference keeps the socket alive through both refusals, so the same one can be offered
  // twice.
  socket->AddRef();
  EXPECT_THROW(map->SetAt(16001, socket, "x"), CQvException);
  EXPECT_THROW(map->SetAt(0, socket, "x"), CQvException);
  CQvObject other;
  EXPECT_THROW(map->SetAt(1, &other, "x"), CQvException);
  socket->Release();
}

TEST_F(ColumnMap, NoColumnIsPushedPastTheLimit) {
  Put(16000, "last");
  // Opening a place at 1 would push the last column to 16001. This answers 0 instead of throwing,
  // and nothing moves.
  EXPECT_EQ(map->InsertAt(1, nullptr, ""), 0);
  EXPECT_EQ(map->GetColumnAt(16000)->GetColumnNumber(), 16000);
}

TEST_F(ColumnMap, TheCursorVisitsColumnsOnly) {
  Put(1, "a");
  Put(3, "c");
  // Two kinds of gap are set up: place 2 has no socket at all, and place 4 has a socket without a
  // column. The cursor must skip both, in either direction.
  auto* empty = new CQvDSColSocket(&sheet);
  map->SetAt(4, empty, "");
  CQvYamCursor* cursor = nullptr;
  ASSERT_EQ(map->NewItemCursor(&cursor), 1);
  std::vector<int16_t> seen;
  for (cursor->First(); cursor->IsValid(); cursor->Next())
    seen.push_back(static_cast<CQvDSColumn*>(cursor->GetCurrent())->GetColumnNumber());
  EXPECT_EQ(seen, (std::vector<int16_t>{1, 3}));
  seen.clear();
  for (cursor->Last(); cursor->IsValid(); cursor->Prev())
    seen.push_back(static_cast<CQvDSColumn*>(cursor->GetCurrent())->GetColumnNumber());
  EXPECT_EQ(seen, (std::vector<int16_t>{3, 1}));
  cursor->Release();
}

TEST_F(ColumnMap, AColumnInASheetTellsItsSheet) {
  CQvDSColumn* b = Put(2, "b");
  auto* f = static_cast<CQvDSFloatColumnObject*>(b);
  // Drops whatever was noted while the column was put in, so the list compared below holds only
  // what the next three calls cause.
  sheet.calls.clear();
  f->SetFloat(3, 1.0f);
  EXPECT_EQ(f->SetName("speed"), 1);
  b->SetJustification('C');
  // The comparison is exact, so an extra, absent or reordered notice fails. The rename entry shows
  // that SetName goes through the sheet, which still reads the old name b at that moment.
  EXPECT_EQ(sheet.calls, (std::vector<std::string>{"changed 2", "rename b speed", "refresh 2",
                                                   "changed 2"}));
  std::string name;
  b->GetName(name);
  EXPECT_EQ(name, "speed");
  EXPECT_EQ(b->GetNameText(), "speed");
  CQvDSColumn::ApplySheetDefaults(&sheet, b);
  EXPECT_EQ(b->GetJustification(), 'L');
  EXPECT_EQ(b->GetWidth(), 0.0f);
  EXPECT_EQ(b->GetPrecision(), 2);
  EXPECT_EQ(b->GetFormatType(), 'D');
}

}  // namespace
