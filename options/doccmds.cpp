/*
 * Carries out document and graph sheet commands: set, activate, copy or move, convert, remove,
 * save, open, print, export and view. RegisterDocumentCommandHandlers ties the handlers to command
 * numbers, and must run before a command can reach them that way. A handler finds its object
 * through the command's target or names, reads its optional arguments through Arg and ArgInt, and
 * hands the work to the object layer, answering 1 or 0. Guarded turns an exception into a report
 * for the handlers that use it, while OpenDocument has its own frame. Window effects travel as
 * messages through the registered option listeners.
 */
#include "doccmds.h"

#include <unistd.h>

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "catalog.h"
#include "file.h"
#include "optstore.h"
#include "paths.h"
#include "qvcmd.h"
#include "qvexcept.h"
#include "qvint_sheet.h"
#include "qvlock.h"
#include "qvreport.h"

namespace {

// Ids the handlers read arguments by. kShow and kExportType also find attribute descriptors, whose
// value lists turn a word into its position.
enum : uint16_t {
  kNewName = 24,
  kName = 141,
  kFileName = 1133,
  kGraphSheetName = 1165,
  kHidden = 1183,
  kDisplayTime = 1885,
  kShiftLeft = 7000,
  kExportType = 7017,
  kGraphSheet = 7018,
  kShow = 7002,
  kTop = 7003,
  kLeft = 7004,
  kWidth = 7005,
  kHeight = 7006,
  kOpenFileName = 7074,
  kFile = 7076,
  kCopies = 7080,
  kOutputFile = 7082,
  kValue = 7084,
};

// The argument's text, or null when it is absent (no text, empty, or the
// placeholder).
const char* Arg(CQvCommand* c, uint16_t id) {
  const char* t = c ? c->GetArgumentText(id) : nullptr;
  return QvIsAbsentText(t) ? nullptr : t;
}

// The default answers for an absent argument and for a text that does not parse alike, so a caller
// cannot tell the two apart. A null command gives the default too, because Arg accepts one.
int ArgInt(CQvCommand* c, uint16_t id, int def) {
  CQvIntValue v(id);
  const char* t = Arg(c, id);
  if (!t || !v.FromText(t)) return def;
  return v.GetLong();
}

// The object a command acts on: its target, else the object its Name and
// Type arguments name.
CQvAttrObject* ActedOn(CQvCommand* c) {
  if (!c) return nullptr;
  if (CQvAttrObject* t = c->GetTarget()) return t;
  std::string name = c->GetObjectName();
  // Commands whose own argument is called Name (Print Document) name their
  // object with it.
  if (name.empty())
    if (const char* own = Arg(c, kName)) name = own;
  // The type may still be null here; the lookup then has only the name to go by.
  CQvTypeRecord* type = c->GetObjectType();
  if (name.empty()) return nullptr;
  return QvFindObject(type, name.c_str());
}

// Without listeners, or without a callback for views, the message is dropped and the answer is 0.
// Handlers can therefore send without first asking whether the document has a window.
int SendToView(CQvObject* document, unsigned message, intptr_t lParam = 0) {
  const QvOptionListeners* l = QvGetOptionListeners();
  return l && l->sendToDocumentView ? l->sendToDocumentView(document, message, 0, lParam) : 0;
}

// The type tested is that of the document QvGetDocumentObject answers, not that of the object
// itself, and types derived from the graph sheet type count as well.
bool IsGraphSheet(CQvObject* object) {
  CQvMetaDocument* m = QvGetDocumentObject(object);
  CQvTypeRecord* gs = QvGetGraphSheetType();
  return m && gs && m->GetTypeRecord() && m->GetTypeRecord()->IsDerivedFrom(gs);
}

// The window arguments (Show, Top, Left, Width, Height, hidden) into the
// placement record.
void FillPlacement(CQvCommand* c, CQvDocumentInfo* info) {
  if (!c || !info) return;
  if (const char* show = Arg(c, kShow)) {
    const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(kShow);
    // m_nShow holds the word's position in the attribute's value list, which is why other code
    // here compares it with 2 and 3. A word that is not in the list gives a negative position and
    // leaves the field as it was.
    int pos = d && d->values.m_pList ? QvChoiceFromText(d->values.m_pList, show) : -1;
    if (pos >= 0) info->m_nShow = static_cast<int16_t>(pos);
  }
  // An absent or unparsable number leaves its field untouched, so a record that already holds a
  // placement loses only what the command really gives.
  auto number = [&](uint16_t id, int32_t& field) {
    const char* t = Arg(c, id);
    if (!t) return;
    CQvIntValue n(id);
    if (n.FromText(t)) field = n.GetLong();
  };
  number(kTop, info->m_nTop);
  number(kLeft, info->m_nLeft);
  number(kWidth, info->m_nWidth);
  number(kHeight, info->m_nHeight);
  // Any nonzero number is stored as 1. The outer test keeps the record's own setting when the
  // argument is absent, which a plain default of 0 would overwrite.
  if (Arg(c, kHidden)) info->m_nHide = static_cast<int16_t>(ArgInt(c, kHidden, 0) ? 1 : 0);
}

// Runs body inside the handlers' exception frame: what it raises is
// reported and the result it had is kept.
template <class F>
int16_t Guarded(int16_t& result, F body) {
  try {
    body();
  } catch (...) {
    QvReportException(std::current_exception(), -1, -1);
  }
  // result refers to the handler's own variable, so an assignment made before the exception
  // survives. The starting value is thus the answer after an early failure: 0 in HandleSet, but 1
  // in HandleRefresh.
  return result;
}

// ---------------------------------------------------------------- 1 to 6

// The object a Set command names: found by its path, else made, as the
// text Display Graph Commands writes makes a sheet's objects again. A
// document that is missing is made through its document kind, so that it
// has its window where the program has windows.
CQvAttrObject* SetTarget(CQvCommand* c) {
  if (!c) return nullptr;
  if (CQvAttrObject* t = c->GetTarget()) return t;
  const std::string name = c->GetObjectName();
  CQvTypeRecord* type = c->GetObjectType();
  if (name.empty()) return nullptr;
  // Looking the path up first keeps a repeated Set on the same name from making a second document.
  if (CQvAttrObject* found = QvFindObjectByPath(type, name.c_str(), 1)) return found;
  // Only a whole document can be made here. A name with a colon, or a type that is no document
  // type, ends with null, and HandleSet reports it.
  if (!type || !QvIsDocumentType(type) || name.find(':') != std::string::npos) return nullptr;
  CQvDocTemplate* kind = QvFindTemplateForType(type);
  // The null file name asks for a new document rather than one read from disk.
  CQvDocument* doc = kind ? kind->OpenDocumentFile(nullptr, 1) : nullptr;
  CQvMetaDocument* made = doc ? doc->GetMetaDoc() : nullptr;
  if (!made) return nullptr;
  // The title is set only after the rename succeeded, so the window never shows a name the object
  // did not get.
  if (!made->Rename(name, 0, 1)) return nullptr;
  doc->SetTitle(name);
  return made;
}

int16_t HandleSet(CQvCommand* c) {
  int16_t result = 0;
  return Guarded(result, [&] {
    CQvAttrObject* object = SetTarget(c);
    if (!object) {
      // The message needs a name to show; a command with neither target nor name answers 0
      // silently.
      if (c && !c->GetObjectName().empty()) QvReportError(9011, c->GetObjectName().c_str(), -1, -1);
      return;
    }
    result = QvApplyCommandToObject(object, c);
  });
}

int16_t HandleActivate(CQvCommand* c) {
  CQvAttrObject* object = ActedOn(c);
  if (!object) return 0;
  std::string name = object->GetName();
  QvSetContextName(name.c_str());
  CQvMetaDocument* doc = QvGetDocumentObject(object);
  if (doc) {
    // Only a data sheet changes the data sheet context, which is kept by object number; the
    // context name set above changes for every kind of object.
    if (doc->IsDataSheetDocument()) QvSetContextDataSheet(doc->GetObjectNumber());
    if (CQvDocumentInfo* info = doc->GetDocumentInfo(false)) info->m_wMarks |= 16;
    QvActivateDocument(doc, 1);
    QvLockObject(doc, 1, 8);
  }
  return 1;
}

int16_t HandleRefresh(CQvCommand* c) {
  // Starts at 1, so a refresh that finds no document still counts as done.
  int16_t result = 1;
  return Guarded(result, [&] {
    if (CQvMetaDocument* doc = QvGetDocumentObject(ActedOn(c))) doc->UpdateViews(0, nullptr);
  });
}

// Accepts a command and answers success without doing anything; registered for 4, 25 and 26.
int16_t HandleNothing(CQvCommand*) { return 1; }

int16_t CopyOrMove(CQvCommand* c, int16_t copy) {
  if (!c) return 0;
  int16_t result = 0;
  return Guarded(result, [&] {
    const char* newName = Arg(c, kNewName);
    if (!newName) {
      QvReportFormatted(
          "ERROR: In the command \"%s\", the subcommand \"NewName\" is required but was not "
          "found.",
          copy ? "Copy" : "Move");
      return;
    }
    CQvTypeRecord* type = c->GetObjectType();
    // The exception ends in the Guarded frame around this body: it is reported and the command
    // answers 0.
    if (!type) QvThrowInternalError("the object of a copy or move has no type");
    // The clipboard name, in any letter case, is special only for the graph sheet type itself. It
    // must be recognised before QvResolveNewName, which would otherwise take it for the name of a
    // new object.
    bool clipboard = type == QvGetGraphSheetType() && strcasecmp(newName, "_CLIPBOARD") == 0;
    CQvMetaDocument* destination = nullptr;
    std::string docName, name;
    int16_t index = -1;
    if (!clipboard && !QvResolveNewName(type, newName, &destination, &docName, &name, &index))
      return;
    std::string objectName = c->GetObjectName();
    if (objectName.empty()) return;
    CQvAttrObject* found = QvFindObject(type, objectName.c_str());
    if (!found) return;
    // Holds a reference for the rest of the body, because a move may take the object away from the
    // parent that kept it alive.
    CQvRef<CQvAttrObject> hold(found);
    if (clipboard) {
      SendToView(found, QvDocumentMessages.graphSheetRenderDelay);
      SendToView(found, QvDocumentMessages.copyGsToClipboard);
      // Copy and Move act alike on the clipboard, and the view's answers are not looked at: the
      // command counts as done once the messages are sent.
      result = 1;
      return;
    }
    CQvAttrObject* owner = found->GetParent();
    // The document to notify is the owner's when the object leaves its parent for another
    // destination. An object without a parent, or one whose parent is the destination, stands for
    // itself.
    CQvAttrObject* recorded = !owner || owner == destination ? found : owner;
    // Found before the copy or move, so that the begin and end notices reach the same document
    // even if the object has since changed places.
    CQvMetaDocument* notified = QvGetDocumentObject(recorded);
    if (notified) notified->OnCommandBegin(c);
    result = QvCopyOrMoveObject(copy, found, destination, name.c_str(), index, c);
    if (notified) {
      if (result == 1) notified->OnCommandSucceeded(c);
      else notified->OnCommandFailed(c);
    }
  });
}

int16_t HandleCopy(CQvCommand* c) { return CopyOrMove(c, 1); }
int16_t HandleMove(CQvCommand* c) { return CopyOrMove(c, 0); }

// ---------------------------------------------------------------- objects

int16_t HandleConvert(CQvCommand* c) {
  int16_t result = 0;
  return Guarded(result, [&] {
    CQvAttrObject* object = ActedOn(c);
    if (!object) return;
    CQvRef<CQvAttrObject> hold(object);
    CQvMetaDocument* doc = QvGetDocumentObject(object);
    if (doc) doc->OnCommandBegin(c);
    const char* typeName = c->GetValueText();
    CQvTypeRecord* type = typeName ? QvGetType(typeName) : nullptr;
    if (!type) {
      QvReportFormatted("An unknown class \"%s\" was specified in the \"%s\" command.",
                        typeName ? typeName : "", "ConvertObjectType");
      return;
    }
    CQvRef<CQvObject> made(QvNewObjectOfType(type, 1));
    // A registered type need not be an attribute object. The cast then gives null, and the
    // exception becomes a report with the answer 0, before the old object is touched. made keeps
    // the new object alive through the conversion.
    auto* replacement = dynamic_cast<CQvAttrObject*>(made.get());
    if (!replacement) QvThrowInternalError("a converted object cannot be made");
    result = QvConvertObject(object, replacement, c);
    if (doc) {
      if (result == 1) doc->OnCommandSucceeded(c);
      else doc->OnCommandFailed(c);
    }
  });
}

int16_t HandleRemove(CQvCommand* c) {
  int16_t result = 0;
  return Guarded(result, [&] {
    if (!c) return;
    std::string name = c->GetObjectName();
    CQvTypeRecord* type = c->GetObjectType();
    bool document = type && QvIsDocumentType(type);
    // The flag counts only when the type is not a document type; a document is unlocked whatever
    // the command's flags say.
    bool notDocument = !document && (c->GetFlags() & CQvCommand::flagNotDocument);
    // A name wins over the target here, the reverse of ActedOn. The target serves only when no
    // name was given.
    CQvAttrObject* object = name.empty() ? c->GetTarget() : QvFindObject(type, name.c_str());
    if (!object) return;
    CQvRef<CQvAttrObject> hold(object);
    if (!notDocument) QvUnlockObject(object);
    int shiftLeft = ArgInt(c, kShiftLeft, 1);
    // Listeners are told before the close, while the object can still be examined; hold keeps it
    // valid across both calls.
    QvNotifyObjectChanged(object, c, QV_NOTIFY_CLOSING);
    result = static_cast<int16_t>(
        QvCloseObject(object, static_cast<int16_t>(shiftLeft), 2, 0, 2, 1, c, 0));
  });
}

int16_t HandleSave(CQvCommand* c) {
  int16_t result = 0;
  return Guarded(result, [&] {
    CQvAttrObject* object = ActedOn(c);
    if (!object) return;
    const char* file = Arg(c, kFileName);
    // FileName wins over OpenFileName. With neither, a null name is passed on and QvSaveObject has
    // to decide where to save.
    if (!file) file = Arg(c, kOpenFileName);
    QvSaveObject(object, file, Arg(c, kNewName), c);
    // The answer does not depend on what QvSaveObject returns; only an exception from it leaves 0.
    result = 1;
  });
}

int16_t HandleOpenView(CQvCommand* c) {
  int16_t result = 0;
  return Guarded(result, [&] {
    CQvMetaDocument* doc = QvGetDocumentObject(ActedOn(c));
    if (!doc) return;
    // An existing record is changed in place, so a window keeps its old position in every field
    // the command does not mention. A fresh record is made only when the document has none.
    CQvRef<CQvDocumentInfo> info(doc->GetDocumentInfo(false));
    if (!info) info = new CQvDocumentInfo;
    FillPlacement(c, info.get());
    info->m_wMarks |= 8;
    doc->SetDocumentInfo(info.get());
    // Showing is done when the call returns: there is no window creation
    // to wait for.
    QvShowObjectFrame(doc, info.get(), 0);
    QvLockObject(doc, 1, 24);
    // Position 3 of the Show list asks for full screen. DisplayTime is multiplied by 1000 for the
    // message, so 5 is sent as 5000 and an absent time as 0.
    if (IsGraphSheet(doc) && info->m_nShow == 3) {
      SendToView(doc, QvDocumentMessages.graphSheetRenderDelay);
      SendToView(doc, QvDocumentMessages.displayCurrentGraphViewFullScreen,
                 ArgInt(c, kDisplayTime, 0) * 1000);
    }
    result = 1;
  });
}

int16_t HandleUndo(CQvCommand*) {
  QvUndoLastCommand(1);
  return 1;
}

int16_t HandleRedo(CQvCommand*) {
  QvRedoLastCommand(1);
  return 1;
}

int16_t HandleOpen(CQvCommand* c) {
  // This handler has no Guarded frame, so the exception reaches the caller; failures inside
  // OpenDocument are reported there and come back as null.
  if (!c) QvThrowInternalError("the Open command is missing");
  const char* file = Arg(c, kOpenFileName);
  CQvTypeRecord* type = c->GetObjectType();
  if (!type) {
    // A class nobody registered: the user's word, not the program's fault.
    const char* named = Arg(c, QV_ATTR_TYPE);
    QvReportError(9001, named ? named : "", -1, -1);
    return 0;
  }
  // An absent file name is passed on as null, and OpenDocument reports it. The last three
  // arguments ask for placement, no minimizing, and messages.
  return OpenDocument(type, file, c, 1, 0, 1) ? 1 : 0;
}

// The print request of Print Document and Print Graph: a file gets one copy.
QV_PRINT_REQUEST PrintRequest(CQvCommand* c, const char* name, const char* file) {
  QV_PRINT_REQUEST r;
  r.pszDocName = name;
  r.pszOutputFile = file;
  // With Copies 3, a printer gets 3 copies and an output file 1. Without Copies, or with a text
  // that does not parse, it is 1.
  r.nCopies = file ? 1 : static_cast<int16_t>(ArgInt(c, kCopies, 1));
  return r;
}

int16_t HandlePrint(CQvCommand* c) {
  int16_t result = 0;
  return Guarded(result, [&] {
    CQvAttrObject* object = ActedOn(c);
    if (!object) return;
    if (IsGraphSheet(object)) SendToView(object, QvDocumentMessages.graphSheetRenderDelay);
    QvPrintObject(object, PrintRequest(c, Arg(c, kName), Arg(c, kFileName)));
    result = 1;
  });
}

int16_t HandleUpdateViews(CQvCommand* c) {
  int16_t result = 0;
  return Guarded(result, [&] {
    std::string name = c ? c->GetObjectName() : std::string();
    // Looks the object up by name and type alone; unlike ActedOn, it does not consider the
    // command's target.
    CQvMetaDocument* doc = QvGetDocumentObject(QvFindObject(c ? c->GetObjectType() : nullptr, name.c_str()));
    if (!doc) return;
    // One update may leave the document in need of another, so it repeats until settled. The limit
    // of 1000 rounds ends the loop for a document that never settles, and the answer is 1 even
    // then.
    for (int guard = 0; guard < 1000 && doc->NeedsUpdate(); ++guard) doc->OnUpdate(1);
    result = 1;
  });
}

// ---------------------------------------------------------------- graph sheets

CQvMetaDocument* GraphSheetNamed(const char* name) {
  // Without a name the sheet of the current object is meant; if the current object is not in a
  // graph sheet the answer is null, and the callers stop there or try to open a file.
  if (!name) {
    CQvAttrObject* current = QvGetCurrentObject();
    return IsGraphSheet(current) ? QvGetDocumentObject(current) : nullptr;
  }
  return QvFindObject(QvGetGraphSheetType(), name);
}

// The sheet's objects, each before the objects inside it, from the tail of
// the drawing order to its head: a container puts what it is given at the
// head of its drawing order, so running the texts in turn makes every
// container before what it holds and stacks the objects as they were.
std::vector<CQvAttrObject*> ObjectsInMakingOrder(CQvMetaDocument* sheet) {
  std::vector<CQvAttrObject*> out;
  // The callback captures nothing, so the vector it fills travels through the data pointer.
  sheet->ForEachChild(
      0,
      [](CQvObject* child, void* data) -> int16_t {
        // The sheet's own container has neither a type of its own nor a
        // text.
        auto* a = dynamic_cast<CQvAttrObject*>(child);
        if (a && !a->GetTypeName().empty())
          static_cast<std::vector<CQvAttrObject*>*>(data)->push_back(a);
        return 1;
      },
      &out);
  return out;
}

int16_t HandleGraphCommands(CQvCommand* c) {
  int16_t result = 1;
  return Guarded(result, [&] {
    const char* sheetName = Arg(c, kGraphSheet);
    if (!sheetName) sheetName = Arg(c, kGraphSheetName);
    const char* outFile = Arg(c, kFileName);
    if (!outFile) outFile = Arg(c, kFile);
    // The sheet is found before the file is opened: modeCreate empties an existing file, which a
    // mistyped sheet name must not cause.
    CQvMetaDocument* sheet = GraphSheetNamed(sheetName);
    if (!sheet) {
      result = 0;
      return;
    }
    CFile file;
    if (outFile) {
      CFileException fe;
      if (!file.Open(outFile, CFile::modeCreate | CFile::modeWrite, &fe))
        QvRaiseErrorArg(-24, outFile, -1, -1);
    }
    auto emit = [&](CQvAttrObject* object) {
      CQvRef<CQvCommand> command(QvCreateCommandForObject(object, 2));
      if (!command) return;
      // The double line end closes the command and leaves an empty line before the next one.
      std::string text = command->GetScriptText() + "\r\n\r\n";
      if (file.IsOpen()) file.Write(text.data(), text.size());
      else QvOutputText(text.c_str(), 0);
    };
    // The sheet's own command comes first, since the objects inside need it to exist when the text
    // is run; SetTarget makes a missing sheet from that command.
    emit(sheet);
    for (CQvAttrObject* child : ObjectsInMakingOrder(sheet)) emit(child);
    if (file.IsOpen()) file.Close();
  });
}

int16_t HandleSaveGraph(CQvCommand* c) {
  int16_t result = 0;
  return Guarded(result, [&] {
    const char* sheetName = Arg(c, kGraphSheet);
    if (!sheetName) sheetName = Arg(c, kGraphSheetName);
    const char* file = Arg(c, kFileName);
    if (!file) file = Arg(c, kFile);
    // The file name is required, unlike the sheet's: without a sheet name the current graph sheet
    // is saved.
    if (!file) {
      QvReportFormattedAt(-1, -1,
                          "ERROR: In the command \"SaveGraph\", the subcommand \"FileName\" is "
                          "required but was not found.");
      return;
    }
    CQvMetaDocument* sheet = GraphSheetNamed(sheetName);
    if (!sheet) return;
    QvSaveObject(sheet, file, nullptr, nullptr);
    result = 1;
  });
}

int16_t HandlePrintGraph(CQvCommand* c) {
  int16_t result = 0;
  return Guarded(result, [&] {
    // The sheet is named by Name here and in HandleExportGraph, but by GraphSheet in the handlers
    // for saving, viewing and writing commands. GraphSheetName is the second choice in all of
    // them.
    const char* sheetName = Arg(c, kName);
    if (!sheetName) sheetName = Arg(c, kGraphSheetName);
    const char* file = Arg(c, kFileName);
    if (!file) file = Arg(c, kFile);
    CQvMetaDocument* sheet = GraphSheetNamed(sheetName);
    if (!sheet) return;
    SendToView(sheet, QvDocumentMessages.graphSheetRenderDelay);
    QvPrintObject(sheet, PrintRequest(c, sheetName, file));
    result = 1;
  });
}

int16_t HandleExportGraph(CQvCommand* c) {
  int16_t result = 0;
  return Guarded(result, [&] {
    const char* sheetName = Arg(c, kName);
    if (!sheetName) sheetName = Arg(c, kGraphSheetName);
    CQvMetaDocument* sheet = GraphSheetNamed(sheetName);
    if (!sheet) return;
    // The request receives only a pointer to this text, so the string must outlive the export
    // call. For the current sheet, the sheet's own name fills in.
    std::string name = sheetName ? sheetName : sheet->GetName();
    const char* file = Arg(c, kFileName);
    if (!file) file = Arg(c, kOutputFile);
    if (!file) file = Arg(c, kFile);
    if (!file) {
      QvReportFormattedAt(-1, -1,
                          "ERROR: In the command \"ExportGraph\", the subcommand \"FileName\" is "
                          "required but was not found.");
      return;
    }
    QV_EXPORT_REQUEST r;
    r.pszSheetName = name.c_str();
    r.pszFileName = file;
    if (const char* type = Arg(c, kExportType)) {
      CQvRef<CQvAttrInfo> info(QvFindAttributeInfo(kExportType));
      CQvAttrValue value;
      // A type word that does not parse stops the export through an exception, reported by Guarded
      // with the answer 0. Without an ExportType argument this block is skipped and the request
      // keeps its initial type.
      if (!info || !info->ParseText(type, value)) QvThrowInternalError("an export type does not parse");
      const QV_ATTR_DESCRIPTOR* d = info->GetDescriptor();
      // nType is the word's position in the descriptor's list, or -1 when the descriptor has no
      // list.
      r.nType = d->values.m_pList ? static_cast<int16_t>(QvChoiceFromText(d->values.m_pList, type)) : -1;
    }
    SendToView(sheet, QvDocumentMessages.graphSheetRenderDelay);
    // The document says why it could not export; the script learns that it
    // did not.
    result = QvExportObject(sheet, r) ? 1 : 0;
  });
}

int16_t HandleViewGraph(CQvCommand* c) {
  int16_t result = 0;
  return Guarded(result, [&] {
    const char* sheetName = Arg(c, kGraphSheet);
    if (!sheetName) sheetName = Arg(c, kGraphSheetName);
    CQvMetaDocument* sheet = GraphSheetNamed(sheetName);
    if (!sheet) {
      std::string name = sheetName ? sheetName : "";
      // Two leading backslashes are cut off for the file name only: \\Plot opens the file Plot,
      // while the lookup after opening uses the full name \\Plot. An empty name becomes null,
      // which OpenDocument reports.
      std::string file = name.rfind("\\\\", 0) == 0 ? name.substr(2) : name;
      if (!OpenDocument(QvGetGraphSheetType(), file.empty() ? nullptr : file.c_str(), c, 1, 0, 1))
        return;
      sheet = QvFindObject(QvGetGraphSheetType(), name.c_str());
      if (!sheet) return;
    }
    CQvDocumentInfo* info = sheet->GetDocumentInfo(true);
    // Both states are remembered before the record is changed, because the steps after the full
    // screen display need them to restore the window.
    bool hidden = info->m_nHide != 0, minimized = info->m_nShow == 2;
    // A hidden or minimized sheet (m_nShow 2) is set to plain showing for the full screen display.
    if (hidden || minimized) {
      info->m_nHide = 0;
      info->m_nShow = 0;
    }
    SendToView(sheet, QvDocumentMessages.graphSheetRenderDelay);
    SendToView(sheet, QvDocumentMessages.displayCurrentGraphViewFullScreen,
               ArgInt(c, kDisplayTime, 0) * 1000);
    if (minimized) {
      info->m_nShow = 2;
      QvShowObjectFrame(sheet, info, 0);
    }
    // The last argument is the hidden flag, as in OpenDocument's call, so this hides the frame
    // again after the display.
    if (hidden) QvShowObjectFrame(sheet, nullptr, 1);
    result = 1;
  });
}

// Reads its two arguments, drops the values and answers 1.
int16_t HandleDebug(CQvCommand* c) {
  (void)Arg(c, kName);
  (void)ArgInt(c, kValue, 0);
  return 1;
}

bool Readable(const std::string& path) { return !path.empty() && ::access(path.c_str(), R_OK) == 0; }

}  // namespace

