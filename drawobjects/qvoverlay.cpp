/*
 * Shows a picture in a filled and bordered rectangle on a graph sheet, keeping the image file's
 * own bytes so that storing, copying and undo can rebuild it without the file. The overlay owns
 * its picture; the shape takes position, size and look from the overlay at each draw and paints
 * the fill first, the picture over it. A new file name comes in by an attribute write or by the
 * text edit opened over the picture, and both go through ReplacePicture, which remembers the
 * outgoing bytes under their old name. Replacing a picture takes SetItem(nullptr) before SetItem
 * with the new one.
 */
#include "qvoverlay.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>

#include "gsattr.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "qvgrc.h"
#include "qvstring.h"
#include "uimsgbox.h"
#include "qvgrattr.h"

// ---------------------------------------------------------------- picture

IMPLEMENT_SERIAL(CQvOverlayPicture, CObject, 1)

CQvOverlayPicture* CQvOverlayPicture::FromBytes(const QByteArray& bytes) {
  QImage image;
  // The bytes are decoded before the object is made, so a failed load leaves nothing to free. The
  // caller owns the result.
  if (bytes.isEmpty() || !image.loadFromData(bytes)) return nullptr;
  auto* p = new CQvOverlayPicture;
  p->m_bytes = bytes;
  p->m_image = image;
  return p;
}

CQvOverlayPicture* CQvOverlayPicture::FromFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return nullptr;
  return FromBytes(f.readAll());
}

void CQvOverlayPicture::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<uint32_t>(m_bytes.size());
    ar.Write(m_bytes.constData(), static_cast<size_t>(m_bytes.size()));
    return;
  }
  uint32_t n = 0;
  ar >> n;
  // The length comes from the archive, so it is checked before a buffer of that size is allocated;
  // a damaged one could otherwise ask for almost 4 GB.
  ar.RequireBytes(n);
  QByteArray bytes(static_cast<qsizetype>(n), Qt::Uninitialized);
  if (ar.Read(bytes.data(), n) != n) AfxThrowArchiveException(CArchiveException::endOfFile);
  // Decoding goes into a local image, and the members change only after both the read and the
  // decoding have succeeded. An exception therefore leaves the former picture whole.
  QImage image;
  if (!image.loadFromData(bytes)) AfxThrowArchiveException(CArchiveException::badSchema);
  m_bytes = bytes;
  m_image = image;
}

// The window may be gone already, since the label deletes itself when the user closes it. The
// QPointer is null by then, and deleting null does nothing.
CQvOverlayPicture::~CQvOverlayPicture() { delete m_window.data(); }

void CQvOverlayPicture::CloseItem() {
  m_owner = nullptr;
  delete m_window.data();
}

int16_t CQvOverlayPicture::DoVerb(int32_t verb, CQvItemSite* site) {
  if (verb == QV_VERB_HIDE) {
    // Hiding keeps the label alive, so a later show verb brings the same window back instead of
    // building another.
    if (m_window) m_window->hide();
    return 1;
  }
  if (verb != QV_VERB_PRIMARY && verb != QV_VERB_SHOW && verb != QV_VERB_OPEN) return 0;
  if (m_image.isNull()) return 0;
  if (!m_window) {
    // Qt::Window makes the label a top-level window even with a parent, while the parent still
    // destroys it along with itself. Closing deletes the label and so empties m_window, and the
    // next show builds a new one.
    auto* label = new QLabel(site ? site->GetSiteWindow() : nullptr, Qt::Window);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setWindowTitle(QStringLiteral("Picture"));
    label->setPixmap(QPixmap::fromImage(m_image));
    label->resize(m_image.size());
    m_window = label;
  }
  m_window->show();
  m_window->raise();
  m_window->activateWindow();
  return 1;
}

void CQvOverlayPicture::DrawInto(QPainter& painter, const QRectF& rect, int16_t) {
  if (m_image.isNull() || rect.isEmpty()) return;
  // The smoothing hint lies between save and restore, so the caller's painter keeps its own
  // settings. The image is stretched to the rectangle whatever its proportions.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(rect, m_image);
  painter.restore();
}

// ---------------------------------------------------------------- overlay

