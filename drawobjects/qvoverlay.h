// The picture overlay: a picture placed on a graph sheet in a rectangle
// with the drawing objects' fill and border. Linux has no embedding of
// other programs' documents, so the embedded item is a picture the sheet
// keeps itself (the bytes of an image file), drawn into the rectangle.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <map>
#include <string>

#include "qvverb.h"

#include "qvdraw.h"
#include "qvtextedit.h"

enum : uint16_t {
  ATTR_SOURCE_TEXT = 1886,  // text handed to the editor; not stored
  ATTR_THIRD_COORD = 1877,  // coordinate kept, copied and stored
};

// The picture of an overlay: an image file's bytes, decoded to draw.
// Opened (a double click on the overlay), it shows in a window of its own at
// its own size.
class CQvOverlayPicture : public CObject, public CQvDrawableItem, public CQvVerbItem {
  DECLARE_SERIAL(CQvOverlayPicture)
 public:
  CQvOverlayPicture() = default;
  ~CQvOverlayPicture() override;
  // Null when the bytes are no image this program can read.
  static CQvOverlayPicture* FromBytes(const QByteArray& bytes);
  static CQvOverlayPicture* FromFile(const QString& path);
  // The bytes, then nothing else; loading refuses a length longer than
  // the archive holds, and bytes that are no image.
  void Serialize(CArchive& ar) override;
  void DrawInto(QPainter& painter, const QRectF& rect, int16_t aspect) override;
  void SetOwnerObject(CQvAttrObject* owner) { m_owner = owner; }
  CQvAttrObject* GetOwnerObject() const { return m_owner; }
  void CloseItem();
  // A document of the program's own, not a static picture: it opens.
  int16_t GetItemType() const override { return QV_ITEM_EMBEDDED; }
  // Primary, show and open show the picture's window (over the site's
  // window), hide closes it.
  int16_t DoVerb(int32_t verb, CQvItemSite* site) override;
  // The window the picture is shown in; null while it is not open.
  QWidget* GetWindow() const { return m_window.data(); }
  const QByteArray& Bytes() const { return m_bytes; }
  QSize PixelSize() const { return m_image.size(); }

 private:
  QByteArray m_bytes;
  QImage m_image;
  CQvAttrObject* m_owner = nullptr;
  QPointer<QWidget> m_window;
};

class CQvOverlay : public CQvDrawObject {
  QVDRAW_DECLARE_KIND(CQvOverlay)
 public:
  struct Data {
    std::string sourceText;
    CQvCoord2D position;
    CQvCoord2D size{2.0f, 1.5f};
    CQvCoord2D third;
    int16_t hidden = 0, inGraphUnits = 0, xAxis = 1, yAxis = 1;
    QvFillBorder look{-1, 0, 0, 0, 0, 0};
  };
  CQvOverlay() = default;
  ~CQvOverlay() override;
  Data& D() { return m_d; }
  const uint16_t* StreamOrder(size_t& count) const override;
  uint32_t GetKindCode() const override { return 0x0100000E; }
  uint16_t GetCreationCommandId() const override { return m_d.look.fillColor == 0 ? 41263 : 41257; }
  // The version word and the base, then the picture (or the archive's null
  // object).
  void Serialize(CArchive& ar) override;
  // A copy has every attribute and a picture of its own, of the same bytes.
  CQvObject* CreateCopy() override;
  int16_t GetObjectSize(float& width, float& height) const override;
  int16_t ResizeObject(float& first, float& second, CQvEditContext* context,
                       CQvAttrObject* target) override;
  int16_t MoveTo(const CQvCoord2D& corner, CQvEditContext* context, CQvAttrObject* target) override;
  int16_t NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) override;
  int16_t ScaleBy(double, int16_t) override { return 0; }
  CQvEditShape* NewShape(CQvEditorContext* context) override;
  // Takes the picture (the overlay owns it); null closes and drops the
  // present one.
  int16_t SetItem(CQvOverlayPicture* item);
  CQvOverlayPicture* GetItem() const { return m_item; }
  int16_t HoldsItems() const { return 1; }
  // Hands the source text over to a text editor (QvHandOverText) when
  // there is an editor and a text; 0 otherwise.
  int16_t TakeText(CQvTextEditor* argument);
  // A value kept with the object while it is open (the picture file's size
  // in bytes when the picture came from a file); neither stored nor copied.
  void SetExtraValue(uint32_t value) { m_extra = value; }
  uint32_t GetExtraValue() const { return m_extra; }
  // The overlay's factor, 1.3072, written to out; answers out.
  static float* GetOverlayFactor(float* out);
  // The source text written while the overlay is on a sheet (its page's
  // Picture File field, a script, an undo) puts that file's picture in the
  // same rectangle; a file of no picture is refused, changing nothing.
  int16_t AccessAttribute(uint16_t id, CQvAttrValue* value, bool read) override;
  // The picture of the file at `path` put in, the file name becoming the
  // source text; false, changing nothing, when it holds no picture. A
  // picture this overlay showed before under that name comes back when the
  // file is gone, so that undo brings the earlier picture back.
  bool ReplacePicture(const std::string& path);

 private:
  Data m_d;
  uint32_t m_extra = 0;
  CQvOverlayPicture* m_item = nullptr;
  std::map<std::string, QByteArray> m_earlier;  // not stored, not copied
};

// True when the file at `path` holds a picture this program can show;
// otherwise the user is told so and the answer is false.
bool QvCheckPictureFile(const std::string& path);

class CQvOverlayShape : public CQvEditShape {
 public:
  CQvOverlayShape(CQvEditorContext* context, CQvOverlay* overlay) : CQvEditShape(context, overlay) {}
  void Recompute() override;
  CQvEditShape* HitTest(QPointF device) override;
  int16_t GetBounds(QRect& bounds) const override;
  CQvEditItem* CreateItem() override;
  void Draw(CQvDrawContext* dc) override;
  // Opens the picture (verb open with Ctrl held, else the primary verb)
  // through the view's item site; without picture or site the object's
  // own activation answers.
  int16_t Activate(int16_t argument) override;
  // The object's settings asked for (Format > Selected Object): the
  // overlay hands its source text, the picture's file name, to the
  // window's text editor (TakeText), which opens over the picture; another
  // file's name typed there puts that file's picture in the same
  // rectangle. A double click with Shift held shows the picture's
  // properties (its command's dialog with the image page). Other codes (a
  // double click): Activate.
  int16_t EditAction(int16_t code) override;

 private:
  void FinishNameEditing(CQvTextEditor& editor);
  QRect m_rect;
  int16_t m_valid = 0;
};
