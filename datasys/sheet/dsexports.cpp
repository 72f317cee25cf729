/*
 * Wraps the sheet object in flat calls that take a numeric sheet id and answer with plain codes
 * instead of letting framework exceptions out. A typical call runs its body inside a guard:
 * DSLookupSheet turns the id into a locked sheet or throws, the sheet or one of its columns does
 * the work, and the guard turns a throw into the kind of answer that call promises. Higher calls
 * are built from lower ones, such as attaching a vector through the column format change and
 * replaying cell edits through the cell writers. The one piece of changeable shared state is the
 * document opener, which must be bound before sheet files can be opened.
 */
#include "dsexports.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "cellparse.h"
#include "dscolmap.h"
#include "dscolumn.h"
#include "dscontext.h"
#include "dsfile.h"
#include "dsnames.h"
#include "dssheet.h"
#include "dssheetfile.h"
#include "dssheetname.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "qvlock.h"
#include "qvreport.h"

using namespace vexo::datasys;

namespace {

// The signs are part of the values and are mixed. A function that answers a status hands them on
// as they stand, while one whose positive answers are counts or column numbers must answer a
// negative value, so 601 is negated there and -165 is not.
constexpr int kMsgNoSuchSheetId = -5;
constexpr int kMsgSheetNotOpen = -9;
constexpr int kMsgCannotOpenFile = -24;
constexpr int kMsgBadPrecision = -69;
constexpr int kMsgBadColumnCount = -165;
constexpr int kMsgLayoutsDiffer = 174;
constexpr int kMsgNoActiveColumns = 175;
constexpr int kMsgTypeChange = -225;
constexpr int kMsgDescriptionTooLong = -287;
constexpr int kMsgNoColumnType = 601;
constexpr int kMsgPrecisionCut = 10590;
constexpr int kMsgColumnCountCut = 10591;
// Counted without the terminator: a text of 75 characters is accepted and one of 76 is refused.
constexpr int kMaxDescription = 75;
// Sheets with an object number from 8192 up are handed out by DSLookupSheet without taking a lock.
constexpr int32_t kUnlockedFromNumber = 8192;

// The two letters match the two cell writers: 'F' columns take floats and 'S' columns take texts.
bool IsColumnLetter(char c) { return c == 'F' || c == 'S'; }

// Works only inside a catch block, because it asks for the exception being handled at that moment.
int MessageOf() { return QvExceptionToMessageId(std::current_exception()); }

// The conventions, as wrappers around a body that may throw.
template <class F>
int16_t GuardM(F body) {
  // For functions that answer a status: the body gives 0 or a message id, and a caught exception
  // becomes its message id with the sign unchanged. Exceptions of other types than the two caught
  // here pass through to the caller.
  try {
    return static_cast<int16_t>(body());
  } catch (const CException&) {
    return static_cast<int16_t>(MessageOf());
  } catch (const std::bad_alloc&) {
    return static_cast<int16_t>(MessageOf());
  }
}

// For functions whose good answers are zero or positive. The message id is narrowed to 16 bits and
// forced negative, so 601 and -601 both come out as -601 and a caller can test for failure with a
// plain less-than-zero.
template <class T, class F>
T GuardN(F body) {
  try {
    return body();
  } catch (const CException&) {
    int id = MessageOf();
    return static_cast<T>(-std::abs(static_cast<int16_t>(id)));
  } catch (const std::bad_alloc&) {
    int id = MessageOf();
    return static_cast<T>(-std::abs(static_cast<int16_t>(id)));
  }
}

// For functions that answer a pointer, a flag or a length. Failure gives null or 0, so the caller
// cannot tell it from a real null or 0 and learns no reason.
template <class T, class F>
T GuardP(F body) {
  try {
    return body();
  } catch (const CException&) {
    return T{};
  } catch (const std::bad_alloc&) {
    return T{};
  }
}

// Used from catch blocks in functions whose answer has no room for a message id, so the user is
// told while the caller gets a plain 0, null or nothing.
void ReportCaught(int value2 = 0) {
  int id = MessageOf();
  QvReportErrorDefaults(id, "", 0, value2);
}

std::string IdText(int32_t id) { return std::to_string(id); }

// The column at n, created with the sheet's default type when missing.
CQvDSColumn* ColumnAt(CQvDataSheet* sheet, int16_t n, CQvRef<CQvDSColumn>& holder) {
  // The returned pointer is borrowed from holder, which keeps the reference; it must not be used
  // after holder is cleared or goes out of scope.
  sheet->GetColumn(n, holder);
  if (!holder) QvThrowInternalError("a column could not be made at its position");
  return holder.get();
}

// Stays null until DSBindOpenDocument is called; until then both open functions answer
// kMsgCannotOpenFile.
DSOpenDocumentFn g_openDocument = nullptr;

}  // namespace

// Finds the sheet for an id or throws, so callers use the result without a null test. The write
// flag picks the lock mode, 0 for writing and 1 for reading. The lock outlives this call and is
// not given back here. An id of -1 raises -5 before any search, while an id for which the search
// finds no data sheet raises -9.
CQvDataSheet* DSLookupSheet(int32_t id, bool write) {
  if (id < 0) QvRaiseErrorArg(kMsgNoSuchSheetId, IdText(id).c_str(), -1, -1);
  try {
    auto* sheet = dynamic_cast<CQvDataSheet*>(QvFindDataSheetById(id));
    if (!sheet) QvRaiseErrorArg(kMsgSheetNotOpen, IdText(id).c_str(), -1, -1);
    if (sheet->GetObjectNumberCached() < kUnlockedFromNumber)
      QvLockObject(sheet, write ? 0 : 1, 8);
    return sheet;
  } catch (const CQvException& e) {
    // Four messages keep their own identity for the caller: -618, -619, -620 and "not open". Any
    // other framework message, from the search or from the lock, is replaced by "no such sheet id"
    // with the id as its argument.
    int m = e.GetMessageId();
    if (QvSameMessageId(m, -618) || QvSameMessageId(m, -619) || QvSameMessageId(m, -620) ||
        QvSameMessageId(m, kMsgSheetNotOpen))
      throw;
    QvRaiseErrorArg(kMsgNoSuchSheetId, IdText(id).c_str(), -1, -1);
  }
}

