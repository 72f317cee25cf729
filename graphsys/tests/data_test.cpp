// Readers and data iteration over real data-system sheets: blocks, missing
// values, row selections, statistics, change detection and cell blocks
// laid out over plots.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "gsdoc.h"
#include "gsfixture.h"

namespace {

// Fills data sheets through the DS calls, then reads them back directly through readers or through
// a plot that Bind ties to a sheet by name. A plot finds its data by its texts: texts[0] names the
// sheet, texts[1] onwards the columns of dimension 0 onwards, and texts[5] selects rows. Block
// walks deliver to Collect, which copies from the caller's buffer, so a Collected must point at a
// buffer the walk fills. The missing value here is the all-ones pattern, a NaN, so it shows
// through IsMissing or isnan and not through ==.
const float kMissing = std::bit_cast<float>(0xFFFFFFFFu);

// Gives n consecutive values from start: Range(5, 10) is 10 to 14, and n = 0 gives an empty
// vector. The values used here stay far below 2^24, so float holds them exactly and the tests may
// compare with ==.
std::vector<float> Range(int n, float start = 1.0f) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(start + static_cast<float>(i));
  return v;
}

// Copies four bytes out of a reader's untyped element. p must not be null, which is why tests of
// elements out of range compare the pointer itself.
float F(const void* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

// A graph document of the kind the project keeps as graph sheets.
class TGraphSheetDoc : public CQvGraphDocument {
 public:
  std::string GetTypeName() const override { return "GraphSheet"; }
};

// A plot of one sheet's columns in a graph of a graph document.
struct Bound {
  // Bind fills these members by position, so their order is part of its initializer. They are
  // released in reverse: plot, graph, then document.
  CQvRef<CQvGraphDocument> doc;
  CQvRef<CQvGraph> graph;
  CQvRef<TPlot> plot;
};

// Attaches the document before asking it for its sheet container, then hangs the graph in the
// container and the plot in the graph. The texts are set last, before anything reads them. An
// empty y leaves dimension 1 without a column; two empty names give a plot for the cell block
// tests to fill.
Bound Bind(const std::string& sheet, const std::string& x, const std::string& y = {}) {
  Bound b{new TGraphSheetDoc, new CQvGraph, new TPlot};
  b.doc->AttachDocument(nullptr);
  b.doc->GetSheetContainer()->AddChild(b.graph.get());
  b.graph->AddChild(b.plot.get());
  b.plot->texts[0] = sheet;
  b.plot->texts[1] = x;
  b.plot->texts[2] = y;
  return b;
}

struct Block {
  int32_t rows;
  // 1 when the first row repeats the last row of the block before, 0 when the block starts afresh.
  int16_t continuation;
  std::vector<float> first;  // the block's values of the first dimension
};

struct Collected {
  std::vector<Block> blocks;
  // Not owned: one of the destination arrays handed to the walk, which must live until the walk
  // ends.
  float* buffer;
};

// Copies the rows at once, because the next block is written over the same buffer. The walk's
// block size must therefore not exceed the buffer's length. The answer 1 lets the walk go on.
int16_t Collect(int32_t rows, int16_t continuation, void* state, void*) {
  auto* c = static_cast<Collected*>(state);
  c->blocks.push_back({rows, continuation, std::vector<float>(c->buffer, c->buffer + rows)});
  return 1;
}

}  // namespace

class Data : public GraphSysTest {};

