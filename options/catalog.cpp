/*
 * Describes the data sheet and general commands and registers them with the framework. Each
 * catalogue entry ties a name, title or number to an argument list, and each has a static
 * Registration at the same index holding the records the framework is given. RegisterCatalogue
 * walks both tables and takes the general commands' handlers from g_handlers, so
 * SetGeneralCommandHandler has to run first for a handler to be included. UnregisterCatalogue
 * undoes the command and type registrations in reverse, and one flag keeps the pair from running
 * twice in a row.
 */
#include "catalog.h"

#include "messages.h"
#include "qvobject.h"

// The order here differs from QvDataSheetCommands, so an index into one table must not be used in
// the other: index 1 is AppendCol here and Stats there. Nor is it fully sorted, since
// RegressDialog stands before Regress and the last four names follow UnstackCol, so a binary
// search over it would miss names.
const char* const QvDataSheetCommandNames[48] = {
    "ANOVA",
    "AppendCol",
    "ClearCol",
    "ClearDS",
    "Convert",
    "ConvertDialog",
    "CopyBlock",
    "CopyCol",
    "CopyRow",
    "Correlations",
    "CurrentDS",
    "DefaultFormatDS",
    "DeleteBlock",
    "DeleteCol",
    "DeleteDS",
    "DeleteRow",
    "ExchangeCol",
    "ExchangeRow",
    "ExportDS",
    "FillNumCol",
    "FillNumColDialog",
    "FormatCol",
    "Frequencies",
    "Import",
    "InsertBlock",
    "InsertCol",
    "InsertRow",
    "ModifyColSpecs",
    "MoveBlock",
    "MoveCol",
    "MoveRow",
    "OpenDS",
    "PackCol",
    "RegressDialog",
    "Regress",
    "RemoveCol",
    "RenameDS",
    "Sort",
    "StackCol",
    "Stats",
    "TransposeBlock",
    "TransposeCol",
    "TransposeRow",
    "UnstackCol",
    "FuncEval",
    "FuncEvalDialog",
    "NonlinLSDialog",
    "NonlinLS",
};