const QvDrawField CQvOverlay::kFields[] = {
    QVDRAW_FIELD(Data, ATTR_SOURCE_TEXT, Text, sourceText),
    QVDRAW_FIELD(Data, ATTR_CORNER, Coord, position),
    QVDRAW_FIELD(Data, ATTR_SIZE, Coord, size),
    QVDRAW_FIELD(Data, ATTR_THIRD_COORD, Coord, third),
    QVDRAW_FIELD(Data, ATTR_HIDDEN, Short, hidden),
    QVDRAW_FIELD(Data, ATTR_IN_GRAPH_UNITS, Short, inGraphUnits),
    QVDRAW_FIELD(Data, ATTR_X_AXIS_INDEX, Short, xAxis),
    QVDRAW_FIELD(Data, ATTR_Y_AXIS_INDEX, Short, yAxis),
    QVDRAW_FIELD(Data, ATTR_FILL_COLOR, Short, look.fillColor),
    QVDRAW_FIELD(Data, ATTR_FILL_PATTERN, Short, look.fillPattern),
    QVDRAW_FIELD(Data, ATTR_PATTERN_COLOR, Short, look.patternColor),
    QVDRAW_FIELD(Data, ATTR_BORDER_STYLE, Short, look.borderStyle),
    QVDRAW_FIELD(Data, ATTR_BORDER_COLOR, Short, look.borderColor),
    QVDRAW_FIELD(Data, ATTR_BORDER_WIDTH, Short, look.borderWidth),
};
const size_t CQvOverlay::kFieldCount = std::size(CQvOverlay::kFields);
IMPLEMENT_SERIAL(CQvOverlay, CQvDrawObject, 0)
CQvTypeRecord CQvOverlay::typeInfo;
const QV_IDMAP CQvOverlay::attributeMap = {&CQvGraphDocObject::attributeMap,
                                           QvDrawMapEntries(kFields, kFieldCount)};

CQvOverlay::~CQvOverlay() { SetItem(nullptr); }

// Lists thirteen of the fourteen ids in kFields, in the same order. The array is static because
// the caller goes on reading it after the return.
const uint16_t* CQvOverlay::StreamOrder(size_t& count) const {
  // The source text is not stored.
  static const uint16_t kOrder[] = {ATTR_CORNER,        ATTR_SIZE,         ATTR_THIRD_COORD,
                                    ATTR_HIDDEN,        ATTR_IN_GRAPH_UNITS, ATTR_X_AXIS_INDEX,
                                    ATTR_Y_AXIS_INDEX,  ATTR_FILL_COLOR,   ATTR_FILL_PATTERN,
                                    ATTR_PATTERN_COLOR, ATTR_BORDER_STYLE, ATTR_BORDER_COLOR,
                                    ATTR_BORDER_WIDTH};
  count = std::size(kOrder);
  return kOrder;
}

int16_t CQvOverlay::TakeText(CQvTextEditor* argument) {
  // A loaded overlay has an empty source text, so the answer is 0 and EditAction opens the picture
  // instead.
  if (!argument || m_d.sourceText.empty()) return 0;
  return QvHandOverText(this, argument, 0, m_d.sourceText);
}

// Answering the pointer lets a caller use the result inside an expression, as QvShowOverlayWidth
// does. Null comes back as null, so only a caller that passed an address may dereference it.
float* CQvOverlay::GetOverlayFactor(float* out) {
  if (out) *out = 1.3072f;
  return out;
}

int16_t CQvOverlay::AccessAttribute(uint16_t id, CQvAttrValue* value, bool read) {
  // A copy being made, or an overlay not on a sheet, takes the text alone:
  // its picture comes with it.
  if (id != ATTR_SOURCE_TEXT || read || !value || !GetDocument())
    return CQvDrawObject::AccessAttribute(id, value, read);
  const std::string path = QvTrim(value->GetString());
  // The present name written again counts as done, without the file being read a second time.
  if (path == m_d.sourceText) return 1;
  return ReplacePicture(path) ? 1 : 0;
}