// Answers the document's object, or null when it could not be opened. report governs the messages
// of the checks below, but an exception is reported regardless. With placement 0 the object gets
// neither the placement record nor the lock.
CQvObject* OpenDocument(CQvTypeRecord* type, const char* fileName, CQvCommand* command,
                        int16_t placement, int16_t minimize, int16_t report) {
  try {
    if (!fileName || !*fileName || QvIsAbsentText(fileName)) {
      if (report) QvReportError(115, "Open", -1, -1);
      return nullptr;
    }
    std::string name = fileName;
    if (!type) {
      if (report) QvReportError(9001, "", -1, -1);
      return nullptr;
    }
    // A throwaway object of the class shows that the class can make objects, and later supplies
    // the placement its documents start with.
    CQvRef<CQvObject> probe(QvNewObjectOfType(type, 1));
    if (!probe) QvThrowInternalError("the class of a document to open cannot make objects");
    if (!QvIsDocumentType(type)) {
      if (report)
        QvReportFormatted(
            "The \"Open\" command only applies to documents (for instance, GraphSheets, "
            "DataSheets, or Scripts). The class \"%s\" is not a document.",
            type->GetTypeName().c_str());
      return nullptr;
    }
    CQvDocTemplate* tmpl = QvFindTemplateForType(type);
    if (!tmpl) {
      // No module shows documents of the class.
      if (report) QvReportError(9012, "Open", -1, -1);
      return nullptr;
    }
    CQvRef<CQvDocumentInfo> info;
    // The record is duplicated because the probe goes away at the end, and because the command's
    // arguments are about to be written into it.
    if (auto* meta = dynamic_cast<CQvMetaDocument*>(probe.get()))
      if (CQvDocumentInfo* own = meta->GetDocumentInfo(false))
        info = static_cast<CQvDocumentInfo*>(own->Duplicate());
    if (!info) info = new CQvDocumentInfo;
    // Only a command can hide the window; without one the document is opened visibly.
    int16_t hidden = 0;
    if (command) {
      FillPlacement(command, info.get());
      hidden = info->m_nHide;
    }
    // Names on this system keep their letter case: the file is looked for
    // as written.
    std::filesystem::path p(name);
    // The extension keeps its dot: plot.abc gives .abc. The kind's extensions carry none, hence
    // the + 1 wherever the two meet.
    std::string ext = p.extension().string();
    std::vector<std::string> kinds = tmpl->GetExtensions();
    if (!ext.empty()) {
      // A name whose extension is none of the kind's is not this kind's file.
      bool known = false;
      for (const std::string& e : kinds)
        if (strcasecmp(e.c_str(), ext.c_str() + 1) == 0) known = true;
      if (!known) return nullptr;
    }
    // The name is tried as written first, which for a relative name means the current directory;
    // the default directory comes second.
    std::string path = name;
    if (!Readable(path)) {
      std::string dir;
      // Without an extension in the name, the kind's first extension chooses the directory, and it
      // is also the one BuildFileName is given as default.
      GetDirectoryForExtension(ext.empty() ? (kinds.empty() ? "" : kinds.front().c_str()) : ext.c_str() + 1, dir);
      std::string built;
      std::string defExt = kinds.empty() ? std::string() : "." + kinds.front();
      BuildFileName(built, name.c_str(), dir.c_str(), defExt.c_str());
      // A name without an extension gets one more try, with .DSF for data sheets or .GRF for graph
      // sheets. built changes only if that file is readable.
      if (!Readable(built) && ext.empty()) {
        const char* old = type == QvGetDataSheetType() ? ".DSF" : type == QvGetGraphSheetType() ? ".GRF" : nullptr;
        if (old) {
          std::string again;
          BuildFileName(again, name.c_str(), dir.c_str(), old);
          if (Readable(again)) built = again;
        }
      }
      if (!Readable(built)) {
        if (report)
          QvReportFormatted(
              "The file \"%s\" cannot be opened in either the current directory or in the "
              "default directory for %ss, \"%s\".",
              name.c_str(), type->GetTypeName().c_str(), dir.c_str());
        return nullptr;
      }
      path = built;
    }
    CQvDocument* doc = tmpl->OpenDocumentFile(path.c_str(), hidden ? 0 : 1);
    if (!doc) return nullptr;
    CQvMetaDocument* object = doc->GetMetaDoc();
    // The document may have opened without an object; then nothing is placed and the answer is
    // null.
    if (object && placement) {
      info->m_wMarks |= 16 | 32;
      // Minimizing overrides the command's Show argument. A requested full screen (3) becomes 2
      // here, so the display step below is skipped.
      if (minimize) info->m_nShow = 2;
      object->SetDocumentInfo(info.get());
      // The record is attached in any case, but the frame is shown from here only on behalf of a
      // command.
      if (command) QvShowObjectFrame(object, info.get(), hidden);
      QvLockObject(object, 1, 8);
    }
    if (object && IsGraphSheet(object) && info->m_nShow == 3) {
      SendToView(object, QvDocumentMessages.graphSheetRenderDelay);
      SendToView(object, QvDocumentMessages.displayCurrentGraphViewFullScreen,
                 ArgInt(command, kDisplayTime, 0) * 1000);
    }
    return object;
  } catch (...) {
    QvReportException(std::current_exception(), -1, -1);
    return nullptr;
  }
}