// ---------------------------------------------------------------- sheets and contexts

int16_t DSCreateSheet(int16_t context, const char* name, int32_t* id, int32_t reserved) {
  // Declared outside the try block so that the handler can still reach a sheet that was made
  // before a later step failed.
  CQvDataSheet* sheet = nullptr;
  try {
    if (!id) QvThrowInternalError("a sheet was created without a place for its id");
    // Accepts -1 or a value from 0 to 65535. The shift is done without sign, so 65536 and -2 both
    // leave high bits and are refused.
    if (reserved != -1 && (static_cast<uint32_t>(reserved) >> 16) != 0) QvThrowInternalError("a sheet was created with a reserved value of more than 16 bits");
    CQvDsysContext* c = DsysContextFromHandle(context);
    if (name && *name) {
      sheet = c->CreateDataSheet(name, 0, 0);
    } else {
      // A null or empty name takes this branch, where the sheet gets no name from the caller and
      // its changed mark is cleared.
      sheet = c->NewDataSheet();
      if (sheet) sheet->SetChanged(0);
    }
    if (!sheet) QvThrowInternalError("a new sheet could not be made");
    // A new sheet is locked here only in the main context. The id is stored after this step, so a
    // lock that throws leaves the caller's id untouched.
    if (c->IsMainContext()) QvLockObject(sheet, 1, 8);
    *id = sheet->GetSheetId();
    return 0;
  } catch (const CException&) {
    if (sheet) QvUnlockObject(sheet);
    return static_cast<int16_t>(MessageOf());
  }
}

int16_t DSCloseSheet(int32_t id, int16_t) {
  return GuardM([&] {
    CQvDataSheet* sheet = DSLookupSheet(id, true);
    // The lookup may have locked the sheet for this call, so that lock is given up before the
    // framework is asked to close it. The sheet pointer must not be used after the close.
    QvUnlockObject(sheet);
    QvCloseObject(sheet, 0, 2, 0, 2, 0, nullptr, 0);
    return 0;
  });
}

// Having no current sheet is not an error: the id becomes -1 and the status is still 0. The create
// flag goes to the context unchanged.
int16_t DSGetCurrentSheet(int16_t context, int32_t* id, int16_t create) {
  return GuardM([&] {
    if (!id) QvThrowInternalError("the current sheet was asked without a place for its id");
    CQvDataSheet* sheet = DsysContextFromHandle(context)->GetCurrentDataSheet(create);
    *id = sheet ? sheet->GetSheetId() : -1;
    return 0;
  });
}

int16_t DSGetSheetCount(int16_t context, int16_t* count) {
  return GuardM([&] {
    if (!count) QvThrowInternalError("the sheet count was asked without a place for it");
    *count = DsysContextFromHandle(context)->GetDataSheetCount();
    return 0;
  });
}

// Ids are object numbers taken without sign everywhere: a sheet numbered
// 40000 is found as 40000, never as a negative "not open".
int32_t DSFindSheetId(int16_t, const char* name) {
  try {
    int32_t n = QvFindDataSheetIdByName(name);
    return n < 0 ? -1 : static_cast<int32_t>(static_cast<uint16_t>(n));
  } catch (const CException&) {
    return -1;
  }
}

// Widens an object number held in a signed 16-bit value: 40000 arrives as -25536 and leaves as
// 40000 again.
int32_t DSMakeSheetId(int16_t, int16_t objectNumber) {
  return static_cast<int32_t>(static_cast<uint16_t>(objectNumber));
}

// Searches directly and not through DSLookupSheet, so asking whether a sheet exists takes no lock
// and raises no "not open" message.
int16_t DSSheetExists(int32_t id) {
  try {
    return id >= 0 && dynamic_cast<CQvDataSheet*>(QvFindDataSheetById(id)) ? 1 : 0;
  } catch (const CException&) {
    return 0;
  }
}

// The non-throwing form of the lookup, for callers that test for null. It asks for the write lock,
// even when the caller means only to read.
CQvDataSheet* DSGetSheet(int32_t id) {
  return GuardP<CQvDataSheet*>([&] { return DSLookupSheet(id, true); });
}

int32_t DSAddSheetRef(int32_t id) {
  CQvDataSheet* sheet = DSGetSheet(id);
  return sheet ? sheet->AddRef() : 0;
}

int32_t DSGetSheetRefCount(int32_t id) {
  CQvDataSheet* sheet = DSGetSheet(id);
  return sheet ? sheet->GetRefCount() : 0;
}

// A name that does not fit is cut and the answer is still 0. With a size of 8, "Sheet12345" is
// stored as "Sheet12" and its terminator.
int16_t DSGetSheetName(int32_t id, char* text, size_t size) {
  if (id < 0) return kMsgNoSuchSheetId;
  return GuardM([&] {
    if (!text || size == 0) QvThrowInternalError("a sheet name was asked without room for it");
    std::string name = DSLookupSheet(id, true)->GetNameText();
    size_t n = std::min(name.size(), size - 1);
    std::memcpy(text, name.data(), n);
    text[n] = '\0';
    return 0;
  });
}

int16_t DSRenameSheet(int32_t id, const char* name, int16_t flag) {
  if (!name) return QV_MSG_INTERNAL_ERROR;
  // The check works on this copy, and the copy is what Rename gets, so whatever the check does to
  // the text is kept while the caller's string stays as it was.
  std::string checked = name;
  int16_t r = CheckSheetNameText(checked);
  if (r != 0) return r;
  return GuardM([&] {
    // The framework refuses a name another sheet has, and says so.
    return DSLookupSheet(id, true)->Rename(checked, flag, 1) ? 0 : kMsgDuplicateSheetName;
  });
}

