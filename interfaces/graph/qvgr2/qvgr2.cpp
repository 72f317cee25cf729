// The extension that binds the 2D palette: each of its gallery ids makes a
// plot of that type, to be placed in a graph sheet by whoever asked.
#include <cstdint>

#include "qvgr.h"
#include "qvstrmap.h"

namespace {

int g_count = 0;

CQvObject* CreatePlotForCommand(uint16_t id) {
  return CQvGcPlot2D::MakeOfKind(static_cast<int16_t>(id));
}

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
  for (const qvgr::PlotTypeInfo& t : qvgr::PlotTypes())
    AddCommandBinding(static_cast<uint16_t>(t.id),
                      new CQvCommandBinding(static_cast<uint16_t>(t.id), CreatePlotForCommand), map);
  return registry;
}
