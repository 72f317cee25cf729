// The extension QVGRA (qvgra.so, loaded from the extension list): the
// drawing tools of the graph editor's palette bound to the drawing kinds.
#include <cstdint>

#include "modentry.h"
#include "qvdraw.h"
#include "qvgallery.h"
#include "qvgraphview.h"
#include "qvgr.h"
#include "qvstrmap.h"

namespace {
QvGraphPlugin g_plugin("QVGRA");
}

namespace {
CQvGraphDocObject* MakePicture(const QString& path, QSizeF largest) {
  return QvMakePictureOverlay(path, largest, largest * 2.0);
}
}  // namespace

extern "C" void INITQVEXTENSION() {
  QvAddGalleryPainter(QvDrawToolPicture);
  QvSetPictureObjectMaker(MakePicture);
  QvStartGraphPlugin(g_plugin, reinterpret_cast<const void*>(&INITQVEXTENSION));
}

extern "C" void EXITQVEXTENSION() {
  QvRemoveGalleryPainter(QvDrawToolPicture);
  QvSetPictureObjectMaker(nullptr);
  QvStopGraphPlugin(g_plugin);
}

extern "C" void* BINDGEDEXTENSIONS(void* registry) {
  auto* map = static_cast<CMapWordToPtr*>(registry);
  if (!map) return registry;
  for (const QvDrawTool& t : QvDrawTools())
    AddCommandBinding(t.id, new CQvCommandBinding(t.id, t.create), map);
  return registry;
}
