// Printing a data sheet: the spreadsheet control prints the pages of the
// whole sheet, the selection or a page range, asking the sheet for each
// page's cells; the view chooses the printer, fills the print record from
// the document's page settings and shows the "Printing" dialog meanwhile.
#include <QPrinter>
#include <cstdio>
#include <memory>

#include "deddoc.h"
#include "dedview.h"
#include "dssheet.h"
#include "qvexcept.h"
#include "qvprintdlg.h"
#include "spreadgrid.h"
#include "uiframe.h"
#include "uimsgbox.h"
#include "uiprint.h"

using namespace vexo::spread;

namespace {

// The main window takes no input while the pages go out; it is enabled again
// on every way out, exceptions included.
class MainWindowOff {
 public:
  // A null widget is accepted and left alone; PrintSheet passes null when it shows no progress
  // dialog, so the main window then stays enabled.
  explicit MainWindowOff(QWidget* w) : m_w(w) {
    if (m_w) m_w->setEnabled(false);
  }
  ~MainWindowOff() {
    if (m_w) m_w->setEnabled(true);
  }

 private:
  QWidget* m_w;
};

}  // namespace

// Gives 1 when the control reports the print as done, and 0 when the user cancels, aborts or the
// print fails. A null request is allowed: it shows no print dialog and names neither a file nor a
// number of copies.
int16_t CQvDataEdView::PrintSheet(const QV_PRINT_REQUEST* request) {
  CQvDataEdDoc* doc = GetDataDoc();
  if (!doc) QvThrowInternalError("a data sheet print without its document");
  CQvRef<CQvDataSheet> sheet(GetDataSheet());
  GridModel& g = Grid();
  const int32_t columns = sheet->GetColumnCount();
  const int32_t longest = sheet->GetLongestColumnLength();

  // The selection, whole rows and columns made into the sheet's extent.
  int32_t s1c, s1r, s2c, s2r;
  g.GetSelection(s1c, s1r, s2c, s2r);
  // Coordinates below 1 stand for whole rows or columns. With 5 columns and 20 rows, a selection
  // of the whole of column 3 becomes column 3, rows 1 to 20. A selection that starts outside the
  // data is not offered to the dialog.
  if (s1c < 1) s1c = 1;
  if (s1r < 1) s1r = 1;
  if (s2c < 1) s2c = columns;
  if (s2r < 1) s2r = longest;
  const bool selectionOffered = s1c <= columns && s1r <= longest;

  // A name whose first character is the byte 1 counts as no output file, just like a null or empty
  // one.
  const bool toFile = request && request->pszOutputFile && *request->pszOutputFile &&
                      *request->pszOutputFile != '\x01';
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(doc->GetPrinter().pageLayout());
  if (!doc->GetPrinter().printerName().isEmpty()) printer.setPrinterName(doc->GetPrinter().printerName());
  vexo::ui::CUiPrintInfo info;
  info.minPage = 1;
  info.maxPage = 65535;
  if (toFile) info.outputFile = request->pszOutputFile;
  if (request && request->nCopies > 1) info.copies = request->nCopies;
  vexo::ui::UiConfigurePrinter(printer, info);

  PrintRecord rec;
  rec.kind = kPrintBlock;
  rec.firstCol = 1;
  rec.firstRow = 1;
  rec.lastCol = columns;
  rec.lastRow = longest;
  // A sheet without columns and rows still prints one page, as an empty record.
  if (columns <= 0 && longest <= 0) {
    rec.kind = kPrintEmpty;
    rec.firstPage = rec.lastPage = 1;
  }
  // An output file in the request suppresses the print dialog, even when the request is
  // interactive.
  const bool interactive = request && request->bInteractive && !toFile;
  if (interactive) {
    unsigned flags = vexo::ui::PD_USEDEVMODECOPIES | vexo::ui::PD_HIDEPRINTTOFILE;
    if (!selectionOffered) flags |= vexo::ui::PD_NOSELECTION;
    // The margins and print flags come with the dialog (template 4104).
    CQvDataEdPrintDialog dialog(doc, flags, QvGetMainFrame());
    // Cancelling leaves before the document or the control has been touched. After OK the dialog's
    // settings go into the document first, because the record's margins and print flags are read
    // from there further down.
    if (dialog.DoModal(printer, info) != static_cast<int>(vexo::ui::ID_OK)) return 0;
    dialog.ApplyToDocument();
    if (printer.printRange() == QPrinter::Selection && selectionOffered) {
      rec.kind = kPrintBlock;
      rec.firstCol = s1c;
      rec.firstRow = s1r;
      rec.lastCol = s2c;
      rec.lastRow = s2r;
    } else if (printer.printRange() == QPrinter::PageRange) {
      rec.kind = kPrintPages;
      // Both ends are brought into 1 to 65535, so they fit the 16-bit page fields. An end at the
      // upper bound is stored as 32767: pages 0 to 65535 become 1 to 32767.
      const int from = std::clamp(info.fromPage, info.minPage, info.maxPage);
      const int to = std::clamp(info.toPage, info.minPage, info.maxPage);
      rec.firstPage = static_cast<uint16_t>(from);
      rec.lastPage = static_cast<uint16_t>(to == 65535 ? 32767 : to);
    }
  }
  rec.gridLines = rec.border = doc->m_bPrintGridLines;
  rec.columnHeadings = doc->m_bPrintColumnHeadings;
  rec.rowHeadings = doc->m_bPrintRowHeadings;
  rec.leftMargin = doc->m_fLeftMargin;
  rec.topMargin = doc->m_fTopMargin;
  rec.rightMargin = doc->m_fRightMargin;
  rec.bottomMargin = doc->m_fBottomMargin;

  const std::string title = doc->GetTitle();
  // The print job carries at most the first 31 characters of the title; the progress dialog shows
  // all of it.
  const std::string jobName = title.substr(0, 31);
  vexo::ui::CUiMainFrame* main = QvGetMainFrame();
  std::unique_ptr<CQvPrintingDialog> printing;
  // Unlike the print dialog, the progress dialog also appears for a null request.
  if (main && main->isVisible() && (!request || request->bInteractive)) {
    printing = std::make_unique<CQvPrintingDialog>(this);
    printing->SetItemText(201, title);
    printing->SetItemText(202, info.outputFile.empty() ? printer.printerName().toStdString()
                                                       : info.outputFile);
    printing->SetItemText(203, "on " + (info.outputFile.empty() ? printer.printerName().toStdString()
                                                                : std::string("FILE:")));
  } else {
    QvSetPrintAbortFlag(0);
  }

  g.SetCellText(kHeader, kHeader, "  ");
  g.SetCellText(kHeader, kNameRow, "   ");
  int32_t left = 1, top = 1;
  g.GetTopLeft(&left, &top);
  bool aborted = false, started = false;
  bool ok = false;
  {
    // The order of these two objects matters: at the end of the scope the control's position and
    // corner cells are put back first, then the main window is enabled, also when Print throws.
    MainWindowOff off(printing ? main : nullptr);
    QvOnExit restore([&] {
      g.ShowCell(left, top, kShowTopLeft);
      g.SetCellText(kHeader, kHeader, " ");
      g.SetCellText(kHeader, kNameRow, " ");
    });
    ok = m_pGrid->Print(
        printer, jobName, rec,
        [&](int code, int page) {
          // Any report from the control counts as a start, which later decides whether a failure
          // is announced as a job that could not start.
          started = true;
          if (code == 2 && printing) {
            char buf[80];
            std::snprintf(buf, sizeof buf, "Page %u", static_cast<unsigned>(page));
            printing->SetItemText(204, buf);
          }
        },
        [&] {
          if (!printing) return true;
          // Once the abort procedure has returned 0, the flag stays set and each later question is
          // answered with a stop.
          if (QvPrintAbortProc(nullptr, 0) == 0) aborted = true;
          return !aborted;
        });
  }
  printing.reset();
  if (!ok && !aborted && !started)
    vexo::ui::UiMessageBox(main, "Could not start print job.", "", vexo::ui::MB_OK);
  // A file printed to is named where the user looks next.
  if (ok && !aborted && main && printer.outputFormat() == QPrinter::PdfFormat &&
      !printer.outputFileName().isEmpty())
    main->SetMessageText("Printed " + QString::fromStdString(title) + " to " + printer.outputFileName());
  return ok ? 1 : 0;
}