// The buffer is both input and output: the text as the check left it is written back even when the
// name is refused. The context is only compared with 0; any other value also asks for a name that
// no open sheet has.
int16_t DSCheckSheetName(char* name, int16_t context) {
  if (!name) return QV_MSG_INTERNAL_ERROR;
  std::string text = name;
  int16_t r = CheckSheetNameText(text);
  // The extra byte carries the terminator along.
  std::memmove(name, text.c_str(), text.size() + 1);
  if (r != 0) return r;
  if (context != 0 && DSFindSheetId(0, text.c_str()) >= 0) return kMsgDuplicateSheetName;
  return 0;
}

// The callback travels with the walk, so a walk started from inside a
// callback cannot end the outer one.
int16_t DSForEachSheet(int16_t context, DSSheetCallback callback, int32_t data) {
  return GuardM([&] {
    if (!callback) QvThrowInternalError("the sheets were walked without a callback");
    // The walk hands out sheet objects, and the lambda turns each into its id for the callback.
    // What the callback answers is returned to the walk, which decides what to do with it.
    DsysContextFromHandle(context)->ForEachDataSheet(
        [callback](CQvDataSheet* sheet, int32_t d) -> int16_t {
          return callback(sheet->GetSheetId(), d);
        },
        data);
    return 0;
  });
}

void DSBindOpenDocument(DSOpenDocumentFn open) { g_openDocument = open; }

// Differs from DSOpenSheetFileIfAny in the second value given to the opener, 1 here and 0 there.
// When no sheet comes back the caller's id is left untouched, so the status has to be tested
// before the id is used.
int16_t DSOpenSheetFile(int16_t, int32_t, int32_t* id, int32_t, const char* path) {
  return GuardM([&] {
    if (!id || !path) QvThrowInternalError("a sheet file was opened without a path or a place for its id");
    CQvDataSheet* sheet = g_openDocument ? g_openDocument(path, 1) : nullptr;
    if (!sheet) return static_cast<int>(kMsgCannotOpenFile);
    *id = sheet->GetObjectNumberCached();
    return 0;
  });
}

int16_t DSOpenSheetFileIfAny(int32_t* id, const char* path) {
  return GuardM([&] {
    if (!id || !path) QvThrowInternalError("a sheet file was opened without a path or a place for its id");
    CQvDataSheet* sheet = g_openDocument ? g_openDocument(path, 0) : nullptr;
    if (!sheet) return static_cast<int>(kMsgCannotOpenFile);
    *id = sheet->GetObjectNumberCached();
    return 0;
  });
}

// The sheet content is written by the function passed in, into an archive that SaveFileReplacing
// supplies. A failure while writing leaves by the same guard and comes back as a message id.
int16_t DSSaveSheetFile(int32_t id, const char* path) {
  return GuardM([&] {
    CQvDataSheet* sheet = DSLookupSheet(id, true);
    if (!path) QvThrowInternalError("a sheet file was saved without a path");
    SaveFileReplacing(path, [sheet](CArchive& ar) { WriteDataSheetFile(ar, sheet); });
    return 0;
  });
}

// Answers success with the id set to -1, and accepts a null pointer.
int16_t DSNoSheetId(int16_t, int32_t* id) {
  if (id) *id = -1;
  return 0;
}

int16_t DSNoOperation() { return 0; }

// ---------------------------------------------------------------- shape and defaults

int16_t DSGetColumnCount(int32_t id) {
  // Count and failure share one number here: zero or more is a count, below zero is a message.
  // DSQueryColumnCount keeps the two apart and takes the read lock.
  return GuardN<int16_t>([&] { return DSLookupSheet(id, true)->GetColumnCount(); });
}

int16_t DSQueryColumnCount(int32_t id, int16_t* count) {
  return GuardM([&] {
    if (!count) QvThrowInternalError("the column count was asked without a place for it");
    *count = DSLookupSheet(id, false)->GetColumnCount();
    return 0;
  });
}

int16_t DSSetColumnCount(int32_t id, int16_t n) {
  return GuardN<int16_t>([&]() -> int16_t {
    CQvDataSheet* sheet = DSLookupSheet(id, true);
    // Too small a count is refused with nothing changed, whereas too large a count is reported,
    // cut to the limit and then carried out with an answer of 0.
    if (n < 1) return kMsgBadColumnCount;
    // A 16-bit count cannot pass 16000 by much; the report keeps its text.
    if (n > kSheetMaxColumns) {
      QvReportErrorDefaults(kMsgColumnCountCut, "", 0, 0);
      n = kSheetMaxColumns;
    }
    sheet->TruncateColumns(n);
    return 0;
  });
}

int32_t DSGetLongestColumnLength(int32_t id) {
  return GuardN<int32_t>([&] { return DSLookupSheet(id, true)->GetLongestColumnLength(); });
}

int32_t DSGetShortestColumnLength(int32_t id) {
  return GuardN<int32_t>([&] { return DSLookupSheet(id, true)->GetShortestColumnLength(); });
}

// Looks from the right and stops at the first column holding at least one row. On a sheet without
// values the place is not written and the status is still 0, so the caller must set it beforehand
// to recognize that case. Missing columns are skipped, not created.
int16_t DSGetLastFilledColumn(int32_t id, int16_t* column) {
  return GuardM([&] {
    if (!column) QvThrowInternalError("the last filled column was asked without a place for it");
    CQvDataSheet* sheet = DSLookupSheet(id, false);
    for (int16_t n = sheet->GetColumnCount(); n >= 1; --n) {
      CQvDSColumn* c = sheet->PeekColumn(n);
      if (c && c->GetLength() > 0) {
        *column = n;
        break;
      }
    }
    return 0;
  });
}

int16_t DSClearSheetValues(int32_t id) {
  return GuardM([&] {
    DSLookupSheet(id, true)->ClearAllValues();
    return 0;
  });
}

// The sign of n picks the operation: 3 inserts three rows at row and -3 deletes three from there.
// A sheet without columns, or a count of 0, is a success with nothing done.
int16_t DSInsertRows(int32_t id, int32_t row, int32_t n) {
  return GuardM([&] {
    CQvDataSheet* sheet = DSLookupSheet(id, true);
    if (sheet->GetColumnCount() == 0 || n == 0) return 0;
    if (n > 0) sheet->InsertRows(row, n);
    // The most negative count has no positive counterpart; no sheet has as
    // many rows as the next one deletes.
    else sheet->DeleteRows(row, n == INT32_MIN ? INT32_MAX : -n);
    return 0;
  });
}

