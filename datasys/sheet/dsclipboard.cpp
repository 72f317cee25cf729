/*
 * Moves cells between sheets and the clipboard as delimited text, with a temporary file between
 * the interpreter and the clipboard service. A copy selects cells, has them written to the file
 * and hands its bytes to the service. A paste goes the other way through a scratch sheet: text to
 * file, file to scratch sheet, scratch sheet to the current sheet as one block. The service
 * pointer is shared by all of it and must be bound before a copy or paste can do anything.
 * Exceptions are reported here instead of reaching the caller.
 */
#include "dsclipboard.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "../../interfaces/qvint/qvint_sheet.h"
#include "dsexports.h"
#include "dslists.h"
#include "dsplatform.h"
#include "dssheet.h"
#include "qvmetadoc.h"
#include "qvexcept.h"
#include "qvreport.h"

using vexo::datasys::DSClipboardService;

namespace {

// Borrowed, not owned. shiftHeld, addData and getData are tested before use and may be null;
// putText, getText and wait are called untested, so a bound service has to supply them.
const DSClipboardService* g_service = nullptr;

// The interpreter does the reading and writing of cells as text; it is
// loaded before the data system starts, and never linked.
struct Interpreter {
  decltype(&QvSelectColumns) selectRows = nullptr;
  decltype(&QvFreeColumnSelection) freeRows = nullptr;
  decltype(&QvParseSheetColumns) parseColumns = nullptr;
  decltype(&QvReadBlock) readBlock = nullptr;
  decltype(&QvFreeBlock) freeBlock = nullptr;
  decltype(&QvWriteBlockText) writeText = nullptr;
  decltype(&QvCopyBlockToSheet) copyBlock = nullptr;
  decltype(&QvReadDelimitedText) readText = nullptr;
};

const Interpreter& Interp() {
  // Filled on first use and kept. A slot that was not found stays null, so the next call looks it
  // up again, while slots already found are skipped. One missing function fails the call even if
  // the caller needs another.
  static Interpreter in;
  auto bind = [](auto& slot, const char* name) {
    if (!slot)
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(
          vexo::datasys::FindLoadedModuleExport("qvint", name));
    if (!slot) QvThrowInternalError("the interpreter's cell text functions are not loaded");
  };
  bind(in.selectRows, "QvSelectColumns");
  bind(in.freeRows, "QvFreeColumnSelection");
  bind(in.parseColumns, "QvParseSheetColumns");
  bind(in.readBlock, "QvReadBlock");
  bind(in.freeBlock, "QvFreeBlock");
  bind(in.writeText, "QvWriteBlockText");
  bind(in.copyBlock, "QvCopyBlockToSheet");
  bind(in.readText, "QvReadDelimitedText");
  return in;
}

// The cells of a sheet as the interpreter selects them, freed on every way
// out.
class Selection {
 public:
  Selection(CQvDataSheet* sheet, const std::string& rows, const std::string& columns) {
    const Interpreter& in = Interp();
    int16_t error = 0, status = 0;
    m_rows = in.selectRows(rows.c_str(), -1, -1, &error, sheet->GetSheetId());
    m_columns = in.parseColumns(sheet->GetNameText().c_str(), columns.c_str(), 0, &status);
    // A block is read only when both rows and columns were obtained, so a null Block() is the one
    // sign of failure the callers test; the destructor frees whichever parts exist.
    if (m_rows && m_columns) m_block = in.readBlock(m_rows, m_columns);
  }
  ~Selection() {
    const Interpreter& in = Interp();
    if (m_block) in.freeBlock(m_block);
    if (m_rows) in.freeRows(m_rows);
    if (m_columns) FreeDSColumnList(m_columns);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  QvRowSelection* Rows() const { return m_rows; }
  DSColumnList* Columns() const { return m_columns; }
  QvBlock* Block() const { return m_block; }

 private:
  QvRowSelection* m_rows = nullptr;
  DSColumnList* m_columns = nullptr;
  QvBlock* m_block = nullptr;
};

// A file only this user can open, made for one operation and removed at its
// end: the interpreter's readers and writers work on files.
class TempFile {
 public:
  TempFile() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::string name = (dir / "vexo-cells-XXXXXX").string();
    // mkstemp replaces the six X's in name with the characters it chose and creates the file. The
    // descriptor is closed at once because the readers and writers open the file by path.
    int fd = ::mkstemp(name.data());
    if (fd < 0) QvThrowInternalError("no temporary file for the clipboard text");
    ::close(fd);
    m_path = name;
  }
  ~TempFile() { ::unlink(m_path.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* Path() const { return m_path.c_str(); }

 private:
  std::string m_path;
};

// The current data sheet with a reference held for the caller.
CQvRef<CQvDataSheet> CurrentSheet() {
  CQvMetaDocument* raw = QvGetCurrentDataSheet();
  CQvRef<CQvDataSheet> sheet(raw ? dynamic_cast<CQvDataSheet*>(raw) : nullptr);
  if (raw) {
    // raw is released only after sheet has been built from it, and on the wrong-type path before
    // the throw, so its reference is given back either way.
    if (!sheet) {
      raw->Release();
      QvThrowInternalError("the current data sheet is not a data sheet");
    }
    raw->Release();
  }
  return sheet;
}

bool ReadFile(const char* path, std::string& bytes, size_t limit) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  // The file is opened at its end so that tellg gives its size; a file over the limit is refused
  // before any memory is taken for it. An empty file is a success with no bytes.
  if (size < 0 || static_cast<uint64_t>(size) > limit) return false;
  bytes.resize(static_cast<size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(bytes.data(), size)) || size == 0;
}

}  // namespace

void vexo::datasys::DSBindClipboardService(const DSClipboardService* service) {
  g_service = service;
}

bool vexo::datasys::DSAddClipboardData(const char* format, const std::string& bytes) {
  return g_service && g_service->addData && g_service->addData(format, bytes);
}

bool vexo::datasys::DSGetClipboardData(const char* format, std::string& bytes) {
  return g_service && g_service->getData && g_service->getData(format, bytes);
}

void CQvDataSheet::CopyToClipboard() {
  // Works on the current sheet, whichever object it is called on.
  CQvRef<CQvDataSheet> sheet = CurrentSheet();
  if (!sheet) {
    QvReportError(75, "no datasheet to copy/cut from", -1, -1);
    return;
  }
  if (!g_service) {
    QvReportError(614, "can't open clipboard", -1, -1);
    return;
  }
  try {
    std::string rows, columns;
    sheet->GetSelectedRowsText(rows);
    sheet->GetSelectedColumnsText(columns, 0);
    Selection selection(sheet.get(), rows, columns);
    if (!selection.Block()) return;
    TempFile file;
    if (!Interp().writeText(selection.Columns(), selection.Block(), file.Path(), 1024, 0, "\t", 1,
                            'C'))
      return;
    std::string text;
    // A file that cannot be read or is over the limit ends the copy without a report, and the
    // clipboard keeps what it held.
    if (!ReadFile(file.Path(), text, vexo::datasys::kClipboardMaxBytes)) return;
    if (!g_service->putText(text)) {
      QvReportError(614, "can't write to clipboard", -1, -1);
      return;
    }
    // This must follow putText, which replaces the whole clipboard and would wipe out a link put
    // there earlier.
    sheet->PutDDELinkOnClipboard();
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
}

void CQvDataSheet::PasteFromClipboard(int16_t extent) {
  // These three live outside the try so that the clean-up at the end also runs after an exception.
  // The early returns below come before pasteId is set, when there is no scratch sheet to close.
  int32_t pasteId = -1;
  bool keep = false;
  bool waiting = false;
  try {
    CQvRef<CQvDataSheet> target = CurrentSheet();
    if (!target) {
      QvReportError(75, "no datasheet to receive paste", -1, -1);
      return;
    }
    int32_t number = 0;
    auto* paste = dynamic_cast<CQvDataSheet*>(QvCreateDataSheet("", &number, 0, nullptr));
    if (!paste) {
      QvReportError(75, "can't create paste datasheet", -1, -1);
      return;
    }
    pasteId = paste->GetSheetId();
    // The new sheet must not take the place of the one receiving the cells.
    QvSetCurrentDataSheet(target.get());
    std::string text;
    if (g_service && g_service->getText(text)) {
      g_service->wait(true);
      waiting = true;
      if (!ReadClipboardTextIntoSheet(paste, text, nullptr)) {
        QvReportError(75, "data paste failed", -1, -1);
      } else if (CopyDataSheetBlock(paste, target.get(), extent ? 1 : 2, 0, 0)) {
        // The 0, 0 given to the copy meant the target's current cell, so the same cell is the
        // corner of the area to redraw.
        const int16_t first = target->GetCurrentColumn();
        const int32_t row = target->GetCurrentRow();
        // With current column 3 and four pasted columns this is 3 + 4 - 1 = 6, cut at the sheet's
        // last column; a scratch sheet without columns counts as one.
        const int16_t last = static_cast<int16_t>(
            std::min<int32_t>(kSheetMaxColumns, first + std::max<int16_t>(1, paste->GetColumnCount()) - 1));
        const int32_t lastRow =
            extent ? std::max<int32_t>(row, row + paste->GetLongestColumnLength() - 1) : -1;
        target->MarkChanged();
        target->UpdateViews(0, NewBlock(first, row, last, lastRow).get());
      } else if (QvMessageBoxFn ask = QvGetMessageBoxFunction()) {
        const int answer = ask(
            "You can use Convert functions FTOS and STOF to convert numeric (float) columns to and "
            "from character (string) data.\n\nClick OK to paste data into a separate datasheet "
            "for conversion.",
            0x0001 | 0x0020, 0);
        // OK (1) keeps the scratch sheet open with the pasted cells. With another answer, or with
        // no message box function, it is closed below.
        keep = answer == 1;
      }
    }
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
  if (waiting) g_service->wait(false);
  if (pasteId >= 0 && !keep) DSCloseSheet(pasteId);
}

int16_t ReadClipboardTextIntoSheet(CQvDataSheet* sheet, const std::string& text,
                                   const char* delimiters) {
  return ReadTextIntoSheet(sheet, text, delimiters, -2);
}

int16_t ReadTextIntoSheet(CQvDataSheet* sheet, const std::string& text, const char* delimiters,
                          int32_t plainNames) {
  try {
    if (!sheet) QvThrowInternalError("no sheet to read the clipboard text into");
    // At most the first 25 delimiter characters are handed on.
    std::string delims = delimiters && *delimiters ? std::string(delimiters).substr(0, 25) : "\t";
    const bool names = g_service && g_service->shiftHeld && g_service->shiftHeld();
    TempFile file;
    {
      // The inner scope ends the stream before the interpreter opens the file, so the text has
      // left the stream's buffer by then.
      std::ofstream out(file.Path(), std::ios::binary | std::ios::trunc);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      if (!out) QvThrowInternalError("the clipboard text could not be written to a file");
    }
    std::vector<char> buffer(4096);
    return Interp().readText(file.Path(), sheet->GetNameText().c_str(), delims.c_str(),
                             buffer.data(), buffer.size(), names ? 1 : plainNames, 1, 1)
               ? 1
               : 0;
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
    return 0;
  }
}

int16_t CopyDataSheetBlock(CQvDataSheet* source, CQvDataSheet* target, int16_t mode,
                           int16_t firstColumn, int32_t firstRow) {
  try {
    if (!source || !target) QvThrowInternalError("a block copy without its two sheets");
    // A 0 in either coordinate replaces both: column 5 with row 0 goes to the current cell, not to
    // column 5.
    if (firstColumn == 0 || firstRow == 0) {
      firstColumn = target->GetCurrentColumn();
      firstRow = target->GetCurrentRow();
    }
    Selection all(source, "ALL", "ALL");
    if (!all.Block()) return 0;
    return Interp().copyBlock(all.Rows(), all.Block(), target->GetSheetId(), firstColumn, firstRow,
                              mode);
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
    return 0;
  }
}