TEST_F(Data, VectorReaderCrossesBlocksAndSeesMissingValues) {
  const int32_t id = NewSheet("V");
  std::vector<float> values = Range(20000);
  // A NaN of another bit pattern than kMissing, so the reader has to take NaN itself as missing.
  values[2] = std::numeric_limits<float>::quiet_NaN();
  FloatColumn(id, 1, values);
  CQvRef<CQvVectorReader> r(new CQvVectorReader(DSGetColumnVector(id, 1)));
  EXPECT_EQ(r->GetCount(), 20000);
  EXPECT_EQ(r->IsMissing(2), 1);
  // A missing element still has an address: a non-null pointer does not prove a value, and
  // IsMissing has to be asked.
  EXPECT_NE(r->GetElement(2), nullptr);
  EXPECT_EQ(r->IsMissing(3), 0);
  double sum = 0;
  for (int32_t i = 3; i < 20000; ++i) sum += F(r->GetElement(i));
  // 1 to 20000 add up to 200010000; the loop leaves out the first three rows, 1 + 2 + 3 = 6. All
  // sums are whole numbers a double holds exactly.
  EXPECT_EQ(sum, 20000.0 * 20001.0 / 2.0 - 6.0);
  // The loop ended in the third block, which starts at 16384. Index 15000 lies in the second and
  // 100 in the first, so the reader has to go back as well as forward.
  EXPECT_EQ(F(r->GetElement(15000)), 15001.0f);
  EXPECT_EQ(F(r->GetElement(100)), 101.0f);
  EXPECT_EQ(F(r->GetElement(8192)), 8193.0f);  // first of the second block
  EXPECT_EQ(r->GetElement(20000), nullptr);
  EXPECT_EQ(r->GetElement(-1), nullptr);
  float block[10];
  // The second argument is the room in bytes: 40 bytes hold 10 floats, which caps the 100 asked
  // for.
  EXPECT_EQ(r->ReadBlock(block, sizeof block, 0, 100), 10);
  // Only indexes 19997 to 19999 are left, so 3 of the 10 are read and block[2] is the last value.
  EXPECT_EQ(r->ReadBlock(block, sizeof block, 19997, 10), 3);
  EXPECT_EQ(block[2], 20000.0f);
  EXPECT_EQ(r->ReadBlock(block, sizeof block, 20000, 10), 0);
  EXPECT_EQ(r->ReadBlock(nullptr, 40, 0, 1), 0);
  // Spans reach to the end of a block without copying.
  const void* data = nullptr;
  // Elements 8190 and 8191 are the last two of the first block, so the span stops at 2 although
  // the column goes on.
  EXPECT_EQ(r->GetSpan(8190, &data), 2);
  EXPECT_EQ(static_cast<const float*>(data)[1], 8192.0f);
  EXPECT_EQ(r->GetSpan(19999, &data), 1);
  EXPECT_EQ(r->GetSpan(20000, &data), 0);
}

TEST_F(Data, ColumnListReaderReadsColumnsOneAfterTheOther) {
  const int32_t id = NewSheet("L");
  FloatColumn(id, 1, Range(5, 10));
  // Created without values, so it adds nothing to the count and leaves no gap between columns 1
  // and 3.
  DSCreateColumn(id, 2, 'F');
  FloatColumn(id, 3, Range(7, 100));
  CQvDataSheet* sheet = Sheet(id);
  std::vector<CQvRef<CQvObject>> refs;
  for (int16_t c = 1; c <= 3; ++c) {
    CQvRef<CQvDSColumn> column;
    sheet->GetColumn(c, column);
    refs.emplace_back(QvMakeColumnRef(column.get(), nullptr));
  }
  // Borrowed pointers: refs keeps the column references alive while the list reader is built and
  // used.
  CQvObject* raw[3] = {refs[0].get(), refs[1].get(), refs[2].get()};
  CQvRef<CQvColumnListReader> r(new CQvColumnListReader(nullptr, raw, 3));
  // 5 + 0 + 7 rows. Index 4 is the last row of column 1 and index 5 already the first of column 3.
  EXPECT_EQ(r->GetCount(), 12);
  EXPECT_EQ(F(r->GetElement(5)), 100.0f);
  EXPECT_EQ(F(r->GetElement(4)), 14.0f);
  EXPECT_EQ(F(r->GetElement(11)), 106.0f);
  EXPECT_EQ(r->GetElement(12), nullptr);
  EXPECT_EQ(r->GetType(), 'F');
  // A column taken from the sheet no longer resolves.
  sheet->RemoveColumns(3, 1);
  EXPECT_EQ(QvIsColumnRef(refs[2].get()), 0);
}

