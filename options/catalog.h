// The catalogue of script commands this module makes known to the command
// framework: 48 data-sheet commands (class 20, created and run by name
// elsewhere) and 24 general commands that act on documents and objects.
// Registered when the library loads, unregistered when it unloads, from
// records in static storage that the framework keeps pointers to.
#pragma once

#include <cstdint>

#include "qvtype.h"

// The data-sheet command names, in the order of the name table; the command
// objects use these same texts.
extern const char* const QvDataSheetCommandNames[48];

struct QvCatalogEntry {
  const char* pszName;         // script name (data-sheet commands)
  const char* pszDisplayName;  // null for general commands 1..6
  int16_t nCommand;            // 0 for data-sheet commands, else the framework's number
  QV_ATTR_ID_LIST args;
};

// In registration order.
extern const QvCatalogEntry QvDataSheetCommands[48];
extern const QvCatalogEntry QvGeneralCommands[24];

// The handlers of the general commands live with the document commands;
// until those register theirs, a general command is catalogued without one.
// Call before RegisterCatalogue to take effect at registration.
void SetGeneralCommandHandler(int16_t number, QvCommandHandler handler);

// The registered numbers of the messages the document commands send to
// views; filled by RegisterDocumentMessages (part of RegisterCatalogue).
struct QvDocumentMessageNumbers {
  unsigned displayCurrentGraphViewFullScreen;
  unsigned graphSheetRenderDelay;
  unsigned copyGsToClipboard;
  unsigned getObjectHelpContext;
};
extern QvDocumentMessageNumbers QvDocumentMessages;
void RegisterDocumentMessages();

void RegisterCatalogue();
void UnregisterCatalogue();
