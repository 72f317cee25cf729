// The 3D types registered with the framework when the library loads, and
// withdrawn in reverse order when it unloads.
#include "g3dobjects.h"

namespace {

// Gives each class a plain function with no arguments to use as its QvFactory, so T needs a
// default constructor.
template <class T>
CQvObject* Make() {
  return new T;
}

// Each of these lists ends with a 0, which belongs to the array and so to its length.
const uint16_t kGraphParams[] = {1636, 1676, 1675, 1576, 1780, 1783, 1781, 1782, 0};
const uint16_t kAxesParams[] = {1157, 1162, 1156, 1183, 1663, 1578, 1542, 1543, 1544, 1658,
                                1659, 1660, 1600, 1601, 1602, 1597, 1598, 1599, 1668, 1669,
                                1670, 1671, 1672, 1673, 1808, 1809, 1810, 1811, 1812, 0};
const uint16_t kPlaneParams[] = {1621, 1338, 1619, 1620, 1573, 1570, 1183, 1818, 1819, 1820, 0};
const uint16_t kSurfaceParams[] = {1183, 1083, 1113, 1145, 1647, 1650, 1649, 1648, 1677,
                                   1679, 1681, 1582, 1547, 1753, 1802, 1803, 1804, 0};
const uint16_t kLineParams[] = {1183, 1083, 1610, 1551, 1652, 1398, 1564, 1042,
                                1361, 1581, 1618, 1753, 1805, 1806, 1807, 0};

// Takes the count from the array type, closing 0 included: kGraphParams gives 9. The result points
// at the array, which must therefore outlive it, as the constants above do.
template <size_t N>
QV_ATTR_ID_LIST List(const uint16_t (&ids)[N]) {
  return {static_cast<uint16_t>(N), ids};
}

// One row for each type. The sheet and page records are storage handed over by address at
// registration, so the table is not const.
struct Type {
  CQvTypeRecord* record;
  QvFactory factory;
  CQvTypeRecord* parent;
  QV_ATTR_ID_LIST params;
  const char* command;
  const char* name;
  const char* caption;  // of the type's property page
  CQvPageRecord sheet{}, page{};
};

// A parent stands above its child here: CQvContourPlot follows CQvSurfacePlot. Keep that order for
// new rows, since registration runs from top to bottom.
Type g_types[] = {
    {&CQvGcGraph3D::typeInfo, Make<CQvGcGraph3D>, &CQvGcGraph::typeInfo, List(kGraphParams),
     "SetGraph3DSpecs", "Graph3D", "Graph3D Properties"},
    {&CQvGcAxes3D::typeInfo, Make<CQvGcAxes3D>, &CQvGcAxes::typeInfo, List(kAxesParams),
     "SetAxes3DSpecs", "Axes3D", "3D Axes"},
    {&CQv3DGrid::typeInfo, Make<CQv3DGrid>, &CQvGraphDocObject::typeInfo, List(kPlaneParams),
     "Set3DPlaneSpecs", "Grid3D", "3D Plane"},
    {&CQvSurfacePlot::typeInfo, Make<CQvSurfacePlot>, &CQvGcPlot::typeInfo, List(kSurfaceParams),
     "SetSurfacePlot", "SurfacePlot", "Surface/3D Bar Plot"},
    // Made by the contour buttons; its settings go through its attributes.
    {&CQvContourPlot::typeInfo, Make<CQvContourPlot>, &CQvSurfacePlot::typeInfo, {}, nullptr,
     "ContourPlot", nullptr},
    {&CQvLine3DPlot::typeInfo, Make<CQvLine3DPlot>, &CQvGcPlot::typeInfo, List(kLineParams),
     "Set3DLinePlot", "Line3DPlot", "3D Line/Scatter Plot"},
};

// The static object g_registration runs this at load and the destructor at unload. It must stay
// below g_types, because statics in one source file are constructed in the order they are defined.
struct Registration {
  Registration() {
    for (Type& t : g_types) {
      QvRegisterType(t.record, 1, &QV_DEFAULT_COMMAND_CLASS, 0, t.factory, 0, t.parent, &t.params,
                     t.command, t.name);
      QvRegisterPropertySheet(t.record, &t.sheet);
      // A row without a caption, such as the contour plot's, gets a property sheet but no page.
      if (t.caption) QvRegisterPropertyPage(1, t.record, t.caption, nullptr, &t.page);
    }
  }
  ~Registration() {
    // The test comes before the decrement, so with six rows i runs from 5 down to 0 and the
    // unsigned index ends without wrapping into the table.
    for (size_t i = std::size(g_types); i-- > 0;) QvUnregisterType(g_types[i].record);
  }
} g_registration;

}  // namespace
