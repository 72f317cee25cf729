// The interpreter's work on data sheets for the rest of the program: the
// context the interpreter evaluates in, column and row lists, cell blocks,
// and the delimited text that import, export, the clipboard and DDE use.
// Sheets are named by the data system's sheet id (the sheet's object
// number). Failures are reported through the current task's reporter unless
// a function says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DSColumnList;
struct DSVector;

// Where column references without a sheet are looked up.
struct QvEvalContext {
  std::string name;    // the context object's name
  int32_t sheet = -1;  // its data sheet, -1: the framework's current one
};

// Column numbers of one sheet, 1-based.
struct QvColumnNumbers {
  uint16_t count;
  uint16_t* columns;
};

// The rows a row text selects on one sheet.
struct QvRowRange {
  int32_t first;
  int32_t last;
};
struct QvRowSelection;

// Cells: the row ranges of a selection, in order, and (when a column list
// was given) the columns.
struct QvBlock {
  uint32_t count;
  QvRowRange* ranges;
  int32_t sheet;
  uint16_t columnCount;
  uint16_t* columns;
};

// What a deferred temporary-sheet request carries.
struct QvTempSheetRecord {
  int32_t partnerId;
  const char* pattern;
};

extern "C" {

// which 0: the context scripts run in now. Null for any other value.
QvEvalContext* QvGetEvaluationContext(int which);
// A new context object; its data sheet is the current one until
// QvSetContextDataSheet names it.
void QvSetContextName(const char* name);
void QvSetContextDataSheet(int32_t sheet);

// Column numbers from a column list text (ALL, END, CURRENT, names, numbers,
// ranges a..b, parts joined by ','). sheet -1: the context's. end -1: END and
// ALL mean the last column of the sheet; else that column. allowNew 0: a name
// or number must name an existing column. keepOrder 0: ascending, each once;
// 1: as written. quiet 1: an error answers null without a report. Freed with
// QvFreeColumnNumbers.
QvColumnNumbers* QvParseColumnList(const char* text, int32_t sheet, int32_t end, int16_t allowNew,
                                   int16_t keepOrder, int16_t quiet, QvEvalContext* context);
void QvFreeColumnNumbers(QvColumnNumbers* list);

// A row selection from a row list text (ALL, END, CURRENT, numbers, ranges,
// "if (condition)"), on the sheet whose object number is given. first and
// last bound it (-1: row 1 and the longest column). *error becomes 1 (and the
// answer null) when the text has an error, which is reported.
QvRowSelection* QvSelectColumns(const char* text, int32_t first, int32_t last, int16_t* error,
                                int32_t sheet);
void QvFreeColumnSelection(QvRowSelection* selection);
// The selected rows as ranges; with a column list also its columns (which
// must be columns of the selection's sheet). Freed with QvFreeBlock.
QvBlock* QvReadBlock(const QvRowSelection* selection, const DSColumnList* columns);
void QvFreeBlock(QvBlock* block);

// The data system's column list of a sheet given by name: ALL, ranges,
// names, the selection texts. flags 1: the columns must exist. *status gets
// 0 or the message id. Null on error; freed with FreeDSColumnList.
DSColumnList* QvParseSheetColumns(const char* sheetName, const char* text, int16_t flags,
                                  int16_t* status);

// For each row 1..rows of the sheet (-1: the context's), 1 when the row text
// or condition selects it, else 0. A new float vector the caller owns (free
// with FreeDSVector), or null after a reported error.
DSVector* QvEvaluateRowRange(const char* expression, int32_t sheet, int32_t rows);

// Writes the block's cells as delimited text: one row per line, the first
// delimiter character between cells. bufferSize: bytes gathered before each
// write. names 1: a first line of column names. crlf 1: lines end in CR LF,
// else LF. numberForm 'C': numbers in the C locale, shortest text that reads
// back to the same cell. Missing cells are written M, empty ones as nothing;
// a text that holds the delimiter, a quotation mark or a line end is quoted.
// An existing file is replaced only by a whole new one (a failed write or a
// stop of the task leaves it); a write of more than a second shows its
// progress on the task's status trail. 1 on success.
int16_t QvWriteBlockText(const DSColumnList* columns, const QvBlock* block, const char* file,
                         int32_t bufferSize, int16_t names, const char* delimiters, int16_t crlf,
                         int16_t numberForm);

// Copies the block's cells (rows: the selection it was read from) into the
// target sheet with its first cell at (firstColumn, firstRow), each at least
// 1; a missing target column is made of the source's kind. mode 1: only the cells the block covers
// change; 0: each target column is replaced from firstRow on; 2: the block goes in before the
// target columns' cells from firstRow on, which move down. Nothing changes, and the answer is 0,
// when numbers would go into a character column or texts into a numeric one. Nonzero on success.
int16_t QvCopyBlockToSheet(const QvRowSelection* rows, const QvBlock* block, int32_t target,
                           int16_t firstColumn, int32_t firstRow, int16_t mode);

// Reads delimited text from the file into the named sheet: any character of
// delimiters (up to 25; empty: tab) ends a cell, a line a row. size: the
// bytes each read takes (the reader keeps its own blocks, so buffer is not
// written; at most 1 MB a read). names > 0: the first line holds the column
// names, unless one of its cells is a number (a line of data is never lost).
// A new column is numeric when all its cells are numbers or M, else
// character; an existing column keeps its kind (text in a numeric column is
// missing). 1 on success.
int16_t QvReadDelimitedText(const char* file, const char* sheetName, const char* delimiters,
                            char* buffer, size_t size, int32_t names, int16_t firstColumn,
                            int32_t firstRow);

// A text file into a sheet. mode 0: delimited text. clear 1: the sheet's
// values go first. firstColumn, firstRow 0: column and row 1. firstLine:
// the first line read (1-based); lastLine -1: to the end. names 1: the first
// line read may hold names (as for QvReadDelimitedText). skip: lines skipped
// after that. delimiters empty: tab. bufferSize: the bytes each read takes
// (at most 1 MB). The sheet changes only once the whole file is read; a read
// of more than a second shows its progress on the task's status trail, and a
// stop of the task ends it with the sheet as it was. 1 on success.
int16_t QvImportFileIntoSheet(int16_t mode, const char* file, const char* sheetName, int16_t clear,
                              int32_t firstColumn, int32_t firstRow, int32_t firstLine,
                              int32_t lastLine, int32_t names, int32_t skip, const char* delimiters,
                              int16_t reserved, int32_t bufferSize, int32_t reserved2);

// The deferred request of a partner graph document: the next graph document
// takes the partner id again. (data, 0); 1 when the request was renewed.
int16_t QvTempSheetCallback(void* data, int16_t flag);

}  // extern "C"

// Function evaluation: argument texts Variable 1, Generate Gridded Data,
// Variable 2, DataSheet, Expression. Fills the sheet with the variables and
// the expression's values; 1 on success, 0 after a reported error.
int16_t QvConvertCommandResult(std::string* argument, const std::vector<std::string>& arguments);
