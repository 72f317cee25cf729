// The comment (a block of text wrapped in a box that may be turned about
// its top-left corner and grows when the text needs more room) and the
// comment with date (a date stamp under a name of its own).
#pragma once

#include "qvstamp.h"

class CQvCommentDate : public CQvDateStamp {
  DECLARE_SERIAL(CQvCommentDate)
 public:
  static CQvTypeRecord typeInfo;
  static const QV_IDMAP attributeMap;
  const QV_IDMAP* GetAttributeMap() const override { return &attributeMap; }
  CQvTypeRecord* GetTypeRecord() const override { return &typeInfo; }
  CQvDrawObject* NewOfKind() const override { return new CQvCommentDate; }
  uint16_t GetCreationCommandId() const override { return 41256; }
  // Its own version word, then the date stamp's (which reads the same
  // record again), then the base.
  void Serialize(CArchive& ar) override;
};

class CQvComment : public CQvDrawObject, public CQvEditableText {
  QVDRAW_DECLARE_KIND(CQvComment)
 public:
  struct Data {
    QvFillBorder look{-1, 0, 0, 1, 0, 4};
    CQvCoord2D corner;
    CQvCoord2D size{2.0f, 0.5f};
    int16_t angle = 0, inGraphUnits = 0, xAxis = 1, yAxis = 1;
    float marginY = 0.05f, marginX = 0.05f;
    int16_t hidden = 0;
  };
  Data& D() { return m_d; }
  const Data& D() const { return m_d; }
  uint32_t GetKindCode() const override { return 0x0100000E; }
  uint16_t GetCreationCommandId() const override { return 28314; }
  std::string GetTypeName() const override { return "Comment"; }
  std::string GetParentKind() const override { return CQvGraphDocObject::GetParentKind(); }
  int16_t QueryDrawingFlag(int16_t) const override { return 0; }
  // The version word, the base, then the comment's text.
  void Serialize(CArchive& ar) override;
  CQvObject* CreateCopy() override;
  int16_t GetObjectSize(float& width, float& height) const override;
  int16_t ResizeObject(float& first, float& second, CQvEditContext* context,
                       CQvAttrObject* target) override;
  int16_t MoveTo(const CQvCoord2D& corner, CQvEditContext* context, CQvAttrObject* target) override;
  int16_t NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) override;
  int16_t ScaleBy(double, int16_t) override { return 0; }
  CQvEditShape* NewShape(CQvEditorContext* context) override;
  int16_t GetCommentText(std::string& text) const {
    text = m_text;
    return 1;
  }
  int16_t SetCommentText(const std::string& text) {
    m_text = text;
    MarkChanged();
    return 1;
  }
  int16_t GetEditText(std::string& text) const override { return GetCommentText(text); }
  int16_t SetEditText(const std::string& text) override { return SetCommentText(text); }
  // The text is also the attribute Text (1096), so that the comment's
  // setting command carries it; the file keeps it after the records, as
  // before.
  int16_t AccessAttribute(uint16_t id, CQvAttrValue* value, bool read) override;
  int16_t GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) override;

 private:
  Data m_d;
  std::string m_text;
};

class CQvCommentShape : public CQvEditShape {
 public:
  CQvCommentShape(CQvEditorContext* context, CQvComment* comment)
      : CQvEditShape(context, comment), m_layout(this) {}
  // Lays the text out in the text area through the view's text editor
  // (unless an edit is open there) and grows the box to what it needs.
  void Recompute() override;
  CQvEditShape* HitTest(QPointF device) override;
  int16_t GetBounds(QRect& bounds) const override;
  CQvEditItem* CreateItem() override;
  // 0 edits the text in place; 2 lays the comment out first.
  int16_t EditAction(int16_t code) override;
  void Draw(CQvDrawContext* dc) override;
  // Opens the view's text editor over the comment with its text; 1 when
  // the edit began.
  int16_t StartTextEditing();
  // The editor's completion: the text the edit ended with becomes the
  // comment's, with the box grown to it, as one undo step.
  void FinishTextEditing(CQvTextEditor& editor);
  bool HitInText() const { return m_hitInText; }
  bool Grown() const { return m_grown; }
  QRect Box() const { return m_box; }
  QRect TextArea() const { return m_text; }
  const CQvTextLayout& Layout() const { return m_layout; }

 private:
  // The box's size in page units (the grown size to write back).
  CQvCoord2D BoxSize() const;
  QRect m_box, m_text, m_bounds;
  std::vector<QPoint> m_outline5;
  CQvTextLayout m_layout;
  bool m_hitInText = false, m_grown = false, m_valid = false;
};

class CQvCommentItem : public CQvPointItem {
 public:
  CQvCommentItem(CQvEditShape* shape, int16_t flag, uint16_t cornerId, uint16_t sizeId,
                 uint16_t angleId);
  bool Update() override;
  int16_t MoveBy(QPoint offset) override;
  int16_t DragHandle(int handle, QPoint offset) override;
  const QPoint* GetHandlePoint(int handle) const override;

 protected:
  std::vector<QPoint> OutlinePoints() const override;
  bool InBody(QPointF device, double tolerance) const override;

 private:
  QPoint Turned(int handle) const;
  mutable QPoint m_handlePoint;
  std::vector<QPoint> m_base;
  uint16_t m_cornerId, m_sizeId, m_angleId;
  int16_t m_angle = 0;
  float m_cos = 1, m_sin = 0;
};
