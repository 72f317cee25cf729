/*
 * Answers string lookups by number, from a fixed table first and from the gallery's strings
 * second. Lookup is the one path to both: VexoString calls it directly, and RegisterVexoStrings
 * hands it to a node of the module chain, so lookups through the chain get the same texts.
 * Registering also passes on a table of tips for the palette buttons, built once from the same two
 * sources. The node goes with UnregisterVexoStrings, while the tips and their texts stay until the
 * program ends.
 */
#include "appstrings.h"

#include <memory>
#include <utility>
#include <vector>

#include "gallerystrings.h"
#include "modules.h"
#include "qvclip.h"

namespace {

struct Row {
  unsigned id;
  const char* text;
};

// Rows may stand in any order (41010 follows 57644), because Lookup walks the table from the top.
// The first row with a number wins, so a second row with the same number would not be found. A
// line feed parts prompt and tip: 57603 holds "Save the active document" and then "Save".
const Row kStrings[] = {
    {104, "3D"},
    {105, "Tools"},
    {106, "Graph"},
    {107, "2D"},
    {109, "Symbol"},
    // The graph types palette's buttons, which add an empty graph.
    {28200, "Add an empty 2D Graph"},
    {28201, "Add an empty 3D Graph"},
    {28202, "Add an empty 2D Graph with Two Y Axes"},
    {28203, "Add an empty 2D Graph with Two X Axes"},
    {28204, "Add an empty Polar Graph"},
    {28205, "Add an empty Smith Graph"},
    // The drawing palette's tools: their tips and prompts.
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
    // What a data sheet shows for cells that hold no ordinary value, unless
    // the settings file's "Data Sheets" section says otherwise.
    {50001, "NaN"},
    {50002, "M"},
    {50003, " "},
    {50006, "_"},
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

// A row of the table hides a gallery string with the same number. When no row matches, both the
// text and the answer are the gallery's.
bool Lookup(unsigned id, std::string& text) {
  for (const Row& r : kStrings)
    if (r.id == id) {
      text = r.text;
      return true;
    }
  return GalleryString(id, text);
}

// Null before the first registration and again after UnregisterVexoStrings; owning the node here
// is what lets that call drop it.
std::unique_ptr<CDynLinkLibrary> g_node;

}  // namespace

// The found-or-not answer of Lookup is dropped here, so code that must tell a missing string from
// an empty one cannot learn it from this function.
std::string VexoString(unsigned id) {
  std::string text;
  Lookup(id, text);
  return text;
}

void RegisterVexoStrings() {
  // A repeated call keeps the node that is there; a call after UnregisterVexoStrings makes a new
  // one.
  if (!g_node) g_node = std::make_unique<CDynLinkLibrary>("VEXO", &Lookup);
  // The palette buttons' texts are tips as well: a string of the same
  // number in another module (a message) must not take their place.
  static const std::vector<std::pair<uint16_t, std::string>> texts = [] {
    std::vector<std::pair<uint16_t, std::string>> t;
    // The gallery is asked number by number over the range, and numbers it has no string for are
    // passed over.
    for (unsigned id = 28050; id <= 28205; ++id)
      if (std::string text; GalleryString(id, text)) t.emplace_back(static_cast<uint16_t>(id), text);
    // Of the table only the graph types and drawing ranges are taken: 41254 goes in, 57603 does
    // not.
    for (const Row& r : kStrings)
      if ((r.id >= 28200 && r.id <= 28205) || (r.id >= 41200 && r.id <= 41266))
        t.emplace_back(static_cast<uint16_t>(r.id), r.text);
    return t;
  }();
  // Each tip points into a string held by texts, so that vector has to be complete before the
  // first pointer is taken and must not change later: growing it could move the strings. Both are
  // static and const, which keeps the pointers valid.
  static const std::vector<QV_COMMAND_TIP> tips = [] {
    std::vector<QV_COMMAND_TIP> t;
    for (const auto& [id, text] : texts) t.push_back({id, text.c_str()});
    // Ends the table: RegisterCommandTips gets a bare pointer and no count.
    t.push_back({1, nullptr});
    return t;
  }();
  // Kept apart from g_node, which becomes null again on unregistering: the tips are handed over
  // once, however often the strings are registered.
  static bool registered = false;
  if (!registered) RegisterCommandTips(tips.data());
  registered = true;
}

void UnregisterVexoStrings() { g_node.reset(); }
