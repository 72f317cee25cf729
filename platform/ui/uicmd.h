// Commands by number. Every menu item, accelerator, tool-bar and palette
// button carries the program's numeric command id; a command is offered to a
// chain of targets (the active view, its document, its frame, the main frame,
// the application and whatever the application adds) until one takes it. The
// same chain answers the update queries that decide whether a command is
// enabled, checked or relabelled.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vexo::ui {

// The question an update asks a target; the first target that answers wins.
class CUiCmdUI {
 public:
  explicit CUiCmdUI(unsigned id) : m_nID(id) {}
  unsigned GetID() const { return m_nID; }
  void Enable(bool on = true) {
    m_bEnabled = on;
    m_bAnswered = true;
  }
  // 0 off, 1 on, 2 indeterminate.
  void SetCheck(int state = 1) { m_nCheck = state; }
  void SetText(const std::string& text) {
    m_strText = text;
    m_bTextSet = true;
  }

  bool IsEnabled() const { return m_bEnabled; }
  bool IsAnswered() const { return m_bAnswered; }
  // -1 when no target set a check state.
  int GetCheck() const { return m_nCheck; }
  bool HasText() const { return m_bTextSet; }
  const std::string& GetText() const { return m_strText; }

 private:
  unsigned m_nID;
  bool m_bEnabled = false;
  bool m_bAnswered = false;
  int m_nCheck = -1;
  bool m_bTextSet = false;
  std::string m_strText;
};

// A target of commands. Derived classes fill their command map in their
// constructor; OnCmdMsg looks there first and can be overridden to pass a
// command on to further targets.
class CUiCmdTarget {
 public:
  virtual ~CUiCmdTarget() = default;
  // update == nullptr: carry the command out. Otherwise answer the update.
  // True when this target took the command: it ran a handler, or answered
  // the update (a target with a handler and no update handler enables).
  virtual bool OnCmdMsg(unsigned id, CUiCmdUI* update);
  // Whether the map holds a handler or update handler for the id.
  bool HasHandler(unsigned id) const;

 protected:
  void MapCommand(unsigned id, std::function<void()> handler);
  void MapCommandRange(unsigned first, unsigned last, std::function<void(unsigned)> handler);
  void MapUpdate(unsigned id, std::function<void(CUiCmdUI&)> handler);
  void MapUpdateRange(unsigned first, unsigned last, std::function<void(CUiCmdUI&)> handler);
  // The map's own answer, without the overrides of derived classes.
  bool DispatchMap(unsigned id, CUiCmdUI* update);

 private:
  struct Entry {
    unsigned first;
    unsigned last;
    std::function<void(unsigned)> command;
    std::function<void(CUiCmdUI&)> update;
  };
  std::vector<Entry> m_entries;  // first matching entry wins
};

// Offers the command to the main frame's chain (the view, document, frame,
// main frame, application, then the application's extra targets). True when
// someone took it. Without a main frame, the application alone.
bool UiRouteCommand(unsigned id, CUiCmdUI* update = nullptr);

// Standard command and control ids of the class library that the program
// keeps.
enum : unsigned {
  ID_OK = 1,
  ID_CANCEL = 2,
  ID_ABORT = 3,
  ID_RETRY = 4,
  ID_IGNORE = 5,
  ID_YES = 6,
  ID_NO = 7,
  ID_HELP_BUTTON = 9,
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_CLOSE = 57602,
  ID_FILE_SAVE = 57603,
  ID_FILE_SAVE_AS = 57604,
  ID_FILE_PAGE_SETUP = 57605,
  ID_FILE_PRINT_SETUP = 57606,
  ID_FILE_PRINT = 57607,
  ID_FILE_PRINT_PREVIEW = 57609,
  ID_FILE_MRU_FILE1 = 57616,
  ID_FILE_MRU_FILE4 = 57619,
  ID_EDIT_CLEAR = 57632,
  ID_EDIT_COPY = 57634,
  ID_EDIT_CUT = 57635,
  ID_EDIT_FIND = 57636,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_REPEAT = 57640,
  ID_EDIT_REPLACE = 57641,
  ID_EDIT_SELECT_ALL = 57642,
  ID_EDIT_UNDO = 57643,
  ID_EDIT_REDO = 57644,
  ID_WINDOW_NEW = 57648,
  ID_WINDOW_ARRANGE = 57649,
  ID_WINDOW_CASCADE = 57650,
  ID_WINDOW_TILE_HORZ = 57651,
  ID_WINDOW_TILE_VERT = 57652,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_HELP_INDEX = 57666,
  ID_HELP_USING = 57667,
  ID_CONTEXT_HELP = 57668,
  ID_HELP = 57669,
  ID_DEFAULT_HELP = 57670,
  ID_NEXT_PANE = 57680,
  ID_PREV_PANE = 57681,
  ID_SEPARATOR = 0,
  ID_INDICATOR_CAPS = 59137,
  ID_INDICATOR_NUM = 59138,
  ID_INDICATOR_SCRL = 59139,
  ID_VIEW_STATUS_BAR = 59393,
  AFX_IDS_IDLEMESSAGE = 57345,
  AFX_IDS_HELPMODEMESSAGE = 57346,
  AFX_IDW_PANE_FIRST = 0xE900,
};

}  // namespace vexo::ui
