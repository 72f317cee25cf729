// Property pages built from binding tables: a page's fields are the ids of
// its field list; each binding entry ties a field to an attribute of an
// object (the page's own, or one found from it: its graph, or a child in a
// named list), the whole value or its x or y component, through an optional
// converter that may rewrite the field's text and skip the entry. The page
// shows the objects' values; OK applies the entries of the fields the user
// changed, in order, as one undo step (a page confirmed unchanged changes
// nothing); a field whose text is no value of its attribute is reported and
// keeps the page open, changing nothing.
//
// Shown on its own (QvBuildPropertyPage from scripts and tools) the page is
// a dialog; asked while an object's command dialog collects its pages, it
// becomes one of that dialog's tabs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "qvcmd.h"
#include "qvcmddlg.h"
#include "uidialog.h"

// (attribute id, a second value it does not read, field text) -> nonzero
// when the (possibly rewritten) text is to be applied.
using QvFieldConverter = int16_t (*)(uint16_t attribute, uint16_t unused, std::string& text);
// An attribute's whole value from a text, in the form its object keeps it;
// false when the text is no such value.
using QvValueFromText = bool (*)(CQvAttrObject* object, uint16_t attribute, int16_t component,
                                 const std::string& text, CQvAttrValue& value);

struct QvBindingEntry {
  uint16_t field;
  uint16_t attribute;
  int16_t component;  // -1 the whole value, 0 x, 1 y
  QvFieldConverter converter;
  // The object that carries the attribute, by its type name: null the
  // page's own object; else the page's object, one of its parents, or a
  // child of theirs in the list named listName (the type name's list when
  // null).
  const char* typeName = nullptr;
  const char* listName = nullptr;
};

// How a page shows a field. A field without a look shows as the
// descriptor of its attribute says: a list of its choices, else an edit.
enum class QvFieldKind : uint8_t {
  text,
  number,    // a number within [low, high], or one of the items typed
  check,     // "1" when ticked, "0" when not
  choice,    // one of the items
  colour,    // one of the items, each with the swatch of its palette colour
  readOnly,  // shown, never applied
  omitted,   // not offered on the page (scripts still set it)
};

struct QvFieldLook {
  uint16_t field;
  const char* label;  // with its mnemonic, without a colon
  const char* group;  // the frame the field is shown in (null: none)
  QvFieldKind kind = QvFieldKind::text;
  // choice, colour and number: the items shown, and the field texts they
  // stand for (null: the items themselves); colour: the palette index of
  // each item's swatch (-1: none).
  const char* const* items = nullptr;
  const char* const* texts = nullptr;
  uint16_t itemCount = 0;
  const int16_t* swatches = nullptr;
  double low = -1e300, high = 1e300;
  bool whole = false;  // number: integers only
  // The field's text from the text of the attribute it shows (of its entry
  // bound to `from`, else of its first entry) on the object that entry
  // finds (null: that text as it is); and what the entries get from the
  // field's text (null: the text itself). Both keep the page in the user's
  // terms where the attribute keeps another form (a radius for a size, a
  // word for a mode).
  std::string (*shown)(CQvAttrObject* object, const std::string& attributeText) = nullptr;
  std::string (*taken)(const std::string& fieldText) = nullptr;
  uint16_t from = 0;
  // A changed field's text (as the entries get it) checked before anything
  // is applied: false when it is refused, the hook having told the user why
  // (null: every text goes to the entries).
  bool (*accepts)(CQvAttrObject* object, const std::string& takenText) = nullptr;
};

// The drawing state's sixteen palette colours by the names colour lists
// give them (palette numbers 0 to 15), for colour fields' items.
extern const char* const QV_PALETTE_COLOUR_NAMES[16];
extern const int16_t QV_PALETTE_COLOUR_NUMBERS[16];

struct QvBindingRecord {
  uint16_t kindField;     // a field that names the object's kind (0: none); not edited
  uint16_t chooserField;  // the field whose text chooses the type (0: none)
  const QvBindingEntry* entries;
  uint16_t entryCount;
  const char* typeName;        // the type the page serves (null: the chooser names it)
  const char* secondTypeName;  // another type name it serves (null: none)
  // A new object's start: (unused, edit context, target) -> 1.
  int16_t (*initialiser)(CQvObject* unused, CQvEditContext* context, CQvAttrObject* target);
  // (field text, type name out) -> 1.
  int16_t (*chooser)(const char* text, std::string& typeName);
  // The child list of a graph in which the page's object is found, so that
  // the graph's own properties show the page too (null: none).
  const char* listName = nullptr;
  // Whole values from texts for objects whose attributes have no
  // descriptors (null: the framework's parsing).
  QvValueFromText valueFromText = nullptr;
  // How the fields show (null: as their descriptors say).
  const QvFieldLook* looks = nullptr;
  uint16_t lookCount = 0;
};

