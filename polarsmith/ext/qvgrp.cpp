// The extension QVGRP as the program loads it from its extension list: the
// graph module started with its first use, and the palette's polar and
// Smith buttons bound to the plots they make.
#include <cstdint>

#include "qvgrp.h"
#include "modentry.h"
#include "qvstrmap.h"

namespace {

int16_t g_count = 0;

}  // namespace

extern "C" void INITQVEXTENSION() { QvStartGraphPlugin(g_count); }

extern "C" void EXITQVEXTENSION() { QvStopGraphPlugin(g_count); }

extern "C" void* BINDGEDEXTENSIONS(void* registry) {
  auto* map = static_cast<CMapWordToPtr*>(registry);
  if (!map) return registry;
  for (uint16_t id : {QV_GALLERY_POLAR_LINE, QV_GALLERY_POLAR_SCATTER, QV_GALLERY_SMITH})
    AddCommandBinding(id, new CQvCommandBinding(id, QvPolarGalleryCallback), map);
  return registry;
}