TEST_F(Data, AdaptersAndSyntheticReaders) {
  const int32_t id = NewSheet("A");
  DSSetStringCell(id, 1, 1, "A");
  DSSetStringCell(id, 1, 2, "");
  DSSetStringCell(id, 1, 3, "C");
  // Turns a text into its row number and an empty text into a missing value. "C" gives 3, not 2:
  // the empty row counts as a position.
  CQvRef<CQvStringIndexReader> s(new CQvStringIndexReader(new CQvVectorReader(DSGetColumnVector(id, 1))));
  EXPECT_EQ(F(s->GetElement(0)), 1.0f);
  EXPECT_TRUE(std::isnan(F(s->GetElement(1))));
  EXPECT_EQ(s->IsMissing(1), 1);
  EXPECT_EQ(F(s->GetElement(2)), 3.0f);
  // The wrong source type gives an empty adapter.
  CQvRef<CQvFloatTextReader> wrong(new CQvFloatTextReader(new CQvVectorReader(DSGetColumnVector(id, 1))));
  // The source holds texts where floats are needed. The adapter can still be asked, but has no
  // elements.
  EXPECT_EQ(wrong->GetCount(), 0);
  EXPECT_EQ(wrong->GetElement(0), nullptr);

  FloatColumn(id, 2, {2.5f, kMissing, 1e6f});
  CQvRef<CQvFloatTextReader> t(new CQvFloatTextReader(new CQvVectorReader(DSGetColumnVector(id, 2))));
  EXPECT_STREQ(static_cast<const char*>(t->GetElement(0)), "2.5");
  EXPECT_STREQ(static_cast<const char*>(t->GetElement(1)), "");
  // Numbers take the short "%g" form with six significant digits, so 1000000 turns into an
  // exponent.
  EXPECT_STREQ(static_cast<const char*>(t->GetElement(2)), "1e+06");

  FloatColumn(id, 3, {1, 2, 3});
  struct Case {
    int32_t divisor;
    int16_t cyclic;
    std::vector<float> want;
  } cases[] = {{1, 1, {1, 2, 3, 1, 2, 3}}, {2, 0, {1, 1, 2, 2, 3, 3}}};
  for (const Case& c : cases) {
    // Element i comes from source row i / divisor, wrapped at the source's count when cyclic. For
    // i = 4, divisor 1 with wrapping gives row 1, value 2; divisor 2 gives row 2, value 3. The
    // length 6 ends both.
    CQvRef<CQvRepeatReader> rr(
        new CQvRepeatReader(new CQvVectorReader(DSGetColumnVector(id, 3)), c.divisor, 6, c.cyclic));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(F(rr->GetElement(i)), c.want[static_cast<size_t>(i)]);
    EXPECT_EQ(rr->GetElement(6), nullptr);
  }
  CQvRef<CQvRepeatReader> none(
      new CQvRepeatReader(new CQvVectorReader(DSGetColumnVector(id, 3)), 0, 6, 0));
  EXPECT_EQ(none->GetElement(1), nullptr);  // a divisor of 0 has no element
  EXPECT_EQ(none->IsMissing(1), 1);

  // Element i is start + i * step, so the fourth is 1 + 3 * 0.5 = 2.5.
  CQvLinearReader lin(1.0f, 0.5f, 4);
  float four[4];
  EXPECT_EQ(lin.ReadBlock(four, sizeof four, 0, 4), 4);
  EXPECT_EQ(four[3], 2.5f);
  CQvLinearReader empty(1.0f, 0.5f, 0);
  EXPECT_EQ(empty.ReadBlock(four, sizeof four, 0, 4), 0);
  // The count limits ReadBlock but not GetElement: index 10 of a reader of count 0 still gives 1 +
  // 10 * 0.5.
  EXPECT_EQ(F(empty.GetElement(10)), 6.0f);
  // Extended intermediates: 0.1 * 3 + 0 rounds once, to the float nearest 0.3.
  CQvLinearReader tenth(0.0f, 0.1f, 4);
  EXPECT_EQ(F(tenth.GetElement(3)), static_cast<float>(0.1f * 3.0L));
  CQvRowNumberReader rows(0);
  // Row numbers start at 1 and, like the linear values, can be asked for beyond the count.
  EXPECT_EQ(F(rows.GetElement(41)), 42.0f);
}

