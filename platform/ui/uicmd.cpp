/*
 * Keeps a target's command and update handlers as id ranges in one list, searched in the order
 * they were added. OnCmdMsg hands its question to DispatchMap unless a derived class overrides it.
 * UiRouteCommand is the way in from outside: it finds the application and goes through its main
 * frame when one is set.
 */
#include "uicmd.h"

#include "uiapp.h"
#include "uiframe.h"

namespace vexo::ui {

void CUiCmdTarget::MapCommand(unsigned id, std::function<void()> handler) {
  // A single id is stored as a range of one, and the wrapper drops the number so that both kinds
  // of handler share one signature.
  m_entries.push_back({id, id, [h = std::move(handler)](unsigned) { h(); }, nullptr});
}

void CUiCmdTarget::MapCommandRange(unsigned first, unsigned last,
                                   std::function<void(unsigned)> handler) {
  m_entries.push_back({first, last, std::move(handler), nullptr});
}

void CUiCmdTarget::MapUpdate(unsigned id, std::function<void(CUiCmdUI&)> handler) {
  m_entries.push_back({id, id, nullptr, std::move(handler)});
}

void CUiCmdTarget::MapUpdateRange(unsigned first, unsigned last,
                                  std::function<void(CUiCmdUI&)> handler) {
  m_entries.push_back({first, last, nullptr, std::move(handler)});
}

bool CUiCmdTarget::HasHandler(unsigned id) const {
  for (const Entry& e : m_entries)
    if (id >= e.first && id <= e.last) return true;
  return false;
}

bool CUiCmdTarget::DispatchMap(unsigned id, CUiCmdUI* update) {
  if (!update) {
    for (const Entry& e : m_entries)
      if (e.command && id >= e.first && id <= e.last) {
        // Copied: the handler may change the map it lives in.
        auto handler = e.command;
        handler(id);
        return true;
      }
    return false;
  }
  // Update handlers are sought through the whole map before a command entry counts, so a command
  // mapped earlier does not hide them.
  for (const Entry& e : m_entries)
    if (e.update && id >= e.first && id <= e.last) {
      auto handler = e.update;
      handler(*update);
      // True even when the handler left the state alone; a fresh CUiCmdUI then still reads as
      // disabled.
      return true;
    }
  for (const Entry& e : m_entries)
    if (e.command && id >= e.first && id <= e.last) {
      update->Enable(true);
      return true;
    }
  return false;
}

bool CUiCmdTarget::OnCmdMsg(unsigned id, CUiCmdUI* update) { return DispatchMap(id, update); }

bool UiRouteCommand(unsigned id, CUiCmdUI* update) {
  CUiApp* app = CUiApp::Get();
  if (!app) return false;
  if (CUiMainFrame* frame = app->GetMainFrame()) return frame->RouteCommand(id, update);
  return app->OnCmdMsg(id, update);
}

}  // namespace vexo::ui
