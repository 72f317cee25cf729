/*
 * Checks the command catalogue against the type registry it fills. The tests walk the catalogue's
 * own tables and look up each type by name, comparing display name, argument ids, page kind and
 * serial number, while a few literal lists pin down orders and ids that the tables alone could not
 * prove. The registry is shared by the whole test program, so the one test that unregisters the
 * catalogue has to register it again before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "catalog.h"
#include "optfixture.h"
#include "optobj.h"

namespace {

// nCount includes the closing zero, which is dropped here: a list 24, 7001, 0 with nCount 3 gives
// {24, 7001}. The count must be at least 1, or the end would lie before the start.
std::vector<uint16_t> Ids(const QV_ATTR_ID_LIST& list) {
  return std::vector<uint16_t>(list.pIds, list.pIds + list.nCount - 1);
}

TEST(Catalogue, EveryDataSheetCommandIsRegisteredWithItsDisplayNameAndArguments) {
  uint32_t previous = 0;
  for (const QvCatalogEntry& e : QvDataSheetCommands) {
    SCOPED_TRACE(e.pszName);
    CQvTypeRecord* type = QvGetType(e.pszName);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetCommandName(), e.pszName);
    EXPECT_EQ(type->GetDisplayName(), e.pszDisplayName);
    EXPECT_EQ(type->GetAttributeIds(), Ids(e.args));
    // Ids leaves out the last element, so the closing zero is checked separately.
    EXPECT_EQ(e.args.pIds[e.args.nCount - 1], 0);
    ASSERT_NE(type->GetCommandPage(), nullptr);
    EXPECT_EQ(type->GetCommandPage()->GetKind(), 20);
    EXPECT_EQ(type->GetCommandPage()->GetHandler(), nullptr);
    EXPECT_GT(type->m_nSerial, previous);  // registered in the table's order
    previous = type->m_nSerial;
  }
  // The name table holds every command once.
  std::vector<std::string> names(std::begin(QvDataSheetCommandNames),
                                 std::end(QvDataSheetCommandNames));
  // Sorting brings equal names side by side, which is what adjacent_find needs to detect a
  // repeated name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  for (const std::string& n : names) EXPECT_NE(QvGetType(n.c_str()), nullptr) << n;
}

TEST(Catalogue, DialogAndScriptFormsShareDisplayNamesButNotArguments) {
  const char* pairs[][2] = {{"RegressDialog", "Regress"},
                            {"NonlinLSDialog", "NonlinLS"},
                            {"FillNumColDialog", "FillNumCol"},
                            {"ConvertDialog", "Convert"},
                            {"FuncEvalDialog", "FuncEval"}};
  for (auto& p : pairs) {
    SCOPED_TRACE(p[1]);
    CQvTypeRecord* dialog = QvGetType(p[0]);
    CQvTypeRecord* script = QvGetType(p[1]);
    ASSERT_TRUE(dialog && script);
    EXPECT_EQ(dialog->GetDisplayName(), script->GetDisplayName());
    bool same = dialog->GetAttributeIds() == script->GetAttributeIds();
    // Of the five pairs, FuncEval alone has the same argument list in both forms; for the others
    // equal lists are an error.
    EXPECT_EQ(same, std::string(p[1]) == "FuncEval");
  }
  auto has = [](const char* name, uint16_t id) {
    const auto& ids = QvGetType(name)->GetAttributeIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  // 7077 is the dialog's choice of predicted values; the script form carries 7054 in its place.
  EXPECT_TRUE(has("Regress", 7054));
  EXPECT_FALSE(has("Regress", 7077));
  EXPECT_TRUE(has("RegressDialog", 7077));
  EXPECT_EQ(QvGetType("FillNumCol")->GetAttributeIds(),
            (std::vector<uint16_t>{54, 14, 33, 114, 34, 115}));
}

TEST(Catalogue, GeneralCommandsFrom7OnAreTypesUnderTheFrameworksNames) {
  uint32_t previous = 0;
  for (const QvCatalogEntry& e : QvGeneralCommands) {
    // Commands 1 to 6 have no display name and an nCount of 0, so they must be skipped before Ids
    // is called on them.
    if (e.nCommand <= 6) {
      EXPECT_EQ(e.pszDisplayName, nullptr);
      EXPECT_EQ(e.args.nCount, 0);
      continue;
    }
    SCOPED_TRACE(e.nCommand);
    CQvTypeRecord* type = QvGetType(QvGetGeneralCommandName(e.nCommand));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetDisplayName(), e.pszDisplayName);
    EXPECT_EQ(type->GetAttributeIds(), Ids(e.args));
    EXPECT_EQ(type->GetCommandPage()->GetKind(), e.nCommand);
    // Serials must rise along the table, which shows that registration follows table order and not
    // command number.
    EXPECT_GT(type->m_nSerial, previous);
    previous = type->m_nSerial;
  }
  std::vector<int16_t> order;
  // The order is spelled out because it is not numeric: 8 stands before 7, and 9 comes after 13.
  for (const QvCatalogEntry& e : QvGeneralCommands) order.push_back(e.nCommand);
  EXPECT_EQ(order, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 8, 7, 11, 14, 10, 15, 30, 34, 12,
                                         13, 9, 25, 26, 27, 29, 37, 38, 16}));
  EXPECT_EQ(QvGetType("ConvertObjectType")->GetDisplayName(), "Convert Object Type");
  EXPECT_EQ(QvGetType("ConvertObjectType")->GetAttributeIds(),
            (std::vector<uint16_t>{24, 7001}));
}

// Just its address matters here: the test compares pointers and does not run the command.
int16_t CopyHandler(CQvCommand*) { return 1; }

TEST(Catalogue, UnregisteringTakesEveryCommandOutAndRegisteringPutsThemBack) {
  UnregisterCatalogue();
  for (const QvCatalogEntry& e : QvDataSheetCommands) EXPECT_EQ(QvGetType(e.pszName), nullptr);
  for (const QvCatalogEntry& e : QvGeneralCommands) {
    if (e.nCommand > 6) {
      EXPECT_EQ(QvGetType(QvGetGeneralCommandName(e.nCommand)), nullptr);
    }
  }
  // Handlers supplied before registration are bound; unregistering frees
  // their numbers again.
  SetGeneralCommandHandler(5, &CopyHandler);
  SetGeneralCommandHandler(10, &CopyHandler);
  RegisterCatalogue();
  EXPECT_NE(QvGetType("ANOVA"), nullptr);
  EXPECT_NE(QvGetType("DebugCmd"), nullptr);
  EXPECT_EQ(QvGetGeneralCommandHandler(5), &CopyHandler);
  EXPECT_EQ(QvGetType("SaveObject")->GetCommandPage()->GetHandler(), &CopyHandler);
  UnregisterCatalogue();
  EXPECT_EQ(QvGetGeneralCommandHandler(5), nullptr);
  // Both handlers are cleared before the final registration, which would otherwise bind
  // CopyHandler again for the tests that follow.
  SetGeneralCommandHandler(5, nullptr);
  SetGeneralCommandHandler(10, nullptr);
  RegisterCatalogue();
}

TEST(Catalogue, DocumentMessagesAreRegisteredByName) {
  EXPECT_NE(QvDocumentMessages.copyGsToClipboard, 0u);
  // Two messages sharing one id could not be told apart by a receiver.
  EXPECT_NE(QvDocumentMessages.copyGsToClipboard, QvDocumentMessages.graphSheetRenderDelay);
}

TEST(Catalogue, OptionKindsAreSetOptionTypesInTheirRegistrationOrder) {
  std::vector<std::string> names;
  for (CQvTypeRecord* t : QvGetTypesOfCommand("SetOption")) names.push_back(t->GetTypeName());
  EXPECT_EQ(names, (std::vector<std::string>{"OptionsCycle", "OptionsDocumentSettings",
                                             "OptionsResizeGraph", "OptionsError",
                                             "OptionsFonts", "OptionsGeneral", "OptionsPaths",
                                             "OptionsUndo"}));
  CQvTypeRecord* cycle = QvGetType("OptionsCycle");
  ASSERT_NE(cycle, nullptr);
  // The size with the first and last id catches a list that was cut short or shifted without
  // repeating all 80 ids.
  EXPECT_EQ(cycle->GetAttributeIds().size(), 80u);
  EXPECT_EQ(cycle->GetAttributeIds().front(), 4013);
  EXPECT_EQ(cycle->GetAttributeIds().back(), 4147);
  ASSERT_FALSE(cycle->GetPages().empty());
  EXPECT_EQ(cycle->GetPages()[0]->GetKind(), 24);
  EXPECT_EQ(cycle->GetPages()[0]->GetCaption(), "Cycling Options");
  EXPECT_TRUE(CQvOptionObject::typeInfo.IsRegistered());
}

}  // namespace