TEST_F(Data, IterationInBlocksWithContinuation) {
  const int32_t id = NewSheet("I");
  FloatColumn(id, 1, Range(120));
  Bound b = Bind("I", "1");
  float buffer[50];
  Collected c{{}, buffer};
  // Blocks of 50 overlap by one row, so that a line drawn block by block would have no gap: rows 1
  // to 50, 50 to 99, then 99 to 120, which makes 22.
  ASSERT_EQ(IterateGraphData(b.plot.get(), Collect, nullptr, &c, 50, 0, 0, 0,
                             {{0, 'F', buffer}}),
            1);
  ASSERT_EQ(c.blocks.size(), 3u);
  EXPECT_EQ(c.blocks[0].rows, 50);
  EXPECT_EQ(c.blocks[0].continuation, 0);
  EXPECT_EQ(c.blocks[1].rows, 50);
  EXPECT_EQ(c.blocks[1].continuation, 1);
  EXPECT_EQ(c.blocks[1].first[0], 50.0f);  // repeats the last row of the block before
  EXPECT_EQ(c.blocks[2].rows, 22);
  EXPECT_EQ(c.blocks[2].continuation, 1);
  EXPECT_EQ(c.blocks[2].first.back(), 120.0f);

  Collected single{{}, buffer};
  // With room for one row there can be no overlap, as repeating the last row would never get
  // further. The 120 rows come as 120 separate blocks.
  IterateGraphData(b.plot.get(), Collect, nullptr, &single, 1, 0, 0, 0, {{0, 'F', buffer}});
  EXPECT_EQ(single.blocks.size(), 120u);
  EXPECT_EQ(single.blocks[7].continuation, 0);
}

TEST_F(Data, MissingValuesAreSkippedOrBreakTheBlock) {
  const int32_t id = NewSheet("M");
  std::vector<float> x = Range(30), y = Range(30, 100);
  y[10] = kMissing;  // row 11
  FloatColumn(id, 1, x);
  FloatColumn(id, 2, y);
  Bound b = Bind("M", "1", "2");
  float bx[50], by[50];
  Collected skip{{}, bx};
  // The seventh argument asks for skipping. A value missing in y drops the row from x too, and the
  // rest moves up: index 10 then holds row 12.
  IterateGraphData(b.plot.get(), Collect, nullptr, &skip, 50, 0, 1, 0,
                   {{0, 'F', bx}, {1, 'F', by}});
  ASSERT_EQ(skip.blocks.size(), 1u);
  EXPECT_EQ(skip.blocks[0].rows, 29);
  EXPECT_EQ(skip.blocks[0].first[10], 12.0f);  // row 11 left out
  Collected broken{{}, bx};
  // The eighth argument asks for breaking: rows 1 to 10, then 12 to 30, which makes 19. The second
  // block has continuation 0, because nothing joins it to the row before the gap.
  IterateGraphData(b.plot.get(), Collect, nullptr, &broken, 50, 0, 0, 1,
                   {{0, 'F', bx}, {1, 'F', by}});
  ASSERT_EQ(broken.blocks.size(), 2u);
  EXPECT_EQ(broken.blocks[0].rows, 10);
  EXPECT_EQ(broken.blocks[0].continuation, 0);
  EXPECT_EQ(broken.blocks[1].rows, 19);
  EXPECT_EQ(broken.blocks[1].continuation, 0);
  EXPECT_EQ(broken.blocks[1].first[0], 12.0f);
  // Nothing to set up: no dimensions, no destination.
  EXPECT_EQ(IterateGraphData(b.plot.get(), Collect, nullptr, &skip, 50, 0, 0, 0, {}), 0);
  EXPECT_EQ(IterateGraphData(b.plot.get(), Collect, nullptr, &skip, 50, 0, 0, 0,
                             {{0, 'F', nullptr}}),
            0);
}

TEST_F(Data, ShortestNonEmptyDimensionSetsTheRowsAndMissingReadersGiveRowNumbers) {
  const int32_t id = NewSheet("S");
  FloatColumn(id, 1, Range(30, 5));
  Bound b = Bind("S", "1");
  float bx[64], bz[64];
  // Looks at the dimension without a column. Its count of 0 does not shorten the walk; it delivers
  // 1 to 30 beside the 5 to 34 of dimension 0.
  Collected c{{}, bz};
  // Dimension 2 has no column: it reads as row numbers of count 0.
  IterateGraphData(b.plot.get(), Collect, nullptr, &c, 64, 0, 0, 0, {{0, 'F', bx}, {2, 'F', bz}});
  ASSERT_EQ(c.blocks.size(), 1u);
  EXPECT_EQ(c.blocks[0].rows, 30);
  EXPECT_EQ(c.blocks[0].first[0], 1.0f);
  EXPECT_EQ(c.blocks[0].first[29], 30.0f);
  EXPECT_EQ(bx[29], 34.0f);
}