int16_t DSSetSheetDefaults(int32_t id, char type, char justification, uint8_t width,
                           char format, uint8_t precision) {
  return GuardM([&] {
    CQvDataSheet* sheet = DSLookupSheet(id, true);
    // The kind goes through the kind's own setter, so the default column
    // type and the default column follow it.
    if (static_cast<int8_t>(type) >= 0 && IsColumnLetter(type) && type != sheet->GetDefaultKind())
      sheet->SetDefaultKind(type);
    // Read as signed bytes, values from 128 up are negative and mean "leave as it is". A width of
    // 0xFF therefore keeps the sheet's own default, and so does 200, which reads as -56; usable
    // values run from 0 to 127.
    int8_t j = static_cast<int8_t>(justification), w = static_cast<int8_t>(width),
           f = static_cast<int8_t>(format), p = static_cast<int8_t>(precision);
    sheet->SetOwnDefaults(j >= 0 ? j : sheet->GetOwnDefaultJustification(),
                          w >= 0 ? w : sheet->GetOwnDefaultWidth(),
                          f >= 0 ? f : sheet->GetOwnDefaultFormat(),
                          p >= 0 ? p : sheet->GetOwnDefaultPrecision());
    sheet->SetModified(1);
    return 0;
  });
}

// Any of the places may be null when the caller does not want that value. If the sheet has no
// default column nothing is written and the answer is still 0.
int16_t DSGetDefaultColumnFormat(int32_t id, char* type, char* justification, uint8_t* width,
                                 char* format, uint8_t* precision) {
  return GuardM([&] {
    CQvDataSheet* sheet = DSLookupSheet(id, true);
    CQvRef<CQvDSColumn> c;
    sheet->GetDefaultColumn(c);
    if (!c) return 0;
    if (type) *type = c->GetDataType();
    if (justification) *justification = c->GetJustification();
    if (width) *width = static_cast<uint8_t>(c->GetWidth());
    if (format) *format = c->GetFormatType();
    if (precision) *precision = static_cast<uint8_t>(c->GetPrecision());
    return 0;
  });
}

// Gathers the column vectors from left to right, leaving out columns that are missing or have no
// vector. A position in the list is therefore not a column number: with vectors in columns 1 and 3
// alone, column 3 comes second. The caller gets the list and has to free it; null means failure.
DSVectorList* DSGetSheetVectors(int32_t id) {
  CQvDataSheet* sheet = DSGetSheet(id);
  if (!sheet) return nullptr;
  // At least one place is asked for, so a sheet without columns gives an empty list and not a list
  // made for zero entries.
  DSVectorList* list = NewDSVectorList(std::max<int>(sheet->GetColumnCount(), 1));
  if (!list) return nullptr;
  try {
    for (int16_t n = 1; n <= sheet->GetColumnCount(); ++n) {
      CQvDSColumn* c = sheet->PeekColumn(n);
      if (c && c->GetVector() && AddToDSVectorList(list, c->GetVector()) != 1) {
        FreeDSVectorList(&list);
        return nullptr;
      }
    }
    return list;
  } catch (const CException&) {
    FreeDSVectorList(&list);
    ReportCaught();
    return nullptr;
  }
}

// Fills gaps only: a column the target already has is left alone, even if its type differs from
// the source. Unlike the status functions, this one answers 1 for success and 0 for failure.
int16_t DSCopyColumnLayout(int32_t source, int16_t n, int32_t target) {
  try {
    CQvDataSheet* s = DSLookupSheet(source, true);
    CQvDataSheet* t = DSLookupSheet(target, true);
    for (int16_t k = 1; k <= n; ++k)
      if (s->HasColumn(k) && !t->HasColumn(k)) t->CopyColumnFrom(s, k, k, 0);
    return 1;
  } catch (const CException&) {
    ReportCaught();
    return 0;
  }
}

// Answers the shared number of columns when both sheets have the same column types in the same
// order, else 0 after a report. An empty second sheet is not a mismatch: it receives the first
// sheet's layout. An empty first sheet fails, even when compared with itself.
int16_t DSMatchColumnLayout(int32_t id1, int32_t id2) {
  try {
    CQvDataSheet* s1 = DSLookupSheet(id1, true);
    CQvDataSheet* s2 = DSLookupSheet(id2, true);
    int16_t count1 = s1->GetColumnCount();
    if (count1 == 0) {
      QvReportErrorDefaults(kMsgNoActiveColumns, "", 0, -1);
      return 0;
    }
    if (id1 == id2) return count1;
    int16_t count2 = s2->GetColumnCount();
    if (count2 == 0) return DSCopyColumnLayout(id1, count1, id2) == 1 ? count1 : 0;
    if (count2 != count1) {
      QvReportErrorDefaults(kMsgLayoutsDiffer, "", 0, -1);
      return 0;
    }
    for (int16_t k = 1; k <= count1; ++k) {
      // A gap counts as type 'I' on both sides, so gaps match gaps. Layouts F, gap, S and F, F, S
      // differ at column 2, where 'I' meets 'F'.
      char a = s1->HasColumn(k) ? s1->GetColumnType(k) : 'I';
      char b = s2->HasColumn(k) ? s2->GetColumnType(k) : 'I';
      if (a != b) {
        QvReportErrorDefaults(kMsgLayoutsDiffer, "", 0, -1);
        return 0;
      }
    }
    return count1;
  } catch (const CException&) {
    ReportCaught(-1);
    return 0;
  }
}

