// The extension QVGR3: its entry points, looked up by name. The 3D types
// and setting commands register when the library under it loads.
#include <cstdint>

#include "g3dobjects.h"
#include "modentry.h"
#include "qvgallery.h"
#include "qvexcept.h"
#include "qvstrmap.h"

namespace {

QvGraphPlugin g_plugin("QVGR3");

using Callback = CQvObject* (*)(uint16_t);

CQvObject* Line(uint16_t id) { return QvLine3DGalleryCallback(id); }
CQvObject* Surface(uint16_t id) { return QvSurfaceGalleryCallback(id); }
CQvObject* Contour(uint16_t id) { return QvContourGalleryCallback(id); }
CQvObject* Plane(uint16_t id) { return QvGrid3DGalleryCallback(id); }
// The graph types palette's 3D tool: an empty 3D graph with its axes.
CQvObject* Graph(uint16_t) { return QvCreateGraph3DCommand(41267); }

struct Binding {
  uint16_t id;
  Callback create;
};

// The order the bindings are added in.
const Binding kBindings[] = {
    {28102, Surface}, {28107, Surface}, {28106, Surface}, {28103, Surface}, {28108, Surface},
    {28113, Surface}, {28114, Surface}, {28100, Line},    {28105, Line},    {28101, Line},
    {28110, Line},    {28111, Line},    {28112, Line},    {28104, Contour}, {28109, Contour},
    {28115, Plane},   {28116, Plane},   {28117, Plane},   {28118, Plane},   {28119, Plane},
    {28120, Plane},   {QV_GALLERY_EMPTY_3D, Graph},
};

}  // namespace

extern "C" void INITQVEXTENSION() {
  QvAddGalleryPainter(QvDraw3DGalleryPicture);
  QvStartGraphPlugin(g_plugin, reinterpret_cast<const void*>(&INITQVEXTENSION));
}

extern "C" void EXITQVEXTENSION() {
  QvRemoveGalleryPainter(QvDraw3DGalleryPicture);
  QvStopGraphPlugin(g_plugin);
}

extern "C" void* BINDGEDEXTENSIONS(void* registry) {
  auto* map = static_cast<CMapWordToPtr*>(registry);
  if (!map) return registry;
  for (const Binding& b : kBindings) AddCommandBinding(b.id, new CQvCommandBinding(b.id, b.create), map);
  return registry;
}

extern "C" CQvObject* QV3DLINEGALLERY(uint16_t id) { return QvLine3DGalleryCallback(id); }
extern "C" CQvObject* QV3DSURFACEGALLERY(uint16_t id) { return QvSurfaceGalleryCallback(id); }
extern "C" CQvObject* QV3DCONTOURGALLERY(uint16_t id) { return QvContourGalleryCallback(id); }
extern "C" CQvObject* QV3DPLANEGALLERY(uint16_t id) { return QvGrid3DGalleryCallback(id); }
extern "C" CQvObject* QVCREATEGRAPH3D(uint16_t id) { return QvCreateGraph3DCommand(id); }