TEST_F(Data, ArraysAreReadInResumableSteps) {
  const int32_t id = NewSheet("R");
  FloatColumn(id, 1, Range(150));
  Bound b = Bind("R", "1");
  std::vector<float> dest(100);
  // The cursor is the next row to read and is carried from call to call; last receives the index
  // of the last row read.
  int32_t cursor = 0, last = -1;
  EXPECT_EQ(ReadGraphDataArrays(b.plot.get(), &cursor, &last, 100, 0, 0, {{0, 'F', dest.data()}}),
            100);
  EXPECT_EQ(cursor, 100);
  EXPECT_EQ(last, 99);
  // Goes on at row 100 but fills dest from its start again, so the caller must use up the first
  // 100 values beforehand. dest[49] is row 150.
  EXPECT_EQ(ReadGraphDataArrays(b.plot.get(), &cursor, &last, 100, 0, 0, {{0, 'F', dest.data()}}),
            50);
  EXPECT_EQ(cursor, 150);
  EXPECT_EQ(dest[49], 150.0f);
  int32_t untouched = 7;
  // A request that cannot be set up answers 0 and leaves the cursor alone, so a caller's position
  // is not lost.
  EXPECT_EQ(ReadGraphDataArrays(b.plot.get(), &untouched, &last, 100, 0, 0, {{5, 'X', dest.data()}}),
            0);
  EXPECT_EQ(untouched, 7);
}

TEST_F(Data, RowSelectionFiltersAndAllMeansNone) {
  const int32_t id = NewSheet("F");
  FloatColumn(id, 1, Range(10));
  Bound b = Bind("F", "1");
  std::vector<float> dest(10);
  for (const char* all : {"", "ALL", "all"}) {
    b.plot->texts[5] = all;
    CQvRef<CQvDataReader> filter;
    // Success with an empty filter means that no row is left out; the answer 1 alone does not
    // promise a filter object.
    EXPECT_EQ(b.plot->CreateRowFilter(filter, 10), 1);
    EXPECT_FALSE(filter) << all;
  }
  b.plot->texts[5] = "2..4";
  // The selected rows are packed to the front: row 2 lands in dest[0] and row 4 in dest[2].
  EXPECT_EQ(b.plot->ReadDimensionBlock(0, 'F', dest.data(), 40, 0, 10, 1, 0), 3);
  EXPECT_EQ(dest[0], 2.0f);
  EXPECT_EQ(dest[2], 4.0f);
  EXPECT_EQ(b.plot->ReadDimensionBlock(0, 'F', dest.data(), 8, 0, 10, 0, 0), 2);  // room for 2
  // Blocks are read as numbers here; a request for texts, 'S', answers 0.
  EXPECT_EQ(b.plot->ReadDimensionBlock(0, 'S', dest.data(), 8, 0, 10, 0, 0), 0);
}

TEST_F(Data, TypedReadersConvertTextsAndNumbers) {
  const int32_t id = NewSheet("T");
  DSSetStringCell(id, 1, 1, "x");
  DSSetStringCell(id, 1, 2, "");
  FloatColumn(id, 2, {0.5f});
  Bound b = Bind("T", "1", "2");
  CQvRef<CQvDataReader> r;
  // Texts asked for as numbers give their row numbers, so "x" in row 1 reads 1 and the empty text
  // in row 2 is missing.
  ASSERT_EQ(b.plot->GetTypedReader(0, 'F', r), 1);
  EXPECT_EQ(F(r->GetElement(0)), 1.0f);
  EXPECT_EQ(r->IsMissing(1), 1);
  ASSERT_EQ(b.plot->GetTypedReader(1, 'S', r), 1);
  EXPECT_STREQ(static_cast<const char*>(r->GetElement(0)), "0.5");
  // A dimension without data still answers 1, so the count has to be checked before reading.
  ASSERT_EQ(b.plot->GetTypedReader(3, 'F', r), 1);  // no data: row numbers, none
  EXPECT_EQ(r->GetCount(), 0);
}

