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
  // The attribute's text made into the field's text, for a converter that
  // reads the field in another form (null: a field whose converter would
  // rewrite the attribute's own text starts empty, meaning "as it is").
  QvFieldConverter shownAs = nullptr;
};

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
};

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
  };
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
