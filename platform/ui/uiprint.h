// Printing: a view's pages sent through QPrinter to a CUPS printer or a PDF
// file, with Qt's print and page set-up dialogs. The loop is the one the
// program's views are written for: prepare (page range), begin, for each
// page prepare the context and print it, end.
#pragma once

#include <QRect>
#include <functional>
#include <string>

class QPrinter;
class QWidget;

namespace vexo::ui {

class CUiView;

struct CUiPrintInfo {
  int minPage = 1;
  int maxPage = 0xFFFF;  // 0xFFFF: not known before printing
  int fromPage = 1;
  int toPage = 0xFFFF;
  int currentPage = 1;
  bool continuePrinting = true;
  // Print without showing the print dialog.
  bool direct = false;
  int copies = 1;
  // A PDF file to print into instead of a printer.
  std::string outputFile;
  // A printer by name; empty: the default printer.
  std::string printerName;
  // The printable area of the page, device pixels, set before each page.
  QRect drawRect;
  // Pages actually sent.
  int pagesPrinted = 0;
};

// Print-dialog flags the program passes.
enum : unsigned {
  PD_SELECTION = 0x1,
  PD_PAGENUMS = 0x2,
  PD_NOSELECTION = 0x4,
  PD_NOPAGENUMS = 0x8,
  PD_PRINTTOFILE = 0x20,
  PD_USEDEVMODECOPIES = 0x40000,
  PD_HIDEPRINTTOFILE = 0x100000,
};

// Points the printer at the info's PDF file or printer, with its copy count.
void UiConfigurePrinter(QPrinter& printer, const CUiPrintInfo& info);

enum UiPrintResult { UiPrinted = 0, UiPrintCancelled = 1, UiPrintFailed = -1 };
// Prints the view's pages. abort, when given, is asked after every page; a
// true answer ends the job. Copies the printer cannot make itself are
// printed one after another. UiPrintFailed when the job cannot start.
UiPrintResult UiPrintView(CUiView* view, CUiPrintInfo& info, QPrinter& printer,
                          const std::function<bool()>& abort = {});

// The print dialog: where to (a PDF file, named in its field, or one of the
// printers the system has), which pages and how many copies. True on OK,
// with the printer pointed there and the info's range, copies and output
// file taken from it.
// extra, when given, is shown below the copies (a caller's own controls)
// and given back to no parent when the dialog ends; accepting, when given,
// is asked when the user presses Print and keeps the dialog open with false.
bool UiRunPrintDialog(QWidget* parent, QPrinter& printer, CUiPrintInfo& info, unsigned flags,
                      const std::string& title, QWidget* extra = nullptr,
                      const std::function<bool()>& accepting = {});

// The dialog UiRunPrintDialog shows (its widgets are named for tests:
// "destination", "filename", "printAll", "printSelection", "printRange",
// "fromPage", "toPage", "copies").
class CUiPrintDialog;
bool UiRunPageSetupDialog(QWidget* parent, QPrinter& printer);

}  // namespace vexo::ui
