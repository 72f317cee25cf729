/*
 * Prints a view that records its calls into PDF files, then compares the page counts and the order
 * of the calls. The print info is filled first, UiConfigurePrinter applies it to the printer, and
 * UiPrintView then runs the job and writes the number of printed pages back into the info.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPrinter>
#include <QTemporaryDir>

#include "tests/ui_test_support.h"
#include "uidc.h"
#include "uiframe.h"
#include "uiprint.h"

using namespace vexo::ui;
using vexo::ui::testing::PdfPageCount;

namespace {

class PagedView : public CUiView {
 public:
  explicit PagedView(int pages) : m_pages(pages) {}
  bool OnPreparePrinting(CUiPrintInfo& info) override {
    calls.push_back("prepare");
    // With a count of 0 maxPage keeps its default, and the job then prints a single page.
    if (m_pages > 0) info.maxPage = m_pages;
    return true;
  }
  void OnBeginPrinting(CUiDC&, CUiPrintInfo&) override { calls.push_back("begin"); }
  void OnPrint(CUiDC& dc, CUiPrintInfo& info) override {
    calls.push_back("page" + std::to_string(info.currentPage));
    EXPECT_TRUE(dc.IsPrinting());
    EXPECT_GT(info.drawRect.width(), 0);
    dc.TextOut(100, 100, "Page " + std::to_string(info.currentPage));
  }
  void OnEndPrinting(CUiDC&, CUiPrintInfo&) override { calls.push_back("end"); }
  std::vector<std::string> calls;

 private:
  int m_pages;
};

}  // namespace

TEST(Printing, ViewPagesGoToAPdfFileInOrder) {
  QTemporaryDir dir;
  struct Case {
    int pages;     // 0: the view does not know its count
    int from, to;  // the range asked for
    int copies;
    int expectPages;
  };
  // Pages 2 to 3 of five make 2 pages, and two pages in three copies make 6. The upper limit
  // 0xFFFF lies beyond the last page, so the view's own count ends the job.
  const Case cases[] = {{3, 1, 0xFFFF, 1, 3}, {0, 1, 0xFFFF, 1, 1}, {5, 2, 3, 1, 2},
                        {2, 1, 0xFFFF, 3, 6}};
  int n = 0;
  for (const Case& c : cases) {
    PagedView view(c.pages);
    CUiPrintInfo info;
    // The counter gives each case its own file, so a page count cannot come from an earlier job.
    info.outputFile = QDir(dir.path()).filePath(QStringLiteral("out%1.pdf").arg(n++)).toStdString();
    info.fromPage = c.from;
    info.toPage = c.to;
    info.copies = c.copies;
    QPrinter printer(QPrinter::HighResolution);
    UiConfigurePrinter(printer, info);
    ASSERT_EQ(UiPrintView(&view, info, printer), UiPrinted);
    EXPECT_EQ(info.pagesPrinted, c.expectPages);
    EXPECT_EQ(PdfPageCount(info.outputFile), c.expectPages) << info.outputFile;
    EXPECT_EQ(view.calls.front(), "prepare");
    EXPECT_EQ(view.calls[1], "begin");
    EXPECT_EQ(view.calls.back(), "end");
  }
}

TEST(Printing, AnAbortAfterAPageEndsTheJob) {
  QTemporaryDir dir;
  PagedView view(4);
  CUiPrintInfo info;
  info.outputFile = QDir(dir.path()).filePath(QStringLiteral("abort.pdf")).toStdString();
  QPrinter printer;
  UiConfigurePrinter(printer, info);
  int pages = 0;
  // The callback is asked after a page: it answers false after page 1 and true after page 2, so
  // pages 3 and 4 are not printed. The view still gets its end call.
  EXPECT_EQ(UiPrintView(&view, info, printer, [&] { return ++pages == 2; }), UiPrintCancelled);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"prepare", "begin", "page1", "page2", "end"}));
}

TEST(Printing, AJobThatCannotStartFails) {
  PagedView view(1);
  CUiPrintInfo info;
  // The folder does not exist, so the output file cannot be created. The result is a failure,
  // distinct from a cancelled job.
  info.outputFile = "/nonexistent-folder/x/out.pdf";
  QPrinter printer;
  UiConfigurePrinter(printer, info);
  EXPECT_EQ(UiPrintView(&view, info, printer), UiPrintFailed);
}
