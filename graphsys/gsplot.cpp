#include "gsplot.h"

#include "gsattr.h"
#include "gsclass.h"

QV_IMPLEMENT_GRAPH_CLASS(CQvPlot, CQvGraphDataObject, &CQvGraphDocObject::attributeMap)

const int16_t* CQvPlot::GetDataLayout() const {
  static const int16_t kLayout[5] = {0, 0, 0, 0, 0};
  return kLayout;
}

int16_t CQvPlot::OnLinkNotify(uint32_t type, const void* data) {
  if (type != QV_TYPE_CELL_BLOCK || !data) return 0;
  PlotCellBlock(static_cast<const QvCellBlockRecord*>(data), GetDataLayout(), this);
  return 1;
}
