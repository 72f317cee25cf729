#include "qvtransfer.h"

#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <QString>

#include "gridtypes.h"
#include "gsdoc.h"
#include "gsobject.h"
#include "gsplot.h"
#include "qvclip.h"
#include "qvdragsrc.h"
#include "qvsheetpaint.h"
#include "uiclip.h"
#include "uidrag.h"

const std::vector<std::string>& QvGraphPictureTypes() {
  static const std::vector<std::string> types = {"image/png", "image/svg+xml", "application/pdf"};
  return types;
}

bool QvFillGraphMimeData(QMimeData* mime, CQvGraphDocument* doc,
                         const std::vector<CQvAttrObject*>& objects) {
  if (!mime || !doc) return false;
  std::vector<std::pair<unsigned, QByteArray>> own;
  if (!objects.empty()) {
    const std::string bytes = QvWriteTransferObjects(objects);
    if (const uint16_t format = QvTypeToClipboardFormat(QV_TYPE_GRAPH_OBJECTS))
      own.emplace_back(format, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  vexo::ui::UiFillMimeData(mime, own);
  bool any = !own.empty();
  for (const std::string& type : QvGraphPictureTypes()) {
    std::string bytes;
    if (!QvRenderSheetPicture(doc, type.c_str(), 0, 0, bytes)) continue;
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    mime->setData(QString::fromStdString(type), data);
    // Programs that paste images by the toolkit's own image type find it too.
    if (type == "image/png") mime->setImageData(QImage::fromData(data, "PNG"));
    any = true;
  }
  return any;
}

CQvRef<CQvTransferData> QvTransferDataFromMime(const QMimeData* mime) {
  if (!mime) return nullptr;
  CQvRef<CQvTransferData> transfer(new CQvTransferData);
  bool any = false;
  if (const uint16_t format = QvTypeToClipboardFormat(QV_TYPE_GRAPH_OBJECTS);
      format && vexo::ui::UiMimeHasFormat(mime, format)) {
    // A graph object dragged inside the program (a palette tool's new
    // plot) travels as its running drag's token; graph objects copied or
    // dragged out of a sheet, as their bytes.
    auto* dragged = static_cast<CQvObject*>(vexo::ui::UiResolveDragData(mime, format));
    if (auto* object = dynamic_cast<CQvGraphDocObject*>(dragged)) {
      transfer->SetData(QV_TYPE_GRAPH_OBJECTS, QvWriteTransferObjects({object}));
      any = true;
    } else if (std::optional<std::string> bytes = QvGetDataForType(mime, QV_TYPE_GRAPH_OBJECTS);
               bytes && QvReadDocumentObjectCount(*bytes) >= 1) {
      // A stream that holds no object (or cannot tell) is nothing to paste.
      transfer->SetData(QV_TYPE_GRAPH_OBJECTS, std::move(*bytes));
      any = true;
    }
  }
  if (const uint16_t format = QvTypeToClipboardFormat(QV_TYPE_CELL_BLOCK)) {
    // The data sheet editor's drag carries its grid's drag record.
    auto* record = static_cast<const vexo::spread::DragRecord*>(vexo::ui::UiResolveDragData(mime, format));
    if (record && record->sourceSheet) {
      QvCellBlockRecord block{};
      block.firstColumn = record->srcFirstCol;
      block.firstRow = record->srcFirstRow;
      block.lastColumn = record->srcLastCol;
      block.lastRow = record->srcLastRow;
      block.sheet = static_cast<CQvDataSheet*>(record->sourceSheet);
      transfer->SetCellBlock(block);
      any = true;
    }
  }
  // Linked data of another program (or of a sheet offered as a link): the
  // text, and the link's source naming where it comes from.
  if (const uint16_t format = QvTypeToClipboardFormat(QV_TYPE_LINK_SOURCE);
      format && vexo::ui::UiMimeHasFormat(mime, format) && mime->hasText()) {
    const QByteArray link = vexo::ui::UiMimeData(mime, format);
    transfer->SetData(QV_TYPE_LINK_SOURCE, std::string(link.constData(), static_cast<size_t>(link.size())));
    transfer->SetData(QV_TYPE_TEXT, mime->text().toStdString());
    any = true;
  }
  return any ? transfer : nullptr;
}