namespace {


// Each list is an ordered run of argument numbers closed by 0. The count stored in the catalogue
// entry includes that 0: the two numbers here plus the terminator give ANOVA a count of 3. Adding
// or removing a number means changing the count in the entry too.
const uint16_t kArgsANOVA[] = {144, 19, 0};
const uint16_t kArgsStats[] = {32, 145, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 134, 132, 133, 19, 0};
const uint16_t kArgsFrequencies[] = {32, 145, 1238, 1459, 1196, 135, 1189, 136, 19, 0};
const uint16_t kArgsCorrelations[] = {32, 145, 19, 0};
const uint16_t kArgsRegressDialog[] = {7042, 1086, 7043, 7044, 19, 7077, 7045, 7046, 0};
// Differs from the dialog form's list in two places, 7066 for 7044 and 7054 for 7077, so the two
// lists can't be merged.
const uint16_t kArgsRegress[] = {7042, 1086, 7043, 7066, 19, 7054, 7045, 7046, 0};
const uint16_t kArgsNonlinLSDialog[] = {7068, 1557, 7053, 7044, 7073, 1555, 19, 7054, 7070, 7071, 0};
const uint16_t kArgsNonlinLS[] = {14, 7072, 1271, 1311, 1470, 1254, 1557, 7053, 7066, 7073, 1555, 19, 7070, 7071, 0};
const uint16_t kArgsCopyBlock[] = {51, 53, 100, 0};
const uint16_t kArgsMoveBlock[] = {51, 53, 100, 0};
const uint16_t kArgsDeleteBlock[] = {52, 0};
const uint16_t kArgsInsertBlock[] = {52, 0};
const uint16_t kArgsTransposeBlock[] = {50, 53, 100, 0};
const uint16_t kArgsInsertCol[] = {64, 37, 38, 39, 41, 42, 43, 0};
const uint16_t kArgsModifyColSpecs[] = {65, 37, 38, 39, 41, 42, 43, 0};
const uint16_t kArgsFormatCol[] = {59, 34, 39, 41, 42, 146, 0};
const uint16_t kArgsAppendCol[] = {56, 61, 0};
const uint16_t kArgsCopyCol[] = {56, 61, 0};
const uint16_t kArgsDeleteCol[] = {59, 0};
const uint16_t kArgsClearCol[] = {59, 0};
const uint16_t kArgsRemoveCol[] = {59, 0};
const uint16_t kArgsPackCol[] = {59, 0};
const uint16_t kArgsMoveCol[] = {56, 61, 7000, 0};
const uint16_t kArgsExchangeCol[] = {56, 61, 0};
const uint16_t kArgsStackCol[] = {56, 61, 0};
const uint16_t kArgsTransposeCol[] = {56, 147, 0};
const uint16_t kArgsUnstackCol[] = {29, 65, 61, 107, 0};
const uint16_t kArgsFillNumColDialog[] = {7012, 7011, 0};
const uint16_t kArgsFillNumCol[] = {54, 14, 33, 114, 34, 115, 0};
const uint16_t kArgsConvertDialog[] = {7013, 111, 0};
const uint16_t kArgsConvert[] = {54, 14, 33, 112, 34, 115, 0};
const uint16_t kArgsSort[] = {7016, 62, 108, 0};
const uint16_t kArgsDeleteDS[] = {20, 0};
const uint16_t kArgsClearDS[] = {20, 0};
const uint16_t kArgsCurrentDS[] = {16, 0};
const uint16_t kArgsRenameDS[] = {17, 18, 0};
const uint16_t kArgsOpenDS[] = {20, 0};
const uint16_t kArgsDefaultFormatDS[] = {34, 39, 41, 42, 43, 48, 0};
const uint16_t kArgsInsertRow[] = {28, 73, 14, 0};
const uint16_t kArgsDeleteRow[] = {73, 14, 0};
const uint16_t kArgsCopyRow[] = {74, 81, 0};
const uint16_t kArgsMoveRow[] = {74, 81, 0};
const uint16_t kArgsExchangeRow[] = {75, 27, 82, 0};
const uint16_t kArgsTransposeRow[] = {72, 151, 0};
const uint16_t kArgsImport[] = {89, 7024, 90, 91, 0};
const uint16_t kArgsExportDS[] = {49, 142, 106, 0};
const uint16_t kArgsFuncEvalDialog[] = {7029, 7032, 7030, 15, 7031, 0};
const uint16_t kArgsFuncEval[] = {7029, 7032, 7030, 15, 7031, 0};
// The number in each of these names is the command number of the entry that uses the list, not its
// index in QvGeneralCommands.
const uint16_t kGenArgs8[] = {24, 7000, 0};
const uint16_t kGenArgs7[] = {24, 7001, 0};
const uint16_t kGenArgs11[] = {24, 1183, 7002, 7003, 7004, 7005, 7006, 1885, 0};
const uint16_t kGenArgs14[] = {7074, 1183, 7002, 7003, 7004, 7005, 7006, 1885, 0};
const uint16_t kGenArgs10[] = {24, 1133, 0};
const uint16_t kGenArgs15[] = {141, 1133, 7080, 0};
const uint16_t kGenArgs30[] = {141, 1165, 7078, 7079, 7080, 1133, 7076, 0};
const uint16_t kGenArgs34[] = {141, 1165, 7081, 7017, 1133, 7076, 7082, 0};
// Commands 12 and 13 have equal lists in separate arrays, so one can change without altering the
// other.
const uint16_t kGenArgs12[] = {7041, 0};
const uint16_t kGenArgs13[] = {7041, 0};
const uint16_t kGenArgs9[] = {24, 0};
const uint16_t kGenArgs25[] = {7063, 7062, 7056, 0};
const uint16_t kGenArgs26[] = {7061, 0};
const uint16_t kGenArgs27[] = {7018, 1165, 1133, 7076, 0};
const uint16_t kGenArgs29[] = {7018, 1165, 1133, 7076, 0};
const uint16_t kGenArgs37[] = {7018, 1165, 1885, 0};
const uint16_t kGenArgs38[] = {141, 7084, 0};
const uint16_t kGenArgs16[] = {24, 0};

}  // namespace

