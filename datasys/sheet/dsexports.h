// The flat C-style surface of the data system: sheets by 32-bit id, contexts
// by 16-bit handle, columns by number, rows by 32-bit number. No exception
// of the class library's kind leaves these functions; each answers as its
// comment says:
//   M  a message id, 0 for success;
//   N  a count or length, or the negative of the failure's message id;
//   P  a pointer or number, 0 on failure;
//   R  failures are reported, the answer is 0;
//   V  no answer; failures leave the empty value in the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsvector.h"
#include "dslists.h"

class CQvDataSheet;
class CQvCellEditRecord;
class CQvObject;

// The sheet of an id for reading or writing (locked for the running task
// while its object number is below 8192). Raises -5 or -9.
CQvDataSheet* DSLookupSheet(int32_t id, bool write);

// ---- sheets and contexts
int16_t DSCreateSheet(int16_t context, const char* name, int32_t* id, int32_t reserved);   // M
int16_t DSCloseSheet(int32_t id, int16_t unused = 0);                                      // M
int16_t DSGetCurrentSheet(int16_t context, int32_t* id, int16_t create);                   // M
int16_t DSGetSheetCount(int16_t context, int16_t* count);                                  // M
int32_t DSFindSheetId(int16_t unused, const char* name);
int32_t DSMakeSheetId(int16_t context, int16_t objectNumber);
int16_t DSSheetExists(int32_t id);
CQvDataSheet* DSGetSheet(int32_t id);                                                      // P
int32_t DSAddSheetRef(int32_t id);                                                         // P
int32_t DSGetSheetRefCount(int32_t id);                                                    // P
// The name with its terminator, cut to size bytes (the caller's buffer).
int16_t DSGetSheetName(int32_t id, char* text, size_t size);                               // M
int16_t DSRenameSheet(int32_t id, const char* name, int16_t flag);                         // M
// name is changed in place (two leading backslashes go); it must have room
// for its own length.
int16_t DSCheckSheetName(char* name, int16_t context);
using DSSheetCallback = int16_t (*)(int32_t id, int32_t data);
int16_t DSForEachSheet(int16_t context, DSSheetCallback callback, int32_t data);            // M
int16_t DSOpenSheetFile(int16_t, int32_t, int32_t* id, int32_t, const char* path);         // M
// As DSOpenSheetFile, but a name no sheet file has is no error to report:
// the answer is the same status and nothing is shown.
int16_t DSOpenSheetFileIfAny(int32_t* id, const char* path);
int16_t DSSaveSheetFile(int32_t id, const char* path);                                     // M
int16_t DSNoSheetId(int16_t unused, int32_t* id);
int16_t DSNoOperation();

// How DSOpenSheetFile opens a document: the options module binds its
// OpenDocument when it starts. Answers the opened sheet, or null; report
// says whether a file that cannot be found or opened is reported.
using DSOpenDocumentFn = CQvDataSheet* (*)(const char* path, int16_t report);
void DSBindOpenDocument(DSOpenDocumentFn open);

// What the sheet needs of the graph system, bound by it when it starts:
// refresh one plot of a graph sheet (now, or queued while the graph sheet
// holds its updates), and hand a plot the cell range {first column, first
// row, last column, last row} of the sheet with the flag word and code;
// and hear that cells of a sheet changed (the links that read it follow).
class CQvMetaDocument;
class CQvAttrObject;
class CQvDataSheet;
struct DSGraphServices {
  int16_t (*refreshPlot)(CQvMetaDocument* graphSheet, CQvObject* plot);
  int16_t (*linkNotify)(CQvAttrObject* plot, CQvDataSheet* sheet, const int32_t range[4],
                        int16_t flags, int16_t code);
  void (*cellsChanged)(CQvDataSheet* sheet);
};
void DSBindGraphServices(const DSGraphServices* services);

// ---- sheet shape and defaults
int16_t DSGetColumnCount(int32_t id);                                                      // N
int16_t DSQueryColumnCount(int32_t id, int16_t* count);                                    // M
int16_t DSSetColumnCount(int32_t id, int16_t n);                                           // N
int32_t DSGetLongestColumnLength(int32_t id);                                              // N
int32_t DSGetShortestColumnLength(int32_t id);                                             // N
int16_t DSGetLastFilledColumn(int32_t id, int16_t* column);                                // M
int16_t DSClearSheetValues(int32_t id);                                                    // M
int16_t DSInsertRows(int32_t id, int32_t row, int32_t n);                                  // M
int16_t DSSetSheetDefaults(int32_t id, char type, char justification, uint8_t width,
                           char format, uint8_t precision);                                // M
