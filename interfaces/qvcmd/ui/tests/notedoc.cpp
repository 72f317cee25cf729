/*
 * Implements a document kind whose content is a list of text lines: reading and writing it through
 * an archive, drawing it in a window and printing it in pages. RegisterNoteKind ties the type
 * record and the document, frame and view classes together in one template kept in g_template, and
 * UnregisterNoteKind takes that apart again. The document makes its CQvNote before the base class
 * creates or opens anything, and the view fetches the lines through the document at each draw or
 * print.
 */
#include "notedoc.h"

#include <filesystem>

#include "archive.h"
#include "exceptions.h"
#include "uidc.h"
#include "uiprint.h"

IMPLEMENT_SERIAL(CQvNote, CQvMetaDocument, 1)
IMPLEMENT_DYNCREATE(CQvNoteDoc, CQvWndDocument)
IMPLEMENT_DYNCREATE(CQvNoteView, CQvViewWnd)

CQvTypeRecord CQvNote::typeInfo;

namespace {
const char kSignature[] = "VEXONOTE\n";
const uint16_t kNoteIds[] = {7002, 7003, 7004, 7005, 7006, 0};
const QV_ATTR_ID_LIST kNoteList = {6, kNoteIds};
CQvObject* NewNote() { return new CQvNote; }
CQvMultiDocTemplate* g_template = nullptr;
}  // namespace

void CQvNote::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The - 1 leaves out the terminating zero. Each line then gets its own line break, so blank
    // lines survive the round trip.
    ar.Write(kSignature, sizeof kSignature - 1);
    for (const std::string& l : m_lines) {
      ar.Write(l.data(), l.size());
      ar.Write("\n", 1);
    }
    return;
  }
  char sig[sizeof kSignature - 1];
  // A short read counts as a mismatch too. The old lines are cleared only after this test, so a
  // rejected file leaves the note as it was.
  if (ar.Read(sig, sizeof sig) != sizeof sig || std::string(sig, sizeof sig) != kSignature)
    throw CArchiveException(CArchiveException::badSchema);
  m_lines.clear();
  // Kept outside the read loop, so that a line crossing two 4096-byte blocks is joined.
  std::string line;
  char buf[4096];
  for (size_t n; (n = ar.Read(buf, sizeof buf)) > 0;)
    for (size_t i = 0; i < n; ++i) {
      if (buf[i] == '\n') {
        m_lines.push_back(line);
        line.clear();
      } else {
        line.push_back(buf[i]);
      }
    }
  // Keeps a last line that has no line break after it.
  if (!line.empty()) m_lines.push_back(line);
}

void CQvNoteDoc::MakeNote(const std::string& name) {
  // A document that already has its note keeps it.
  if (GetMetaDoc()) return;
  CQvRef<CQvNote> note(new CQvNote);
  QvGetProjectObject()->AddDocument(note.get(), name.empty() ? nullptr : name.c_str(), 1);
  SetMetaDoc(note.get());
}

int16_t CQvNoteDoc::OnNewDocument() {
  MakeNote("");
  return CQvWndDocument::OnNewDocument();
}

int16_t CQvNoteDoc::OnOpenDocument(const char* path) {
  MakeNote(std::filesystem::path(path).stem().string());
  return CQvWndDocument::OnOpenDocument(path);
}

void CQvNoteDoc::DeleteContents() {
  if (GetNote()) GetNote()->m_lines.clear();
}

void CQvNoteView::OnDraw(vexo::ui::CUiDC& dc) {
  auto* doc = dynamic_cast<CQvNoteDoc*>(GetDocument());
  if (!doc || !doc->GetNote()) return;
  int y = 0;
  for (const std::string& l : doc->GetNote()->m_lines) {
    dc.TextOut(4, y, l);
    y += dc.GetTextMetrics().height;
  }
}

bool CQvNoteView::OnPreparePrinting(vexo::ui::CUiPrintInfo& info) {
  auto* doc = dynamic_cast<CQvNoteDoc*>(GetDocument());
  int lines = doc && doc->GetNote() ? static_cast<int>(doc->GetNote()->m_lines.size()) : 0;
  // Rounds up: 61 lines give (61 + 29) / 30 = 3 pages. An empty note still gets one page.
  info.maxPage = std::max(1, (lines + kLinesPerPage - 1) / kLinesPerPage);
  return true;
}

void CQvNoteView::OnPrint(vexo::ui::CUiDC& dc, vexo::ui::CUiPrintInfo& info) {
  auto* doc = dynamic_cast<CQvNoteDoc*>(GetDocument());
  if (!doc || !doc->GetNote()) return;
  const auto& lines = doc->GetNote()->m_lines;
  int line = dc.GetTextMetrics().height;
  // Pages count from 1, so page 2 starts at index 30.
  size_t first = static_cast<size_t>((info.currentPage - 1) * kLinesPerPage);
  for (size_t i = first; i < lines.size() && i < first + kLinesPerPage; ++i)
    dc.TextOut(info.drawRect.left() + 100, static_cast<int>(i - first) * line + 100, lines[i]);
}

CQvMultiDocTemplate* RegisterNoteKind() {
  if (g_template) return g_template;
  QvRegisterType(&CQvNote::typeInfo, 1, &CQvMetaDocument::commandClass, 0, NewNote, 0,
                 &CQvMetaDocument::typeInfo, &kNoteList, "SetNote", "Note");
  g_template = new CQvMultiDocTemplate(9100, RUNTIME_CLASS(CQvNoteDoc), RUNTIME_CLASS(CQvChildFrame),
                                       RUNTIME_CLASS(CQvNoteView));
  g_template->SetDocString("\nNOTE\nNote\nNotes (*.zyn)\n.zyn\nVexoNoteFileType\nVexo Note");
  g_template->SetDocumentType(&CQvNote::typeInfo);
  // Held here as well: the program removes its templates before the
  // modules that made them go.
  g_template->AddRef();
  QvAddDocTemplate(g_template);
  return g_template;
}

void UnregisterNoteKind() {
  if (!g_template) return;
  // Walks a copy, so that closing a document may change the template's own list.
  for (CQvDocument* d : std::vector<CQvDocument*>(g_template->GetDocuments())) d->OnCloseDocument();
  for (CQvMetaDocument* m : QvGetProjectObject()->GetDocuments("Note"))
    QvCloseObject(m, 1, 2, 0, 0, 0, nullptr, 0);
  QvRemoveDocTemplate(g_template);
  g_template->Release();
  g_template = nullptr;
  QvUnregisterType(&CQvNote::typeInfo);
}