// The array size, the loop bounds in RegisterCatalogue and UnregisterCatalogue, and the size of
// g_dataSheet are all 48 and must change together. The number field is 0 throughout because these
// commands are registered by name.
const QvCatalogEntry QvDataSheetCommands[48] = {
    {"ANOVA", "ANOVA", 0, {3, kArgsANOVA}},
    {"Stats", "Descriptive Statistics", 0, {17, kArgsStats}},
    {"Frequencies", "Frequencies", 0, {10, kArgsFrequencies}},
    {"Correlations", "Correlations", 0, {4, kArgsCorrelations}},
    {"RegressDialog", "Regression", 0, {9, kArgsRegressDialog}},
    {"Regress", "Regression", 0, {9, kArgsRegress}},
    {"NonlinLSDialog", "Nonlinear Least Squares", 0, {11, kArgsNonlinLSDialog}},
    {"NonlinLS", "Nonlinear Least Squares", 0, {15, kArgsNonlinLS}},
    {"CopyBlock", "Copy Block", 0, {4, kArgsCopyBlock}},
    {"MoveBlock", "Move Block", 0, {4, kArgsMoveBlock}},
    {"DeleteBlock", "Delete Block", 0, {2, kArgsDeleteBlock}},
    {"InsertBlock", "Insert Block", 0, {2, kArgsInsertBlock}},
    {"TransposeBlock", "Transpose Block", 0, {4, kArgsTransposeBlock}},
    {"InsertCol", "Insert Column", 0, {8, kArgsInsertCol}},
    {"ModifyColSpecs", "Modify Column Properties", 0, {8, kArgsModifyColSpecs}},
    {"FormatCol", "Column Width/Format", 0, {7, kArgsFormatCol}},
    {"AppendCol", "Append Column(s)", 0, {3, kArgsAppendCol}},
    {"CopyCol", "Copy Column(s)", 0, {3, kArgsCopyCol}},
    {"DeleteCol", "Delete Column(s)", 0, {2, kArgsDeleteCol}},
    {"ClearCol", "Clear Column(s)", 0, {2, kArgsClearCol}},
    {"RemoveCol", "Remove Column(s)", 0, {2, kArgsRemoveCol}},
    {"PackCol", "Pack Column(s)", 0, {2, kArgsPackCol}},
    {"MoveCol", "Move Column(s)", 0, {4, kArgsMoveCol}},
    {"ExchangeCol", "Exchange Column(s)", 0, {3, kArgsExchangeCol}},
    {"StackCol", "Stack Column(s)", 0, {3, kArgsStackCol}},
    {"TransposeCol", "Transpose Column(s)", 0, {3, kArgsTransposeCol}},
    {"UnstackCol", "Unstack Column", 0, {5, kArgsUnstackCol}},
    {"FillNumColDialog", "Fill Numeric Column(s)", 0, {3, kArgsFillNumColDialog}},
    {"FillNumCol", "Fill Numeric Column(s)", 0, {7, kArgsFillNumCol}},
    {"ConvertDialog", "Convert Column(s)", 0, {3, kArgsConvertDialog}},
    {"Convert", "Convert Column(s)", 0, {7, kArgsConvert}},
    {"Sort", "Sort Column(s)", 0, {4, kArgsSort}},
    {"DeleteDS", "Delete DataSheet(s)", 0, {2, kArgsDeleteDS}},
    {"ClearDS", "Clear DataSheet(s)", 0, {2, kArgsClearDS}},
    {"CurrentDS", "Current DataSheet", 0, {2, kArgsCurrentDS}},
    {"RenameDS", "Rename DataSheet", 0, {3, kArgsRenameDS}},
    {"OpenDS", "Open DataSheet(s)", 0, {2, kArgsOpenDS}},
    {"DefaultFormatDS", "Default Datasheet Format", 0, {7, kArgsDefaultFormatDS}},
    {"InsertRow", "Insert Row(s)", 0, {4, kArgsInsertRow}},
    {"DeleteRow", "Delete Row(s)", 0, {3, kArgsDeleteRow}},
    {"CopyRow", "Copy Row(s)", 0, {3, kArgsCopyRow}},
    {"MoveRow", "Move Row(s)", 0, {3, kArgsMoveRow}},
    {"ExchangeRow", "Exchange Row(s)", 0, {4, kArgsExchangeRow}},
    {"TransposeRow", "Transpose Row(s)", 0, {3, kArgsTransposeRow}},
    {"Import", "Import", 0, {5, kArgsImport}},
    {"ExportDS", "Export", 0, {4, kArgsExportDS}},
    {"FuncEvalDialog", "Function Evaluation", 0, {6, kArgsFuncEvalDialog}},
    {"FuncEval", "Function Evaluation", 0, {6, kArgsFuncEval}},
};