// Checks a sheet's column types against a string of letters, or builds the columns when the sheet
// has none. Answers the number of columns, or 0 when they do not fit. A mismatch is answered
// without a report, so the caller has to tell the user.
int16_t DSCheckColumnTypes(int32_t id, const char* letters, int16_t n) {
  try {
    CQvDataSheet* sheet = DSLookupSheet(id, true);
    if (!letters || !*letters) return 0;
    size_t length = std::strlen(letters);
    int16_t count = sheet->GetColumnCount();
    // A single letter stands for n columns of that type, or for one column when n is not positive:
    // "F" with 3 asks for F, F, F. A longer string gives one letter per column and n is ignored,
    // so "FS" asks for two columns whatever n is.
    int16_t wanted = length == 1 ? (n > 0 ? n : 1) : static_cast<int16_t>(length);
    bool creating = count == 0;
    if (creating) count = wanted;
    if (count != wanted) return 0;
    for (int16_t k = 1; k <= count; ++k) {
      char letter = length == 1 ? letters[0] : letters[k - 1];
      if (creating) {
        // Columns made before a refused letter stay in the sheet: "FX" on an empty sheet creates
        // column 1, fails at column 2 and answers 0.
        if (DSCreateColumn(id, k, letter) != 0) return 0;
      } else if ((sheet->HasColumn(k) ? sheet->GetColumnType(k) : 'I') != letter) {
        return 0;
      }
    }
    return count;
  } catch (const CException&) {
    if (QvSameMessageId(MessageOf(), QV_MSG_OUT_OF_MEMORY))
      QvReportErrorDefaults(QV_MSG_OUT_OF_MEMORY, "", 0, 0);
    return 0;
  }
}

// ---------------------------------------------------------------- current cell

int16_t DSSetCurrentColumn(int32_t id, int16_t n) {
  return GuardM([&] {
    DSLookupSheet(id, true)->SetCurrentColumn(n);
    return 0;
  });
}

int16_t DSGetCurrentColumn(int32_t id, int16_t* n) {
  return GuardM([&] {
    if (!n) QvThrowInternalError("the current column was asked without a place for it");
    *n = DSLookupSheet(id, false)->GetCurrentColumn();
    return 0;
  });
}

int16_t DSSetCurrentRow(int32_t id, int32_t row) {
  return GuardM([&] {
    DSLookupSheet(id, true)->SetCurrentRow(row);
    return 0;
  });
}

int16_t DSGetCurrentRow(int32_t id, int32_t* row) {
  return GuardM([&] {
    if (!row) QvThrowInternalError("the current row was asked without a place for it");
    *row = DSLookupSheet(id, false)->GetCurrentRow();
    return 0;
  });
}

// ---------------------------------------------------------------- columns

int16_t DSCreateColumn(int32_t id, int16_t n, char type) {
  return GuardM([&] {
    CQvDataSheet* sheet = DSLookupSheet(id, true);
    // An existing column is a success whatever its type, and the letter is not looked at in that
    // case. Callers that depend on the type must check it afterwards.
    if (sheet->HasColumn(n)) return 0;
    if (!IsColumnLetter(type)) return kMsgNoColumnType;
    sheet->CreateColumn(n, nullptr, type, nullptr);
    return 0;
  });
}

// Answers the number of the new column, so a sheet with three columns gives 4. The letter message
// is negated because a positive 601 would read as a column number.
int16_t DSAppendColumn(int32_t id, char type) {
  return GuardN<int16_t>([&]() -> int16_t {
    CQvDataSheet* sheet = DSLookupSheet(id, true);
    int16_t n = static_cast<int16_t>(sheet->GetColumnCount() + 1);
    if (!IsColumnLetter(type)) return -kMsgNoColumnType;
    sheet->CreateColumn(n, nullptr, type, nullptr);
    return n;
  });
}

int16_t DSInsertEmptyColumn(int32_t id, int16_t n) {
  return GuardM([&] {
    DSLookupSheet(id, true)->InsertColumn(n, nullptr, 0, nullptr);
    return 0;
  });
}

int16_t DSRemoveColumn(int32_t id, int16_t n) {
  return GuardM([&] {
    DSLookupSheet(id, true)->RemoveColumns(n, 1);
    return 0;
  });
}

int16_t DSTouchColumn(int32_t id, int16_t n) {
  return GuardM([&] {
    DSLookupSheet(id, true)->TouchColumns(n, 1);
    return 0;
  });
}

int16_t DSDeleteColumn(int32_t id, int16_t n) {
  int16_t r = GuardM([&] {
    DSLookupSheet(id, true)->DeleteColumns(n, 1);
    return 0;
  });
  // A message of -1 from the deletion counts as success here; other messages are passed on.
  return r == -1 ? 0 : r;
}

int16_t DSDeleteColumnOrSheet(int32_t id, int16_t n) {
  return GuardM([&] {
    CQvDataSheet* sheet = DSLookupSheet(id, true);
    sheet->DeleteColumns(n, 1);
    // Deleting the last column closes the sheet as well, after which its id and pointer are no
    // longer good. DSCloseSheet has a guard of its own, so its failure arrives as a status and not
    // as a throw.
    if (sheet->GetColumnCount() <= 0) return static_cast<int>(DSCloseSheet(id, 0));
    return 0;
  });
}

int16_t DSFindColumn(int32_t id, const char* name) {
  int16_t r = GuardN<int16_t>([&]() -> int16_t {
    if (!name) QvThrowInternalError("a column was looked up without a name");
    // Starts at -1 so that a search which leaves the position alone reads as "not found". The
    // message -13 is turned into the same -1 below, while other failures stay distinct, such as -9
    // for a sheet that is not open.
    int16_t p = -1;
    DSLookupSheet(id, false)->IndexOfColumnNamed(name, &p);
    return p;
  });
  return r == -13 ? -1 : r;
}

int16_t DSHasColumn(int32_t id, int16_t n) {
  return GuardP<int16_t>([&] { return DSLookupSheet(id, false)->HasColumn(n); });
}

// Looks without creating, so a missing column, an empty column and an unknown sheet all answer 0.
int16_t DSColumnHasValues(int32_t id, int16_t n) {
  return GuardP<int16_t>([&]() -> int16_t {
    CQvDSColumn* c = DSLookupSheet(id, false)->PeekColumn(n);
    return c && c->GetLength() > 0 ? 1 : 0;
  });
}

// Tests the range, not the presence of a column: 0 and the maximum itself both pass, provided the
// sheet can be found.
int16_t DSIsValidColumnNumber(int32_t id, int16_t n) {
  return DSGetSheet(id) && n >= 0 && n <= kSheetMaxColumns ? 1 : 0;
}

