// Import and ExportDS with other programs' files: an Excel workbook written
// here in the file's own format (a compound file holding a BIFF8 stream)
// and read by freexl; an SPSS file written with ReadStat's own writer,
// with a user-defined missing value; dBASE and Stata files written by
// ExportDS and read back; formatted text; the file types nothing here reads.
#include <readstat.h>
#include <shapefil.h>

#include "datacmd_fixture.h"
#include "xlsfile.h"

namespace {

using xlsfile::XlsCell;

void WriteXls(const fs::path& path, const std::vector<XlsCell>& cells) {
  std::ofstream(path, std::ios::binary) << xlsfile::XlsBytes(cells);
}

class FileCommands : public DataCommands {};

TEST_F(FileCommands, AnExcelWorkbookWithNumbersTextsAndGaps) {
  const fs::path file = dir / "small.xls";
  WriteXls(file, {{0, 0, true, 0, "Time"},
                  {0, 1, true, 0, "Label"},
                  {0, 2, true, 0, "Temp"},
                  {1, 0, false, 0.5, ""},
                  {1, 1, true, 0, "first"},
                  {1, 2, false, 21.25, ""},
                  {2, 0, false, 1.5, ""},
                  {2, 1, true, 0, "second"}, /* row 2 has no Temp */
                  {3, 0, false, 2.5, ""},
                  {3, 2, false, -4, ""}});
  const int32_t id = NewSheet("DS1", "1 Old F 9,9\n");
  QvSetContextDataSheet(id);
  ASSERT_TRUE(
      Run("Import FileName=\"" + file.string() + "\", FileType=Excel, NameRow=1, TargetStartCol=2"))
      << Reports();
  EXPECT_EQ(Dump(id),
            "1 Old F 9,9\n2 Time F 0.5,1.5,2.5\n3 Label S first,second\n4 Temp F 21.25,M,-4\n");
  ASSERT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(Dump(id), "1 Old F 9,9\n");
  // The extension names the type when FileType is not given; rows and
  // columns of the file may be chosen.
  ASSERT_TRUE(Run("Import FileName=\"" + file.string() + "\", StartRow=3, StartCol=2, EndCol=3"))
      << Reports();
  EXPECT_EQ(Dump(id), "1 - S second\n2 - F M,-4\n");
  // Something that is no workbook is refused and changes nothing.
  const fs::path bad = dir / "bad.xls";
  std::ofstream(bad, std::ios::binary) << "not a workbook at all";
  const std::string before = Dump(id);
  EXPECT_FALSE(Run("Import FileName=\"" + bad.string() + "\", FileType=Excel"));
  EXPECT_EQ(Ids(), std::vector<int>{549});
  EXPECT_EQ(Dump(id), before);
}

TEST_F(FileCommands, AWorkbookThatFaultsItsLibraryEndsTheImportWithItsMessage) {
  // A damaged workbook on which the Excel library reads below a buffer of
  // its own (found by fuzzing): the reading program dies of it, the import
  // ends with 549 and the sheet is as it was.
  std::ifstream in(std::string(QVINT_TEST_DIR) + "/fuzz/import/xls-iconv-stack-underflow",
                   std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 1u);
  const fs::path file = dir / "damaged.xls";
  std::ofstream(file, std::ios::binary) << bytes.substr(1);
  const int32_t id = NewSheet("DS1", "1 Old F 9,9\n");
  QvSetContextDataSheet(id);
  EXPECT_FALSE(Run("Import FileName=\"" + file.string() + "\", FileType=Excel"));
  EXPECT_EQ(Ids(), std::vector<int>{549});
  EXPECT_EQ(Dump(id), "1 Old F 9,9\n");
}

TEST_F(FileCommands, AnSpssFileWrittenByReadStat) {
  const fs::path file = dir / "small.sav";
  {
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    readstat_writer_t* w = readstat_writer_init();
    readstat_set_data_writer(w, [](const void* bytes, size_t n, void* ctx) -> ssize_t {
      return static_cast<ssize_t>(std::fwrite(bytes, 1, n, static_cast<FILE*>(ctx)));
    });
    readstat_variable_t* dose = readstat_add_variable(w, "dose", READSTAT_TYPE_DOUBLE, 0);
    readstat_variable_add_missing_double_value(dose, -99);  // a user-defined missing value
    readstat_variable_t* site = readstat_add_variable(w, "site", READSTAT_TYPE_STRING, 8);
    ASSERT_EQ(readstat_begin_writing_sav(w, f, 3), READSTAT_OK);
    const double doses[] = {1.5, -99, 3};
    const char* sites[] = {"north", "", "south"};
    for (int r = 0; r < 3; ++r) {
      readstat_begin_row(w);
      if (r == 2)
        readstat_insert_missing_value(w, dose);
      else
        readstat_insert_double_value(w, dose, doses[r]);
      readstat_insert_string_value(w, site, sites[r]);
      readstat_end_row(w);
    }
    ASSERT_EQ(readstat_end_writing(w), READSTAT_OK);
    readstat_writer_free(w);
    std::fclose(f);
  }
  const int32_t id = NewSheet("DS1");
  QvSetContextDataSheet(id);
  ASSERT_TRUE(Run("Import FileName=\"" + file.string() + "\", FileType=SPSS")) << Reports();
  EXPECT_EQ(Dump(id), "1 dose F 1.5,M,M\n2 site S north,,south\n");
}

TEST_F(FileCommands, ExportedFilesReadBack) {
  const int32_t id = NewSheet("DS1", "1 X F 1.5,M,3\n2 Name S ab,,cd\n");
  QvSetContextDataSheet(id);
  for (const char* ext : {"dta", "sav", "dbf"}) {
    SCOPED_TRACE(ext);
    const fs::path file = dir / (std::string("out.") + ext);
    ASSERT_TRUE(Run("ExportDS Columns=ALL, To=\"" + file.string() + "\"")) << Reports();
    const int32_t back = NewSheet((std::string("B") + ext).c_str());
    ASSERT_TRUE(Run("Import FileName=\"" + file.string() + "\", 15=B" + ext)) << Reports();
    EXPECT_EQ(Dump(back), Dump(id));
  }
  // A dBASE table as another program would see it.
  DBFHandle h = DBFOpen((dir / "out.dbf").c_str(), "rb");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(DBFGetRecordCount(h), 3);
  EXPECT_TRUE(DBFIsAttributeNULL(h, 1, 0));
  EXPECT_STREQ(DBFReadStringAttribute(h, 2, 1), "cd");
  DBFClose(h);
  // Delimited text through the block writer, then back.
  const fs::path text = dir / "out.txt";
  ASSERT_TRUE(Run("ExportDS Columns=ALL, To=\"" + text.string() + "\", Delimiter=\"/t\""))
      << Reports();
  std::ifstream in(text, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "X\tName\n1.5\tab\nM\t\n3\tcd\n");
  const int32_t back = NewSheet("Txt");
  ASSERT_TRUE(
      Run("Import FileName=\"" + text.string() + "\", NameRow=1, Delimiters=\"/t\", 15=Txt"))
      << Reports();
  EXPECT_EQ(Dump(back), Dump(id));
}

TEST_F(FileCommands, FormattedTextAndTypesNothingReads) {
  const fs::path file = dir / "fixed.txt";
  std::ofstream(file, std::ios::binary) << "alpha  12.5 7\r\nbeta    3.0 8\nga      M   9\n";
  const int32_t id = NewSheet("DS1");
  QvSetContextDataSheet(id);
  ASSERT_TRUE(Run("Import FileName=\"" + file.string() +
                  "\", FileType=FASCII, Format=\"%6s %5f %1* %1d\", ColNames=\"Who, Value, N\""))
      << Reports();
  EXPECT_EQ(Dump(id), "1 Who S alpha,beta,ga\n2 Value F 12.5,3,M\n3 N F 7,8,9\n");
  EXPECT_FALSE(Run("Import FileName=\"" + file.string() + "\", FileType=FASCII, Format=\"%6q\""));
  EXPECT_EQ(Ids(), std::vector<int>{543});
  for (const char* type : {"LOTUS", "Paradox", "Gauss"}) {
    EXPECT_FALSE(Run("Import FileName=\"" + file.string() + "\", FileType=" + type));
    ASSERT_EQ(Ids(), std::vector<int>{548});
    EXPECT_EQ(reporter->reports[0].args, std::vector<std::string>{type});
  }
  EXPECT_FALSE(Run("ExportDS To=\"" + (dir / "out.xls").string() + "\""));
  EXPECT_EQ(Ids(), std::vector<int>{548});
  EXPECT_FALSE(Run("Import FileName=\"" + (dir / "none.sav").string() + "\""));
  EXPECT_EQ(Ids(), std::vector<int>{536});
}

// Delimited text into a sheet that holds cells already: the sheet shows
// the file's cells, an undo gives the old sheet back exactly, a redo the
// imported one, and a cell changed after the import reaches neither the
// undo record's copy nor the file's cells on redo.
TEST_F(FileCommands, DelimitedTextReplacesColumnsAndUndoesExactly) {
  struct ImportCase {
    const char* file;
    const char* args;
    const char* after;
  };
  const ImportCase kImports[] = {
      {"A,B\n1,2\n3,4\n", ", NameRow=1", "1 A F 1,3\n2 B F 2,4\n3 Keep S p,q,r\n"},
      {"x,1.5\ny,-2\nz,1e3\n", "", "1 - S x,y,z\n2 - F 1.5,-2,1000\n3 Keep S p,q,r\n"},
      {"N,Who\n1,a\n2,b\n3,c\n4,d\n", ", NameRow=1, StartRow=3",
       "1 N F 2,3,4\n2 Who S b,c,d\n3 Keep S p,q,r\n"},
      {"1\t2\t3\t4\n5\t6\t7\t8\n", ", Delimiters=\"/t\", StartCol=2, EndCol=3",
       "1 - F 2,6\n2 - F 3,7\n3 Keep S p,q,r\n"},
      {"1,2\n3,4\n5,6\n", ", EndRow=2", "1 - F 1,3\n2 - F 2,4\n3 Keep S p,q,r\n"},
      {"V,W\n1,2\n3,4\n", ", NameRow=1, TargetStartCol=2",
       "1 Old F 9,8\n2 V F 1,3\n3 W F 2,4\n"},
  };
  for (const ImportCase& c : kImports) {
    SCOPED_TRACE(std::string(c.file) + c.args);
    QvGetProjectObject()->CloseAll();
    QvClearUndo();
    const fs::path file = dir / "in.txt";
    std::ofstream(file, std::ios::binary) << c.file;
    const int32_t id = NewSheet("DS1", "1 Old F 9,8\n2 T S a,b,c\n3 Keep S p,q,r\n");
    QvSetContextDataSheet(id);
    const std::string before = Dump(id);
    ASSERT_TRUE(Run("Import FileName=\"" + file.string() + "\"" + c.args)) << Reports();
    EXPECT_EQ(Dump(id), c.after);
    int16_t sheets = 0;
    DSGetSheetCount(context, &sheets);
    EXPECT_EQ(sheets, 1);
    ASSERT_EQ(QvGetUndoCount(), 1);
    ASSERT_EQ(QvUndoLastCommand(1), 1);
    EXPECT_EQ(Dump(id), before);
    ASSERT_EQ(QvRedoLastCommand(1), 1);
    EXPECT_EQ(Dump(id), c.after);
    char type = 'F';
    ASSERT_EQ(DSGetColumnType(id, 2, &type), 0);
    if (type == 'S')
      ASSERT_EQ(DSSetStringCell(id, 2, 1, "typed"), 0);
    else
      ASSERT_EQ(DSSetFloatCell(id, 2, 1, 77.0f), 0);
    ASSERT_EQ(QvUndoLastCommand(1), 1);
    EXPECT_EQ(Dump(id), before);
    ASSERT_EQ(QvRedoLastCommand(1), 1);
    EXPECT_EQ(Dump(id), c.after);
  }
}

}  // namespace