bool CQvOverlay::ReplacePicture(const std::string& path) {
  if (path.empty()) {
    // Only the picture kept from before it had a name (one the sheet file
    // brought) can come back under no name.
    if (!m_earlier.count(path)) return false;
  }
  // The file on disk comes first; the remembered bytes serve only when it is missing or holds no
  // image. An empty path skips the file and goes straight to the remembered bytes.
  CQvOverlayPicture* picture = path.empty() ? nullptr : CQvOverlayPicture::FromFile(QString::fromStdString(path));
  if (!picture) {
    auto earlier = m_earlier.find(path);
    if (earlier != m_earlier.end()) picture = CQvOverlayPicture::FromBytes(earlier->second);
  }
  if (!picture) return false;
  // The bytes must be saved before SetItem(nullptr) deletes their holder. For example, an unnamed
  // picture replaced by "a.png" is kept under "". Undo then writes "", which finds those bytes,
  // and "a.png" is remembered in its turn.
  if (m_item) m_earlier[m_d.sourceText] = m_item->Bytes();
  SetItem(nullptr);
  SetItem(picture);
  m_d.sourceText = path;
  SetExtraValue(static_cast<uint32_t>(picture->Bytes().size()));
  OnAttributeChanged(ATTR_SOURCE_TEXT);
  if (CQvGraphDocument* doc = GetDocument()) doc->SetModified(1);
  OnUpdate(0);
  return true;
}

bool QvCheckPictureFile(const std::string& path) {
  // The decoded picture serves only for the test and is dropped on return; ReplacePicture reads
  // the file again.
  std::unique_ptr<CQvOverlayPicture> picture(CQvOverlayPicture::FromFile(QString::fromStdString(path)));
  if (picture) return true;
  vexo::ui::UiMessageBox(QApplication::activeWindow(),
                         "The file " + path + " holds no picture that can be shown.", "",
                         vexo::ui::MB_OK | vexo::ui::MB_ICONEXCLAMATION);
  return false;
}

// Only a null argument frees the present picture. A new picture given while another is held would
// just overwrite the pointer, hence the paired calls in ReplacePicture and Serialize.
int16_t CQvOverlay::SetItem(CQvOverlayPicture* item) {
  if (m_item && !item) {
    m_item->CloseItem();
    delete m_item;
  }
  m_item = item;
  if (m_item) m_item->SetOwnerObject(this);
  return 1;
}

void CQvOverlay::Serialize(CArchive& ar) {
  CQvDrawObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar << static_cast<const CObject*>(m_item);
    return;
  }
  // The new picture is read before the old one is dropped, so an exception from the archive leaves
  // the present picture in place. The base must come first in both directions, as the stream has
  // no other marker here.
  CQvOverlayPicture* item = nullptr;
  ar >> item;
  SetItem(nullptr);
  SetItem(item);
}

CQvObject* CQvOverlay::CreateCopy() {
  // The copy shows the same picture: it gets a picture of its own made from
  // the same bytes, so that either can be closed or deleted alone.
  auto* copy = static_cast<CQvOverlay*>(CQvDrawObject::CreateCopy());
  if (copy && m_item) copy->SetItem(CQvOverlayPicture::FromBytes(m_item->Bytes()));
  return copy;
}

int16_t CQvOverlay::GetObjectSize(float& width, float& height) const {
  width = m_d.size.x;
  height = m_d.size.y;
  return 1;
}

int16_t CQvOverlay::ResizeObject(float& first, float& second, CQvEditContext* context,
                                 CQvAttrObject* target) {
  // The absolute values are written back to the caller's variables too: a drag giving -2 and 1.5
  // leaves 2 and 1.5 in both places.
  first = std::fabs(first);
  second = std::fabs(second);
  ApplyCoord(ATTR_SIZE, CQvCoord2D(first, second), context, target);
  return 1;
}

int16_t CQvOverlay::MoveTo(const CQvCoord2D& corner, CQvEditContext* context,
                           CQvAttrObject* target) {
  ApplyCoord(ATTR_CORNER, corner, context, target);
  return 1;
}