// Zero-filled, cut to the buffer and always terminated.
static void CopyCut(char* text, size_t size, const std::string& s) {
  // Clearing the whole buffer supplies the terminator, as at most size - 1 bytes are copied over
  // it. The size must not be 0, where size - 1 would wrap to a huge number; both callers test this
  // first.
  std::memset(text, 0, size);
  std::memcpy(text, s.data(), std::min(s.size(), size - 1));
}

int16_t DSGetColumnName(int32_t id, int16_t n, char* text, size_t size) {
  return GuardM([&] {
    if (!text || size == 0) QvThrowInternalError("a column name was asked without room for it");
    std::string name;
    DSLookupSheet(id, false)->GetColumnName(n, name);
    CopyCut(text, size, name);
    return 0;
  });
}

int16_t DSRenameColumn(int32_t id, int16_t n, const char* name) {
  return GuardM([&] {
    DSLookupSheet(id, true)->RenameColumn(n, name, 1);
    return 0;
  });
}

int16_t DSRenameColumnUnchecked(int32_t id, int16_t n, const char* name) {
  return GuardM([&] {
    DSLookupSheet(id, true)->RenameColumn(n, name, 0);
    return 0;
  });
}

int16_t DSGetColumnDescription(int32_t id, int16_t n, char* text, size_t size) {
  return GuardM([&] {
    if (!text || size == 0) QvThrowInternalError("a column description was asked without room for it");
    CQvRef<CQvDSColumn> c;
    std::string d;
    // Asking for the description of a missing column creates that column, unlike the functions
    // that peek.
    ColumnAt(DSLookupSheet(id, false), n, c)->GetDescription(d);
    CopyCut(text, size, d);
    return 0;
  });
}

int16_t DSSetColumnDescription(int32_t id, int16_t n, const char* text) {
  return GuardM([&] {
    if (!text) QvThrowInternalError("a column description was set to no text");
    // A long description is refused whole rather than cut, and before the sheet is looked up, so
    // the length message wins over one about the id.
    if (std::strlen(text) > kMaxDescription) return kMsgDescriptionTooLong;
    CQvDataSheet* sheet = DSLookupSheet(id, true);
    CQvRef<CQvDSColumn> c;
    ColumnAt(sheet, n, c)->SetDescription(text);
    sheet->SetModified(1);
    return 0;
  });
}

int16_t DSGetColumnFormat(int32_t id, int16_t n, uint8_t* width, char* justification,
                          char* format, uint8_t* precision) {
  return GuardM([&]() -> int {
    CQvDataSheet* sheet = DSLookupSheet(id, false);
    CQvDSColumn* c = sheet->PeekColumn(n);
    // A missing column answers with the sheet's default format and is not created. The two
    // functions take width and justification in opposite order, so the arguments cross over here.
    if (!c) return DSGetDefaultColumnFormat(id, nullptr, justification, width, format, precision);
    if (width) *width = static_cast<uint8_t>(c->GetWidth());
    if (justification) *justification = c->GetJustification();
    if (format) *format = c->GetFormatType();
    if (precision) *precision = static_cast<uint8_t>(c->GetPrecision());
    return 0;
  });
}

// Changes the parts that are not 0xFF and keeps the rest. The format also decides the column type:
// 'C' needs a text column and any other format a numeric one, so setting a format may replace the
// column object. Callers must drop their own column references first and fetch the column again
// afterwards.
int16_t DSSetColumnFormat(int32_t id, int16_t n, uint8_t width, uint8_t justification,
                          uint8_t format, uint8_t precision) {
  return GuardM([&]() -> int {
    CQvDataSheet* sheet = DSLookupSheet(id, true);
    CQvRef<CQvDSColumn> c;
    ColumnAt(sheet, n, c);
    if (format != 0xFF) {
      bool toText = format == 'C';
      bool isText = c->GetDataType() == 'S';
      if (toText != isText) {
        // The type can change only while the column has no vector, so values are never converted
        // or lost here; the caller gets -225 instead.
        if (c->GetVector()) return kMsgTypeChange;
        std::string name, description;
        c->GetName(name);
        c->GetDescription(description);
        float w = c->GetWidth();
        char j = c->GetJustification();
        int16_t p = c->GetPrecision();
        // The old column is let go before its successor is created at the same position, which is
        // why its name, description, width, justification and precision were read out above.
        // Whether it was locked is remembered so that the new column can be locked in its place.
        bool locked = QvUnlockObject(c.get()) == 1;
        c = nullptr;
        CQvRef<CQvDSColumn> made;
        sheet->CreateColumn(n, name.empty() ? nullptr : name.c_str(), toText ? 'S' : 'F', &made);
        if (!made) QvThrowInternalError("a column changing its type could not be made");
        if (locked) QvLockObject(made.get(), 3, 0);
        made->SetWidth(w);
        made->SetJustification(j);
        made->SetPrecision(p);
        made->SetDescription(description);
        // The remaining settings must reach the new column, so values given by the caller override
        // the ones just carried over.
        c = made.get();
      }
      c->SetFormatType(static_cast<char>(format));
    }
    if (width != 0xFF) c->SetWidth(width);
    if (justification != 0xFF) c->SetJustification(static_cast<char>(justification));
    if (precision != 0xFF) {
      // Digits run from 0 to 7. A value of 9 is reported and stored as 7, while 200 reads as -56
      // and is refused with -69.
      int8_t p = static_cast<int8_t>(precision);
      if (p < 0) return kMsgBadPrecision;
      if (p > 7) {
        QvReportErrorDefaults(kMsgPrecisionCut, "", 0, 0);
        p = 7;
      }
      c->SetPrecision(p);
    }
    sheet->SetModified(1);
    return 0;
  });
}

int16_t DSGetColumnType(int32_t id, int16_t n, char* type) {
  return GuardM([&] {
    if (!type) QvThrowInternalError("the column type was asked without a place for it");
    *type = DSLookupSheet(id, false)->GetColumnType(n);
    return 0;
  });
}

