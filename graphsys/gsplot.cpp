#include "gsplot.h"

#include <cstring>

#include "gsattr.h"
#include "gsclass.h"
#include "gstransfer.h"
#include "qvexcept.h"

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

int16_t CQvPlot::GetDropEffect(uint32_t& effect, CQvObject* data) const {
  CQvTransferData* transfer = CQvTransferData::Of(data);
  effect = transfer && transfer->HasType(QV_TYPE_CELL_BLOCK) ? 4 : 0;
  return effect != 0 ? 1 : 0;
}

int16_t CQvPlot::AcceptDroppedData(CQvObject* data) {
  CQvTransferData* transfer = CQvTransferData::Of(data);
  if (!transfer || !transfer->HasType(QV_TYPE_CELL_BLOCK)) return 0;
  const std::string* bytes = transfer->GetData(QV_TYPE_CELL_BLOCK);
  // The record is made inside this process by the drag's source; any other
  // size is a broken source, not a user's mistake.
  if (!bytes || bytes->size() != sizeof(QvCellBlockRecord))
    QvThrowInternalError("a cell block offered with data that is no cell block record");
  QvCellBlockRecord block;
  std::memcpy(&block, bytes->data(), sizeof block);
  return OnLinkNotify(QV_TYPE_CELL_BLOCK, &block);
}
