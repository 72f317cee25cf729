// The extension QVGRP as the program loads it from its extension list: the
// graph module started with its first use, and the palette's polar and
// Smith buttons bound to the plots they make.
#include <cstdint>

#include "qvgrp.h"
#include "qvstrmap.h"

namespace {

int g_count = 0;

}  // namespace

extern "C" int INITQVEXTENSION() {
  // Counted: the first start brings the graph module up, whose answer it is.
  if (g_count++ == 0) return QVGRINIT();
  return 0;
}

extern "C" void EXITQVEXTENSION() {
  if (g_count > 0 && --g_count == 0) QVGREXIT();
}

extern "C" void* BINDGEDEXTENSIONS(void* registry) {
  auto* map = static_cast<CMapWordToPtr*>(registry);
  if (!map) return registry;
  for (uint16_t id : {QV_GALLERY_POLAR_LINE, QV_GALLERY_POLAR_SCATTER, QV_GALLERY_SMITH})
    AddCommandBinding(id, new CQvCommandBinding(id, QvPolarGalleryCallback), map);
  return registry;
}