int16_t CQvOverlay::NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) {
  // Two different points mean a real drag: only origin is set, to the smaller x and the smaller y.
  // From (5, 1) and (2, 4) it becomes (2, 1), while a and b stay as given.
  if (a.x != b.x || a.y != b.y) {
    origin = CQvCoord2D(std::min(a.x, b.x), std::min(a.y, b.y));
    return 1;
  }
  CQvGraphDocument* doc = GetDocument();
  CQvCoordSystem* cs = GetCoordSystem();
  if (!doc || !cs) return 0;
  CQvCoord3D d;
  cs->MapForward(m_d.position, d);
  // Equal points mean a click without a drag, so a and b are set to the overlay's present
  // rectangle and origin is left alone. With d at (1, 1) and lengths converting to 2 and 1.5, a is
  // (1, 2.5) and b is (3, 1).
  a = CQvCoord2D(d.x, d.y + QvDocLengthToDrawing(doc, m_d.size.y));
  b = CQvCoord2D(d.x + QvDocLengthToDrawing(doc, m_d.size.x), d.y);
  return 1;
}

CQvEditShape* CQvOverlay::NewShape(CQvEditorContext* context) {
  return new CQvOverlayShape(context, this);
}

// ---------------------------------------------------------------- shape

void CQvOverlayShape::Recompute() {
  auto* o = dynamic_cast<CQvOverlay*>(GetObject());
  CQvCoordPoint p;
  // Without an object, a view or a position that maps to the device, the shape is marked invalid;
  // HitTest then finds nothing and Draw stops before painting.
  if (!o || !GetView() || !CoordToDevice(o->D().position, p)) {
    m_valid = 0;
    return;
  }
  m_rect = QRect(QPoint(p.x, p.y), QPoint(p.x + QvLogicalToDeviceSize(GetView(), o->D().size.x),
                                          p.y + QvLogicalToDeviceSize(GetView(), o->D().size.y)));
  m_valid = 1;
}

CQvEditShape* CQvOverlayShape::HitTest(QPointF device) {
  auto* o = dynamic_cast<CQvOverlay*>(GetObject());
  if (!m_valid || !o) return nullptr;
  // Half the border lies outside the rectangle, so the target grows by that much on each side. The
  // division is whole: a width of 5 adds 2.
  const int m = o->D().look.borderWidth / 2;
  return m_rect.normalized().adjusted(-m, -m, m, m).contains(device.toPoint()) ? this : nullptr;
}

int16_t CQvOverlayShape::GetBounds(QRect& bounds) const {
  // An invalid shape leaves the caller's rectangle untouched, so the answer must be looked at
  // before bounds is used.
  if (m_valid) bounds = m_rect;
  return m_valid;
}

CQvEditItem* CQvOverlayShape::CreateItem() {
  return new CQvRectItem(this, 1, ATTR_CORNER, ATTR_SIZE, 0, 0, 1);
}

int16_t CQvOverlayShape::Activate(int16_t argument) {
  auto* o = dynamic_cast<CQvOverlay*>(GetObject());
  if (!o) return 0;
  CQvOverlayPicture* item = o->GetItem();
  CQvItemSite* site = GetView() ? GetView()->GetItemSite() : nullptr;
  // Once the verb has been sent the answer is 1, whatever the picture made of it.
  if (item && item->GetItemType() != QV_ITEM_STATIC && site) {
    const bool ctrl = QApplication::keyboardModifiers() & Qt::ControlModifier;
    QvDoItemVerb(ctrl ? QV_VERB_OPEN : QV_VERB_PRIMARY, site, 0, item);
    return 1;
  }
  return o->ActivateObject(argument);
}

int16_t CQvOverlayShape::EditAction(int16_t code) {
  // A double click with Shift held shows the picture's properties, its
  // image page among them; a plain one opens the picture.
  if (code == 0 && (QApplication::keyboardModifiers() & Qt::ShiftModifier)) {
    auto* o = dynamic_cast<CQvOverlay*>(GetObject());
    if (!o) return 0;
    // The reference keeps the overlay alive while the properties are open, even if it is removed
    // from the sheet meanwhile.
    CQvRef<CQvOverlay> keep(o);
    // Titled and named in the undo list as the other graph objects are.
    if (QvHasCommandDialog()) QvShowGraphObjectProperties(o);
    else QvShowObjectProperties(o);
    return 1;
  }
  if (code != QV_EDIT_PROPERTIES) return CQvEditShape::EditAction(code);
  auto* o = dynamic_cast<CQvOverlay*>(GetObject());
  CQvTextEditor* editor = GetView() ? GetView()->GetTextEditor() : nullptr;
  if (!o || !editor || editor->IsEditing() || !o->GetDocument()) return 0;
  if (!m_valid) Recompute();
  // A picture that came with the sheet file has no file name to show.
  if (!m_valid || !o->TakeText(editor)) return Activate(0);
  const QRect box = m_rect.normalized();
  editor->SetTextArea(box);
  // The callback holds a bare pointer to this shape, so a reference is taken for as long as the
  // edit lasts. FinishNameEditing gives it back, or the branch below does when the edit can't
  // begin.
  AddRef();
  if (!QvBeginTextEdit(editor, box, [this](CQvTextEditor& e) { FinishNameEditing(e); })) {
    Release();
    return 0;
  }
  return 1;
}

