/*
 * Draws a sheet's page from shapes that its objects make, and renders the same page into picture
 * bytes. DrawPage asks Shapes for the current list, recomputes each shape and draws it in the
 * sheet's order. Shapes gets each one from ShapeOf, which makes it once and caches it by object,
 * and then drops the entries whose object is no longer on the sheet. QvRenderSheetPicture uses a
 * painter of its own with a windowless context, so it shares no cached shapes with a view.
 */
#include "qvsheetpaint.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "gsattr.h"
#include "gsvalues.h"
#include "qvgc.h"
#include "qvtextedit.h"

QSizeF CQvSheetPainter::PageInches(CQvGraphDocument* doc) {
  QSizeF page(11.0, 8.5);
  if (!doc) return page;
  QvPageUnit unit;
  const bool haveUnit = QvReadPageUnit(doc, unit);
  CQvAttrValue w(ATTR_PAGE_WIDTH), h(ATTR_PAGE_HEIGHT);
  double a[2], b[2];
  // A size the sheet keeps itself; a page size taken from elsewhere (its
  // flag set) leaves the default.
  if (w.GetFrom(doc) && h.GetFrom(doc) && w.GetNumbers(a, 2) == 2 && h.GetNumbers(b, 2) == 2 &&
      a[1] == 0 && b[1] == 0 && a[0] > 0 && b[0] > 0) {
    // Without a readable page unit the stored number counts as inches. Both sides must come out
    // above 0 and below 1000 inches, otherwise the default page stands whole.
    const float iw = haveUnit ? PageUnitToInches(&unit, static_cast<float>(a[0])) : static_cast<float>(a[0]);
    const float ih = haveUnit ? PageUnitToInches(&unit, static_cast<float>(b[0])) : static_cast<float>(b[0]);
    if (iw > 0 && ih > 0 && iw < 1000 && ih < 1000) page = QSizeF(iw, ih);
  }
  return page;
}

std::vector<CQvEditShape*> CQvSheetPainter::Shapes(CQvGraphDocument* doc) {
  std::vector<CQvEditShape*> shapes;
  CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
  std::set<CQvGraphDocObject*> present;
  if (sheet && !(m_context && m_context->QueryNoShapes())) {
    const CQvObList& children = sheet->GetOrderedChildren();
    for (POSITION pos = children.GetHeadPosition(); pos;) {
      auto* object = dynamic_cast<CQvGraphDocObject*>(children.GetNext(pos));
      if (!object) continue;
      present.insert(object);
      if (CQvEditShape* s = ShapeOf(object)) shapes.push_back(s);
    }
  }
  // Objects not seen in this pass lose their shape. When there is no sheet or the context wants no
  // shapes, present is empty and the whole cache goes.
  for (auto it = m_shapes.begin(); it != m_shapes.end();)
    it = present.count(it->first) ? std::next(it) : m_shapes.erase(it);
  return shapes;
}

CQvEditShape* CQvSheetPainter::ShapeOf(CQvGraphDocObject* object) {
  if (!object) return nullptr;
  auto it = m_shapes.find(object);
  if (it != m_shapes.end()) return it->second.get();
  auto* source = dynamic_cast<CQvShapeSource*>(object);
  CQvEditShape* shape = source ? source->CreateShape(m_context) : nullptr;
  // A failure is not cached, so an object without a shape is asked again next time.
  if (!shape) return nullptr;
  m_shapes[object] = shape;
  return shape;
}

void CQvSheetPainter::DrawPage(CQvGraphDocument* doc, QPainter& painter, int16_t output) {
  CQvGcScope scope(&painter, QV_DRAWING_UNITS_PER_INCH);
  CQvDrawContext dc(&painter, QV_DRAWING_UNITS_PER_INCH, output);
  for (CQvEditShape* shape : Shapes(doc)) {
    shape->Recompute();
    shape->Draw(&dc);
  }
}

namespace {

// The editor context of a picture: no window, no selection; its text
// editor lays text out and edits nothing.
class PictureContext : public CQvEditorContext {
 public:
  explicit PictureContext(CQvGraphDocument* doc) : m_doc(doc) {}
  CQvGraphDocument* GetGraphDocument() const override { return m_doc; }
  CQvTextEditor* GetTextEditor() const override { return m_text.get(); }

 private:
  CQvGraphDocument* m_doc;
  CQvRef<CQvTextEditor> m_text{new CQvTextEditor};
};

}  // namespace

bool QvRenderSheetPicture(CQvGraphDocument* doc, const char* mime, float widthInches,
                          float heightInches, std::string& bytes) {
  CQvPictureWriter::Format format;
  if (!doc || !CQvPictureWriter::FormatFromMime(mime, &format)) return false;
  const QSizeF page = CQvSheetPainter::PageInches(doc);
  // Each side falls back on its own: width 5.5 and height 0 on an 11 by 8.5 page give a picture
  // 5.5 by 8.5, scaled by 0.5 across and 1 down.
  const double w = widthInches > 0 ? widthInches : page.width();
  const double h = heightInches > 0 ? heightInches : page.height();
  CQvPictureWriter writer(format, w, h, 96.0, QV_DRAWING_UNITS_PER_INCH);
  QPainter* p = writer.Begin();
  if (!p) return false;
  // The page scaled to the picture's size.
  p->scale(w / page.width(), h / page.height());
  // Declared before the painter, which keeps a plain pointer to it, so it is destroyed after the
  // painter.
  PictureContext context(doc);
  CQvSheetPainter painter(&context);
  painter.DrawPage(doc, *p, 1);
  // The caller's bytes are written only once the finished picture is known not to be empty.
  const QByteArray out = writer.Finish();
  if (out.isEmpty()) return false;
  bytes.assign(out.constData(), static_cast<size_t>(out.size()));
  return true;
}
