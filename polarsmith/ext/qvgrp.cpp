// The extension QVGRP as the program loads it from its extension list: the
// graph module started with its first use, the palette's polar and Smith
// buttons bound to the plots they make, and the graph types palette's
// polar and Smith tools to empty charts.
#include <cstdint>

#include "qvgallery.h"
#include "qvgrp.h"
#include "modentry.h"
#include "qvstrmap.h"
#include "qvtype.h"

namespace {

QvGraphPlugin g_plugin("QVGRP");

// An empty chart of the kind, as a plot of that kind gets its chart.
CQvObject* CreateGraphForCommand(uint16_t id) {
  uint16_t cache[2] = {0, 0};
  return QvCreateObjectByTypeName(id == QV_GALLERY_EMPTY_SMITH ? "GraphSmith" : "GraphPolar", &cache[0],
                                  &cache[1]);
}

}  // namespace

extern "C" void INITQVEXTENSION() {
  QvAddGalleryPainter(QvDrawPolarGalleryPicture);
  QvStartGraphPlugin(g_plugin, reinterpret_cast<const void*>(&INITQVEXTENSION));
}

extern "C" void EXITQVEXTENSION() {
  QvRemoveGalleryPainter(QvDrawPolarGalleryPicture);
  QvStopGraphPlugin(g_plugin);
}

extern "C" void* BINDGEDEXTENSIONS(void* registry) {
  auto* map = static_cast<CMapWordToPtr*>(registry);
  if (!map) return registry;
  for (uint16_t id : {QV_GALLERY_POLAR_LINE, QV_GALLERY_POLAR_SCATTER, QV_GALLERY_SMITH})
    AddCommandBinding(id, new CQvCommandBinding(id, QvPolarGalleryCallback), map);
  for (uint16_t id : {QV_GALLERY_EMPTY_POLAR, QV_GALLERY_EMPTY_SMITH})
    AddCommandBinding(id, new CQvCommandBinding(id, CreateGraphForCommand), map);
  return registry;
}
