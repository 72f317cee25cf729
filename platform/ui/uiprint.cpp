/*
 * Sends a view's pages to a QPrinter and runs the dialogs that set that printer up. CUiPrintInfo
 * carries the job between the parts: the print dialog starts from it and writes the user's choices
 * back, UiConfigurePrinter applies its target and copies to a printer, and UiPrintView lets the
 * view adjust it and then keeps the current page and the count in it. The dialog class only
 * collects and checks input; the printer and the info change in UiRunPrintDialog, after the dialog
 * was accepted.
 */
#include "uiprint.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "uidc.h"
#include "uiframe.h"
#include "uimsgbox.h"

namespace vexo::ui {

// A file name in the info wins over a printer name. Copy counts below 1 are raised to 1.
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
  // A refusal here comes before the painter starts, so the view gets neither OnBeginPrinting nor
  // OnEndPrinting.
  if (!view->OnPreparePrinting(info)) return UiPrintCancelled;
  QPainter painter;
  if (!painter.begin(&printer)) return UiPrintFailed;
  CUiDC dc(&painter, &printer);
  dc.SetPrinting(true);
  view->OnBeginPrinting(dc, info);
  // The range is read after both view calls, so limits the view sets in either one count. With
  // fromPage 1, toPage 0xFFFF and maxPage 3 the loop runs from 1 to 3.
  int first = std::max(info.fromPage, info.minPage);
  int last = std::min(info.toPage, info.maxPage);
  // A printer that repeats pages itself gets them once. Otherwise the whole range is run again for
  // each copy: two copies of pages 1 to 2 go out as 1, 2, 1, 2, and pagesPrinted ends at 4.
  int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
  bool aborted = false;
  info.pagesPrinted = 0;
  for (int copy = 0; copy < copies && !aborted; ++copy) {
    // Set again for each copy: a view that ended the previous copy by clearing it would otherwise
    // stop the next one at its first page.
    info.continuePrinting = true;
    for (int page = first; page <= last; ++page) {
      info.currentPage = page;
      info.drawRect = QRect(0, 0, printer.width(), printer.height());
      view->OnPrepareDC(dc, &info);
      // A view that learns its length only while printing ends the copy here. The test stands
      // before newPage(), so no blank sheet follows the last page.
      if (!info.continuePrinting) break;
      // begin() has already opened the first page, so a new one is asked for only once something
      // was printed. The count runs on across copies, which puts a page break between them too. A
      // refused page is reported as UiPrintCancelled.
      if (info.pagesPrinted > 0 && !printer.newPage()) {
        aborted = true;
        break;
      }
      // The pair encloses OnPrint only; OnPrepareDC has done its work before the save.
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
  // Runs after an aborted loop as well, while the painter is still active, so the view can release
  // what it made in OnBeginPrinting.
  view->OnEndPrinting(dc, info);
  if (aborted) {
    // The abort has to come before end(), which would finish the job in the normal way.
    printer.abort();
    painter.end();
    return UiPrintCancelled;
  }
  painter.end();
  return UiPrinted;
}

// Collects the choices for one print job. The accessors are read after exec() has returned, so
// they must work on a dialog that is closed but not destroyed.
class CUiPrintDialog : public QDialog {
 public:
  CUiPrintDialog(QWidget* parent, QPrinter& printer, const CUiPrintInfo& info, unsigned flags,
                 const std::string& title, QWidget* extra, std::function<bool()> accepting)
      : QDialog(parent), m_accepting(std::move(accepting)) {
    setObjectName(QStringLiteral("printDialog"));
    setWindowTitle(title.empty() ? QStringLiteral("Print") : QString::fromStdString(title));
    auto* layout = new QVBoxLayout(this);
    auto* where = new QGroupBox(QStringLiteral("Print To"), this);
    auto* whereForm = new QFormLayout(where);
    m_pDestination = new QComboBox(where);
    m_pDestination->setObjectName(QStringLiteral("destination"));
    // The PDF entry must stay at index 0: ToFile() and the search for the printer's name below
    // depend on it.
    m_pDestination->addItem(QStringLiteral("PDF file"));
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    for (const QString& name : printers) m_pDestination->addItem(name);
    whereForm->addRow(QStringLiteral("&Destination:"), m_pDestination);
    m_pFile = new QLineEdit(where);
    m_pFile->setObjectName(QStringLiteral("filename"));
    m_pFile->setMinimumWidth(m_pFile->fontMetrics().averageCharWidth() * 40);
    m_pBrowse = new QPushButton(QStringLiteral("&Browse..."), where);
    // An auto-default button may act as the dialog's default, and Return would then open the file
    // chooser instead of printing.
    m_pBrowse->setAutoDefault(false);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_pFile);
    fileRow->addWidget(m_pBrowse);
    whereForm->addRow(QStringLiteral("File &Name:"), fileRow);
    // The row's field is a layout, for which QFormLayout sets no buddy, so the label's shortcut is
    // tied to the edit by hand.
    if (auto* label = qobject_cast<QLabel*>(whereForm->labelForField(fileRow))) label->setBuddy(m_pFile);
    layout->addWidget(where);

    auto* range = new QGroupBox(QStringLiteral("Print Range"), this);
    auto* rangeGrid = new QGridLayout(range);
    m_pAll = new QRadioButton(QStringLiteral("&All"), range);
    m_pAll->setObjectName(QStringLiteral("printAll"));
    m_pSelection = new QRadioButton(QStringLiteral("S&election"), range);
    m_pSelection->setObjectName(QStringLiteral("printSelection"));
    m_pPages = new QRadioButton(QStringLiteral("&Pages"), range);
    m_pPages->setObjectName(QStringLiteral("printRange"));
    // An unknown page count of 0xFFFF is offered as 9999. The outer max keeps last from falling
    // below minPage, which std::clamp requires of its bounds.
    const int last = std::max(info.minPage, info.maxPage == 0xFFFF ? 9999 : info.maxPage);
    m_pFrom = new QSpinBox(range);
    m_pFrom->setObjectName(QStringLiteral("fromPage"));
    m_pTo = new QSpinBox(range);
    m_pTo->setObjectName(QStringLiteral("toPage"));
    for (QSpinBox* box : {m_pFrom, m_pTo}) box->setRange(info.minPage, last);
    m_pFrom->setValue(std::clamp(info.fromPage, info.minPage, last));
    // An open end shows as the first page; clamping 0xFFFF would put the highest page number into
    // the field.
    m_pTo->setValue(std::clamp(info.toPage == 0xFFFF ? info.minPage : info.toPage, info.minPage, last));
    rangeGrid->addWidget(m_pAll, 0, 0, 1, 4);
    rangeGrid->addWidget(m_pSelection, 1, 0, 1, 4);
    rangeGrid->addWidget(m_pPages, 2, 0);
    auto* fromLabel = new QLabel(QStringLiteral("&from:"), range);
    fromLabel->setBuddy(m_pFrom);
    auto* toLabel = new QLabel(QStringLiteral("&to:"), range);
    toLabel->setBuddy(m_pTo);
    rangeGrid->addWidget(fromLabel, 2, 1);
    rangeGrid->addWidget(m_pFrom, 2, 2);
    rangeGrid->addWidget(toLabel, 2, 3);
    rangeGrid->addWidget(m_pTo, 2, 4);
    m_pSelection->setVisible(!(flags & PD_NOSELECTION));
    m_pPages->setEnabled(!(flags & PD_NOPAGENUMS));
    // The radio buttons share a parent and exclude each other, so the last one checked wins: with
    // both PD_SELECTION and PD_PAGENUMS allowed and set, Pages is chosen.
    m_pAll->setChecked(true);
    if (!(flags & PD_NOSELECTION) && (flags & PD_SELECTION)) m_pSelection->setChecked(true);
    if (!(flags & PD_NOPAGENUMS) && (flags & PD_PAGENUMS)) m_pPages->setChecked(true);
    layout->addWidget(range);

    auto* copiesRow = new QFormLayout;
    m_pCopies = new QSpinBox(this);
    m_pCopies->setObjectName(QStringLiteral("copies"));
    m_pCopies->setRange(1, 999);
    // A count above 1 in the info wins, else the printer's own is taken: info 1 and printer 3
    // shows 3.
    m_pCopies->setValue(std::max(1, info.copies > 1 ? info.copies : printer.copyCount()));
    auto* copiesField = new QHBoxLayout;
    copiesField->addWidget(m_pCopies);
    copiesField->addStretch();
    copiesRow->addRow(QStringLiteral("&Copies:"), copiesField);
    if (auto* label = qobject_cast<QLabel*>(copiesRow->labelForField(copiesField))) label->setBuddy(m_pCopies);
    layout->addLayout(copiesRow);
    if (extra) {
      // A change of parent hides a widget, hence the show() after it is in the layout. As a child
      // it would also be deleted with the dialog, which GiveBack in UiRunPrintDialog prevents.
      extra->setParent(this, Qt::Widget);
      layout->addWidget(extra);
      extra->show();
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Print"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { TryAccept(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // A printer the document used before stays chosen; without one the PDF
    // file is, named after the document in the current folder.
    QString file = info.outputFile.empty() ? printer.outputFileName()
                                           : QString::fromStdString(info.outputFile);
    if (file.isEmpty()) {
      QString name = QString::fromStdString(title);
      // The title "Print Report 1/2" gives Report_1_2.pdf: the leading word goes, and each
      // character outside the permitted set becomes an underscore. A title with nothing left gives
      // print.pdf.
      if (name.startsWith(QStringLiteral("Print "))) name = name.mid(6);
      name = name.trimmed();
      name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
      if (name.isEmpty()) name = QStringLiteral("print");
      file = QDir::current().absoluteFilePath(name + QStringLiteral(".pdf"));
    }
    m_pFile->setText(file);
    int chosen = 0;
    if (printer.outputFormat() == QPrinter::NativeFormat && info.outputFile.empty()) {
      int at = m_pDestination->findText(printer.printerName());
      // Neither -1 for a name not found nor the PDF entry at 0 counts as a printer; both leave the
      // PDF file chosen.
      if (at > 0) chosen = at;
    }
    m_pDestination->setCurrentIndex(chosen);
    QObject::connect(m_pDestination, qOverload<int>(&QComboBox::currentIndexChanged), this,
                     [this](int) { ShowDestination(); });
    QObject::connect(m_pBrowse, &QPushButton::clicked, this, [this] { Browse(); });
    // The index was set before the signal was connected, so the file controls need this first
    // update.
    ShowDestination();
  }

  bool ToFile() const { return m_pDestination->currentIndex() == 0; }
  QString FileName() const { return m_pFile->text().trimmed(); }
  QString PrinterName() const { return ToFile() ? QString() : m_pDestination->currentText(); }
  // isHidden() tells whether the button itself was hidden by PD_NOSELECTION. isVisible() would be
  // false for every control once the dialog has closed.
  bool Selection() const { return !m_pSelection->isHidden() && m_pSelection->isChecked(); }
  bool Pages() const { return m_pPages->isChecked(); }
  int From() const { return m_pFrom->value(); }
  int To() const { return m_pTo->value(); }
  int Copies() const { return m_pCopies->value(); }

 private:
  void ShowDestination() {
    m_pFile->setEnabled(ToFile());
    m_pBrowse->setEnabled(ToFile());
  }
  void Browse() {
    QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Print to File"), FileName(),
                                                  QStringLiteral("PDF Files (*.pdf)"));
    if (!chosen.isEmpty()) m_pFile->setText(chosen);
  }
  void Warn(const std::string& text) {
    UiMessageBox(this, text, windowTitle().toStdString(), MB_OK | MB_ICONEXCLAMATION);
  }
  // Runs when Print is pressed. Each failed check returns without accept(), which keeps the dialog
  // open; the caller's own check comes last, when the file and range have passed.
  void TryAccept() {
    if (ToFile()) {
      QString name = FileName();
      if (name.isEmpty()) {
        Warn("Please give the name of the PDF file to print to.");
        m_pFile->setFocus();
        return;
      }
      // With /work as the current folder, out/report becomes /work/out/report.pdf, while a name
      // with an extension keeps it. The full path goes back into the field, where FileName() reads
      // it after the dialog closes.
      if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".pdf");
      const QFileInfo where(QDir::current().absoluteFilePath(name));
      if (!where.absoluteDir().exists()) {
        Warn("The folder " + where.absolutePath().toStdString() + " does not exist.");
        m_pFile->setFocus();
        return;
      }
      m_pFile->setText(where.absoluteFilePath());
    }
    if (Pages() && From() > To()) {
      Warn("The first page to print lies after the last.");
      m_pFrom->setFocus();
      return;
    }
    if (m_accepting && !m_accepting()) return;
    accept();
  }

