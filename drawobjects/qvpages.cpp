// The setting pages whose fields are bound one by one to attributes of a
// drawing object (Set...ItemSpecs), built by the graph platform's page
// builder from the binding tables here, and the converters the tables name.
#include <strings.h>

#include <array>
#include <cmath>

#include "qvdraw.h"
#include "qvgr.h"
#include "qvgrc.h"
#include "qvoverlay.h"
#include "qvstring.h"

// This and the next two converters ignore the field's text and put a fixed word in its place. A
// binding entry that names one writes the same value whatever the user typed.
extern "C" int16_t QvConvTransparentLabel(uint16_t, uint16_t, std::string& text) {
  text = "Transparent";
  return 1;
}

extern "C" int16_t QvConvNoneLabel(uint16_t, uint16_t, std::string& text) {
  text = "None";
  return 1;
}

extern "C" int16_t QvConvEmptyLabel(uint16_t, uint16_t, std::string& text) {
  text = "Empty";
  return 1;
}

// Turns the size shown on the overlay page back into a stored width, the reverse of
// QvShowOverlayWidth: a width of 2 is shown as 2.6144, and 2.6144 comes back as about 2. The same
// field also fills the second part of attribute 1381 with no converter. If the result can't be
// written as text, the text stays as it was.
extern "C" int16_t QvConvScaledSize(uint16_t attribute, uint16_t, std::string& text) {
  CQvSizeValue v(attribute);
  v.FromText(text.c_str());
  v.SetDouble(static_cast<float>(v.GetDouble()) * 0.7648900151f);
  std::string out;
  if (v.ToText(out)) text = out;
  return 1;
}

// Multiplies the stored width by the overlay's factor for display. A text that can't be read as a
// size, or a result that can't be written, gives an empty string.
std::string QvShowOverlayWidth(CQvAttrObject*, const std::string& sizeText) {
  CQvSizeValue v(1381);
  if (!v.FromText(sizeText.c_str())) return {};
  float factor = 0;
  v.SetDouble(static_cast<float>(v.GetDouble()) * *CQvOverlay::GetOverlayFactor(&factor));
  std::string out;
  return v.ToText(out) ? out : std::string();
}

namespace {

// The text read as the framework's integers read it (yes/no texts count).
int32_t IntegerOf(uint16_t attribute, const std::string& text) {
  CQvIntValue v(attribute);
  // Unreadable text counts as 0, so the converters below treat it just like a typed zero: "Yes",
  // "0.1" or "None".
  if (!v.FromText(text.c_str())) return 0;
  return v.GetLong();
}

}  // namespace

// The sense is turned round: zero gives "Yes" and anything else "No". The protect page binds its
// field 3101 to attribute 1183 this way, so switching the field on writes "No" there.
extern "C" int16_t QvConvYesNo(uint16_t attribute, uint16_t, std::string& text) {
  text = IntegerOf(attribute, text) == 0 ? "Yes" : "No";
  return 1;
}

extern "C" int16_t QvConvZeroAsTenth(uint16_t attribute, uint16_t, std::string& text) {
  // A value other than zero answers 0 and leaves the text alone; only zero is replaced, by "0.1".
  if (IntegerOf(attribute, text) != 0) return 0;
  text = "0.1";
  return 1;
}

extern "C" int16_t QvConvSolidNone(uint16_t attribute, uint16_t, std::string& text) {
  text = IntegerOf(attribute, text) != 0 ? "Solid" : "None";
  return 1;
}