// Entries are found by position but identified by nCommand, and the two differ: index 6 holds
// command 8 and index 7 holds command 7. Names are left null because RegisterCatalogue asks
// QvGetGeneralCommandName for them. Commands 1 to 6 have neither title nor arguments, as they are
// registered as bare handlers.
const QvCatalogEntry QvGeneralCommands[24] = {
    {nullptr, nullptr, 1, {0, nullptr}},
    {nullptr, nullptr, 2, {0, nullptr}},
    {nullptr, nullptr, 3, {0, nullptr}},
    {nullptr, nullptr, 4, {0, nullptr}},
    {nullptr, nullptr, 5, {0, nullptr}},
    {nullptr, nullptr, 6, {0, nullptr}},
    {nullptr, "Remove Object", 8, {3, kGenArgs8}},
    {nullptr, "Convert Object Type", 7, {3, kGenArgs7}},
    {nullptr, "Open View", 11, {9, kGenArgs11}},
    {nullptr, "Open", 14, {9, kGenArgs14}},
    {nullptr, "Save Object", 10, {3, kGenArgs10}},
    {nullptr, "Print Document", 15, {4, kGenArgs15}},
    {nullptr, "Print Graph", 30, {8, kGenArgs30}},
    {nullptr, "Export Graph", 34, {8, kGenArgs34}},
    {nullptr, "Undo Last Command", 12, {2, kGenArgs12}},
    {nullptr, "Redo Last Command", 13, {2, kGenArgs13}},
    {nullptr, "Clear Object Contents", 9, {2, kGenArgs9}},
    {nullptr, "Display History Log", 25, {4, kGenArgs25}},
    {nullptr, "Transform", 26, {2, kGenArgs26}},
    {nullptr, "Display Graph Commands", 27, {5, kGenArgs27}},
    {nullptr, "Save Graph", 29, {5, kGenArgs29}},
    {nullptr, "View Graph", 37, {4, kGenArgs37}},
    {nullptr, "DebugCmd", 38, {3, kGenArgs38}},
    {nullptr, "UpdateViews", 16, {2, kGenArgs16}},
};

namespace {

// Page and handler records live in static storage for the library's life;
// the framework must never free them.
class CQvCatalogPage : public CQvPageRecord {
 public:
  // Returns the count without lowering it, so a release cannot lead to deletion. The page is a
  // member of an element in a static array and was never allocated on its own.
  int32_t Release() override { return m_nRefCount; }
};

// The module object a registration is attached to.
class CQvCatalogHolder : public CQvObject {
 public:
  // Leaves the count alone for the same reason as the page: the holder is embedded in a static
  // Registration.
  int32_t Release() override { return m_nRefCount; }
};

// Keeps together what one command needs. The framework calls receive the addresses of these
// members, so a Registration must stay where it is while registered.
struct Registration {
  CQvTypeRecord record;
  CQvCatalogPage page;
  CQvCatalogHolder holder;
};

// Element k belongs to entry k of the matching catalogue table; unregistering relies on this to
// find the same record again.
Registration g_dataSheet[48];
Registration g_general[24];
// Indexed directly by command number. The highest number is 38, hence 39 slots with slot 0 unused;
// a slot nobody has set stays null and is registered that way.
QvCommandHandler g_handlers[39] = {};
bool g_registered = false;

// Shared by all the data sheet pages, whereas a general command's page uses its own number. No
// general command is numbered 20, so the two do not collide.
constexpr int16_t kDataSheetClass = 20;

}  // namespace

