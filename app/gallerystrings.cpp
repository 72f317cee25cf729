/*
 * Turns a numeric gallery id into the name shown for that graph type. The names sit in one
 * constant table that is searched from the top at each call, so there is no state to set up and no
 * order of calls to keep. The caller receives its own copy of the name, and an id without a row is
 * reported through the return value.
 */
#include "gallerystrings.h"

namespace {

// Pairs an id with a string literal, which lives as long as the program, so a row owns nothing and
// needs no freeing.
struct Row {
  unsigned id;
  const char* text;
};

// The names of the graph types, by gallery id: what the palettes' tips, the
// graph-type dialog and the status line show for each.
const Row kGallery[] = {
    {28050, "2D Scatter Plot"},
    {28051, "2D Line Plot"},
    {28052, "2D Line and Symbol Plot"},
    {28053, "2D Spline Plot"},
    {28054, "2D Step Plot (Horizontal First)"},
    {28055, "2D Step Plot (Vertical First)"},
    {28056, "2D Vertical Bar Chart"},
    {28057, "2D Horizontal Bar Chart"},
    {28058, "2D Vertical Stacked Bar Chart"},
    {28059, "2D Horizontal Stacked Bar Chart"},
    {28060, "2D Vertical Grouped Bar Chart"},
    {28061, "2D Horizontal Grouped Bar Chart"},
    {28062, "2D Area Plot"},
    {28063, "2D Stacked Area Plot"},
    {28064, "2D Y Error Bar Plot"},
    {28065, "2D X Error Bar Plot"},
    {28066, "2D XY Error Bar Plot"},
    {28067, "2D Asymmetric Y Error Bar Plot"},
    {28068, "2D High-Low-Close Plot"},
    {28069, "2D Histogram"},
    {28070, "2D Vertical Box Plot"},
    {28071, "2D Pie Chart"},
    {28072, "2D Exploded Pie Chart"},
    {28073, "2D Percent Stacked Bar Chart"},
    {28074, "2D Linear Regression Plot"},
    {28075, "2D Normal Probability Plot"},
    {28076, "2D Cumulative Distribution Plot"},
    {28077, "2D Mean and Standard Deviation Plot"},
    {28078, "2D Error Band Plot"},
    {28079, "2D Horizontal Box Plot"},
    {28100, "3D Line Plot"},
    {28101, "3D Regression Plot"},
    {28102, "3D Surface Plot (Data Grid)"},
    {28103, "3D Spline Plot (Fine Grid)"},
    {28104, "3D Contour Plot"},
    {28105, "3D Scatter Plot"},
    {28106, "3D Bar Chart"},
    {28107, "3D Filled Surface (Data Grid)"},
    {28108, "3D Filled Spline (Fine Grid)"},
    {28109, "3D Filled Contour Plot"},
    {28110, "3D Drop-Line Scatter Plot"},
    {28111, "3D Line with Scatter Plot"},
    {28112, "3D Regression Plot with Symbols"},
    {28113, "3D Surface Plot (Coarse Grid)"},
    {28114, "3D Filled Surface (Coarse Grid)"},
    {28115, "XY Plane at the Z Minimum"},
    {28116, "XZ Plane at the Y Minimum"},
    {28117, "YZ Plane at the X Minimum"},
    {28118, "XY Plane at the Z Maximum"},
    {28119, "XZ Plane at the Y Maximum"},
    {28120, "YZ Plane at the X Maximum"},
    {28150, "2D Multiple Y Line Plot"},
    {28151, "2D Bubble Plot"},
    {28152, "Polar Scatter Plot"},
    {28153, "2D Open-High-Low-Close Plot"},
    {28154, "2D Floating Bar Chart"},
    {28155, "2D Drop Line Plot"},
    {28156, "2D Vector Plot"},
    {28157, "Polar Line Plot"},
    {28159, "Smith Chart"},
};

}  // namespace

// Compares the id with each row until one matches: 28157 gives "Polar Line Plot", while 28158,
// which has no row, gives false. The search does not rely on the rows being sorted, but with a
// duplicate id the earlier row would win.
bool GalleryString(unsigned id, std::string& text) {
  for (const Row& r : kGallery)
    if (r.id == id) {
      text = r.text;
      return true;
    }
  // `text` is left as the caller passed it, so its content means something new only after true.
  return false;
}