void CQvOverlayShape::FinishNameEditing(CQvTextEditor& editor) {
  // The reference taken when the edit began goes at the end.
  CQvRef<CQvEditShape> self(this);
  Release();
  auto* o = dynamic_cast<CQvOverlay*>(GetObject());
  if (!o) return;
  const std::string path = QvTrim(editor.GetText());
  // An empty or unchanged name ends the edit with no message and no change.
  if (path.empty() || path == o->D().sourceText) return;
  if (QvCheckPictureFile(path)) o->ReplacePicture(path);
}

void CQvOverlayShape::Draw(CQvDrawContext* dc) {
  const CQvGcUnitWidths widths;
  try {
    auto* o = dynamic_cast<CQvOverlay*>(GetObject());
    if (!o || !dc) return;
    // This comes before the hidden test, so a hidden overlay reports its axes as well.
    o->NotifyAxesUse();
    if (o->D().hidden) return;
    Recompute();
    if (!m_valid) return;
    const QvFillBorder& l = o->D().look;
    // With pattern 0 the background takes the fill colour, otherwise the pattern's colour. In the
    // same way border style 0 passes -1 in place of the stored border colour.
    int16_t background = l.fillPattern == 0 ? l.fillColor : l.patternColor;
    const int16_t borderColor = l.borderStyle == 0 ? -1 : l.borderColor;
    dc->SetBorderStyle(&l.borderStyle);
    dc->SetBorderColor(&borderColor);
    dc->SetBorderWidth(&l.borderWidth);
    dc->SetFillColor(&l.fillColor);
    dc->SetFillPattern(&l.fillPattern);
    dc->SetFillBackground(&background);
    dc->FillRect(m_rect);
    if (o->GetItem()) dc->DrawItem(o->GetItem(), m_rect, 1);
  } catch (CException&) {
  }
}

CQvGraphDocObject* QvMakePictureOverlay(const QString& path, QSizeF largest, QSizeF page) {
  // The file is decoded first, so a file without a picture creates no object. Until SetItem takes
  // it over, the picture belongs to this function and must be deleted on a failed exit.
  CQvOverlayPicture* picture = CQvOverlayPicture::FromFile(path);
  if (!picture) return nullptr;
  uint16_t cache[2] = {0, 0};
  CQvObject* made = QvCreateObjectByTypeName("Overlay", &cache[0], &cache[1]);
  auto* overlay = dynamic_cast<CQvOverlay*>(made);
  if (!overlay) {
    delete picture;
    CQvRef<CQvObject> drop(made);
    return nullptr;
  }
  // A picture's pixels at the screen's 96 to the inch, no larger than asked.
  QSizeF inches(picture->PixelSize().width() / 96.0, picture->PixelSize().height() / 96.0);
  if (inches.isEmpty()) inches = QSizeF(2, 1.5);
  // A picture of 960 by 480 pixels is 10 by 5 inches; with a largest size of 6 by 4 it shrinks to
  // 6 by 3. Centred on a page of 10 by 8, its corner lies at (2, 2.5).
  if (inches.width() > largest.width() || inches.height() > largest.height())
    inches.scale(largest, Qt::KeepAspectRatio);
  overlay->D().size = CQvCoord2D(static_cast<float>(inches.width()), static_cast<float>(inches.height()));
  overlay->D().position = CQvCoord2D(static_cast<float>((page.width() - inches.width()) / 2),
                                     static_cast<float>((page.height() - inches.height()) / 2));
  overlay->SetItem(picture);
  // The file the picture came from is the overlay's source text.
  overlay->D().sourceText = path.toStdString();
  overlay->SetExtraValue(static_cast<uint32_t>(picture->Bytes().size()));
  return overlay;
}