  std::function<bool()> m_accepting;

  QComboBox* m_pDestination;
  QLineEdit* m_pFile;
  QPushButton* m_pBrowse;
  QRadioButton* m_pAll;
  QRadioButton* m_pSelection;
  QRadioButton* m_pPages;
  QSpinBox* m_pFrom;
  QSpinBox* m_pTo;
  QSpinBox* m_pCopies;
};

bool UiRunPrintDialog(QWidget* parent, QPrinter& printer, CUiPrintInfo& info, unsigned flags,
                      const std::string& title, QWidget* extra,
                      const std::function<bool()>& accepting) {
  CUiPrintDialog dialog(parent, printer, info, flags, title, extra, accepting);
  // The caller's controls are its own: they leave with the dialog's end.
  struct GiveBack {
    QWidget* w;
    // Declared after the dialog, so it is destroyed first, on the cancelled path too, and takes
    // the widget out before the dialog deletes its children.
    ~GiveBack() {
      if (w) {
        w->hide();
        w->setParent(nullptr);
      }
    }
  } giveBack{extra};
  if (dialog.exec() != QDialog::Accepted) return false;
  // A new output format starts from the engine's own paper: the document's
  // page layout is put back after it.
  const QPageLayout layout = printer.pageLayout();
  if (dialog.ToFile()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dialog.FileName());
    info.outputFile = dialog.FileName().toStdString();
  } else {
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(dialog.PrinterName());
    // Has to be emptied, since UiConfigurePrinter prefers a file name to a printer.
    info.outputFile.clear();
    info.printerName = dialog.PrinterName().toStdString();
  }
  printer.setPageLayout(layout);
  // Only a page range is written to the info's fromPage and toPage; for the other choices they
  // stay as passed in, and the printer's print range tells which was made.
  if (dialog.Selection()) {
    printer.setPrintRange(QPrinter::Selection);
  } else if (dialog.Pages()) {
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(dialog.From(), dialog.To());
    info.fromPage = dialog.From();
    info.toPage = dialog.To();
  } else {
    printer.setPrintRange(QPrinter::AllPages);
  }
  printer.setCopyCount(dialog.Copies());
  info.copies = dialog.Copies();
  return true;
}

bool UiRunPageSetupDialog(QWidget* parent, QPrinter& printer) {
  QPageSetupDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vexo::ui
