// The program as a user meets it, for tests that drive its windows: the main
// frame shown, the graph editor started, a data sheet of columns to plot,
// extensions loaded by name with their creation commands bound.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "dssheet.h"
#include "gsgraphwnd.h"
#include "gssheetobj.h"
#include "modload.h"
#include "qvgr.h"
#include "qvgraphview.h"
#include "uiframe.h"

class CQvBindingForm;
class CQvCommandDialog;

namespace qvtest {

// The interpreter, the data system, the graph module and the graph editor
// started under a shown main frame, with the data sheet "Data1" holding
// `columns` (column 1 first, each from row 1), and a temporary folder for
// the files a test writes. Stopped in reverse order at the end.
struct TGraphProgram {
  vexo::ui::CUiMainFrame frame;
  QTemporaryDir dir;
  int16_t context = 0;
  // undoSteps > 0 turns undo on with that many steps.
  explicit TGraphProgram(const std::vector<std::vector<float>>& columns, int undoSteps = 0);
  ~TGraphProgram();
  std::string Path(const char* name) const;
};

// The sheet's graph number `index` (from 1) as G, or null.
template <class G = CQvGcGraph>
G* GraphOf(CGraphDoc* doc, int index = 1) {
  CQvObject* g = nullptr;
  if (!doc || !doc->GetRootObject()) return nullptr;
  doc->GetRootObject()->GetSheetContainer()->GetChildAt("Graph", static_cast<int16_t>(index), g);
  return dynamic_cast<G*>(g);
}

// The graph sheet window's view of the document, or null.
CQvGraphSheetView* ViewOf(CGraphDoc* doc);

// The binding page of the command dialog that has the field, or null.
CQvBindingForm* FormWith(CQvCommandDialog* dialog, uint16_t field);
// Types the text over the field's own, as a user selecting it and typing.
void TypeInto(CQvBindingForm* form, uint16_t field, const char* text);
// The item of a field's list picked with the keys, a field's box ticked or
// cleared with the mouse.
void ChooseIn(CQvBindingForm* form, uint16_t field, const char* item);
void Tick(CQvBindingForm* form, uint16_t field, bool on);

// An extension loaded by name and started, with the graph editor started
// and its creation commands broadcast to the extension (and, when asked, to
// the data system first, as the program's broadcast does). Exit ends the
// editor (once its count is back to 0 it frees the bindings), closes the
// project's documents and exits the extension; Free unloads it. The end of
// the session does what is left of both.
class TExtensionSession {
 public:
  TExtensionSession() = default;
  TExtensionSession(const TExtensionSession&) = delete;
  TExtensionSession& operator=(const TExtensionSession&) = delete;
  ~TExtensionSession() { Stop(); }
  // Answers the number of bindings the broadcast left in the registry, or
  // -1 when the module or its entry point is missing (with the reason
  // added as a test failure).
  int Start(const char* module, bool withDataSystem);
  void Exit();
  void Free();
  void Stop() {
    Exit();
    Free();
  }
  HQVMODULE Module() const { return m_module; }

 private:
  HQVMODULE m_module = nullptr;
  bool m_started = false;
};

// The program as far as a palette button needs it: the main frame shown,
// the interpreter and the data system started, one extension's buttons
// bound through the program's broadcast (the data system's export first).
struct TPaletteProgram {
  vexo::ui::CUiMainFrame frame;
  int16_t context = 0;
  TExtensionSession extension;
  TPaletteProgram();
  ~TPaletteProgram();
  // A data sheet "Data1" holding `columns` (column 1 first, from row 1)
  // with all of them selected as whole columns, or null.
  CQvDataSheet* SelectedSheet(const std::vector<std::vector<float>>& columns);
  // The button pressed with the sheet's selection: a new graph sheet in its
  // window takes the graph (`kind` 1 asks for a 3D graph); answers that
  // graph sheet (null when none opened) and the flag the data system gives.
  CGraphDoc* Press(CQvDataSheet* sheet, uint16_t button, int16_t kind, int16_t* flag);
};

}  // namespace qvtest
