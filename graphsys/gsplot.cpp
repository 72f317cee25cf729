#include "gsplot.h"

#include <cstring>

#include "gsattr.h"
#include "gsclass.h"
#include "gsdoc.h"
#include "gsgraphdoc.h"
#include "gslinkitem.h"
#include "gslinksource.h"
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
  effect = transfer && (transfer->HasType(QV_TYPE_CELL_BLOCK) || QvOffersLinkedData(transfer)) ? 4 : 0;
  return effect != 0 ? 1 : 0;
}

int16_t CQvPlot::AcceptDroppedData(CQvObject* data) {
  CQvTransferData* transfer = CQvTransferData::Of(data);
  if (!transfer) return 0;
  if (!transfer->HasType(QV_TYPE_CELL_BLOCK)) {
    std::string name;
    if (!QvOffersLinkedData(transfer) || !QvLinkNameFromData(*transfer->GetData(QV_TYPE_LINK_SOURCE), name))
      return 0;
    return LinkData(name, *transfer->GetData(QV_TYPE_TEXT));
  }
  const std::string* bytes = transfer->GetData(QV_TYPE_CELL_BLOCK);
  // The record is made inside this process by the drag's source; any other
  // size is a broken source, not a user's mistake.
  if (!bytes || bytes->size() != sizeof(QvCellBlockRecord))
    QvThrowInternalError("a cell block offered with data that is no cell block record");
  QvCellBlockRecord block;
  std::memcpy(&block, bytes->data(), sizeof block);
  return OnLinkNotify(QV_TYPE_CELL_BLOCK, &block);
}

int16_t CQvPlot::LinkData(const std::string& displayName, const std::string& given) {
  CQvGraphDocument* doc = GetDocument();
  CGraphDocCore* core = doc ? CGraphDocCore::Of(doc->GetDocument()) : nullptr;
  if (!core) return 0;
  // The data as they came; when the source answers, its own as they are now.
  std::string text = given, fresh;
  if (QvResolveLinkSource(displayName, fresh)) text = fresh;
  CQvRef<CQvGraphDocObject> keep(this);
  CQvRef<CQvCntrDatumItem> link(new CQvCntrDatumItem(core));
  core->AddItem(link.get());
  try {
    if (!link->LinkDataToTarget(displayName, text, this)) {
      core->RemoveItem(link.get());
      return 0;
    }
  } catch (...) {
    core->RemoveItem(link.get());
    throw;
  }
  // The plots that now read the link's sheet (this one, and the copies a
  // layout of one column a plot made) are its users; the link each used
  // before loses them.
  if (auto* graph = dynamic_cast<CQvGraph*>(GetParent())) {
    const CQvObList& children = graph->GetOrderedChildren();
    for (POSITION pos = children.GetHeadPosition(); pos;) {
      auto* p = dynamic_cast<CQvPlot*>(children.GetNext(pos));
      std::string spec;
      if (p && QvGetAttributeText(p, ATTR_PLOT_DATA, spec))
        core->RegisterLinks(spec, p->GetReference(), ATTR_PLOT_DATA);
    }
  }
  // A plot that took no data of the link lets the item go.
  if (link->SubscriberCount() == 0) core->RemoveItem(link.get());
  return 1;
}