// A missing column is created by the question and answers its length; failure answers 0.
int32_t DSGetColumnLength(int32_t id, int16_t n) {
  return GuardP<int32_t>([&] {
    CQvRef<CQvDSColumn> c;
    return ColumnAt(DSLookupSheet(id, false), n, c)->GetLength();
  });
}

// The vector functions take the sheet like every other: an id that names no
// open sheet answers its message (or null), never a null sheet.
DSVector* DSGetColumnVector(int32_t id, int16_t n) {
  return GuardP<DSVector*>([&] {
    CQvRef<CQvDSColumn> c;
    ColumnAt(DSLookupSheet(id, true), n, c);
    // The lock on the column is kept after the return, for the caller who goes on to use the
    // vector. The result is null for a column that has none.
    QvLockObject(c.get(), 3, 0);
    return c->GetVector();
  });
}

// Makes the vector the column's values, changing the column's type first when an empty column is
// of the other kind. A column that already holds a vector cannot change type, so the format change
// answers -225 and the old vector stays. A null vector detaches the current one.
int16_t DSAttachColumnVector(int32_t id, int16_t n, DSVector* vector) {
  return GuardM([&] {
    CQvDataSheet* sheet = DSLookupSheet(id, true);
    CQvRef<CQvDSColumn> c;
    ColumnAt(sheet, n, c);
    QvLockObject(c.get(), 3, 0);
    if (c->GetVector() == vector) return 0;
    if (!vector) {
      c->SetVector(nullptr);
      return 0;
    }
    if (vector->type == 'S' && c->GetDataType() != 'S') {
      // DSSetColumnFormat may replace the column object, so the reference is dropped before the
      // call and the column is fetched anew further down.
      c = nullptr;
      int16_t r = DSSetColumnFormat(id, n, 0xFF, 0xFF, 'C', 0xFF);
      if (r != 0) return static_cast<int>(r);
    } else if ((vector->type == 'F' || vector->type == 'L') && c->GetDataType() == 'S') {
      // The sheet's default format is used for the new numeric column unless it is 'C', which
      // would keep the column a text column; 'D' takes its place then.
      char f = sheet->GetDefaultFormatType();
      c = nullptr;
      int16_t r = DSSetColumnFormat(id, n, 0xFF, 0xFF, static_cast<uint8_t>(f == 'C' ? 'D' : f),
                                    0xFF);
      if (r != 0) return static_cast<int>(r);
    }
    ColumnAt(sheet, n, c);
    if (vector->type != c->GetDataType()) {
      // A long vector in a numeric column: the column gets the numbers as
      // floats in a vector of its own, and the caller keeps its vector.
      if (vector->type != 'L' || c->GetDataType() != 'F') return kMsgNoColumnType;
      DSVector* floats = NewDSVector(vector->count, 'F');
      if (!floats) return static_cast<int>(QV_MSG_OUT_OF_MEMORY);
      for (int32_t r = 1; r <= vector->count; ++r) {
        // Rows count from 1. The value starts at 0, so a row the read leaves alone becomes 0.
        // Floats hold whole numbers exactly up to 16777216; beyond that a long may be rounded, as
        // 16777217 becomes 16777216.
        int32_t l = 0;
        GetDSVectorLong(vector, r, &l);
        SetDSVectorFloat(floats, r, static_cast<float>(l));
      }
      c->SetVector(floats);
    } else {
      c->SetVector(vector);
    }
    // The redraw is limited to column n. The early returns for an unchanged or a null vector do
    // not reach it.
    sheet->UpdateViews(0, CQvDataSheet::NewBlock(n, -1, n, -1).get());
    return 0;
  });
}

int16_t DSReplaceColumnVector(int32_t id, int16_t n, DSVector* vector) {
  return GuardM([&]() -> int {
    CQvDataSheet* sheet = DSLookupSheet(id, true);
    CQvRef<CQvDSColumn> c;
    ColumnAt(sheet, n, c);
    // Replacing a column's vector by itself keeps it; dropping the
    // reference first would leave the column holding freed memory.
    if (c->GetVector() == vector) return 0;
    return DSAttachColumnVector(id, n, vector);
  });
}

// Has no status to answer with, so a failure is shown to the user and the caller is not told. The
// move and the transfer below work the same way.
void DSCopyColumn(int32_t source, int16_t a, int32_t target, int16_t b) {
  try {
    CQvDataSheet* s = DSLookupSheet(source, true);
    DSLookupSheet(target, true)->CopyColumnFrom(s, a, b, 1);
  } catch (const CException&) {
    ReportCaught(-1);
  }
}

void DSMoveColumn(int32_t source, int16_t a, int32_t target, int16_t b) {
  try {
    CQvDataSheet* s = DSLookupSheet(source, true);
    DSLookupSheet(target, true)->MoveColumnFrom(s, a, b);
  } catch (const CException&) {
    ReportCaught(-1);
  }
}

void DSTransferColumn(int32_t source, int16_t a, int32_t target, int16_t b, int16_t keep) {
  try {
    CQvDataSheet* s = DSLookupSheet(source, true);
    // The flag is turned round on the way: a keep of 0 passes 1, and any other value passes 0.
    DSLookupSheet(target, true)->TransferColumnFrom(s, a, b, keep == 0 ? 1 : 0);
  } catch (const CException&) {
    ReportCaught(-1);
  }
}

// ---------------------------------------------------------------- cells

namespace {

// Finds or makes the column of the type and writes one cell through it, so
// a vector the column shares with another is copied before it changes.
template <class Store>
int16_t SetCell(int32_t id, int16_t column, int32_t row, char type, Store store) {
  return GuardM([&]() -> int {
    CQvDataSheet* sheet = DSLookupSheet(id, true);
    // A missing column is made here with the type the value needs, because ColumnAt would make it
    // with the sheet's default type, which the test below might then refuse.
    if (!sheet->PeekColumn(column)) sheet->CreateColumn(column, nullptr, type, nullptr);
    CQvRef<CQvDSColumn> c;
    ColumnAt(sheet, column, c);
    if (c->GetDataType() != type) QvThrowInternalError("a column made for cell values has another type");
    QvLockObject(c.get(), 3, 0);
    // The row is tested after the column was found or made, so a row of 0 on a missing column
    // answers kDSOutOfRange but leaves the new column behind.
    if (row < 1) return kDSOutOfRange;
    store(c.get(), row);
    sheet->SetModified(1);
    return 0;
  });
}

}  // namespace

