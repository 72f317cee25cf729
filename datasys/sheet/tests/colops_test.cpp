/*
 * Checks how column operations on a data sheet change positions, names, values and reported
 * errors. A test usually starts from the three columns made by ABC, applies an operation, then
 * compares the arrangement through Layout and single values through Cell. In a Layout text "-"
 * marks a position left empty. RaisedId runs a call and gives the message id it raised, or 0 when
 * it raised none, so refusals can be compared like values.
 */
#include "sheet_fixture.h"

namespace {

class ColumnOps : public SheetTest {
 protected:
  // Columns A, B, C at 1..3, each with one value: 1, 2, 3.
  CQvDataSheet* ABC(const char* name) {
    int32_t id = NewSheet(name);
    CQvDataSheet* s = Sheet(id);
    const char* names[] = {"A", "B", "C"};
    for (int16_t n = 1; n <= 3; ++n) {
      s->CreateColumn(n, names[n - 1], 'F', nullptr);
      // The value equals the column's first position, so after a move it shows which column's data
      // arrived.
      DSSetFloatCell(id, n, 1, static_cast<float>(n));
    }
    return s;
  }
  float Cell(CQvDataSheet* s, int16_t n, int32_t r = 1) {
    // Starts at 0, a value no test here expects, so a read that sets nothing fails its comparison.
    float v = 0;
    DSGetFloatCell(s->GetSheetId(), n, r, &v);
    return v;
  }
  using L = std::vector<std::string>;
};

TEST_F(ColumnOps, RemoveKeepsPositionsDeleteCloses) {
  CQvDataSheet* s = ABC("O1");
  s->RemoveColumns(2, 1);
  EXPECT_EQ(Layout(s), (L{"A", "-", "C"}));
  // Position 2 is already empty, so taking 3 away drops the count from 3 to 1, not to 2.
  s->RemoveColumns(3, 1);
  EXPECT_EQ(s->GetColumnCount(), 1);  // emptied slots at the end go
  CQvDataSheet* t = ABC("O2");
  // Unlike removal, deletion closes the gap: C moves to position 2 with its value, and its own
  // column number must follow.
  t->DeleteColumns(2, 1);
  EXPECT_EQ(Layout(t), (L{"A", "C"}));
  EXPECT_EQ(Cell(t, 2), 3.0f);
  CQvRef<CQvDSColumn> c;
  t->GetColumnNamed("C", c);
  EXPECT_EQ(c->GetColumnNumber(), 2);
  // Out-of-range first positions do nothing; 16000 itself can be touched.
  t->RemoveColumns(0, 1);
  t->DeleteColumns(16001, 1);
  EXPECT_EQ(Layout(t), (L{"A", "C"}));
  EXPECT_EQ(RaisedId([&] { t->TouchColumns(16000, 1); }), 0);
  // The arguments are a first position and a count, so 16000 with count 2 would reach 16001 and
  // raises 75.
  EXPECT_EQ(RaisedId([&] { t->TouchColumns(16000, 2); }), 75);
}

TEST_F(ColumnOps, InsertShiftsAndRenumbers) {
  CQvDataSheet* s = ABC("O3");
  s->SelectColumns(2, 3, 0);
  s->InsertColumn(1, nullptr, 0, nullptr);
  EXPECT_EQ(Layout(s), (L{"-", "A", "B", "C"}));
  CQvRef<CQvDSColumn> c;
  s->GetColumnNamed("C", c);
  EXPECT_EQ(c->GetColumnNumber(), 4);
  // The selection's by-number text is kept; by name it follows the new names.
  std::string byName;
  // B and C were selected and now sit at 3 and 4, yet the text still reads 2..3: it is not shifted
  // with them.
  s->GetSelectedColumnsText(byName, 0);
  EXPECT_EQ(byName, "2..3");
  EXPECT_EQ(RaisedId([&] { s->InsertColumn(2, "B", 'F', nullptr); }), -15);
}

TEST_F(ColumnOps, CreateAndRename) {
  CQvDataSheet* s = ABC("O4");
  EXPECT_EQ(RaisedId([&] { s->CreateColumn(2, "A", 'F', nullptr); }), -15);
  // Reusing a column's own name at its own position is no duplicate; the column takes the new type
  // and loses its values.
  s->CreateColumn(1, "A", 'S', nullptr);
  EXPECT_EQ(s->GetColumnType(1), 'S');
  EXPECT_EQ(s->PeekColumn(1)->GetLength(), 0);
  EXPECT_EQ(RaisedId([&] { s->RenameColumn(2, "A", 1); }), -15);
  // Keeping its own name is accepted, while another column's name raises -15 and a malformed one
  // 70.
  EXPECT_EQ(RaisedId([&] { s->RenameColumn(2, "B", 1); }), 0);
  EXPECT_EQ(RaisedId([&] { s->RenameColumn(2, "1x", 1); }), 70);
  EXPECT_EQ(s->RenameColumnNamed("nope", "D", 1), 0);  // no error, and no rename
  EXPECT_EQ(s->RenameColumnNamed("C", "D", 1), 1);
  EXPECT_EQ(Layout(s), (L{"A", "B", "D"}));
}

TEST_F(ColumnOps, CopySharesUntilWritten) {
  CQvDataSheet* s = ABC("O5");
  DSSetColumnDescription(s->GetSheetId(), 1, "first");
  s->CopyColumn(1, 5, 1);
  // Equal pointers prove that the copy shares one vector. The write to column 5 below must
  // separate them first, or column 1 would change too.
  EXPECT_EQ(s->PeekColumn(5)->GetVector(), s->PeekColumn(1)->GetVector());
  std::string d;
  s->PeekColumn(5)->GetDescription(d);
  EXPECT_EQ(d, "first");
  DSSetFloatCell(s->GetSheetId(), 5, 1, 50.0f);
  EXPECT_EQ(Cell(s, 1), 1.0f);
  EXPECT_EQ(Cell(s, 5), 50.0f);
  // From another sheet that already has the name: no name, no values.
  CQvDataSheet* t = ABC("O6");
  // The target has its own "A", so the copied column arrives unnamed instead of raising a
  // duplicate error.
  t->CopyColumnFrom(s, 1, 4, 0);
  std::string name;
  t->GetColumnName(4, name);
  EXPECT_EQ(name, "");
  EXPECT_EQ(t->PeekColumn(4)->GetLength(), 0);
}

TEST_F(ColumnOps, MoveAndTransfer) {
  CQvDataSheet* s = ABC("O7");
  // A lands on position 3 in place of C and leaves position 1 empty.
  s->MoveColumn(1, 3);
  EXPECT_EQ(Layout(s), (L{"-", "B", "A"}));
  EXPECT_EQ(Cell(s, 3), 1.0f);
  // A column given its own values stays as it was.
  s->TransferColumn(2, 2, 1);
  EXPECT_EQ(Layout(s), (L{"-", "B", "A"}));
  EXPECT_EQ(s->PeekColumn(2)->GetLength(), 1);
  // An empty source position gives nothing.
  s->TransferColumn(1, 2, 0);
  EXPECT_EQ(s->PeekColumn(2)->GetLength(), 1);
  // B then holds 2 and 1, and as A was the last column the count falls from 3 to 2.
  s->TransferColumn(3, 2, 1);  // B gets A's values after its own; A goes
  EXPECT_EQ(s->PeekColumn(2)->GetLength(), 2);
  EXPECT_EQ(Cell(s, 2, 2), 1.0f);
  EXPECT_EQ(s->GetColumnCount(), 2);
  CQvDataSheet* t = Sheet(NewSheet("O8"));
  t->CreateColumn(1, "T", 'S', nullptr);
  // The source is numeric and T holds text, so the transfer is refused with 97.
  EXPECT_EQ(RaisedId([&] { t->TransferColumnFrom(s, 2, 1, 0); }), 97);
  // Moving between sheets: the target keeps the socket, the source is empty.
  t->MoveColumnFrom(s, 2, 3);
  EXPECT_EQ(s->PeekColumn(2), nullptr);
  ASSERT_TRUE(t->PeekColumn(3));
  EXPECT_EQ(Cell(t, 3, 2), 1.0f);
  std::string name;
  t->GetColumnName(3, name);
  EXPECT_EQ(name, "B");
}

TEST_F(ColumnOps, RemovalWhileSomeoneHoldsTheSocketChangesNothing) {
  CQvDataSheet* s = ABC("O9");
  CQvRef<CQvDSColSocket> held;
  s->GetOrCreateSocket(held, 2);
  // The range covers free columns too, but one held socket refuses the whole deletion, so neither
  // A nor C may go.
  EXPECT_EQ(RaisedId([&] { s->DeleteColumns(1, 3); }), 75);
  EXPECT_EQ(Layout(s), (L{"A", "B", "C"}));
}

TEST_F(ColumnOps, FrameworkChildren) {
  CQvDataSheet* s = ABC("O10");
  int16_t p = 0;
  // The return value tells whether such a child exists; the last position comes back through p.
  EXPECT_EQ(s->GetLastChildIndex("Column", &p), 1);
  EXPECT_EQ(p, 3);
  EXPECT_EQ(s->GetLastChildIndex("Graph", &p), 0);
  CQvObject* child = nullptr;
  EXPECT_EQ(s->GetChildByName("Column", "B", &child), 1);
  EXPECT_EQ(child, s->PeekColumn(2));
  CQvRef<CQvObject> made(QvNewObjectOfType(QvGetType("FLOATCOL"), 1));
  EXPECT_EQ(s->InsertChildAt("Column", 2, made.get(), "N"), 1);
  EXPECT_EQ(Layout(s), (L{"A", "N", "B", "C"}));
  // Children added this way obey the same unique-name rule as InsertColumn.
  EXPECT_EQ(RaisedId([&] { s->InsertChildAt("Column", 1, made.get(), "C"); }), -15);
  EXPECT_EQ(s->GetChildTypes(), std::vector<std::string>{"Column"});
}

TEST_F(ColumnOps, SheetAttributes) {
  CQvDataSheet* s = Sheet(NewSheet("At1"));
  CQvAttrValue v(35);
  CQvAttrRequest read = CQvAttrRequest::Read(&v);
  ASSERT_EQ(s->GetSetAttribute(&read, 0, 1), 1);
  EXPECT_EQ(v.GetLong(), 13);
  CQvAttrValue kind(149);
  // The written letter becomes the sheet's default kind: GetColumnType(1) reports it though this
  // test creates no column, and the copy below carries it over.
  kind.SetLong('S');
  CQvAttrRequest write = CQvAttrRequest::Write(&kind);
  ASSERT_EQ(s->GetSetAttribute(&write, 0, 0), 1);
  EXPECT_EQ(s->GetColumnType(1), 'S');
  CQvRef<CQvObject> copy(s->CreateCopy());
  auto* c = dynamic_cast<CQvDataSheet*>(copy.get());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetDefaultKind(), 'S');
  EXPECT_EQ(c->GetColumnCount(), 0);
}

}  // namespace
