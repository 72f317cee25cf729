// Plots: the registered type "Plot", base of every plot of the graph
// modules. A plot is a graph data object that also takes data dropped on it
// or linked to it (a block of data-sheet cells) and lays such a block out
// over its dimensions by five layout numbers.
#pragma once

#include <cstddef>

#include "gsdata.h"
#include "gsgraph.h"

class CQvDataSheet;

// The cell block record that travels under the internal type 0x0100000A
// (the data sheet editor's drag record, 80 bytes): only these fields are
// read. Rows or columns not above 0 mean whole columns or whole rows.
struct QvCellBlockRecord {
  int32_t firstColumn;
  int32_t firstRow;
  int32_t lastColumn;
  int32_t lastRow;
  uint8_t other[56];
  CQvDataSheet* sheet;
};
static_assert(sizeof(QvCellBlockRecord) == 80 && offsetof(QvCellBlockRecord, sheet) == 72);

class CQvPlot : public CQvGraphDataObject {
  QV_DECLARE_GRAPH_CLASS(CQvPlot)
 public:
  CQvPlot() = default;
  CQvPlot(const CQvPlot& other) : CQvGraphDataObject(other) {}
  std::string GetTypeName() const override { return "Plot"; }
  std::string GetParentKind() const override { return "Graph"; }

  // The layout numbers for a block of 1, 2, 3, 4 and 5 or more columns;
  // static, not the caller's. The base plot's are all 0 (it takes no block).
  virtual const int16_t* GetDataLayout() const;
  // A cell block (type 0x0100000A) becomes the plot's data specification;
  // 1 for a block whatever the layout made of it, 0 for other data.
  virtual int16_t OnLinkNotify(uint32_t type, const void* data);

  // ---- data dropped or pasted on the plot (a CQvTransferData)
  // The effect a drop of the data would have: 4 (link) for a cell block or
  // for linked data (text with the link's source), else 0; 1 when there is
  // an effect.
  virtual int16_t GetDropEffect(uint32_t& effect, CQvObject* data) const;
  using CQvGraphDataObject::GetDropEffect;
  // A cell block of this program becomes the plot's data (OnLinkNotify);
  // linked data (another program's, or a sheet's offered as a link) are
  // linked (LinkData). 0 for anything else.
  int16_t AcceptDroppedData(CQvObject* data) override;
  // Links the plot to the data of a link source, given with the source's
  // display name: a link item of the plot's graph sheet holds the data (its
  // source's own when it answers) and the plot, with the copies its layout
  // made, reads the item's sheet; a link the plot used before goes with its
  // last user. 1 when linked; 0 without a graph sheet window document.
  int16_t LinkData(const std::string& displayName, const std::string& text);
};

// Binds the block's columns to the plot's first four dimensions by the
// layout (writing attributes 1088, 1480, 1502, 1521, 1528 and 143), and for
// layouts with one column a plot adds copies of the plot to its graph. 1
// when a layout rule applied; 0 when none did, the columns do not parse or
// a class-library exception came.
int16_t PlotCellBlock(const QvCellBlockRecord* block, const int16_t* layout, CQvPlot* plot);