int16_t DSSetFloatCell(int32_t id, int16_t column, int32_t row, float value) {
  return SetCell(id, column, row, 'F', [value](CQvDSColumn* c, int32_t r) {
    // The cast relies on SetCell having checked that the column's type is 'F'; the text writer
    // relies on 'S' in the same way.
    static_cast<CQvDSFloatColumn*>(c)->SetFloat(r, value);
  });
}

int16_t DSSetStringCell(int32_t id, int16_t column, int32_t row, const char* text) {
  return SetCell(id, column, row, 'S', [text](CQvDSColumn* c, int32_t r) {
    // A null text is stored as an empty one.
    static_cast<CQvDSStringColumn*>(c)->SetString(r, text ? text : "");
  });
}

void DSGetFloatCell(int32_t id, int16_t column, int32_t row, float* out) {
  // The result is set to the empty value first, so a missing column, a row that cannot be read or
  // an unknown sheet all give that value without a status.
  if (!out) return;
  *out = QvGetEmptyFloat();
  try {
    CQvDataSheet* sheet = DSLookupSheet(id, false);
    CQvDSColumn* c = sheet->PeekColumn(column);
    if (!c) return;
    // This throw ends in the handler below, so a caller asking a text column for a number gets the
    // empty value and no message.
    if (c->GetDataType() != 'F') QvThrowInternalError("numbers were written to a column that is not numeric");
    QvLockObject(c, 3, 0);
    float v;
    if (GetDSVectorFloat(c->GetVector(), row, &v) == kDSOk) *out = v;
  } catch (const CException&) {
    *out = QvGetEmptyFloat();
  }
}

void DSGetStringCell(int32_t id, int16_t column, int32_t row, char* text) {
  // The caller must provide 32 bytes, since a successful read copies the full buffer. Failure in
  // any form gives an empty text.
  if (!text) return;
  text[0] = '\0';
  try {
    CQvDataSheet* sheet = DSLookupSheet(id, false);
    CQvDSColumn* c = sheet->PeekColumn(column);
    if (!c) return;
    if (c->GetDataType() != 'S') QvThrowInternalError("texts were written to a column that is not a text column");
    QvLockObject(c, 3, 0);
    char buffer[32];
    if (GetDSVectorString(c->GetVector(), row, buffer) == kDSOk) {
      // Sets the last byte so that the result ends within the 32 bytes; at most 31 characters
      // arrive.
      buffer[31] = '\0';
      std::memcpy(text, buffer, 32);
    }
  } catch (const CException&) {
    text[0] = '\0';
  }
}

// ---------------------------------------------------------------- cell-edit undo

int32_t CELLEDITUNDOREDO(int16_t undo, CQvCellEditRecord* record) {
  if (!record) return 0;
  record->Rewind();
  std::string t[6];
  for (std::string& s : t)
    if (!record->NextText(s)) return 0;
  CellEditTexts e;
  if (!ParseCellEditTexts(t, &e)) return 0;
  auto* sheet = dynamic_cast<CQvDataSheet*>(QvFindDataSheet(e.sheetName.c_str()));
  if (!sheet || e.column < 1 || e.column > kSheetMaxColumns) return 0;
  // Holds a reference for the length of the replay, so the sheet stays alive while the cell is
  // written and the views are told.
  CQvRef<CQvDataSheet> keep(sheet);
  CQvRef<CQvDSColumn> c;
  sheet->GetColumn(e.column, c);
  if (!c) return 0;
  char type = c->GetDataType();
  if (type != 'F' && type != 'S') QvThrowInternalError("a column of a type other than numeric or text");
  int32_t id = sheet->GetSheetId();
  // Writes through the exported setters, so their column checks and copying of shared vectors
  // apply here too. A setter's status becomes an exception, because an answer of 0 from this
  // handler could not report it.
  auto write = [&](const std::string& text) {
    int16_t r = type == 'S'
                    ? DSSetStringCell(id, e.column, e.row, text.c_str())
                    : DSSetFloatCell(id, e.column, e.row,
                                     static_cast<float>(ParseCellNumber(text.c_str())));
    if (r != 0) QvRaiseError(r, -1, -1);
  };
  if (undo == 1) {
    // The edit had lengthened the column if its row lies beyond the old length, and undoing it
    // then means cutting the rows off, not writing an old text. With an old length of 5, undoing
    // an edit in row 8 sets the length back to 5, while undoing one in row 3 writes the old text.
    if (e.oldLength < e.row) {
      DSVector* v = c->GetVector();
      if (!v) return 0;
      // The column's own copy is shortened; a column sharing the vector
      // keeps its rows.
      if (v->refCount > 1) {
        DSVector* own = CopyDSVector(v);
        if (!own) QvRaiseError(QV_MSG_OUT_OF_MEMORY, -1, -1);
        c->SetVector(own);
      }
      // The vector is fetched again because the copy above may have replaced it. A negative old
      // length is treated as 0.
      SetDSVectorLength(c->GetVector(), std::max<int32_t>(e.oldLength, 0), 0);
    } else {
      write(e.oldText);
    }
  } else {
    write(e.newText);
  }
  sheet->SetModified(1);
  // Updates are switched on before the redraw is asked for. No block is named, so the request is
  // not tied to the edited cell.
  sheet->EnableViewUpdates(1);
  sheet->UpdateViews(0, nullptr);
  return 0;
}

namespace {
// The framework replays cell edits through this handler from the moment the
// library is loaded.
struct CellEditHandlerInstall {
  // The object below exists for the sake of this constructor, which runs during static
  // initialization; nothing reads the object afterwards. Removing it as unused would leave undo
  // and redo of cell edits without their handler.
  CellEditHandlerInstall() { QvSetCellEditHandler(CELLEDITUNDOREDO); }
} g_cellEditHandler;
}  // namespace