// Holds no registered numbers until RegisterDocumentMessages has run.
QvDocumentMessageNumbers QvDocumentMessages{};

// The numbers are obtained at run time from the strings, so code that wants to exchange one of
// these messages must register exactly the same string.
void RegisterDocumentMessages() {
  QvDocumentMessages.displayCurrentGraphViewFullScreen =
      vexo::win::RegisterWindowMessage("DISPLAYCURRENTGRAPHVIEWFULLSCREEN");
  QvDocumentMessages.graphSheetRenderDelay =
      vexo::win::RegisterWindowMessage("GRAPHSHEETRENDERDELAY");
  QvDocumentMessages.copyGsToClipboard = vexo::win::RegisterWindowMessage("COPYGSTOCLIPBOARD");
  QvDocumentMessages.getObjectHelpContext =
      vexo::win::RegisterWindowMessage("GETOBJECTHELPCONTEXT");
}

// Stores the handler for the next RegisterCatalogue; a change made after registration is not
// passed on to the framework from here.
void SetGeneralCommandHandler(int16_t number, QvCommandHandler handler) {
  // The bounds keep the index inside g_handlers, and a number outside 1 to 38 is ignored silently.
  // A number in range but without a catalogue entry, such as 20, is stored but never registered.
  if (number >= 1 && number <= 38) g_handlers[number] = handler;
}

void RegisterCatalogue() {
  if (g_registered) return;
  // Set before the work starts, so a nested call returns at once instead of registering the same
  // records again.
  g_registered = true;
  for (int k = 0; k < 48; ++k) {
    const QvCatalogEntry& e = QvDataSheetCommands[k];
    Registration& r = g_dataSheet[k];
    // The argument list goes in by address, straight from the catalogue entry, and the one name
    // fills both name parameters.
    QvRegisterType(&r.record, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr, &e.args,
                   e.pszName, e.pszName);
    // The type record filled in above is passed on here, so the type has to be registered first.
    // Data sheet commands get no handler on their page.
    QvRegisterPropertyPage(kDataSheetClass, &r.record, e.pszDisplayName,
                           static_cast<QvCommandHandler>(nullptr), &r.page);
    // Comes last because it links the page that the previous call was given to this entry's
    // holder.
    QvAttachRegistration(&r.page, &r.holder);
  }
  RegisterDocumentMessages();
  for (int k = 0; k < 24; ++k) {
    const QvCatalogEntry& e = QvGeneralCommands[k];
    Registration& r = g_general[k];
    int16_t n = e.nCommand;
    // Commands 1 to 6 take only a handler and leave their type record unused. The same test in
    // UnregisterCatalogue must agree with this one, or a command would be removed by the wrong
    // call.
    if (n <= 6) {
      QvRegisterCommandHandler(n, QvGetGeneralCommandName(n), g_handlers[n], &r.page);
    } else {
      QvRegisterType(&r.record, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr, &e.args,
                     QvGetGeneralCommandName(n), QvGetGeneralCommandName(n));
      // The command number serves as the page class and also picks the handler, so command 30 uses
      // g_handlers[30] although its entry is at index 12.
      QvRegisterPropertyPage(n, &r.record, e.pszDisplayName, g_handlers[n], &r.page);
    }
    QvAttachRegistration(&r.page, &r.holder);
  }
}

// Does nothing unless a registration is in force. Clearing the flag lets RegisterCatalogue run
// again later, with the same static records and whatever handlers are then set.
void UnregisterCatalogue() {
  if (!g_registered) return;
  g_registered = false;
  // Runs backwards through the general commands and then the data sheet commands, the reverse of
  // the order in which they were registered.
  for (int k = 23; k >= 0; --k) {
    int16_t n = QvGeneralCommands[k].nCommand;
    if (n <= 6)
      QvUnregisterCommandHandler(n);
    else
      QvUnregisterType(&g_general[k].record);
  }
  for (int k = 47; k >= 0; --k) QvUnregisterType(&g_dataSheet[k].record);
}
