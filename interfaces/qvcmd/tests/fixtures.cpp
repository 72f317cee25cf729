/*
 * Defines two test object kinds, a document and an item, and makes them known to the framework.
 * For each kind a type record is registered with a version, a factory function and a list of
 * attribute ids, while an id map leads from an attribute number to the method that reads or writes
 * it. The descriptor table adds each attribute's name, default text, kind and value class.
 * RegisterAll has to run before objects are created by type, and UnregisterAll takes the entries
 * out in reverse order. The records are static, so tests in one process share them.
 */
#include "fixtures.h"

namespace fx {

IMPLEMENT_DYNCREATE(TestSheet, CQvMetaDocument)
IMPLEMENT_DYNCREATE(TestItem, CQvAttrObject)
IMPLEMENT_DYNCREATE(WideItem, TestItem)

CQvTypeRecord TestSheet::record;
CQvTypeRecord TestItem::record;

namespace {
// A reading entry is 10000 plus the attribute id and a writing entry 20000 plus it: row height is
// 35, hence 10035 and 20035. The zero entry ends the map.
const QV_IDMAP_ENTRY kSheetEntries[] = {
    {10035, QV_ATTR_HANDLER(TestSheet, GetRowHeight)},
    {20035, QV_ATTR_HANDLER(TestSheet, SetRowHeight)},
    {0, nullptr},
};
const QV_IDMAP_ENTRY kItemEntries[] = {
    {11001, QV_ATTR_HANDLER(TestItem, GetWidth)},  {21001, QV_ATTR_HANDLER(TestItem, SetWidth)},
    {11002, QV_ATTR_HANDLER(TestItem, GetColor)},  {21002, QV_ATTR_HANDLER(TestItem, SetColor)},
    {11003, QV_ATTR_HANDLER(TestItem, GetLabel)},  {21003, QV_ATTR_HANDLER(TestItem, SetLabel)},
    {11004, QV_ATTR_HANDLER(TestItem, GetPoint)},  {21004, QV_ATTR_HANDLER(TestItem, SetPoint)},
    {0, nullptr},
};
// kPoint has handlers in the map above but is left out here, so the type's attribute ids are
// width, colour and label.
const uint16_t kItemIds[] = {kWidth, kColor, kLabel, 0};
const uint16_t kSheetIds[] = {kRowHeight, kShow, kTop, 0};
// The length counts the closing zero: three ids and the terminator make 4.
const QV_ATTR_ID_LIST kSheetList = {4, kSheetIds};
const QV_ATTR_ID_LIST kItemList = {4, kItemIds};

CQvObject* NewSheet() { return new TestSheet; }
CQvObject* NewItem() { return new TestItem; }

// The position is the stored value, so reordering changes meaning: "Minimized" is stored as 2.
const char* const kShowItems[] = {"Normal", "Maximized", "Minimized", "FullScreen"};
}  // namespace

// Show and Top have no entry in the sheet's own map; they are reached through the base class map
// linked here.
const QV_IDMAP TestSheet::map = {&CQvMetaDocument::attributeMap, kSheetEntries};
const QV_IDMAP TestItem::map = {&CQvAttrObject::attributeMap, kItemEntries};

const QV_RANGE_DATA kRowHeightRange = {2, 72};
const QV_CHOICE_LIST kShowList = {4, 4, kShowItems, nullptr};

const QV_ATTR_DESCRIPTOR kTable[] = {
    {kRowHeight, "RowHeight", "13", QV_KIND_INTEGER, 2, 0, 32, 0, &kRowHeightRange,
     "Row &Height:", 14, "", RUNTIME_CLASS(CQvIntValue)},
    {kWidth, "Width", "1.5", QV_KIND_REAL, 4, 0, 0, 0, nullptr, "&Width:", 9, "",
     RUNTIME_CLASS(CQvSizeValue)},
    {kColor, "Color", "Red", QV_KIND_LINE_COLOR, 2, 0, 4, 0, &QV_COLOR_LIST, "&Color:", 15, "",
     QV_COLOR_VALUE_TYPE},
    {kLabel, "Label", "", QV_KIND_TEXT, 8, 0, 0, 0, nullptr, "&Label:", 4, "",
     RUNTIME_CLASS(CQvTextValue)},
    {kPoint, "Point", "0, 0", QV_KIND_REAL, 4, 0, 0, 0, nullptr, "&Point:", 9, "",
     QV_NUMBER2_VALUE_TYPE},
    {kCount, "Count", "Auto", QV_KIND_AUTO_NUMBER, 18, 0, 4, 0, &QV_AUTO_LIST, "&Count:", 13, "",
     RUNTIME_CLASS(CQvAutoValue)},
    {kShow, "Show", "Normal", QV_KIND_CHOICE, 2, 0, 4, 160, &kShowList, "Show Window:", 0, "",
     RUNTIME_CLASS(CQvChoiceValue)},
    {kTop, "Top", "Auto", QV_KIND_AUTO_NUMBER, 2, 0, 4, 160, &QV_AUTO_LIST, "Window Top:", 0, "",
     RUNTIME_CLASS(CQvAutoValue)},
    {QV_ATTR_TABLE_END, "", "", 0, 1, 0, 0, 0, nullptr, "", 0, "", RUNTIME_CLASS(CQvIntValue)},
};

void RegisterAll() {
  QvRegisterType(&TestSheet::record, 2, &CQvMetaDocument::commandClass, 0, NewSheet, 0,
                 &CQvAttrObject::typeInfo, &kSheetList, "SetSheetSpecs", "DataSheet");
  QvRegisterType(&TestItem::record, 1, &QV_DEFAULT_COMMAND_CLASS, 0, NewItem, 0,
                 &CQvAttrObject::typeInfo, &kItemList, "SetItemSpecs", "Item");
  QvRegisterAttributeTable(kTable);
}

void UnregisterAll() {
  QvUnregisterAttributeTable(kTable);
  QvUnregisterType(&TestItem::record);
  QvUnregisterType(&TestSheet::record);
}

}  // namespace fx
