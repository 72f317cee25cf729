// A graph sheet's page drawn through its objects' shapes: the shapes are
// made once per editor and kept while their objects stay on the sheet. The
// view, printing and the sheet's pictures (PNG, SVG, PDF) all draw through
// here, so they show the same page.
#pragma once

#include <QByteArray>
#include <QPainter>
#include <map>
#include <vector>

#include "qvedit.h"

class CQvSheetPainter {
 public:
  explicit CQvSheetPainter(CQvEditorContext* context) : m_context(context) {}
  // The page's size in inches (11 x 8.5 without a page size of its own).
  static QSizeF PageInches(CQvGraphDocument* doc);
  // The shapes of the sheet's objects in drawing order (the sheet's
  // children, head first), made when missing; those of objects that left go.
  std::vector<CQvEditShape*> Shapes(CQvGraphDocument* doc);
  // The shape of one object of the sheet, or null.
  CQvEditShape* ShapeOf(CQvGraphDocObject* object);
  // Draws the page on a painter whose transform maps drawing units (1/455
  // inch) to its device; output: printing or a picture rather than a window.
  void DrawPage(CQvGraphDocument* doc, QPainter& painter, int16_t output);
  void Forget() { m_shapes.clear(); }

 private:
  CQvEditorContext* m_context;
  std::map<CQvGraphDocObject*, CQvRef<CQvEditShape>> m_shapes;
};

// The sheet's picture as bytes of a MIME type (image/png, image/svg+xml,
// application/pdf) at a size in inches (0: the page's own); false when the
// type is none of these or the picture cannot be made.
bool QvRenderSheetPicture(CQvGraphDocument* doc, const char* mime, float widthInches,
                          float heightInches, std::string& bytes);
