// The graph editor's part in the program: the graph sheet kind (its
// document template, frames and views), the sheet's pictures for other
// programs, and the command binding registry that the graph plug-ins fill
// when the editor broadcasts BINDGEDEXTENSIONS.
#pragma once

#include <cstdint>

#include "collections.h"
#include "qvwnddoc.h"

// The program's broadcast: an entry name and one argument, delivered to
// that export of every module of the extension chain.
using QvExtensionBroadcast = int16_t (*)(const char* entry, void* argument);

// The graph sheet template ("Graph Sheets (*.zyg)"), made and added to the
// program's templates on first use; null after QvEndGraphEditor.
CQvMultiDocTemplate* QvGetGraphSheetTemplate();
// Counted start and stop of the editor's kind: the template, the picture
// renderer, the binding registry.
int QvStartGraphEditor();
void QvEndGraphEditor();
// The registry, filled by the plug-ins from the broadcast on.
CMapWordToPtr* QvGetGraphBindings();
// Broadcasts BINDGEDEXTENSIONS with the registry; the count of bindings
// afterwards.
int QvBroadcastGraphBindings(QvExtensionBroadcast broadcast);
// Empties the registry and keeps it, for those holding it: the bindings
// are code of the modules that made them and go before those modules do.
void QvClearGraphBindings();
