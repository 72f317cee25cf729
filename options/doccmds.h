// The handlers of the general script commands 1 to 38 (copy, move,
// convert, remove, save, open, open view, print, export, undo, redo, the
// graph commands) and OpenDocument, which opens a document of a class from
// a file for the commands, the data system and the DDE module alike. They
// work through the framework's document operations, so a script does what
// the menus do.
#pragma once

#include <cstdint>

class CQvCommand;
class CQvObject;
class CQvTypeRecord;

// Opens the file as a document of the class. Without a directory or an
// extension the name is completed from the kind's folder and extension.
// placement: the document takes the window placement (minimised with
// minimize); report: failures are reported. The document's object, or
// null.
CQvObject* OpenDocument(CQvTypeRecord* type, const char* fileName, CQvCommand* command,
                        int16_t placement, int16_t minimize, int16_t report);

// Hands every handler to the catalogue (before it registers them).
void RegisterDocumentCommandHandlers();