TEST_F(Data, StatisticsOfAllAndOfSelectedRows) {
  const int32_t id = NewSheet("Q");
  FloatColumn(id, 1, {1, 4, 2, 2, kMissing, 9});
  Bound b = Bind("Q", "1");
  float v = 0;
  b.plot->GetDimensionMinimum(0, v, 0);
  EXPECT_EQ(v, 1.0f);
  b.plot->GetDimensionMaximum(0, v, 0);
  EXPECT_EQ(v, 9.0f);
  // Steps are taken between neighbouring rows, not between sorted values: 1 to 4 is 3, 4 to 2 is
  // 2, 2 to 2 is 0. Sorted values would have given 1.
  b.plot->GetDimensionMinStep(0, v, 0);
  EXPECT_EQ(v, 2.0f);  // the zero step between the two 2s does not count
  b.plot->texts[5] = "1..4";
  // The row text was changed by hand after statistics had been asked for, so the plot's data is
  // reset before they are asked for again.
  b.plot->ResetData();
  // The last argument picks the rows: 1 the selected ones, whose largest value is 4, and 0 all
  // rows, where the 9 of row 6 counts again.
  b.plot->GetDimensionMaximum(0, v, 1);
  EXPECT_EQ(v, 4.0f);
  b.plot->GetDimensionMaximum(0, v, 0);
  EXPECT_EQ(v, 9.0f);
}

TEST_F(Data, EditingABoundCellMarksThePlotWithTheNewValue) {
  const int32_t id = NewSheet("E");
  FloatColumn(id, 1, Range(5));
  FloatColumn(id, 2, Range(5, 10));
  Bound b = Bind("E", "1", "2");
  // The graph sheet in the project, where the data sheet finds its plots.
  ASSERT_EQ(QvGetProjectObject()->AddDocument(b.doc.get(), "G1"), 1);
  struct Listener : CQvObserver {
    std::vector<uint16_t> attributes;
    // An attribute notification brings the changed attribute as its hint; other codes are passed
    // over, so the list holds attribute changes only.
    void OnObjectNotify(CQvAttrObject*, CQvObject*, int16_t code, CQvObject* hint) override {
      if (code == QV_NOTIFY_ATTRIBUTE)
        attributes.push_back(dynamic_cast<CQvAttrValue*>(hint)->GetId());
    }
  } listener;
  b.doc->AddObserver(&listener);
  float y[5];
  // Read before the edit, which gives the 12 that the refresh has to replace later.
  ASSERT_EQ(b.plot->ReadDimensionBlock(1, 'F', y, sizeof y, 0, 5, 0, 0), 5);
  EXPECT_EQ(y[2], 12.0f);

  Sheet(id)->RefreshDependentPlots();
  EXPECT_TRUE(listener.attributes.empty());  // nothing changed yet

  // Takes the column, then the row from 1, so row 3 is y[2]. The DS calls answer 0 for success,
  // unlike the plot calls around them.
  ASSERT_EQ(DSSetFloatCell(id, 2, 3, -7.5f), 0);
  Sheet(id)->RefreshDependentPlots();
  ASSERT_EQ(listener.attributes.size(), 1u);
  EXPECT_EQ(listener.attributes[0], ATTR_PLOT_DATA);
  ASSERT_EQ(b.plot->ReadDimensionBlock(1, 'F', y, sizeof y, 0, 5, 0, 0), 5);
  EXPECT_EQ(y[2], -7.5f);

  // While the graph sheet holds its updates the refresh waits for them.
  b.doc->SetUpdatesOn(0);
  DSSetFloatCell(id, 2, 1, 99.0f);
  Sheet(id)->RefreshDependentPlots();
  EXPECT_EQ(listener.attributes.size(), 1u);
  // Turning updates on again delivers the held change by itself, without another refresh.
  b.doc->SetUpdatesOn(1);
  EXPECT_EQ(listener.attributes.size(), 2u);
  // The listener is a local object and goes before the document does, so it has to be taken off
  // the observers first.
  b.doc->RemoveObserver(&listener);
}

