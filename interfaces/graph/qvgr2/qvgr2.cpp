// The extension that binds the 2D palette: each of its gallery ids makes a
// plot of that type, to be placed in a graph sheet by whoever asked; the
// graph types palette's 2D tools make empty 2D graphs.
#include <cstdint>

#include "qvgallery.h"
#include "qvgr.h"
#include "qvgrgallery.h"
#include "modentry.h"
#include "qvstrmap.h"

namespace {

QvGraphPlugin g_plugin("QVGR2");

CQvObject* CreatePlotForCommand(uint16_t id) {
  return CQvGcPlot2D::MakeOfKind(static_cast<int16_t>(id));
}

// An empty graph: its X and Y axes, and a second Y (drawn right) or X
// (drawn above) axis where the tool names one.
CQvObject* CreateGraphForCommand(uint16_t id) {
  CQvGcGraph* graph = QvNewGraph2D();
  if (id == QV_GALLERY_EMPTY_TWO_Y) graph->AddChild(new CQvGcAxisY);
  if (id == QV_GALLERY_EMPTY_TWO_X) graph->AddChild(new CQvGcAxisX);
  return graph;
}

}  // namespace

extern "C" void INITQVEXTENSION() {
  QvAddGalleryPainter(QvDraw2DGalleryPicture);
  QvStartGraphPlugin(g_plugin, reinterpret_cast<const void*>(&INITQVEXTENSION));
}

extern "C" void EXITQVEXTENSION() {
  QvRemoveGalleryPainter(QvDraw2DGalleryPicture);
  QvStopGraphPlugin(g_plugin);
}

extern "C" void* BINDGEDEXTENSIONS(void* registry) {
  auto* map = static_cast<CMapWordToPtr*>(registry);
  if (!map) return registry;
  for (const qvgr::PlotTypeInfo& t : qvgr::PlotTypes())
    AddCommandBinding(static_cast<uint16_t>(t.id),
                      new CQvCommandBinding(static_cast<uint16_t>(t.id), CreatePlotForCommand), map);
  for (uint16_t id : {QV_GALLERY_EMPTY_2D, QV_GALLERY_EMPTY_TWO_Y, QV_GALLERY_EMPTY_TWO_X})
    AddCommandBinding(id, new CQvCommandBinding(id, CreateGraphForCommand), map);
  return registry;
}
