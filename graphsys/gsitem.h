// The server item of a graph sheet: what another program gets of the sheet.
// It reports the sheet's size from its page attributes, has the first view
// draw it, and renders its picture in the formats other programs read
// (image/png, image/svg+xml, application/pdf) for the clipboard and
// drag-out. In-place editing inside other programs does not exist on Linux.
#pragma once

#include <cstdint>
#include <string>

#include "qvobject.h"

class CGraphDocCore;

// Aspects of a presentation; only the content has the sheet's own size.
inline constexpr int16_t QV_ASPECT_CONTENT = 1;

class CGraphItem : public CQvObject {
 public:
  explicit CGraphItem(CGraphDocCore* document);
  CGraphDocCore* GetDocument() const { return m_pDocument; }
  // The document going drops its item.
  void SetDocument(CGraphDocCore* document) { m_pDocument = document; }

  // The whole graph sheet file, when this is its document's embedded item.
  void Serialize(CArchive& ar) override;
  // The content's extent: the page in units of 3/2540 inch (a stored extent
  // when one was set). Another aspect has none (0). 1 when answered.
  virtual int16_t OnGetExtent(int16_t aspect, int16_t& cx, int16_t& cy);
  // Stores the extent as a change of the sheet; 1 when taken.
  virtual int16_t OnSetExtent(int16_t aspect, int16_t cx, int16_t cy);
  // The first view draws the sheet; a size of (0, 0) becomes the stored
  // extent, or (-1, -1) without one. 0 without document.
  virtual int16_t OnDraw(void* deviceContext, int16_t& cx, int16_t& cy);
  // The sheet's picture as bytes of a MIME type at the page's size; false
  // when no renderer takes the type.
  bool GetPicture(const std::string& mimeType, std::string& bytes);

  int16_t HasUnnotedChanges() const;
  void NoteChanges(int16_t flag);
  int16_t GetStoredCx() const { return m_cx; }
  int16_t GetStoredCy() const { return m_cy; }
  // The framework's change notice of the sheet (SetModified).
  void NotifyChanged() { ++m_nChangeNotices; }
  int GetChangeNotices() const { return m_nChangeNotices; }

 private:
  // The page in inches; false without document, root or page attributes.
  bool PageInches(float& width, float& height) const;
  CGraphDocCore* m_pDocument;  // not counted: the document holds its item
  uint16_t m_nNoted = 0;
  int16_t m_cx = 0;
  int16_t m_cy = 0;
  int m_nChangeNotices = 0;
};
