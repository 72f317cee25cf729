// Printing a block of the control: the pages come from the model's plan, the
// cells of each page are asked of the owner for that page alone.
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTableView>

#include "spreadgrid.h"

namespace vexo::spread {

// Prints a block of cells page by page. The margins are turned into an area in printer dots,
// PlanPages splits the block into pages that fit it, and each page in the wanted range is painted
// inside WithPageCells, which supplies its cells. Painting first works out where every visible
// column and row starts, then draws headings, cells and lines from those positions. The result is
// false when the painter cannot start or the abort callback stops the job.
bool SpreadGrid::Print(QPrinter& printer, const std::string& jobName, const PrintRecord& record,
                       const PageCallback& pageStarted, const AbortProc& abort) {
  printer.setDocName(QString::fromStdString(jobName));
  // Full page mode puts the painter's origin at the corner of the paper, so the record's margins
  // count from the paper's edge.
  printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&printer)) return false;

  const double dpi = printer.resolution();
  // Turns screen pixels into printer dots: 600 dpi against a 96 dpi screen gives 6.25, so a column
  // of 80 pixels prints 500 dots wide.
  const double scale = dpi / std::max(1, Table()->logicalDpiX());
  QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
  QRectF area = paper.adjusted(record.leftMargin * dpi, record.topMargin * dpi,
                               -record.rightMargin * dpi, -record.bottomMargin * dpi);
  // Less than half an inch left in either direction drops all four margins, not just the pair that
  // is too large.
  if (area.width() < dpi / 2 || area.height() < dpi / 2) area = paper;  // margins leave no room
  area.moveTo(area.topLeft() - paper.topLeft());

  PrintLayout layout;
  layout.scale = scale;
  layout.pageWidth = static_cast<int>(area.width());
  layout.pageHeight = static_cast<int>(area.height());
  layout.columnHeadings = record.columnHeadings != 0;
  layout.rowHeadings = record.rowHeadings != 0;
  const GridBlock block{record.firstCol, record.firstRow, record.lastCol, record.lastRow};
  const std::vector<GridPage> pages = PlanPages(block, layout);

  int first = 1, last = static_cast<int>(pages.size());
  // Page numbers count from 1. With 5 pages planned, 0 to 0 prints page 1, 4 to 9 prints pages 4
  // and 5, and a first page of 7 prints none.
  if (record.kind == kPrintPages || record.kind == kPrintEmpty) {
    first = std::max<int>(1, record.firstPage);
    last = std::min<int>(last, std::max<int>(record.lastPage, first));
  }
  bool ok = true;
  for (int n = first; n <= last; ++n) {
    if (abort && !abort()) {
      printer.abort();
      ok = false;
      break;
    }
    // Starting the painter has already opened the first sheet; a new page here on the first pass
    // would leave it blank.
    if (n > first) printer.newPage();
    if (pageStarted) pageStarted(2, n);
    const GridPage& page = pages[n - 1];
    WithPageCells(page, [&] { PaintPage(painter, page, area, scale, record); });
  }
  painter.end();
  return ok;
}