int16_t DSGetDefaultColumnFormat(int32_t id, char* type, char* justification, uint8_t* width,
                                 char* format, uint8_t* precision);                        // M
DSVectorList* DSGetSheetVectors(int32_t id);                                               // P
int16_t DSMatchColumnLayout(int32_t id1, int32_t id2);                                     // R
int16_t DSCheckColumnTypes(int32_t id, const char* letters, int16_t n);
int16_t DSCopyColumnLayout(int32_t source, int16_t n, int32_t target);                     // R

// ---- current cell
int16_t DSSetCurrentColumn(int32_t id, int16_t n);                                         // M
int16_t DSGetCurrentColumn(int32_t id, int16_t* n);                                        // M
int16_t DSSetCurrentRow(int32_t id, int32_t row);                                          // M
int16_t DSGetCurrentRow(int32_t id, int32_t* row);                                         // M

// ---- columns
int16_t DSCreateColumn(int32_t id, int16_t n, char type);                                  // M
int16_t DSAppendColumn(int32_t id, char type);                                             // N
int16_t DSInsertEmptyColumn(int32_t id, int16_t n);                                        // M
int16_t DSRemoveColumn(int32_t id, int16_t n);                                             // M
int16_t DSTouchColumn(int32_t id, int16_t n);                                              // M
int16_t DSDeleteColumn(int32_t id, int16_t n);                                             // M
int16_t DSDeleteColumnOrSheet(int32_t id, int16_t n);                                      // M
int16_t DSFindColumn(int32_t id, const char* name);                                        // N
int16_t DSHasColumn(int32_t id, int16_t n);
int16_t DSColumnHasValues(int32_t id, int16_t n);
int16_t DSIsValidColumnNumber(int32_t id, int16_t n);
// text holds size bytes (31 by the old convention, which cuts a name of 31
// characters to 30); 32 bytes take every name whole.
int16_t DSGetColumnName(int32_t id, int16_t n, char* text, size_t size = 31);             // M
int16_t DSRenameColumn(int32_t id, int16_t n, const char* name);                           // M
int16_t DSRenameColumnUnchecked(int32_t id, int16_t n, const char* name);                  // M
// text holds size bytes (75 by the old convention, which cuts a description
// of 75 characters to 74); 76 bytes take every description whole.
int16_t DSGetColumnDescription(int32_t id, int16_t n, char* text, size_t size = 75);      // M
int16_t DSSetColumnDescription(int32_t id, int16_t n, const char* text);                   // M
int16_t DSGetColumnFormat(int32_t id, int16_t n, uint8_t* width, char* justification,
                          char* format, uint8_t* precision);                               // M
int16_t DSSetColumnFormat(int32_t id, int16_t n, uint8_t width, uint8_t justification,
                          uint8_t format, uint8_t precision);                              // M
int16_t DSGetColumnType(int32_t id, int16_t n, char* type);                                // M
int32_t DSGetColumnLength(int32_t id, int16_t n);                                          // P
DSVector* DSGetColumnVector(int32_t id, int16_t n);                                        // P
int16_t DSAttachColumnVector(int32_t id, int16_t n, DSVector* vector);                     // M
int16_t DSReplaceColumnVector(int32_t id, int16_t n, DSVector* vector);                    // M
void DSCopyColumn(int32_t source, int16_t a, int32_t target, int16_t b);                   // R
void DSMoveColumn(int32_t source, int16_t a, int32_t target, int16_t b);                   // R
void DSTransferColumn(int32_t source, int16_t a, int32_t target, int16_t b, int16_t keep); // R

// ---- cells
void DSGetFloatCell(int32_t id, int16_t column, int32_t row, float* out);                  // V
int16_t DSSetFloatCell(int32_t id, int16_t column, int32_t row, float value);              // M
// text holds 32 bytes.
void DSGetStringCell(int32_t id, int16_t column, int32_t row, char* text);                 // V
int16_t DSSetStringCell(int32_t id, int16_t column, int32_t row, const char* text);        // M

// ---- cell-edit undo
// Undo (flag 1) or redo (any other flag) one cell edit from its record.
int32_t CELLEDITUNDOREDO(int16_t undo, CQvCellEditRecord* record);
