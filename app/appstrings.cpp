#include "appstrings.h"

#include <memory>
#include <vector>

#include "modules.h"
#include "qvclip.h"

namespace {

struct Row {
  unsigned id;
  const char* text;
};

const Row kStrings[] = {
    {104, "3D"},
    {105, "Tools"},
    {106, "Graph"},
    {107, "2D"},
    {109, "Symbol"},
    // The palettes' graph types and drawing tools: their tips and prompts.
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
    {28159, "Smith Chart Plot"},
    {28200, "Add an empty 2D Graph"},
    {28201, "Add an empty 3D Graph"},
    {28202, "Add an empty 2D Graph with Two Y Axes"},
    {28203, "Add an empty 2D Graph with Two X Axes"},
    {28204, "Add an empty Polar Graph"},
    {28205, "Add an empty Smith Graph"},
    {41200, "Filled Triangle Symbol"},
    {41201, "Filled Inverted Triangle Symbol"},
    {41202, "Filled Circle Symbol"},
    {41203, "Filled Square Symbol"},
    {41204, "Filled Diamond Symbol"},
    {41205, "Plus Symbol"},
    {41206, "Bar Cross Symbol"},
    {41207, "Dash Symbol"},
    {41208, "Open Triangle Symbol"},
    {41209, "Open Inverted Triangle Symbol"},
    {41210, "Open Circle Symbol"},
    {41211, "Open Square Symbol"},
    {41212, "Open Diamond Symbol"},
    {41213, "Barred Cross Symbol"},
    {41214, "Cross Symbol"},
    {41215, "Vertical Bar Symbol"},
    {41250, "Comment"},
    {41251, "Line"},
    {41252, "Arrow"},
    {41253, "Filled Rectangle"},
    {41254, "Arc"},
    {41255, "Radius"},
    {41256, "Comment with Date"},
    {41257, "Filled Rectangle"},
    {41258, "Filled Rounded Rectangle"},
    {41259, "Filled Ellipse"},
    {41260, "Vertical Reference Line"},
    {41261, "Error Bar"},
    {41262, "Date Stamp"},
    {41263, "Rectangle"},
    {41264, "Rounded Rectangle"},
    {41265, "Ellipse"},
    {41266, "Horizontal Reference Line"},
    {50000, "This feature is not available in the release version of the product."},
    {57345, "Ready"},
    {57346, "Select an object on which to get Help"},
    {57600, "Create a new document\nNew"},
    {57601, "Open an existing document\nOpen"},
    {57603, "Save the active document\nSave"},
    {57604, "Save the active document with a new name\nSave As"},
    {57607, "Print the active document\nPrint"},
    {57632, "Erase the selection\nClear"},
    {57634, "Copy the selection and put it on the Clipboard\nCopy"},
    {57635, "Cut the selection and put it on the Clipboard\nCut"},
    {57637, "Insert Clipboard contents\nPaste"},
    {57642, "Select the entire document\nSelect All"},
    {57643, "Undo the last action\nUndo"},
    {57644, "Redo the previously undone action\nRedo"},
    {41010, "Undo the last actions, chosen from a list\nUndo List"},
    {41011, "Redo undone actions, chosen from a list\nRedo List"},
    {57650, "Arrange windows so they overlap\nCascade Windows"},
    {57651, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {57652, "Arrange windows side by side\nTile Windows Vertically"},
    {57664, "Display program information, version number and copyright\nAbout"},
    {57665, "Quit the application; prompts to save documents\nExit"},
    {57666, "List Help topics\nHelp Index"},
    {57668, "Display help for clicked buttons, menus and windows\nHelp"},
    {40001, "Close every document\nClose All"},
    {40002, "Save every modified document\nSave All"},
    {40004, "Save the open documents as a project\nSave Project"},
    {40151, "Show a hidden document\nUnhide"},
    {40152, "Show the project's documents as a tree\nShow Project"},
    {40201, "Search the reference\nSearch Reference"},
    {40202, "Help on the script commands and functions\nCommands & Functions"},
    {41007, "Show or hide the 2D plots palette\n2D Palette"},
    {41008, "Show or hide the 3D plots palette\n3D Palette"},
    {41009, "Show or hide the graph types palette\nGraph Palette"},
    {41314, "Show or hide the drawing tools palette\nDrawing Palette"},
    {41315, "Show or hide the tool palette\nTool Palette"},
    {42181, "Evaluate a function into columns\nFunction"},
    {42337, "Set the folders of the documents\nPaths"},
    {42338, "Set the project options\nProject Settings"},
    {42340, "Set the undo and history options\nUndo & History"},
    {42342, "Set the cycling options\nCycling"},
    {42344, "Save the selected objects' settings as defaults\nSave as Default"},
    {42346, "Open the documents of a project\nMerge Project"},
    {42354, "Set the graph options\nGraphs"},
    {44099, "Import a data file into a data sheet\nImport Data"},
    {44124, "Start the interactive tutorial\nTutorial"},
    {44125, "Transform columns with a script\nTransform"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59139, "SCRL"},
    {59142, "Modified"},
};

bool Lookup(unsigned id, std::string& text) {
  for (const Row& r : kStrings)
    if (r.id == id) {
      text = r.text;
      return true;
    }
  return false;
}

std::unique_ptr<CDynLinkLibrary> g_node;

}  // namespace

std::string VexoString(unsigned id) {
  std::string text;
  Lookup(id, text);
  return text;
}

void RegisterVexoStrings() {
  if (!g_node) g_node = std::make_unique<CDynLinkLibrary>("VEXO", &Lookup);
  // The palette buttons' texts are tips as well: a string of the same
  // number in another module (a message) must not take their place.
  static const std::vector<QV_COMMAND_TIP> tips = [] {
    std::vector<QV_COMMAND_TIP> t;
    for (const Row& r : kStrings)
      if ((r.id >= 28050 && r.id <= 28205) || (r.id >= 41200 && r.id <= 41266))
        t.push_back({static_cast<uint16_t>(r.id), r.text});
    t.push_back({1, nullptr});
    return t;
  }();
  static bool registered = false;
  if (!registered) RegisterCommandTips(tips.data());
  registered = true;
}

void UnregisterVexoStrings() { g_node.reset(); }