TEST_F(Data, RangeMaskOfLimitedDimensions) {
  const int32_t id = NewSheet("K");
  FloatColumn(id, 1, {5, 11, kMissing, 10, -1});
  Bound b = Bind("K", "1");
  b.plot->limitDimension = 0;
  b.plot->hasHigh = true;
  b.plot->high = 10;
  // Gives 1 for a value within the limits and 0 otherwise. The limit itself is within, so 10
  // passes and 11 does not; a missing value gives 0; -1 passes as long as no lower limit is set.
  CQvRef<CQvRangeMaskReader> upper(new CQvRangeMaskReader(b.plot.get()));
  const float want[] = {1, 0, 0, 1, 1};  // only an upper limit still masks
  for (int i = 0; i < 5; ++i) EXPECT_EQ(F(upper->GetElement(i)), want[i]) << i;
  b.plot->hasLow = true;
  b.plot->low = 0;
  CQvRef<CQvRangeMaskReader> both(new CQvRangeMaskReader(b.plot.get()));
  EXPECT_EQ(F(both->GetElement(4)), 0.0f);
  EXPECT_EQ(F(both->GetElement(0)), 1.0f);
  EXPECT_EQ(both->GetCount(), 5);
  // No dimension is limited, so there is no mask at all: count 0 rather than a row of ones.
  b.plot->limitDimension = -1;
  CQvRef<CQvRangeMaskReader> none(new CQvRangeMaskReader(b.plot.get()));
  EXPECT_EQ(none->GetCount(), 0);
}

// ---------------------------------------------------------------- cell blocks

namespace {
struct Written {
  std::string data, d[4], rows;
};
// Lists the texts in the order of Written's members: sheet, the four dimensions, then rows.
Written Of(TPlot* p) { return {p->texts[0], {p->texts[1], p->texts[2], p->texts[3], p->texts[4]}, p->texts[5]}; }
}  // namespace