// The look of a field on a page; null when it has none.
const QvFieldLook* QvFindFieldLook(const QvBindingRecord* binding, uint16_t field);

// Values made from a page's texts for one object, waiting to be applied.
struct QvPendingValues {
  CQvRef<CQvAttrObject> object;
  std::vector<CQvRef<CQvAttrValue>> values;
};

// The fields of one page over its objects.
class CQvBindingForm : public QWidget {
 public:
  CQvBindingForm(CQvAttrObject* target, const QV_ATTR_ID_LIST* fields,
                 const QvBindingRecord* binding, QWidget* parent = nullptr);
  // The field of an id; null when the page has none.
  QWidget* GetField(uint16_t id) const;
  std::vector<uint16_t> GetFieldIds() const;
  // The text a field holds now, and the one it was shown with.
  std::string FieldText(uint16_t id) const;
  std::string InitialFieldText(uint16_t id) const;
  // Makes the values of the changed fields; false (reported, the field
  // focused) when one is no value of its attribute. Nothing changes yet.
  bool Check();
  // Applies what Check made, as one undo step; 1 when every value was taken.
  int16_t Apply();

 private:
  struct Field {
    uint16_t id;
    QWidget* widget;
    std::string initial;
    const QvFieldLook* look;
  };
  QWidget* MakeWidget(uint16_t id, const QvFieldLook* look, const std::string& initial);
  // The text the entries get from a field: its look's items turned into
  // their texts; the word of a number field as it is.
  std::string TakenText(const Field& f) const;
  // False (reported, the field focused) when a number field holds no
  // number of its range.
  bool CheckNumbers();
  std::string InitialText(uint16_t field) const;
  CQvAttrObject* ObjectOf(const QvBindingEntry& e) const;
  CQvRef<CQvAttrObject> m_target;
  const QvBindingRecord* m_binding;
  std::vector<Field> m_fields;
  std::vector<QvPendingValues> m_pending;
};

class CQvBindingPage : public vexo::ui::CUiDialog {
 public:
  CQvBindingPage(CQvAttrObject* target, const QV_ATTR_ID_LIST* fields,
                 const QvBindingRecord* binding, QWidget* parent = nullptr);
  QWidget* GetField(uint16_t id) const { return m_form->GetField(id); }
  std::vector<uint16_t> GetFieldIds() const { return m_form->GetFieldIds(); }
  std::string FieldText(uint16_t id) const { return m_form->FieldText(id); }
  CQvBindingForm* GetForm() const { return m_form; }

 protected:
  void OnOK() override;

 private:
  CQvBindingForm* m_form;
};

// Whether the page's binding serves the object: its type name or second
// type name, or the one its chooser picks from the chooser field's text.
bool QvBindingServes(const QvBindingRecord* binding, CQvAttrObject* target,
                     const std::string& chooserText = {});

// The object of that type name found from the object: itself, one of its
// parents, or a child of theirs in the list (the type name's list when
// null); null when there is none.
CQvAttrObject* QvFindBoundObject(CQvAttrObject* from, const char* typeName,
                                 const char* listName = nullptr);

// What a setting command does with its texts: each entry's field text
// (null from textOf: the field was not given) through its converter to the
// entry's attribute, on the objects found from the target as a page finds
// them, as one undo step. 0 with the system's message when a text is no
// value of its attribute; nothing changes then.
int16_t QvApplyBindingTexts(CQvAttrObject* target, const QvBindingRecord* binding,
                            const std::function<const char*(uint16_t field)>& textOf);

// Shows the page for the target and applies it on OK. 1 when it was
// applied; 0 when cancelled, or when the page does not serve the target.
// While an object's command dialog collects its pages, the page joins that
// dialog instead (1 when it serves the object, 0 when not).
int32_t QvBuildPropertyPage(CQvAttrObject* target, const QV_ATTR_ID_LIST* fields,
                            const QvBindingRecord* binding);

// The properties of an object whose type has no setting command: one field
// for each attribute of its own id map that has a labelled descriptor,
// shown from the object's values; OK applies the changed ones as one undo
// step. 1 when applied, 0 when cancelled or when there is nothing to show.
int16_t QvShowOwnAttributes(CQvAttrObject* target);

// A graph object's properties dialog: its setting command's fields and the
// pages built for it, titled by the object's kind and name ("Polar Graph
// Properties - G1"); what OK changes is one undo step named for the object.
// 1 when applied, 0 when cancelled.
int16_t QvShowGraphObjectProperties(CQvAttrObject* target);
// The title of an object's properties dialog, and the name of the undo step
// its changes make ("Change Polar Graph G1").
std::string QvPropertiesTitle(CQvAttrObject* target);
std::string QvPropertiesStepName(CQvAttrObject* target);
