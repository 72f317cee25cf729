/*
 * Draws tool bar pictures with painter calls and hands them out as icons, without reading image
 * files. ToolBarStripIcon looks up the strip by its id, picks the drawing function at the given
 * index, has Render run it once per size, and keeps the finished icon in a static map for later
 * calls. The helpers work on the painter they are handed and may leave its pen and font changed,
 * so code that draws after calling one sets its own pen again. A QGuiApplication must exist before
 * the first picture is asked for, because pixmaps need one.
 */
#include "toolbarart.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <map>
#include <utility>

namespace {

// Each picture is drawn on a 16 x 16 grid and rendered once at 16 and at 32
// pixels, so that it stays sharp on a screen with a scale factor of 2.
using Draw = void (*)(QPainter&);

// Green draws what adds, widens or runs; red draws what removes, narrows or stops.
const QColor kInk(0x20, 0x20, 0x20);
const QColor kGreen(0x1a, 0x8f, 0x2a);
const QColor kRed(0xc6, 0x28, 0x28);
const QColor kBlue(0x1f, 0x5f, 0xbf);

// The sign of align picks the side: negative starts each line at x = 2, zero centres it on 8,
// positive ends it at 14. A centred line of length 8 thus runs from 4 to 12.
void Lines(QPainter& p, int align) {
  p.setPen(QPen(kInk, 1.5, Qt::SolidLine, Qt::FlatCap));
  const int lengths[] = {12, 8, 12, 8};
  for (int i = 0; i < 4; ++i) {
    const double y = 3.5 + 3 * i, len = lengths[i];
    const double x = align < 0 ? 2 : align == 0 ? 8 - len / 2 : 14 - len;
    p.drawLine(QPointF(x, y), QPointF(x + len, y));
  }
}

void Text(QPainter& p, const QRectF& box, const QString& text, const QColor& color, int pixels,
          bool bold = true) {
  QFont f(QStringLiteral("Liberation Sans"));
  // The size is in grid units, since the painter is scaled: 8 here becomes 16 pixels in the 32
  // pixel picture.
  f.setPixelSize(pixels);
  f.setBold(bold);
  p.setFont(f);
  p.setPen(color);
  p.drawText(box, Qt::AlignCenter, text);
}

void Plus(QPainter& p, QPointF c, double r, const QColor& color) {
  // The flat cap ends each arm exactly r from the centre, so r = 3 around x = 12.5 covers 9.5 to
  // 15.5 and stays on the grid.
  p.setPen(QPen(color, 2, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
}

void Minus(QPainter& p, QPointF c, double r, const QColor& color) {
  p.setPen(QPen(color, 2, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
}

// An arrow from a to b with a filled head.
void Arrow(QPainter& p, QPointF a, QPointF b, const QColor& color) {
  p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::FlatCap));
  const QPointF d = b - a;
  const double len = std::hypot(d.x(), d.y());
  // u points along the arrow and n across it, both of length 1. The two ends must differ, as the
  // direction is divided by their distance.
  const QPointF u = d / len, n(-u.y(), u.x());
  const double head = 3.5;
  // The shaft stops 2.8 units short of b, inside the 3.5 unit head, so its blunt end does not show
  // at the tip.
  p.drawLine(a, b - u * head * 0.8);
  QPainterPath tip;
  tip.moveTo(b);
  tip.lineTo(b - u * head + n * head * 0.75);
  tip.lineTo(b - u * head - n * head * 0.75);
  tip.closeSubpath();
  p.fillPath(tip, color);
}

// A sheet column: a heading cell over four cells.
void Column(QPainter& p, const QRectF& r, const QString& heading = {}) {
  p.setPen(QPen(kInk, 1));
  p.fillRect(r, Qt::white);
  p.fillRect(QRectF(r.left(), r.top(), r.width(), 3), QColor(0xc8, 0xc8, 0xc8));
  // The outline comes after both fills, which would otherwise cover its inner half. It relies on
  // the painter having no brush set, or the cells would be painted over.
  p.drawRect(r);
  for (int i = 1; i < 4; ++i) {
    // The three lines split the space below the heading into four equal cells: for a top of 1.5
    // and a height of 13 they lie at 7, 9.5 and 12.
    const double y = r.top() + 3 + (r.height() - 3) * i / 4;
    p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
  }
  if (!heading.isEmpty()) Text(p, r.adjusted(0, 3, 0, 0), heading, kBlue, 8);
}

void Precision(QPainter& p, bool more) {
  Text(p, QRectF(0, 4, 12, 12), more ? QStringLiteral(".00") : QStringLiteral(".0"), kInk, 8);
  if (more) Plus(p, QPointF(12.5, 3.5), 2.5, kGreen);
  else Minus(p, QPointF(12.5, 3.5), 2.5, kRed);
}

void Convert(QPainter& p, const QString& from, const QString& to) {
  Text(p, QRectF(0, 0, 7, 9), from, kInk, 8);
  Text(p, QRectF(9, 7, 7, 9), to, kBlue, 8);
  Arrow(p, QPointF(4, 10), QPointF(9.5, 12.5), kGreen);
}

void Sort(QPainter& p, bool ascending) {
  Text(p, QRectF(0, 0, 9, 8), ascending ? QStringLiteral("A") : QStringLiteral("Z"), kInk, 7);
  Text(p, QRectF(0, 8, 9, 8), ascending ? QStringLiteral("Z") : QStringLiteral("A"), kInk, 7);
  Arrow(p, QPointF(12.5, 1.5), QPointF(12.5, 15), kBlue);
}

// Only the sign of kind counts: zero fits, positive widens with arrows leaving the border,
// negative narrows with arrows meeting it.
void Width(QPainter& p, int kind) {
  p.setPen(QPen(kInk, 1.5));
  if (kind == 0) {
    // To fit: the data's width between two borders.
    p.drawLine(QPointF(1.5, 2), QPointF(1.5, 14));
    p.drawLine(QPointF(14.5, 2), QPointF(14.5, 14));
    Arrow(p, QPointF(8, 8), QPointF(2.5, 8), kBlue);
    Arrow(p, QPointF(8, 8), QPointF(13.5, 8), kBlue);
    return;
  }
  p.drawLine(QPointF(8, 2), QPointF(8, 14));
  if (kind > 0) {
    Arrow(p, QPointF(6.5, 8), QPointF(0.5, 8), kGreen);
    Arrow(p, QPointF(9.5, 8), QPointF(15.5, 8), kGreen);
  } else {
    Arrow(p, QPointF(0.5, 8), QPointF(6.5, 8), kRed);
    Arrow(p, QPointF(15.5, 8), QPointF(9.5, 8), kRed);
  }
}

// The data sheet window's buttons, in the order of its strip.
const Draw kDataSheetStrip[] = {
    [](QPainter& p) { Lines(p, -1); },
    [](QPainter& p) { Lines(p, 0); },
    [](QPainter& p) { Lines(p, 1); },
    [](QPainter& p) { Precision(p, true); },
    [](QPainter& p) { Precision(p, false); },
    [](QPainter& p) { Convert(p, QStringLiteral("1"), QStringLiteral("A")); },
    [](QPainter& p) { Convert(p, QStringLiteral("A"), QStringLiteral("1")); },
    [](QPainter& p) {
      Column(p, QRectF(1.5, 1.5, 8, 13), QStringLiteral("1"));
      Plus(p, QPointF(12.5, 8), 3, kGreen);
    },
    [](QPainter& p) {
      Column(p, QRectF(1.5, 1.5, 8, 13), QStringLiteral("A"));
      Plus(p, QPointF(12.5, 8), 3, kGreen);
    },
    [](QPainter& p) {
      Column(p, QRectF(1.5, 1.5, 8, 13));
      p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(10, 5), QPointF(15, 11));
      p.drawLine(QPointF(15, 5), QPointF(10, 11));
    },
    [](QPainter& p) {
      Column(p, QRectF(1.5, 1.5, 8, 13));
      // An eraser over the column's cells.
      p.save();
      // Moving the origin first makes the rectangle turn about (11, 10); the other way round, the
      // offset itself would be rotated.
      p.translate(11, 10);
      p.rotate(-40);
      p.setPen(QPen(kInk, 1));
      p.setBrush(QColor(0xf4, 0x8f, 0xb1));
      p.drawRect(QRectF(-3, -2, 7, 4));
      p.restore();
    },
    [](QPainter& p) { Sort(p, true); },
    [](QPainter& p) { Sort(p, false); },
    [](QPainter& p) { Width(p, 0); },
    [](QPainter& p) { Width(p, 1); },
    [](QPainter& p) { Width(p, -1); },
};

// The script window's buttons: Check Syntax, Run, Pause, Stop, Find.
const Draw kScriptStrip[] = {
    [](QPainter& p) {
      p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.5, Qt::SolidLine, Qt::FlatCap));
      // The middle line is shorter: the ends are at 9.5, 7.5 and 9.5.
      for (int i = 0; i < 3; ++i) p.drawLine(QPointF(1.5, 3.5 + 3 * i), QPointF(9.5 - 2 * (i % 2), 3.5 + 3 * i));
      p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(5.5, 10.5), QPointF(8.5, 13.5), QPointF(14.5, 6)}));
    },
    [](QPainter& p) {
      QPainterPath play;
      play.moveTo(4, 2.5);
      play.lineTo(13.5, 8);
      play.lineTo(4, 13.5);
      play.closeSubpath();
      p.fillPath(play, kGreen);
    },
    [](QPainter& p) {
      p.fillRect(QRectF(4, 3, 3, 10), kBlue);
      p.fillRect(QRectF(9, 3, 3, 10), kBlue);
    },
    [](QPainter& p) { p.fillRect(QRectF(3.5, 3.5, 9, 9), kRed); },
    [](QPainter& p) {
      p.setPen(QPen(kInk, 1.6));
      p.setBrush(QColor(0xdd, 0xea, 0xf7));
      p.drawEllipse(QPointF(6.5, 6.5), 4.2, 4.2);
      p.setPen(QPen(kInk, 2.6, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(9.8, 9.8), QPointF(14, 14));
    },
};