TEST_F(Data, CellBlocksLaidOutByTheLayoutNumbers) {
  const int32_t id = NewSheet("B");
  FloatColumn(id, 1, Range(4), "A");
  FloatColumn(id, 2, Range(4), "B");
  FloatColumn(id, 3, Range(4), "C");
  DSCreateColumn(id, 7, 'F');
  // Without a current sheet the block's own columns and rows count; a current sheet would put its
  // selection in their place.
  QvSetCurrentDataSheet(nullptr);
  struct Case {
    const char* name;
    std::vector<int16_t> layout;
    // First column and row, then last column and row, counted from 1. A row of -1 at both ends
    // stands for whole columns.
    int32_t c1, r1, c2, r2;
    std::vector<Written> plots;
  } cases[] = {
      {"polar: one shared column, a plot for each other",
       {2, 4, 5, 6, 6}, 1, 2, 3, 4,
       {{"B", {"A", "B", "", ""}, "2..4"}, {"B", {"A", "C", "", ""}, "2..4"}}},
      {"3D, one column: only D3", {3, 3, 4, 2, 2}, 2, 1, 2, 4, {{"B", {"", "", "B", ""}, "1..4"}}},
      {"two columns each their own plot", {1, 7, 1, 1, 1}, 1, 1, 2, 4,
       {{"B", {"A", "", "", ""}, "1..4"}, {"B", {"B", "", "", ""}, "1..4"}}},
      {"whole columns: no rows text", {1, 4, 1, 1, 1}, 1, -1, 2, -1,
       {{"B", {"A", "B", "", ""}, "?"}}},
      {"an unnamed column by its number", {1, 1, 1, 1, 1}, 7, 1, 7, 1,
       {{"B", {"7", "", "", ""}, "1..1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bound b = Bind("", "");
    // A marker that shows whether the layout wrote the rows text: it survives only in the case of
    // whole columns.
    b.plot->texts[5] = "?";
    b.plot->layout = c.layout;
    QvCellBlockRecord block{};
    block.firstColumn = c.c1;
    block.firstRow = c.r1;
    block.lastColumn = c.c2;
    block.lastRow = c.r2;
    block.sheet = Sheet(id);
    EXPECT_EQ(b.plot->OnLinkNotify(QV_TYPE_CELL_BLOCK, &block), 1);
    CQvRef<CQvChildCursor> cursor;
    // The plot bound above takes the first result and the layout adds further plots to the same
    // graph, so the graph's children are walked. The added ones must be TPlot too, as Of reads
    // their texts.
    b.graph->NewChildCursor("Plot", cursor);
    std::vector<Written> got;
    for (cursor->Reset(); cursor->More(); cursor->Next())
      got.push_back(Of(dynamic_cast<TPlot*>(cursor->Current())));
    // Stops here on a wrong number, as the loop below indexes both lists together.
    ASSERT_EQ(got.size(), c.plots.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].data, c.plots[i].data) << i;
      for (int k = 0; k < 4; ++k) EXPECT_EQ(got[i].d[k], c.plots[i].d[k]) << i << " D" << k + 1;
      EXPECT_EQ(got[i].rows, c.plots[i].rows) << i;
    }
  }
}

TEST_F(Data, CellBlocksRefusedWithoutARule) {
  const int32_t id = NewSheet("N");
  FloatColumn(id, 1, Range(3));
  QvCellBlockRecord block{};
  block.firstColumn = block.lastColumn = 1;
  block.firstRow = 1;
  block.lastRow = 3;
  block.sheet = Sheet(id);
  CQvRef<CQvPlot> base(new CQvPlot);  // layout 0, 0, 0, 0, 0
  // The same block gets 0 here and 1 from OnLinkNotify: the notification's answer says that the
  // block was accepted, not that anything was plotted.
  EXPECT_EQ(PlotCellBlock(&block, base->GetDataLayout(), base.get()), 0);
  EXPECT_EQ(base->OnLinkNotify(QV_TYPE_CELL_BLOCK, &block), 1);
  EXPECT_EQ(base->OnLinkNotify(QV_TYPE_TEXT, &block), 0);
  EXPECT_EQ(base->OnLinkNotify(QV_TYPE_CELL_BLOCK, nullptr), 0);
  // Cleared last, since the calls above need the sheet. A block without a sheet is an exception,
  // not an answer of 0.
  block.sheet = nullptr;
  EXPECT_THROW(PlotCellBlock(&block, base->GetDataLayout(), base.get()), CQvException);
}

TEST_F(Data, CurrentSheetUsesItsSelectionTexts) {
  const int32_t id = NewSheet("C");
  FloatColumn(id, 1, Range(3), "X");
  FloatColumn(id, 2, Range(3), "Y");
  CQvDataSheet* sheet = Sheet(id);
  QvSetCurrentDataSheet(sheet);
  sheet->SelectColumns(1, 2, 0);
  sheet->SetSelectedRowsText("2..3", 0);
  Bound b = Bind("", "");
  b.plot->layout = {1, 4, 1, 1, 1};
  QvCellBlockRecord block{};
  // Column 5 does not exist in the sheet, so X and Y can only come from the selection.
  block.firstColumn = 5;
  block.lastColumn = 5;
  block.sheet = sheet;
  ASSERT_EQ(PlotCellBlock(&block, b.plot->GetDataLayout(), b.plot.get()), 1);
  EXPECT_EQ(b.plot->texts[1], "X");
  EXPECT_EQ(b.plot->texts[2], "Y");
  EXPECT_EQ(b.plot->texts[5], "2..3");  // the sheet's rows, not the block's
  // The current sheet outlives this test and would otherwise steer the cell blocks of later ones.
  QvSetCurrentDataSheet(nullptr);
}

// A dimension bound to a column without rows reads as that empty column of
// numbers: the other dimension's rows are walked, the empty one reading row
// numbers, instead of the walk failing whole.
TEST_F(Data, AnEmptyColumnLeavesTheOtherDimensionsRowsToBeWalked) {
  const int32_t id = NewSheet("E");
  FloatColumn(id, 1, Range(30, 5));
  ASSERT_EQ(DSCreateColumn(id, 2, 'F'), 0);
  ASSERT_EQ(DSColumnHasValues(id, 2), 0) << "a second column without rows";
  Bound b = Bind("E", "1", "2");
  float bx[64], by[64];
  // Collects the empty column's buffer, so the rows seen are the numbers 1 to 30, while bx
  // receives the real values 5 to 34.
  Collected c{{}, by};
  ASSERT_EQ(IterateGraphData(b.plot.get(), Collect, nullptr, &c, 64, 0, 0, 0,
                             {{0, 'F', bx}, {1, 'F', by}}),
            1);
  ASSERT_EQ(c.blocks.size(), 1u);
  EXPECT_EQ(c.blocks[0].rows, 30);
  EXPECT_EQ(c.blocks[0].first[0], 1.0f);
  EXPECT_EQ(c.blocks[0].first[29], 30.0f);
  EXPECT_EQ(bx[29], 34.0f);
}