void SpreadGrid::PaintPage(QPainter& p, const GridPage& page, const QRectF& area, double scale,
                           const PrintRecord& record) {
  QFont font = Table()->font();
  // A font sized in pixels would be taken as printer dots and come out tiny, so it becomes points:
  // 16 pixels at 96 dpi is 12 points.
  if (font.pixelSize() > 0) font.setPointSizeF(font.pixelSize() * 72.0 / std::max(1, Table()->logicalDpiY()));
  p.setFont(font);
  const double hw = record.rowHeadings ? GetColPixels(kHeader) * scale : 0;
  const double h1 = record.columnHeadings ? GetRowPixels(kHeader) * scale : 0;
  const double h2 = record.columnHeadings ? GetRowPixels(kNameRow) * scale : 0;
  const QPointF origin = area.topLeft();

  struct Pos {
    int32_t n;
    double at, size;
  };
  std::vector<Pos> cols, rows;
  if (page.firstCol <= page.lastCol) {
    double x = origin.x() + hw;
    for (int32_t c = page.firstCol; c <= page.lastCol; ++c) {
      const int px = GetColPixels(c);
      // Columns without width get no position, so the loops below skip them and the next column
      // closes the gap.
      if (px <= 0) continue;
      cols.push_back({c, x, px * scale});
      x += px * scale;
    }
  }
  if (page.firstRow <= page.lastRow) {
    double y = origin.y() + h1 + h2;
    for (int32_t r = page.firstRow; r <= page.lastRow; ++r) {
      const int px = GetRowPixels(r);
      if (px <= 0) continue;
      rows.push_back({r, y, px * scale});
      y += px * scale;
    }
  }
  // The lines end at the last cell drawn, not at the edge of the page area.
  const double right = cols.empty() ? origin.x() + hw : cols.back().at + cols.back().size;
  const double bottom = rows.empty() ? origin.y() + h1 + h2 : rows.back().at + rows.back().size;
  const QColor line(0x7F, 0x7F, 0x7F);
  const double pad = 3 * scale;
  std::string text;

  auto cell = [&](const QRectF& r, int32_t col, int32_t row, int align, bool headerCell) {
    if (headerCell) {
      p.fillRect(r, QColor(0xE8, 0xE8, 0xE8));
      p.setPen(line);
      p.drawRect(r);
    }
    DisplayText(col, row, text);
    if (text.empty()) return;
    p.setPen(Qt::black);
    const QRectF room = r.adjusted(pad, 0, -pad, 0);
    const QString shown = QString::fromStdString(text);
    // The metrics are taken for the printer so that they measure in the same dots as the room;
    // screen metrics would let far too long a text pass. Headings are drawn unshortened.
    p.drawText(room, align | Qt::TextSingleLine,
               headerCell ? shown : FitCellText(shown, IsNumberCell(col, row), room.width(), QFontMetricsF(p.font(), p.device())));
  };

  if (record.columnHeadings) {
    if (record.rowHeadings) {
      if (h1 > 0) cell(QRectF(origin.x(), origin.y(), hw, h1), kHeader, kHeader, Qt::AlignCenter, true);
      if (h2 > 0) cell(QRectF(origin.x(), origin.y() + h1, hw, h2), kHeader, kNameRow, Qt::AlignCenter, true);
    }
    for (const Pos& c : cols) {
      if (h1 > 0) cell(QRectF(c.at, origin.y(), c.size, h1), c.n, kHeader, Qt::AlignCenter, true);
      if (h2 > 0) cell(QRectF(c.at, origin.y() + h1, c.size, h2), c.n, kNameRow, Qt::AlignCenter, true);
    }
  }
  if (record.rowHeadings && hw > 0)
    for (const Pos& r : rows) cell(QRectF(origin.x(), r.at, hw, r.size), kHeader, r.n, Qt::AlignCenter, true);

  for (const Pos& r : rows)
    for (const Pos& c : cols) {
      const CellType* t = GetCellType(c.n, r.n);
      cell(QRectF(c.at, r.at, c.size, r.size), c.n, r.n,
           t ? t->Alignment() : int(Qt::AlignLeft | Qt::AlignVCenter), false);
    }

  // A pen of width 0 is one dot wide at any resolution. The lines come after the cells so that no
  // heading's fill covers them.
  p.setPen(QPen(line, 0));
  const double left = origin.x() + hw, top = origin.y() + h1 + h2;
  if (record.gridLines) {
    for (const Pos& c : cols) p.drawLine(QPointF(c.at + c.size, top), QPointF(c.at + c.size, bottom));
    for (const Pos& r : rows) p.drawLine(QPointF(left, r.at + r.size), QPointF(right, r.at + r.size));
  }
  if (record.border && right > left && bottom > top) p.drawRect(QRectF(left, top, right - left, bottom - top));
}

}  // namespace vexo::spread
