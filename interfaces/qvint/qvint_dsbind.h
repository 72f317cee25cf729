// What the interpreter calls of the data system. The data system sits above
// the interpreter, so the interpreter neither links it nor sees its headers:
// this table declares every function it takes, and the data system hands
// over its own exported functions in it when it starts (QvBindDataSystem)
// and takes them back when it stops. The data system checks each of its
// exports against the type declared here (datasys/dsintbind.cpp), so a
// changed export no longer compiles there. Vectors and column lists are the
// data system's; the interpreter holds them only by pointer and asks the
// table for what is in them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qvint_layout.h"

struct DSVector;
struct DSColumnList;

struct QvDataSystemBinding {
  // The handle of the registry context sheets are created in and looked up
  // through.
  int16_t (*mainContext)();

  // sheets (by sheet id; answers are the data system's statuses)
  int32_t (*findSheetId)(int16_t unused, const char* name);
  int16_t (*sheetExists)(int32_t id);
  int16_t (*getCurrentSheet)(int16_t context, int32_t* id, int16_t create);
  int16_t (*createSheet)(int16_t context, const char* name, int32_t* id, int32_t reserved);
  int16_t (*clearSheetValues)(int32_t id);
  int16_t (*getSheetName)(int32_t id, char* text, size_t size);
  int16_t (*getColumnCount)(int32_t id);
  int32_t (*getLongestColumnLength)(int32_t id);
  int16_t (*getCurrentColumn)(int32_t id, int16_t* n);
  int16_t (*getCurrentRow)(int32_t id, int32_t* row);

  // columns
  int16_t (*findColumn)(int32_t id, const char* name);
  int16_t (*hasColumn)(int32_t id, int16_t n);
  int16_t (*getColumnType)(int32_t id, int16_t n, char* type);
  int32_t (*getColumnLength)(int32_t id, int16_t n);
  int16_t (*getColumnName)(int32_t id, int16_t n, char* text, size_t size);
  int16_t (*appendColumn)(int32_t id, char type);
  int16_t (*createColumn)(int32_t id, int16_t n, char type);
  int16_t (*renameColumn)(int32_t id, int16_t n, const char* name);
  DSVector* (*getColumnVector)(int32_t id, int16_t n);
  // Gives the column the vector, changes its kind to suit, marks the sheet
  // changed and updates its views.
  int16_t (*attachColumnVector)(int32_t id, int16_t n, DSVector* vector);

  // vectors: elements 1..count, in blocks
  DSVector* (*newVector)(int32_t count, char type);
  void (*freeVector)(DSVector** holder);
  // Grows the vector to count elements and leaves the new ones unset, for a
  // producer that writes every one before anything reads the vector; below
  // the vector's count it answers -7.
  int (*growVectorUnset)(DSVector* vector, int32_t count);
  // Sets the count; fill 1: new elements are missing, 0: zero bytes.
  int (*setVectorLength)(DSVector* vector, int32_t count, int fill);
  int32_t (*vectorBlockRoom)(const DSVector* vector);  // elements of a full block
  int32_t (*vectorLength)(const DSVector* vector);  // 0 for none
  int (*getVectorFloat)(const DSVector* vector, int32_t n, float* out);
  int (*setVectorFloat)(DSVector* vector, int32_t n, float value);
  int (*getVectorString)(const DSVector* vector, int32_t n, char* buffer);
  int (*setVectorString)(DSVector* vector, int32_t n, const char* text);
  int32_t (*getVectorBlockCount)(const DSVector* vector);
  int32_t (*getVectorBlockLength)(const DSVector* vector, int32_t k);
  void* (*getVectorBlock)(const DSVector* vector, int32_t k);

  // column lists: (sheet, column) entries in order
  DSColumnList* (*newColumnList)(int capacity);
  int (*addToColumnList)(DSColumnList* list, uint32_t sheet, int16_t column);
  void (*freeColumnList)(DSColumnList* list);
  int (*columnListSize)(const DSColumnList* list);  // 0 for none
  // The k-th entry (from 0); the sheet is the id kept in 16 bits.
  void (*columnListEntry)(const DSColumnList* list, int k, uint32_t* sheet, int16_t* column);

  // whole sheets, for the data-sheet commands (qvint_layout.h): a layout
  // holds one reference on each vector it names
  int16_t (*readLayout)(int32_t id, QvSheetLayout* layout);
  int16_t (*writeLayout)(int32_t id, const QvSheetLayout* layout);
  char (*vectorType)(const DSVector* vector);  // 'F', 'L' or 'S'; 0 for none
  void (*shareVector)(DSVector* vector);         // one more holder
  void (*releaseVector)(DSVector** holder);      // one fewer; the last frees it
  int16_t (*closeSheet)(int32_t id, int16_t unused);
  int16_t (*renameSheet)(int32_t id, const char* name, int16_t flag);
  // Opens a sheet file as File Open finds it (a name without path or
  // extension is looked for in the data sheet folder).
  int16_t (*openSheetFile)(int16_t, int32_t, int32_t* id, int32_t, const char* path);
  // The same without a report when no sheet file has the name.
  int16_t (*openSheetFileIfAny)(int32_t* id, const char* path);
  // The column-name rules: 1 when allowed, else 0 with the message id.
  int (*validateColumnName)(const char* name, int* status);
  // A cell's number as the sheet's windows show it (precision, format letter).
  void (*formatCellNumber)(float value, int precision, char format, char* buffer, int length);
};

extern "C" {
// Keeps the table (not a copy: the data system's table lives as long as it
// is bound); null unbinds. Until a table is bound every sheet operation of
// the interpreter fails with its message.
void QvBindDataSystem(const QvDataSystemBinding* binding);
}
