// What the graph system asks of the graph editor and its views. The graph
// system draws nothing itself: the graph platform (the editor's views over
// the drawing state) implements these interfaces and registers its views
// with the graph sheet document and its editors as the graph document's
// observers.
#pragma once

#include <cstdint>
#include <string>

class CQvAttrObject;
class CQvGraphDocObject;
class CQvGraphDocument;
class CQvObject;

// A view of a graph sheet window document (the document keeps its views in order;
// the first is the one that draws for embedding and takes drops).
class CQvGraphView {
 public:
  virtual ~CQvGraphView() = default;
  // Draws the sheet into a device context of the window layer at a size in
  // the units of the embedding extent (-1, -1: the view's own choice).
  virtual void DrawForEmbedding(void* deviceContext, int16_t cx, int16_t cy) = 0;
  // The host's names changed (the embedding's caption).
  virtual void OnHostNamesChanged() {}
  // Data dropped on an object of the sheet; nonzero when taken.
  virtual int16_t DropData(CQvObject* dataObject, CQvGraphDocObject* target) { return 0; }
};

// The active editor of a graph document: its first observer, when that
// observer is an editor.
class CQvGraphEditor {
 public:
  virtual ~CQvGraphEditor() = default;
  // The object the user works on (selected, or under the last click).
  virtual CQvAttrObject* GetCurrentObject() = 0;
  // Data dropped on the sheet at a position; nonzero when taken.
  virtual int16_t Drop(int16_t x, int16_t y, CQvObject* dataObject) = 0;
  // Places an item (a pasted picture of another program) on the sheet.
  virtual int16_t PlaceItem(CQvObject* item, int16_t position) = 0;
};

// The picture of a graph sheet as bytes of a MIME type (image/png,
// image/svg+xml, application/pdf) at a size in inches; what the sheet
// offers other programs through the clipboard and drag-out. Installed by
// the drawing module; false when it cannot render that type.
using QvGraphPictureRenderer = bool (*)(CQvGraphDocument* sheet, const char* mimeType,
                                        float widthInches, float heightInches,
                                        std::string& bytes);
QvGraphPictureRenderer QvSetGraphPictureRenderer(QvGraphPictureRenderer renderer);
QvGraphPictureRenderer QvGetGraphPictureRenderer();
