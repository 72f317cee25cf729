/*
 * Turns the open documents into a text of Open commands, one line each with type and window
 * placement, and writes it to disk. QvSaveProject drives this: it builds the text, saves it, and
 * only after a successful write reports the documents left out. The outline functions share one
 * registered finder, and the log functions do nothing while the event log is off.
 */
#include <cstdio>

#include "qvcmdimpl.h"
#include "qvcommand.h"
#include "qvdocument.h"
#include "qvexcept.h"
#include "safesave.h"

namespace {

const char* const kShowNames[] = {"Normal", "Maximized", "Minimized", "FullScreen"};

// The placement as its frame has it now, else as the object keeps it.
CQvDocumentInfo Placement(CQvMetaDocument* meta) {
  CQvDocumentInfo info;
  // Kept values go in first so that the live frame can overwrite them; a document without frames
  // keeps its stored placement.
  if (CQvDocumentInfo* kept = meta->GetDocumentInfo(false)) info.OnCopy(kept);
  if (CQvDocument* doc = meta->GetDocument()) {
    std::vector<CQvFrame*> frames = doc->GetFrames();
    if (!frames.empty()) frames.front()->GetFramePlacement(info);
    info.m_nHide = doc->IsHidden() ? 1 : 0;
  }
  return info;
}

void AppendNumber(std::string& line, const char* name, int32_t value) {
  // An automatic value is left out of the line; a Top of 40 appends ", Top=40".
  if (value == QV_AUTO_PLACEMENT) return;
  line += ", ";
  line += name;
  line += '=';
  line += std::to_string(value);
}

QvOutlineFinder g_outlineFinder = nullptr;

}  // namespace

std::string QvBuildProjectText(std::vector<std::string>* left) {
  std::string text = "# Vexo project: the documents to open, with their windows.\r\n";
  for (CQvMetaDocument* meta : QvGetProjectObject()->GetDocuments()) {
    CQvDocument* doc = meta->GetDocument();
    // An Open line needs a path, so such a document is skipped and named in left, which may be
    // null.
    if (!doc || doc->GetPathName().empty()) {
      if (left) left->push_back(meta->GetName());
      continue;
    }
    CQvDocumentInfo info = Placement(meta);
    std::string line = "Open FileName=" + QvQuoteCommandValue(doc->GetPathName());
    line += ", Type=" + QvQuoteCommandValue(meta->GetTypeName());
    // Keeps the index inside kShowNames: 2 gives Minimized, while -1 or 7 falls back to Normal.
    int show = info.m_nShow >= 0 && info.m_nShow <= 3 ? info.m_nShow : 0;
    line += ", Show=";
    line += kShowNames[show];
    AppendNumber(line, "Top", info.m_nTop);
    AppendNumber(line, "Left", info.m_nLeft);
    AppendNumber(line, "Width", info.m_nWidth);
    AppendNumber(line, "Height", info.m_nHeight);
    if (info.m_nHide) line += ", 1183=1";
    text += line + "\r\n";
  }
  return text;
}

int16_t QvWriteProjectFile(const char* path, const std::string& text) {
  if (!path || !*path) return 0;
  try {
    SaveFileAtomically(path, [&](CFile& out) { out.Write(text.data(), text.size()); });
  } catch (...) {
    QvReportException(std::current_exception(), -1, -1);
    return 0;
  }
  return 1;
}

int16_t QvSaveProject(const char* path, int16_t flags) {
  std::vector<std::string> left;
  std::string text = QvBuildProjectText(&left);
  if (!QvWriteProjectFile(path, text)) return 0;
  // The flag silences only these reports; the result is 1 even when documents were left out.
  if (!(flags & QV_PROJECT_QUIET))
    for (const std::string& name : left)
      QvReportFormatted("The document %s has never been saved to a file, so the project cannot "
                        "open it again.",
                        name.c_str());
  return 1;
}

void QvSetProjectOutlineFinder(QvOutlineFinder finder) { g_outlineFinder = finder; }

CQvObject* QvFindProjectOutline() { return g_outlineFinder ? g_outlineFinder() : nullptr; }

int16_t QvShowProjectOutline(int16_t, int16_t) { return QvFindProjectOutline() ? 1 : 0; }

void QvLogWindowMessage(unsigned message, int32_t, const char* name) {
  if (!QvIsEventLogOn()) return;
  char text[96];
  // A long name is cut to fit the buffer; message 0x10 with name Edit gives "message 0x0010 Edit".
  std::snprintf(text, sizeof text, "message 0x%04X%s%s", message, name ? " " : "", name ? name : "");
  QvLogEventText(text);
}

void QvLogDocument(const char* path, int16_t, int16_t kind) {
  if (!QvIsEventLogOn() || !path) return;
  QvLogEventText(("document " + std::to_string(kind) + " " + path).c_str());
}