namespace {

// A comment made through its page shows no date and no time, whatever the
// page's fields say.
int16_t CommentInitialiser(CQvObject*, CQvEditContext* context, CQvAttrObject* target) {
  for (uint16_t id : {uint16_t{1460}, uint16_t{1461}}) {
    // An id with no registered attribute is passed over, so the other one is still set.
    if (!QvFindAttributeInfo(id)) continue;
    CQvAttrValue v(id);
    if (v.FromText("No")) v.ApplyTo(context, target, 0);
  }
  return 1;
}

// The extra line page serves a box when its field says so.
int16_t ExtraLineChooser(const char* text, std::string& typeName) {
  // "Yes" counts in any letter case, but of the numbers only the exact text "1" does. Null and
  // everything else give a line.
  const bool box = text && (strcasecmp(text, "Yes") == 0 || std::string(text) == "1");
  typeName = box ? "Box" : "Line";
  return 1;
}

// Page records live in the module's static data; the framework holds them
// by pointer and never frees them.
class CStaticPageRecord : public CQvPageRecord {
 public:
  // The constant 1 means that no Release ever reports the last reference gone. The records are
  // parts of g_pages, not separate heap objects, so nothing may delete them.
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
};

// Short names for the converter column of the tables below; an entry that needs no converter has
// nullptr there.
const QvFieldConverter Coord = QvCoordUnitsConverter;
const QvFieldConverter Line = QvLineConverter;
const QvFieldConverter Text = QvTextConverter;
const QvFieldConverter Transparent = QvConvTransparentLabel;
const QvFieldConverter None = QvConvNoneLabel;
const QvFieldConverter Empty = QvConvEmptyLabel;

// There is no closing 0 here, so a page can add fields of its own after these; each use must
// supply the 0 itself.
#define ARROW_FIELDS 1165, 1006, 1071, 1458, 1496, 1518, 1482, 1507, 1698, 1699, 1183, 1309
// One field may feed several attributes, as 1071 does with 1233 and 1176. The third number picks a
// part of a paired attribute: 1496 goes to part 0 of 1395 and 1518 to part 1, while -1 stands
// where no part is picked.
#define ARROW_ENTRIES                                                                         \
  {1071, 1233, -1, nullptr}, {1071, 1176, -1, nullptr}, {1458, 1013, -1, Coord},              \
      {1496, 1395, 0, nullptr}, {1518, 1395, 1, nullptr}, {1482, 1124, 0, nullptr},           \
      {1507, 1124, 1, nullptr}, {1698, 1236, -1, nullptr}, {1699, 1237, -1, Line},            \
      {1183, 1183, -1, nullptr}
#define HEAD_ENTRIES                                                                          \
  {1858, 1179, -1, nullptr}, {1178, 1178, -1, nullptr}, {1177, 1177, -1, nullptr},            \
      {1180, 1180, -1, nullptr}

// One setting page: the constant description first, then the records given to the framework. Those
// records point into the two vectors, so neither vector may grow or be replaced once Registration
// has run.
struct PageType {
  const char* name;
  std::vector<uint16_t> fields;  // with the closing 0
  std::vector<QvBindingEntry> entries;
  // A 0 in either place means the page has no such field. Only the extra line page has a chooser
  // field, and its type name is null because ExtraLineChooser supplies it.
  uint16_t kindField, chooserField;
  const char* typeName;
  const char* secondTypeName;
  int16_t (*initialiser)(CQvObject*, CQvEditContext*, CQvAttrObject*);
  int16_t (*chooser)(const char*, std::string&);
  CQvTypeRecord record;
  CStaticPageRecord page;
  QV_ATTR_ID_LIST list{};
  QvBindingRecord binding{};
};

// The table is not const, because Registration fills in list and binding afterwards. A row's place
// in the table also fixes its callback; the callbacks and the registration loop take their number
// from the table's size, so a new page needs only a new row.
PageType g_pages[] = {
    {"SetArrowItemSpecs", {ARROW_FIELDS, 0}, {ARROW_ENTRIES}, 1006, 0, "Arrow", nullptr, nullptr,
     nullptr, {}, {}},
    {"SetArrowHeadItemSpecs", {1165, 1006, 1858, 1178, 1177, 1180, 0}, {HEAD_ENTRIES}, 1006, 0,
     "Arrow", nullptr, nullptr, nullptr, {}, {}},
    {"SetExtraArrowItemSpecs", {ARROW_FIELDS, 1858, 1178, 1177, 1180, 0},
     {ARROW_ENTRIES, HEAD_ENTRIES}, 1006, 0, "Arrow", nullptr, nullptr, nullptr, {}, {}},
    {"SetExtraSymbolItemSpecs",
     {1165, 1401, 1712, 1458, 1493, 1515, 1181, 1071, 1717, 1183, 1309, 0},
     {{1712, 1402, -1, nullptr},
      {1071, 1397, -1, nullptr},
      {1181, 1399, -1, nullptr},
      {1717, 1400, -1, Line},
      {1458, 1013, -1, Coord},
      {1493, 1346, 0, nullptr},
      {1515, 1346, 1, nullptr},
      {1183, 1183, -1, nullptr}},
     1401, 0, "Symbol", nullptr, nullptr, nullptr, {}, {}},
    {"SetDateStampSpecs",
     {1165, 1403, 1071, 1163, 1460, 1461, 1183, 1309, 1493, 1515, 1406, 0},
     {{1403, 1096, -1, nullptr},
      {1071, 1156, -1, nullptr},
      {1460, 1460, -1, nullptr},
      {1461, 1461, -1, nullptr},
      {1183, 1183, -1, nullptr},
      {1493, 1346, 0, nullptr},
      {1515, 1346, 1, nullptr},
      {1406, 1162, -1, Text}},
     0, 0, "DateStamp", nullptr, nullptr, nullptr, {}, {}},
    {"SetCommentItemSpecs",
     {1165, 1074, 1403, 1458, 1493, 1515, 1181, 1000, 1163, 1071, 1183, 1309, 0},
     {{1403, 1096, -1, nullptr},
      {1403, 1047, -1, None},
      {1403, 1142, -1, Transparent},
      {1403, 1144, -1, Empty},
      {1458, 1013, -1, Coord},
      {1071, 1156, -1, nullptr},
      {1493, 1346, 0, nullptr},
      {1515, 1346, 1, nullptr},
      {1181, 1162, -1, Text},
      {1000, 1404, -1, nullptr},
      {1183, 1183, -1, nullptr}},
     1074, 0, "DateStamp", "Comment", CommentInitialiser, nullptr, {}, {}},
    {"SetExtraLineItemSpecs",
     {1165, 1234, 1071, 1458, 1496, 1518, 1482, 1507, 1698, 1699, 1197, 1183, 1309, 0},
     {{1071, 1233, -1, nullptr},
      {1071, 1142, -1, Transparent},
      {1071, 1144, -1, Empty},
      {1458, 1013, -1, Coord},
      {1496, 1395, 0, nullptr},
      {1518, 1395, 1, nullptr},
      {1482, 1124, 0, nullptr},
      {1507, 1124, 1, nullptr},
      {1496, 1302, 0, nullptr},
      {1518, 1302, 1, nullptr},
      {1698, 1236, -1, nullptr},
      {1699, 1237, -1, Line},
      {1183, 1183, -1, nullptr}},
     1234, 1197, nullptr, nullptr, nullptr, ExtraLineChooser, {}, {}},
    {"SetArcItemSpecs",
     {1165, 1004, 1071, 1458, 1479, 1501, 1358, 1392, 1121, 1698, 1699, 1183, 1309, 0},
     {{1071, 1233, -1, nullptr},
      {1458, 1013, -1, Coord},
      {1479, 1067, 0, nullptr},
      {1501, 1067, 1, nullptr},
      {1358, 1192, -1, nullptr},
      {1358, 1467, -1, nullptr},
      {1392, 1392, -1, nullptr},
      {1121, 1121, -1, nullptr},
      {1698, 1236, -1, nullptr},
      {1699, 1237, -1, Line},
      {1183, 1183, -1, nullptr}},
     1004, 0, "Arc", nullptr, nullptr, nullptr, {}, {}},
    {"SetRadialItemSpecs",
     {1165, 1359, 1071, 1458, 1479, 1501, 1496, 1482, 1000, 1698, 1699, 1183, 1309, 0},
     {{1071, 1233, -1, nullptr},
      {1458, 1013, -1, Coord},
      {1479, 1067, 0, nullptr},
      {1501, 1067, 1, nullptr},
      {1496, 1496, -1, nullptr},
      {1482, 1482, -1, nullptr},
      {1000, 1000, -1, nullptr},
      {1698, 1236, -1, nullptr},
      {1699, 1237, -1, Line},
      {1183, 1183, -1, nullptr}},
     1359, 0, "Radius", nullptr, nullptr, nullptr, {}, {}},
    {"SetExtraErrorBarItemSpecs",
     {1165, 1129, 1698, 1699, 1493, 1515, 1491, 1490, 1513, 1512, 1071, 1183, 1309, 0},
     // The bar keeps its look and place in attributes of its own.
     {{1698, 1127, -1, nullptr},
      {1699, 1128, -1, Line},
      {1493, 1346, 0, nullptr},
      {1515, 1346, 1, nullptr},
      {1491, 1491, -1, nullptr},
      {1490, 1490, -1, nullptr},
      {1513, 1513, -1, nullptr},
      {1512, 1512, -1, nullptr},
      {1071, 1125, -1, nullptr},
      {1183, 1183, -1, nullptr}},
     1129, 0, "ErrorBar", nullptr, nullptr, nullptr, {}, {}},
    {"SetOverlayImageSpecs", {1165, 1308, 1133, 1458, 1493, 1515, 1181, 1357, 1367, 1183, 0},
     // The picture file's field (its id the scripts' parameter) is the
     // overlay's source text.
     {{1133, ATTR_SOURCE_TEXT, -1, nullptr},
      {1458, 1013, -1, Coord},
      {1493, 1302, 0, nullptr},
      {1515, 1302, 1, nullptr},
      {1181, 1381, 0, QvConvScaledSize},
      {1181, 1381, 1, nullptr},
      {1181, 1142, -1, Transparent},
      {1181, 1144, -1, Empty},
      {1181, 1047, -1, None},
      {1183, 1183, -1, nullptr}},
     1308, 0, "Overlay", nullptr, nullptr, nullptr, {}, {}},
    {"SetUserProtectSpecs", {1165, 3101, 1458, 1493, 1515, 1181, 1717, 1108, 3057, 0},
     {{3101, 1183, -1, QvConvYesNo},
      {1458, 1013, -1, Coord},
      {1493, 1302, 0, nullptr},
      {1515, 1302, 1, nullptr},
      {1717, 1381, 0, nullptr},
      {1181, 1381, 1, nullptr},
      {3101, 1381, 0, QvConvZeroAsTenth},
      {3101, 1381, 1, QvConvZeroAsTenth},
      {1108, 1047, -1, QvConvSolidNone},
      {3057, 1044, -1, nullptr}},
     0, 0, "Box", "ProtectArea", nullptr, nullptr, {}, {}},
};

// The page callback of each type: the builder's answer for the target.
template <size_t I>
int16_t PageCallback(CQvObject*, CQvObject* target) {
  // The callback's arguments don't say which page is meant, so the row number is built in as a
  // template argument and each page gets a function of its own. A target of another class becomes
  // null in the cast and is passed on as such.
  PageType& t = g_pages[I];
  return static_cast<int16_t>(
      QvBuildPropertyPage(dynamic_cast<CQvAttrObject*>(target), &t.list, &t.binding));
}

// Expands the row numbers into an array of function pointers, so that entry i always belongs to
// g_pages[i].
template <size_t... I>
constexpr std::array<QvPageCallback, sizeof...(I)> Callbacks(std::index_sequence<I...>) {
  return {PageCallback<I>...};
}
const auto kCallbacks = Callbacks(std::make_index_sequence<std::size(g_pages)>());

// The image page in the user's terms. Its size field reads the picture's
// width in the page's own scale, which the size converter undoes when the
// field is applied.
const QvFieldLook kOverlayLooks[] = {
    [] {
      QvFieldLook look{1133, "Picture &File", nullptr, QvFieldKind::text};
      // A cleared field leaves the picture as it is.
      look.accepts = [](CQvAttrObject*, const std::string& text) {
        // The check reads and decodes the whole file and tells the user itself when there is no
        // picture, so a refusal here needs no further message.
        const std::string path = QvTrim(text);
        return path.empty() || QvCheckPictureFile(path);
      };
      return look;
    }(),
    [] {
      QvFieldLook look{1458, "Place in &graph units", "Position", QvFieldKind::check};
      return look;
    }(),
    [] {
      QvFieldLook look{1493, "&Left", "Position", QvFieldKind::number};
      // Left and Top are parts 0 and 1 of the same attribute, 1302, and so have the same limits.
      // Negative values are allowed.
      look.low = -1000;
      look.high = 1000;
      return look;
    }(),
    [] {
      QvFieldLook look{1515, "&Top", "Position", QvFieldKind::number};
      look.low = -1000;
      look.high = 1000;
      return look;
    }(),
    [] {
      QvFieldLook look{1181, "&Size", "Picture", QvFieldKind::number};
      // The lower limit stays above zero because DrawInto paints nothing into an empty rectangle.
      look.low = 0.001;
      look.high = 1000;
      // The field is bound to four attributes, so 1381 is named as the one it is read from, and
      // the function turns that stored size into the number displayed.
      look.shown = QvShowOverlayWidth;
      look.from = 1381;
      return look;
    }(),
    {1183, "&Hide the picture", "Picture", QvFieldKind::check},
};

// The constructor reads g_pages, kCallbacks and kOverlayLooks, so its one object must be defined
// after them: static objects in a source file are set up in the order of their definitions. They
// are destroyed in reverse, so the records still exist when the destructor unregisters them.
struct Registration {
  Registration() {
    for (size_t i = 0; i < std::size(g_pages); ++i) {
      PageType& t = g_pages[i];
      // The count includes the closing 0: the arrow head page passes 7 for its 6 fields.
      t.list = {static_cast<uint16_t>(t.fields.size()), t.fields.data()};
      t.binding = {t.kindField,   t.chooserField, t.entries.data(),
                   static_cast<uint16_t>(t.entries.size()), t.typeName, t.secondTypeName,
                   t.initialiser, t.chooser};
      // Only the image page has looks of its own; the other pages leave these two members as the
      // braces above set them.
      if (std::string(t.name) == "SetOverlayImageSpecs") {
        t.binding.looks = kOverlayLooks;
        t.binding.lookCount = static_cast<uint16_t>(std::size(kOverlayLooks));
      }
      // The type goes first, as the page registered next refers to its record. The page's name is
      // passed twice.
      QvRegisterType(&t.record, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr, &t.list,
                     t.name, t.name);
      QvRegisterPropertyPage(20, &t.record, nullptr, kCallbacks[i], &t.page);
      QvAttachRegistration(&t.page, nullptr);
    }
  }
  ~Registration() {
    // The test comes before the decrement, so with 12 pages the body runs from 11 down to 0 and
    // the unsigned index never wraps inside it.
    for (size_t i = std::size(g_pages); i-- > 0;) QvUnregisterType(&g_pages[i].record);
  }
} g_registration;

}  // namespace

// Finds a page by its exact name, letter case included; the name must not be null. The results
// point into g_pages, so the caller doesn't own them. When no page matches, the answer is null and
// fields is left unwritten.
const QvBindingRecord* QvFindItemSpecsPage(const char* name, const QV_ATTR_ID_LIST** fields) {
  for (PageType& t : g_pages)
    if (std::string(t.name) == name) {
      if (fields) *fields = &t.list;
      return &t.binding;
    }
  return nullptr;
}
