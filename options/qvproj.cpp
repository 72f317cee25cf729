/*
 * Ties the options module to the rest of the program and takes it out again. It works in two
 * layers: a static object registers tables and handlers while the library loads, and the counted
 * QVPROJINIT hands function pointers to the data system and the framework on its first call.
 * QVPROJEXIT withdraws those pointers when the count is back at zero. Between the two, the
 * BINDEXTENSIONS and UNBINDEXTENSIONS broadcasts read and write the options file.
 */
#include "qvproj.h"

#include <memory>
#include <string>

#include "catalog.h"
#include "doccmds.h"
#include "modentry.h"
#include "dsexports.h"
#include "dssheet.h"
#include "modload.h"
#include "modules.h"
#include "dllcall.h"
#include "dllscript.h"
#include "dsoptions.h"
#include "optdesc.h"
#include "optfile.h"
#include "optobj.h"
#include "optstore.h"
#include "paths.h"
#include "cmdobj.h"
#include "provlists.h"
#include "qvcommand.h"
#include "qvint_sheet.h"

namespace {

int16_t g_startCount = 0;
std::unique_ptr<CDynLinkLibrary> g_module;

// Everything the module registers from static storage goes in at load and
// out at unload, in this order and its reverse: the framework keeps
// pointers into this library and must not call into it once it is gone.
struct ModuleRegistrations {
  ModuleRegistrations() {
    RegisterOptionRanges();
    RegisterOptionBaseType();
    RegisterOptionKinds();
    RegisterDocumentCommandHandlers();
    RegisterCatalogue();
    RegisterListProviders();
  }
  ~ModuleRegistrations() {
    UnregisterListProviders();
    UnregisterCatalogue();
    UnregisterOptionKinds();
    UnregisterOptionBaseType();
    UnregisterOptionRanges();
  }
};
ModuleRegistrations g_registrations;

// The binding's ids are signed and the option functions take unsigned ones. The cast keeps the
// bits, so -1 arrives as 65535.
int BoundGetOptionString(int16_t id, std::string& text) {
  return GetOptionString(static_cast<uint16_t>(id), text);
}
int BoundGetOptionInt(int16_t id, int16_t* value) {
  return GetOptionInt(static_cast<uint16_t>(id), value);
}
int BoundSetOptionString(int16_t id, const char* text) {
  return SetOptionString(static_cast<uint16_t>(id), text);
}

DSOptionBinding MakeBinding() {
  // The braces set the members to null first, so a service not assigned below reads as null rather
  // than as garbage.
  DSOptionBinding b{};
  b.getOptionString = &BoundGetOptionString;
  b.getOptionInt = &BoundGetOptionInt;
  b.setOptionString = &BoundSetOptionString;
  b.getDefaultDataSheetName = &GetDefaultDataSheetName;
  b.getDefaultPrecisionText = &GetDefaultPrecisionText;
  b.getDefaultFormatTypeText = &GetDefaultFormatTypeText;
  b.getDefaultJustificationText = &GetDefaultJustificationText;
  b.getDefaultWidthText = &GetDefaultWidthText;
  b.getDefaultSelectedColumns = &GetDefaultSelectedColumns;
  b.getDefaultCurrentColumn = &GetDefaultCurrentColumn;
  b.getDefaultSelectedRows = &GetDefaultSelectedRows;
  b.getDefaultColumnsOrAll = &GetDefaultColumnsOrAll;
  b.getDefaultRowsOrAll = &GetDefaultRowsOrAll;
  b.listDS = &ListDS;
  b.listCols = &ListCols;
  b.listColsAllEnd = &ListColsAllEnd;
  b.convFnNameListFn = &ConvFnNameListFn;
  return b;
}

}  // namespace

// The data system opens sheets by file name through the document command.
static CQvDataSheet* OpenDataSheetFile(const char* path, int16_t report) {
  // The cast answers null when no document was opened or when the document is not a data sheet.
  return dynamic_cast<CQvDataSheet*>(OpenDocument(QvGetDataSheetType(), path, nullptr, 1, 1, report));
}

int16_t GetOptionsModuleStartCount() { return g_startCount; }

extern "C" {

int16_t QVPROJINIT() {
  // The first call goes on to bind; a later one just counts and answers the earlier calls, so the
  // second returns 1.
  if (g_startCount++ != 0) return static_cast<int16_t>(g_startCount - 1);
  // In the chain of modules, so that the program's broadcasts reach this
  // module's BINDEXTENSIONS and UNBINDEXTENSIONS.
  g_module = std::make_unique<CDynLinkLibrary>(
      "QVPROJ", nullptr, QvGetModuleOf(reinterpret_cast<const void*>(&QVPROJINIT)));
  // Static because its address is handed out and must outlive this call.
  static const DSOptionBinding binding = MakeBinding();
  DSBindOptionService(&binding);
  DSBindOpenDocument(&OpenDataSheetFile);
  QvBindConvertCommandResult(&QvConvertCommandResult);
  BindScriptDllCalls(true);
  return QvRegisterAttributeTable(QvOptionDescriptors);
}

void QVPROJEXIT() {
  // An unmatched exit is ignored, which keeps the count from going negative.
  if (g_startCount <= 0) return;
  if (--g_startCount != 0) return;
  BindScriptDllCalls(false);
  FreeDllCallState();
  QvBindConvertCommandResult(nullptr);
  DSBindOptionService(nullptr);
  DSBindOpenDocument(nullptr);
  QvUnregisterAttributeTable(QvOptionDescriptors);
  g_module.reset();
}

int16_t BINDEXTENSIONS(void*) {
  ReadOptionsFile();
  return 1;
}

int16_t UNBINDEXTENSIONS(void*) {
  // Writing comes before the store is freed; in tutor mode the file stays as it was.
  if (!QvGetTutorMode()) WriteOptionsFile();
  FreeOptionStore();
  ResetPathFallback();
  return 1;
}

}  // extern "C"
