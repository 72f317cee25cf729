// Property pages built from binding tables: a page's fields are the ids of
// its field list; each binding entry ties a field to an attribute of the
// object the page serves (the whole value or its x or y component), through
// an optional converter that may rewrite the field's text and skip the
// entry. The page shows the object's values, and OK applies every entry in
// order as one undo step; a field whose text is no value of its attribute
// is reported and keeps the page open, changing nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvcmd.h"
#include "uidialog.h"

// (attribute id, a second value it does not read, field text) -> nonzero
// when the (possibly rewritten) text is to be applied.
using QvFieldConverter = int16_t (*)(uint16_t attribute, uint16_t unused, std::string& text);

struct QvBindingEntry {
  uint16_t field;
  uint16_t attribute;
  int16_t component;  // -1 the whole value, 0 x, 1 y
  QvFieldConverter converter;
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
};

class CQvBindingPage : public vexo::ui::CUiDialog {
 public:
  CQvBindingPage(CQvAttrObject* target, const QV_ATTR_ID_LIST* fields,
                 const QvBindingRecord* binding, QWidget* parent = nullptr);
  // The field of an id; null when the page has none.
  QWidget* GetField(uint16_t id) const;
  std::vector<uint16_t> GetFieldIds() const;
  // The text a field holds now.
  std::string FieldText(uint16_t id) const;

 protected:
  void OnOK() override;

 private:
  struct Field {
    uint16_t id;
    QWidget* widget;
  };
  std::string InitialText(uint16_t field) const;
  CQvRef<CQvAttrObject> m_target;
  const QvBindingRecord* m_binding;
  std::vector<Field> m_fields;
};

// Whether the page's binding serves the object: its type name or second
// type name, or the one its chooser picks from the chooser field's text.
bool QvBindingServes(const QvBindingRecord* binding, CQvAttrObject* target,
                     const std::string& chooserText = {});

// Shows the page for the target and applies it on OK. 1 when it was
// applied; 0 when cancelled, or when the page does not serve the target.
int32_t QvBuildPropertyPage(CQvAttrObject* target, const QV_ATTR_ID_LIST* fields,
                            const QvBindingRecord* binding);
