// The extension QVGRP as the program loads it from its extension list: the
// graph module started with its first use, and the palette's polar and
// Smith buttons bound to the plots they make.
#include <cstdint>

#include "qvgallery.h"
#include "qvgrp.h"
#include "modentry.h"
#include "qvstrmap.h"

namespace {

QvGraphPlugin g_plugin("QVGRP");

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
  return registry;
}