QPixmap Render(Draw draw, int pixels) {
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(pixels / 16.0, pixels / 16.0);
  draw(p);
  p.end();
  return QPixmap::fromImage(image);
}

}  // namespace

QIcon ToolBarStripIcon(uint16_t bitmapId, int index) {
  struct Strip {
    uint16_t id;
    const Draw* pictures;
    int count;
  };
  // The counts come from the arrays, so a picture added there is reachable at once, but one
  // inserted in the middle shifts the index of those after it.
  static const Strip kStrips[] = {
      {28003, kDataSheetStrip, static_cast<int>(std::size(kDataSheetStrip))},
      {28004, kScriptStrip, static_cast<int>(std::size(kScriptStrip))},
  };
  static std::map<std::pair<uint16_t, int>, QIcon> cache;
  for (const Strip& strip : kStrips) {
    if (strip.id != bitmapId) continue;
    if (index < 0 || index >= strip.count) return {};
    // The lookup inserts a null icon on first use, and the reference lets it be filled in place.
    // The index is checked before this, so bad requests add no entries.
    QIcon& icon = cache[{bitmapId, index}];
    if (icon.isNull()) {
      icon.addPixmap(Render(strip.pictures[index], 16));
      icon.addPixmap(Render(strip.pictures[index], 32));
    }
    return icon;
  }
  return {};
}
