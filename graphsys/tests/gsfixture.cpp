/*
 * Ties six attributes of the test plot to slots of its texts array: a read or write of an
 * attribute finds its entry in the table, whose handler is an accessor template fixed to one slot.
 */
#include "gsfixture.h"

namespace {
constexpr int32_t R(uint16_t n) { return QV_IDMAP_READ_BASE + n; }
constexpr int32_t W(uint16_t n) { return QV_IDMAP_WRITE_BASE + n; }
// GetDimensionSpec reads slot 1 + d, so the dimension attributes must keep slots 1 to 4.
const QV_IDMAP_ENTRY kEntries[] = {
    {R(ATTR_PLOT_DATA), QV_ATTR_HANDLER(TPlot, GetText<0>)},
    {W(ATTR_PLOT_DATA), QV_ATTR_HANDLER(TPlot, SetText<0>)},
    {R(ATTR_DIMENSION_1), QV_ATTR_HANDLER(TPlot, GetText<1>)},
    {W(ATTR_DIMENSION_1), QV_ATTR_HANDLER(TPlot, SetText<1>)},
    {R(ATTR_DIMENSION_2), QV_ATTR_HANDLER(TPlot, GetText<2>)},
    {W(ATTR_DIMENSION_2), QV_ATTR_HANDLER(TPlot, SetText<2>)},
    {R(ATTR_DIMENSION_3), QV_ATTR_HANDLER(TPlot, GetText<3>)},
    {W(ATTR_DIMENSION_3), QV_ATTR_HANDLER(TPlot, SetText<3>)},
    {R(ATTR_DIMENSION_4), QV_ATTR_HANDLER(TPlot, GetText<4>)},
    {W(ATTR_DIMENSION_4), QV_ATTR_HANDLER(TPlot, SetText<4>)},
    {R(ATTR_ROWS), QV_ATTR_HANDLER(TPlot, GetText<5>)},
    {W(ATTR_ROWS), QV_ATTR_HANDLER(TPlot, SetText<5>)},
    {0, nullptr},
};
}  // namespace

const QV_IDMAP TPlot::attributeMap = {&CQvPlot::attributeMap, kEntries};
IMPLEMENT_SERIAL(TPlot, CQvPlot, 0)
