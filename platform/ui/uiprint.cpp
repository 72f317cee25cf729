#include "uiprint.h"

#include <QPageRanges>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "uidc.h"
#include "uiframe.h"

namespace vexo::ui {

void UiConfigurePrinter(QPrinter& printer, const CUiPrintInfo& info) {
  if (!info.outputFile.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(info.outputFile));
  } else {
    printer.setOutputFormat(QPrinter::NativeFormat);
    if (!info.printerName.empty()) printer.setPrinterName(QString::fromStdString(info.printerName));
  }
  printer.setCopyCount(std::max(1, info.copies));
}

UiPrintResult UiPrintView(CUiView* view, CUiPrintInfo& info, QPrinter& printer,
                          const std::function<bool()>& abort) {
  if (!view->OnPreparePrinting(info)) return UiPrintCancelled;
  QPainter painter;
  if (!painter.begin(&printer)) return UiPrintFailed;
  CUiDC dc(&painter, &printer);
  dc.SetPrinting(true);
  view->OnBeginPrinting(dc, info);
  int first = std::max(info.fromPage, info.minPage);
  int last = std::min(info.toPage, info.maxPage);
  int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
  bool aborted = false;
  info.pagesPrinted = 0;
  for (int copy = 0; copy < copies && !aborted; ++copy) {
    info.continuePrinting = true;
    for (int page = first; page <= last; ++page) {
      info.currentPage = page;
      info.drawRect = QRect(0, 0, printer.width(), printer.height());
      view->OnPrepareDC(dc, &info);
      if (!info.continuePrinting) break;
      if (info.pagesPrinted > 0 && !printer.newPage()) {
        aborted = true;
        break;
      }
      dc.SaveDC();
      view->OnPrint(dc, info);
      dc.RestoreDC(-1);
      ++info.pagesPrinted;
      if (abort && abort()) {
        aborted = true;
        break;
      }
    }
  }
  view->OnEndPrinting(dc, info);
  if (aborted) {
    printer.abort();
    painter.end();
    return UiPrintCancelled;
  }
  painter.end();
  return UiPrinted;
}

bool UiRunPrintDialog(QWidget* parent, QPrinter& printer, CUiPrintInfo& info, unsigned flags,
                      const std::string& title) {
  QPrintDialog dialog(&printer, parent);
  if (!title.empty()) dialog.setWindowTitle(QString::fromStdString(title));
  QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
  if (!(flags & PD_NOSELECTION)) options |= QAbstractPrintDialog::PrintSelection;
  if (!(flags & PD_NOPAGENUMS)) options |= QAbstractPrintDialog::PrintPageRange;
  if (!(flags & PD_HIDEPRINTTOFILE)) options |= QAbstractPrintDialog::PrintToFile;
  options |= QAbstractPrintDialog::PrintCollateCopies;
  dialog.setOptions(options);
  dialog.setMinMax(info.minPage, std::max(info.minPage, info.maxPage == 0xFFFF ? 9999 : info.maxPage));
  if (dialog.exec() != QDialog::Accepted) return false;
  // Without printers the dialog prints to a file but forgets the name the
  // user gave it: the name is taken from the dialog's own field.
  if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
      printer.setOutputFileName(name->text());
  if (printer.printRange() == QPrinter::PageRange) {
    info.fromPage = printer.fromPage();
    info.toPage = printer.toPage();
  }
  info.copies = printer.copyCount();
  if (printer.outputFormat() == QPrinter::PdfFormat)
    info.outputFile = printer.outputFileName().toStdString();
  return true;
}

bool UiRunPageSetupDialog(QWidget* parent, QPrinter& printer) {
  QPageSetupDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vexo::ui