// The number is the key a command finds its handler by, so it must not be changed when handlers
// are added or reordered. Numbers not listed, such as 9 and 28, are left as they are.
void RegisterDocumentCommandHandlers() {
  SetGeneralCommandHandler(1, HandleSet);
  SetGeneralCommandHandler(2, HandleActivate);
  SetGeneralCommandHandler(3, HandleRefresh);
  SetGeneralCommandHandler(4, HandleNothing);
  SetGeneralCommandHandler(5, HandleCopy);
  SetGeneralCommandHandler(6, HandleMove);
  SetGeneralCommandHandler(7, HandleConvert);
  SetGeneralCommandHandler(8, HandleRemove);
  SetGeneralCommandHandler(10, HandleSave);
  SetGeneralCommandHandler(11, HandleOpenView);
  SetGeneralCommandHandler(12, HandleUndo);
  SetGeneralCommandHandler(13, HandleRedo);
  SetGeneralCommandHandler(14, HandleOpen);
  SetGeneralCommandHandler(15, HandlePrint);
  SetGeneralCommandHandler(16, HandleUpdateViews);
  SetGeneralCommandHandler(25, HandleNothing);
  SetGeneralCommandHandler(26, HandleNothing);
  SetGeneralCommandHandler(27, HandleGraphCommands);
  SetGeneralCommandHandler(29, HandleSaveGraph);
  SetGeneralCommandHandler(30, HandlePrintGraph);
  SetGeneralCommandHandler(34, HandleExportGraph);
  SetGeneralCommandHandler(37, HandleViewGraph);
  SetGeneralCommandHandler(38, HandleDebug);
}
