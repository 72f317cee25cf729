/*
 * Turns a table that binds field ids to attributes into a property form for a graph object, and
 * the form's texts back into attribute values. CQvBindingForm makes a widget for each shown field
 * and remembers the text it started with. Check() turns the changed texts into pending values and
 * Apply() writes them as one undo step, so Apply() has something to write only after a Check()
 * that succeeded. QvBuildPropertyPage adds the form as a tab to the current page host, or runs it
 * in a dialog of its own. QvApplyBindingTexts goes the same way from text to value without
 * widgets.
 */
#include "qvgrc.h"

#include <strings.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QApplication>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gsdoc.h"
#include "gsobject.h"
#include "qvedit.h"
#include "qvexcept.h"
#include "qvgc.h"
#include "qvundogroup.h"
#include "uicmd.h"
#include "uimsgbox.h"

const char* const QV_PALETTE_COLOUR_NAMES[16] = {
    "Black",     "Blue",    "Green",    "Cyan",   "Red",    "Magenta",    "Brown",  "White",
    "Dark Gray", "Lt Blue", "Lt Green", "Lt Cyan", "Lt Red", "Lt Magenta", "Yellow", "Bright White"};
// Entry i is the number of the colour named in entry i above, so the two arrays must keep the same
// length and order: entry 4 is "Red" and 4.
const int16_t QV_PALETTE_COLOUR_NUMBERS[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

namespace {

// The descriptor a field is shown by: its own, else the first attribute
// it is bound to.
const QV_ATTR_DESCRIPTOR* DescriptorOf(const QvBindingRecord* b, uint16_t field) {
  // The field id is first tried as an attribute id. Only when that has no descriptor are the
  // binding's entries searched, and a null binding then gives null.
  if (const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(field)) return d;
  for (uint16_t i = 0; b && i < b->entryCount; ++i)
    if (b->entries[i].field == field)
      if (const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(b->entries[i].attribute)) return d;
  return nullptr;
}

// A field without a descriptor or label is shown by its number. A label that holds "&", ":" or a
// space is kept as written; another is split into words and given a colon, so "XMinimum" becomes
// "X Minimum:".
QString Label(const QV_ATTR_DESCRIPTOR* d, uint16_t field) {
  if (!d || !d->pszLabel) return QString::number(field);
  std::string label = d->pszLabel;
  // A label that is only the script name ("XMinimum") reads as words.
  if (label.find_first_of("&: ") == std::string::npos) {
    std::string words;
    for (size_t i = 0; i < label.size(); ++i) {
      // The character tests of <cctype> are undefined for negative values, which a plain char can
      // have, hence the casts to unsigned char.
      const auto c = static_cast<unsigned char>(label[i]);
      const bool upper = std::isupper(c) || std::isdigit(c);
      // Digits count as capitals here, so a number starts a word but is not split itself: "Axis10"
      // becomes "Axis 10:".
      const bool afterLower = i > 0 && !std::isupper(static_cast<unsigned char>(label[i - 1])) &&
                              !std::isdigit(static_cast<unsigned char>(label[i - 1]));
      // "XLabel": the capital that starts a word after a one-letter one.
      const bool wordAfterCapital = i > 0 && std::isupper(c) && std::isupper(static_cast<unsigned char>(label[i - 1])) &&
                                    i + 1 < label.size() && std::islower(static_cast<unsigned char>(label[i + 1]));
      if ((upper && afterLower) || wordAfterCapital) words += ' ';
      words += label[i];
    }
    label = words + ":";
  }
  return QString::fromStdString(label);
}

// A check box carries its label as its own text and gets no colon. Other kinds get one unless the
// label is empty or already ends in one.
QString LookLabel(const QvFieldLook* look) {
  QString label = QString::fromUtf8(look->label ? look->label : "");
  if (look->kind != QvFieldKind::check && !label.isEmpty() && !label.endsWith(QLatin1Char(':')))
    label += QLatin1Char(':');
  return label;
}

// The swatch of a palette colour, as a list item shows it.
QIcon Swatch(int16_t colour) {
  QPixmap pixmap(28, 14);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  // A negative number stands for no palette colour: it is drawn as a white box with a diagonal
  // line through it.
  if (colour >= 0) {
    p.setBrush(QvColorFromIndex(colour));
  } else {
    p.setBrush(Qt::white);
  }
  // A one-pixel outline covers one pixel more than the size given, so 27 by 13 reaches the last
  // column and row of the 28 by 14 pixmap.
  p.drawRect(0, 0, 27, 13);
  if (colour < 0) p.drawLine(0, 13, 27, 0);
  return QIcon(pixmap);
}

// Gives a refused field the focus, bringing its page forward first when it
// is one tab of a dialog's several.
void FocusField(QWidget* field) {
  // QTabWidget keeps its pages in an inner stacked widget, so the tabs are the grandparent of a
  // page, not its parent. The walk goes on to the top, which also brings forward the outer page
  // when tabs are nested.
  for (QWidget* child = field; child && child->parentWidget(); child = child->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(child->parentWidget()->parentWidget());
        tabs && tabs->indexOf(child) >= 0)
      tabs->setCurrentWidget(child);
  field->setFocus();
}

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Strips spaces and tabs only, and gives an empty string for a text that is all blank.
std::string Trimmed(const std::string& text) {
  const size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
}

// %g keeps six significant digits, so 1234567 reads "1.23457e+06". The rounding does not reach the
// object as long as the user leaves the field alone, since unchanged fields are not applied.
std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// The whole text must be one finite number, apart from blanks around it: " 12 " is taken, while
// "12 pt", an empty text, "inf" and "nan" are refused. On false, *out may already have been
// overwritten, so use it only on true.
bool ParseNumber(const std::string& text, double* out) {
  const size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  const std::string t = text.substr(b, e - b + 1);
  char* end = nullptr;
  *out = std::strtod(t.c_str(), &end);
  return end && *end == '\0' && std::isfinite(*out);
}

// The name the object was registered under; its filing name when it has
// no registration.
std::string RegisteredName(CQvAttrObject* o) {
  CQvTypeRecord* record = o ? o->GetTypeRecord() : nullptr;
  return record ? record->GetTypeName() : (o ? o->GetRegisteredName() : std::string());
}

// A null second name matches nothing, so optional names from a binding can be passed as they are.
bool Same(const std::string& a, const char* b) { return b && strcasecmp(a.c_str(), b) == 0; }

// An attribute that has no descriptor takes a text in the form of the
// value it holds now: a whole number (or yes/no), a number, numbers, a text.
bool FromTextLikeCurrent(CQvAttrObject* object, uint16_t id, const std::string& text,
                         CQvAttrValue& value) {
  // The value held now serves only as a pattern for the form of the text. If the object can't give
  // one, the text is passed on as a string.
  CQvAttrValue now(id);
  if (!now.GetFrom(object)) {
    value.SetString(text);
    return true;
  }
  double n = 0;
  switch (now.GetData().kind) {
    // Yes and On give 1, No and Off give 0, in any case of letters. Otherwise the number must be
    // whole: "3.0" is taken as 3 and "3.5" is refused.
    case QvValueData::integer: {
      const size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
      const std::string t = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
      if (Same(t, "Yes") || Same(t, "On")) n = 1;
      else if (Same(t, "No") || Same(t, "Off")) n = 0;
      else if (!ParseNumber(t, &n) || n != std::trunc(n)) return false;
      value.SetLong(static_cast<int32_t>(n));
      return true;
    }
    case QvValueData::real:
      if (!ParseNumber(text, &n)) return false;
      value.SetDouble(n);
      return true;
    // The text must give as many numbers as the attribute holds now. For a pair, "1, 2" and "1;2"
    // are taken, while "1" and "1 2 3" are refused.
    case QvValueData::numbers: {
      double have[8];
      const int count = now.GetNumbers(have, 8);
      std::string t = text;
      for (char& c : t)
        if (c == ',' || c == ';') c = ' ';
      double got[8];
      int k = 0;
      const char* s = t.c_str();
      while (k < 8) {
        char* end = nullptr;
        const double x = std::strtod(s, &end);
        // strtod leaves end at s when it finds no number, which is the case at the end of the text
        // as well as at a stray character. What is left at s after the loop tells the two apart.
        if (end == s) break;
        got[k++] = x;
        s = end;
      }
      while (*s == ' ' || *s == '\t') ++s;
      if (*s || k != count) return false;
      value.SetNumbers(got, k);
      return true;
    }
    default:
      value.SetString(text);
      return true;
  }
}

bool Shows(const QV_ATTR_ID_LIST* fields, const QvBindingRecord* binding, uint16_t id) {
  // A binding without a chooser has chooserField 0, so id 0 must be turned away before the
  // comparison at the end. The kind field gets no widget even when an entry binds it.
  if (id == 0 || id == binding->kindField) return false;
  for (uint16_t k = 0; k < binding->entryCount; ++k)
    if (binding->entries[k].field == id) return true;
  // The chooser field is shown though no entry need bind it, since its text can decide which type
  // the page is for.
  return id == binding->chooserField;
}

bool HasShownField(const QV_ATTR_ID_LIST* fields, const QvBindingRecord* binding) {
  for (uint16_t i = 0; fields && i < fields->nCount; ++i)
    if (Shows(fields, binding, fields->pIds[i])) return true;
  return false;
}

}  // namespace

// The first look for the field wins. Null means the field has none, and MakeWidget then goes by
// the attribute's descriptor instead.
const QvFieldLook* QvFindFieldLook(const QvBindingRecord* binding, uint16_t field) {
  for (uint16_t i = 0; binding && binding->looks && i < binding->lookCount; ++i)
    if (binding->looks[i].field == field) return &binding->looks[i];
  return nullptr;
}

// Searches in two passes: first the object itself and its parents for the registered type, then
// child 1 of the named list in each container on the same way up. A child of another type is
// passed over and the search goes on to the next parent. Without a type name the answer is the
// starting object, and null means nothing was found.
CQvAttrObject* QvFindBoundObject(CQvAttrObject* from, const char* typeName, const char* listName) {
  if (!from || !typeName) return from;
  for (CQvAttrObject* o = from; o; o = o->GetParent())
    if (Same(RegisteredName(o), typeName)) return o;
  // An entry that names no list is looked up under its type name.
  const char* list = listName ? listName : typeName;
  for (CQvAttrObject* o = from; o; o = o->GetParent())
    if (auto* c = dynamic_cast<CQvGraphObjectContainer*>(o)) {
      CQvObject* child = nullptr;
      if (c->GetChildAt(list, 1, child) && child)
        if (auto* a = dynamic_cast<CQvAttrObject*>(child); a && Same(RegisteredName(a), typeName))
          return a;
    }
  return nullptr;
}

bool QvBindingServes(const QvBindingRecord* binding, CQvAttrObject* target,
                     const std::string& chooserText) {
  // A fixed type name goes before the chooser, which is asked only when there is none. If the type
  // is still empty after that, the binding serves every object.
  if (!binding || !target) return false;
  std::string type = binding->typeName ? binding->typeName : "";
  if (type.empty() && binding->chooser) binding->chooser(chooserText.c_str(), type);
  if (type.empty()) return true;
  // The registered type's name, or the list name the object goes in.
  const std::string own = RegisteredName(target);
  if (own == type || target->GetTypeName() == type) return true;
  return binding->secondTypeName && (own == binding->secondTypeName ||
                                     target->GetTypeName() == binding->secondTypeName);
}

// ---------------------------------------------------------------- the form

CQvBindingForm::CQvBindingForm(CQvAttrObject* target, const QV_ATTR_ID_LIST* fields,
                               const QvBindingRecord* binding, QWidget* parent)
    : QWidget(parent), m_target(target), m_binding(binding) {
  auto* outer = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  outer->addLayout(form);
  // Fields of one group share a frame, placed where its first field falls.
  std::vector<std::pair<std::string, QFormLayout*>> groups;
  // The order of the form comes from the field list, not from the binding's entries. Fields
  // without a group all go into the form at the top, and the frames follow below it in the order
  // of their first fields.
  for (uint16_t i = 0; fields && binding && i < fields->nCount; ++i) {
    const uint16_t id = fields->pIds[i];
    if (!Shows(fields, binding, id)) continue;
    const QvFieldLook* look = QvFindFieldLook(binding, id);
    if (look && look->kind == QvFieldKind::omitted) continue;
    const std::string initial = InitialText(id);
    QWidget* widget = MakeWidget(id, look, initial);
    // The widget can be found by its field id through this name: field 12 is "field12".
    widget->setObjectName(QStringLiteral("field%1").arg(id));
    QFormLayout* into = form;
    if (look && look->group) {
      // Groups are matched by their text, so the fields of one frame need not stand next to each
      // other in the list.
      auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& x) { return x.first == look->group; });
      if (g == groups.end()) {
        auto* box = new QGroupBox(QString::fromUtf8(look->group), this);
        box->setObjectName(QStringLiteral("group%1").arg(groups.size() + 1));
        auto* inner = new QFormLayout(box);
        outer->addWidget(box);
        groups.emplace_back(look->group, inner);
        // Adding to the vector may move its storage, which makes the old iterator invalid, so it
        // is taken afresh.
        g = groups.end() - 1;
      }
      into = g->second;
    }
    if (qobject_cast<QCheckBox*>(widget)) {
      into->addRow(QString(), widget);
    } else {
      const QString label = look ? LookLabel(look) : Label(DescriptorOf(binding, id), id);
      into->addRow(label, widget);
      // With a buddy set, a shortcut marked by "&" in the label moves the focus to this widget.
      if (auto* l = qobject_cast<QLabel*>(into->labelForField(widget))) l->setBuddy(widget);
    }
    // The field has to be in m_fields before FieldText is asked, because FieldText finds the
    // widget there. The start text is read back from the widget and not copied from initial, as
    // the two can differ: an attribute that reads "Yes" comes back from a check box as "1" and
    // would otherwise count as changed.
    m_fields.push_back({id, widget, {}, look});
    // What the user leaves as it was shown changes nothing.
    m_fields.back().initial = FieldText(id);
  }
  outer->addStretch();
}

// A look decides the widget alone when the field has one; otherwise the descriptor does. Where
// neither offers a list of choices, the field becomes a plain line edit.
QWidget* CQvBindingForm::MakeWidget(uint16_t id, const QvFieldLook* look, const std::string& initial) {
  if (look) {
    const auto item = [look](int i) { return std::string(look->items[i]); };
    // An item is what the user sees, and the text at the same index is what it stands for. Without
    // a table of texts the item stands for itself.
    const auto text = [look](int i) { return std::string(look->texts ? look->texts[i] : look->items[i]); };
    switch (look->kind) {
      case QvFieldKind::check: {
        auto* box = new QCheckBox(LookLabel(look), this);
        double n = 0;
        // A number is checked when it is not zero. A text that is no number is checked only when
        // it says "Yes".
        box->setChecked(ParseNumber(initial, &n) ? n != 0 : SameText(Trimmed(initial), "Yes"));
        return box;
      }
      case QvFieldKind::choice:
      case QvFieldKind::colour:
      case QvFieldKind::number:
        if (look->items && look->itemCount) {
          auto* combo = new QComboBox(this);
          // A number or one of its words ("Auto"): the number is typed.
          combo->setEditable(look->kind == QvFieldKind::number);
          // The start value is compared with the texts the items stand for, not with the items
          // shown, and the first match is kept.
          int at = -1;
          for (int i = 0; i < look->itemCount; ++i) {
            const QString shown = QString::fromStdString(item(i));
            if (look->kind == QvFieldKind::colour)
              combo->addItem(Swatch(look->swatches ? look->swatches[i] : static_cast<int16_t>(i)), shown);
            else
              combo->addItem(shown);
            if (at < 0 && SameText(text(i), Trimmed(initial))) at = i;
          }
          // A combo box selects its first item by itself when it is filled. So an unmatched value
          // has to be handled: a number field shows it as typed text, and a fixed list shows no
          // item instead of a wrong one.
          if (at >= 0) combo->setCurrentIndex(at);
          else if (combo->isEditable()) combo->setEditText(QString::fromStdString(initial));
          else combo->setCurrentIndex(-1);
          return combo;
        }
        break;
      case QvFieldKind::readOnly: {
        auto* edit = new QLineEdit(QString::fromStdString(initial), this);
        edit->setReadOnly(true);
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 36);
        return edit;
      }
      case QvFieldKind::text:
      case QvFieldKind::omitted:
        break;
    }
    return new QLineEdit(QString::fromStdString(initial), this);
  }
  const QV_ATTR_DESCRIPTOR* d = DescriptorOf(m_binding, id);
  // A field that is only a text for the command takes the choices of the
  // attribute it sets.
  if (d && d->values.m_kind != QvValuesSpec::list)
    for (uint16_t k = 0; m_binding && k < m_binding->entryCount; ++k)
      if (m_binding->entries[k].field == id && !m_binding->entries[k].converter) {
        const QV_ATTR_DESCRIPTOR* a = QvFindAttributeDescriptor(m_binding->entries[k].attribute);
        if (a && a->values.m_kind == QvValuesSpec::list) d = a;
        break;
      }
  CStringArray choices;
  CQvRef<CQvAttrInfo> info(d ? QvFindAttributeInfo(d->nId) : nullptr);
  if (info && d->values.m_kind == QvValuesSpec::list && info->GetChoices(choices, "")) {
    auto* combo = new QComboBox(this);
    // A number or its special words ("Auto"): the number is typed.
    const bool typed = d->nKind == QV_KIND_AUTO_NUMBER;
    combo->setEditable(typed);
    // A colour list shows each colour's swatch.
    const QV_CHOICE_LIST* list = d->values.m_pList;
    // The number a choice stands for picks its swatch, not its place in the list, so a colour list
    // may be in any order.
    const bool colours = d->nKind == QV_KIND_LINE_COLOR && list;
    for (int c = 0; c < choices.GetSize(); ++c) {
      const QString shown = QString::fromStdString(choices[c]);
      if (colours) combo->addItem(Swatch(static_cast<int16_t>(QvChoiceValue(list, c))), shown);
      else combo->addItem(shown);
    }
    // MatchFixedString compares whole texts and ignores case.
    const int at = combo->findText(QString::fromStdString(initial), Qt::MatchFixedString);
    if (at >= 0) combo->setCurrentIndex(at);
    else if (typed) combo->setEditText(QString::fromStdString(initial));
    return combo;
  }
  return new QLineEdit(QString::fromStdString(initial), this);
}

QWidget* CQvBindingForm::GetField(uint16_t id) const {
  for (const Field& f : m_fields)
    if (f.id == id) return f.widget;
  return nullptr;
}

std::vector<uint16_t> CQvBindingForm::GetFieldIds() const {
  std::vector<uint16_t> ids;
  for (const Field& f : m_fields) ids.push_back(f.id);
  return ids;
}

// Gives the text a field stands for, in the form used both for comparing with the start text and
// for making values. A check box gives "1" or "0", and an unknown id gives an empty string.
std::string CQvBindingForm::FieldText(uint16_t id) const {
  QWidget* w = GetField(id);
  const Field* f = nullptr;
  for (const Field& x : m_fields)
    if (x.id == id) f = &x;
  const QvFieldLook* look = f ? f->look : nullptr;
  if (auto* b = qobject_cast<QCheckBox*>(w)) return b->isChecked() ? "1" : "0";
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    // An item stands for its text; a typed number is itself.
    if (look && look->items) {
      // The shown item is turned into its text here, the reverse of the search in MakeWidget. If
      // two items look the same, the first one's text is taken.
      const std::string now = c->currentText().toStdString();
      for (int i = 0; i < look->itemCount; ++i)
        if (now == look->items[i]) return look->texts ? look->texts[i] : look->items[i];
      return now;
    }
    return c->currentText().toStdString();
  }
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
  return {};
}

// The look's taken function is the way back from its shown function: shown puts the attribute into
// the field's terms, and taken puts the field's text into a form the entries can use.
std::string CQvBindingForm::TakenText(const Field& f) const {
  const std::string text = FieldText(f.id);
  return f.look && f.look->taken ? f.look->taken(text) : text;
}

// Tests the number fields before any value is made and stops at the first that is refused, with a
// message and the field's text selected for retyping.
bool CQvBindingForm::CheckNumbers() {
  for (const Field& f : m_fields) {
    if (!f.look || f.look->kind != QvFieldKind::number) continue;
    const std::string text = Trimmed(FieldText(f.id));
    // A field left as it was is not measured, so an object that already holds a number outside the
    // limits does not block OK.
    if (text == Trimmed(f.initial)) continue;
    bool word = false;
    // A word from the list, such as "Auto", passes without being read as a number. It is compared
    // by the text it stands for, because FieldText has already turned the item into that.
    for (int i = 0; f.look->items && i < f.look->itemCount; ++i)
      if (SameText(text, f.look->texts ? f.look->texts[i] : f.look->items[i])) word = true;
    if (word) continue;
    double n = 0;
    std::string message;
    // A whole-number field is tested by value and not by spelling, so "2.0" passes and "2.5" does
    // not.
    if (!ParseNumber(text, &n) || (f.look->whole && n != std::trunc(n))) {
      message = f.look->whole ? "Please enter an integer." : "Please enter a number.";
    } else if (n < f.look->low || n > f.look->high) {
      message = "Please enter a number between " + Number(f.look->low) + " and " + Number(f.look->high) + ".";
    }
    if (message.empty()) continue;
    QvReportError(QV_MSG_GENERIC, message.c_str(), -1, -1);
    FocusField(f.widget);
    if (auto* e = qobject_cast<QLineEdit*>(f.widget)) e->selectAll();
    if (auto* c = qobject_cast<QComboBox*>(f.widget); c && c->lineEdit()) c->lineEdit()->selectAll();
    return false;
  }
  return true;
}

std::string CQvBindingForm::InitialFieldText(uint16_t id) const {
  for (const Field& f : m_fields)
    if (f.id == id) return f.initial;
  return {};
}

// An entry without a type name belongs to the form's own object; another is looked up from there,
// and the result may be null.
CQvAttrObject* CQvBindingForm::ObjectOf(const QvBindingEntry& e) const {
  return e.typeName ? QvFindBoundObject(m_target.get(), e.typeName, e.listName) : m_target.get();
}

std::string CQvBindingForm::InitialText(uint16_t field) const {
  const QvFieldLook* look = QvFindFieldLook(m_binding, field);
  // The first entry of the field tells what it shows.
  for (uint16_t k = 0; m_binding && k < m_binding->entryCount; ++k) {
    const QvBindingEntry& e = m_binding->entries[k];
    // When several entries bind one field, the look can name the attribute to read. Otherwise the
    // first entry of the field is used.
    if (e.field != field || (look && look->from && e.attribute != look->from)) continue;
    CQvAttrObject* object = ObjectOf(e);
    CQvAttrValue v(e.attribute);
    if (!object || !v.GetFrom(object)) return {};
    std::string text;
    // A negative component means the whole attribute.
    if (e.component < 0) {
      v.ToText(text);
      // A pair kept by an attribute whose id also names a text parameter
      // reads as its numbers.
      double n[3];
      // The numbers are used only when the attribute gave no text: a pair of 1 and 2.5 then reads
      // "1, 2.5".
      const int count = text.empty() ? v.GetNumbers(n, 3) : 0;
      for (int i = 0; i < count; ++i) text += (i ? ", " : "") + Number(n[i]);
    } else {
      double n[3];
      const int count = v.GetNumbers(n, 3);
      // With the pair 3 and 7, component 1 shows "7". A component the value does not have leaves
      // the text empty.
      if (e.component < count) text = Number(n[e.component]);
    }
    // A look shows the attribute in the field's own terms.
    if (look && look->shown) return look->shown(object, text);
    if (look && look->kind == QvFieldKind::readOnly) return text;
    // A converter that would rewrite the attribute's own text reads the
    // field in another form (a radius for a size, an index for a choice):
    // the field starts empty, meaning "as it is", rather than show a number
    // the converter would turn into another value.
    if (e.converter) {
      // The converter is tried on a copy. The text is shown only if it comes back accepted and
      // unchanged.
      std::string probe = text;
      if (!e.converter(e.attribute, 0, probe) || probe != text) return {};
    }
    return text;
  }
  return {};
}

namespace {

// The values of the entries whose field has a text, per object; on a text
// that is no value, false and the entry and text (nothing made then).
bool MakeValues(CQvAttrObject* target, const QvBindingRecord* binding,
                const std::function<const char*(uint16_t)>& textOf, std::vector<QvPendingValues>& out,
                const QvBindingEntry** failed, std::string& failedText) {
  // The result is all or nothing: out is emptied here and again on a refused text, so the caller
  // never applies half a form.
  out.clear();
  for (uint16_t k = 0; binding && k < binding->entryCount; ++k) {
    const QvBindingEntry& e = binding->entries[k];
    const char* given = textOf(e.field);
    // Null means "leave this field alone". An empty string is a text like any other and goes on to
    // be converted.
    if (!given) continue;
    std::string text = given;
    // A converter may rewrite the text for its attribute, or return false to pass the entry over
    // without an error. Each entry works on its own copy, so several entries can bind one field
    // and each convert it in its own way.
    if (e.converter && !e.converter(e.attribute, 0, text)) continue;
    CQvAttrObject* object = e.typeName ? QvFindBoundObject(target, e.typeName, e.listName) : target;
    if (!object) continue;
    // Values are gathered by object, so an object that several entries lead to gets all its values
    // in one call later.
    auto p = std::find_if(out.begin(), out.end(),
                          [&](const QvPendingValues& x) { return x.object.get() == object; });
    if (p == out.end()) {
      out.push_back({CQvRef<CQvAttrObject>(object), {}});
      p = out.end() - 1;
    }
    CQvRef<CQvAttrValue> v;
    // A value already made for this attribute takes the next component.
    for (auto& made : p->values)
      if (made->GetId() == e.attribute) v = made;
    // Only a new component value is filled from the object. One already made for this attribute
    // holds components set by earlier entries, and reading it again would lose them.
    const bool fresh = !v;
    if (fresh) {
      v = new CQvAttrValue(e.attribute);
      if (e.component >= 0) v->GetFrom(object);
    }
    bool ok;
    if (e.component < 0) {
      // The binding's own reader goes first, then the attribute's descriptor. An attribute with
      // neither is read in the form of the value it holds now.
      if (binding->valueFromText)
        ok = binding->valueFromText(object, e.attribute, -1, text, *v);
      else if (QvFindAttributeDescriptor(e.attribute))
        ok = v->FromText(text.c_str());
      else
        ok = FromTextLikeCurrent(object, e.attribute, text, *v);
    } else {
      double n[3] = {0, 0, 0};
      // The other components are kept: with 3 and 7 held, "9" for component 1 gives 3 and 9. The
      // count grows if the component lies beyond what is held, so component 2 on a pair makes
      // three numbers.
      const int count = std::max(v->GetNumbers(n, 3), e.component + 1);
      double x;
      // The component is tested before it is used as an index, as n has room for three.
      ok = ParseNumber(text, &x) && e.component < 3;
      if (ok) {
        n[e.component] = x;
        v->SetNumbers(n, count);
      }
    }
    if (!ok) {
      out.clear();
      *failed = &e;
      failedText = text;
      return false;
    }
    // A value that was found and not made is already in the list, and adding it again would apply
    // it twice.
    if (fresh) p->values.push_back(v);
  }
  return true;
}

// The attribute is named by its label, else by its descriptor's name, else by the field's number,
// so the message always has something to call it.
void ReportRefused(const QvBindingRecord* binding, const QvBindingEntry& e, const std::string& text) {
  const QV_ATTR_DESCRIPTOR* d = DescriptorOf(binding, e.field);
  CQvRef<CQvAttrInfo> info(d ? QvFindAttributeInfo(d->nId) : nullptr);
  std::string name = info ? info->GetCleanLabel() : std::string();
  if (name.empty() && d && d->pszName) name = d->pszName;
  if (name.empty()) name = std::to_string(e.field);
  const char* inserts[] = {text.c_str(), name.c_str()};
  QvReportErrorArgs(9015, -1, -1, inserts, 2);
}

int16_t ApplyPending(std::vector<QvPendingValues> pending) {
  // Nothing to change counts as success. The return is also needed because the step below takes
  // its name from the first object.
  if (pending.empty()) return 1;
  // Several objects (the axes and their graph): one step for all of them.
  int16_t all = 1;
  CQvUndoGroup step("Change " + pending.front().object->GetTypeName());
  for (QvPendingValues& p : pending) {
    std::vector<CQvAttrValue*> raw;
    // The plain pointers are borrowed from the references in pending, which outlive the call.
    for (auto& v : p.values) raw.push_back(v.get());
    // An object that refuses its values does not stop the others. It only turns the result to 0.
    if (!QvApplyValues(p.object.get(), raw.data(), static_cast<int>(raw.size()))) all = 0;
  }
  return all;
}

}  // namespace

bool CQvBindingForm::Check() {
  // Every entry is made into its value first, so one refused text changes
  // nothing; what the user left as shown is not applied.
  if (!CheckNumbers()) return false;
  for (const Field& f : m_fields) {
    // The accepts test is skipped for an unchanged field and gets the taken text, the same text
    // that MakeValues will see.
    if (!f.look || !f.look->accepts || FieldText(f.id) == f.initial) continue;
    if (f.look->accepts(m_target.get(), TakenText(f))) continue;
    FocusField(f.widget);
    if (auto* e = qobject_cast<QLineEdit*>(f.widget)) e->selectAll();
    return false;
  }
  // MakeValues is handed pointers into these strings. The vector gets its full size here and is
  // not resized afterwards, so they stay valid during the call.
  std::vector<std::string> texts(m_fields.size());
  auto textOf = [&](uint16_t id) -> const char* {
    for (size_t i = 0; i < m_fields.size(); ++i)
      if (m_fields[i].id == id) {
        const Field& f = m_fields[i];
        // Null makes MakeValues pass the field over, which is how unchanged and read-only fields
        // stay out of the pending values.
        if (FieldText(id) == f.initial || (f.look && f.look->kind == QvFieldKind::readOnly)) return nullptr;
        texts[i] = TakenText(f);
        return texts[i].c_str();
      }
    return nullptr;
  };
  const QvBindingEntry* failed = nullptr;
  std::string text;
  // On success m_pending holds the values until Apply() takes them. Nothing has been written to
  // the object yet.
  if (MakeValues(m_target.get(), m_binding, textOf, m_pending, &failed, text)) return true;
  ReportRefused(m_binding, *failed, text);
  if (QWidget* w = GetField(failed->field)) FocusField(w);
  return false;
}

int16_t CQvBindingForm::Apply() {
  // The pending values are moved out first, so a second Apply() without a new Check() writes
  // nothing and returns 1. The clear() is there because a moved-from vector is not promised to be
  // empty.
  std::vector<QvPendingValues> pending = std::move(m_pending);
  m_pending.clear();
  return ApplyPending(std::move(pending));
}

// Applies texts from a callback, which returns null for a field it has no text for. Each text is
// copied as soon as it is returned, so the pointer need not last beyond that. A null argument or a
// refused text gives 0 with nothing applied.
int16_t QvApplyBindingTexts(CQvAttrObject* target, const QvBindingRecord* binding,
                            const std::function<const char*(uint16_t field)>& textOf) {
  if (!target || !binding) return 0;
  std::vector<QvPendingValues> pending;
  const QvBindingEntry* failed = nullptr;
  std::string text;
  if (!MakeValues(target, binding, textOf, pending, &failed, text)) {
    ReportRefused(binding, *failed, text);
    return 0;
  }
  return ApplyPending(std::move(pending));
}

// ---------------------------------------------------------------- the dialog

CQvBindingPage::CQvBindingPage(CQvAttrObject* target, const QV_ATTR_ID_LIST* fields,
                               const QvBindingRecord* binding, QWidget* parent)
    : CUiDialog(parent), m_form(new CQvBindingForm(target, fields, binding, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_form);
  // Each field's widget is registered with the dialog under its field id.
  for (uint16_t id : m_form->GetFieldIds()) SetControl(id, m_form->GetField(id));
  auto* buttons = new QDialogButtonBox(this);
  layout->addWidget(buttons);
  buttons->addButton(AddButton(vexo::ui::ID_OK, tr("OK"), true), QDialogButtonBox::AcceptRole);
  buttons->addButton(AddButton(vexo::ui::ID_CANCEL, tr("Cancel")), QDialogButtonBox::RejectRole);
}

void CQvBindingPage::OnOK() {
  // A refused field keeps the dialog open, with the focus where Check() put it.
  if (!m_form->Check()) return;
  m_form->Apply();
  EndDialog(vexo::ui::ID_OK);
}

// ---------------------------------------------------------------- building

namespace {

// A page as one tab of an object's command dialog.
class CHostedBindingPage : public CQvHostedPage {
 public:
  explicit CHostedBindingPage(CQvBindingForm* form) : m_form(form) {}
  QWidget* GetWidget() override { return m_form; }
  bool CheckFields() override { return m_form->Check(); }
  int16_t ApplyFields() override { return m_form->Apply(); }

 private:
  CQvBindingForm* m_form;  // owned by the dialog's tabs
};

std::string ChooserText(CQvAttrObject* target, const QV_ATTR_ID_LIST* fields,
                        const QvBindingRecord* binding) {
  if (!binding->chooserField) return {};
  // The chooser's text is read from a temporary form that is never shown, so it is the text the
  // real form would start with. Without a chooser field no form is built.
  CQvBindingForm probe(target, fields, binding);
  return probe.FieldText(binding->chooserField);
}

// The object a page of the dialog edits: the dialog's object when the page
// is of its type, else the graph's child the page is found in.
CQvAttrObject* OfferedObject(CQvAttrObject* target, const QV_ATTR_ID_LIST* fields,
                             const QvBindingRecord* binding) {
  std::string type = binding->typeName ? binding->typeName : "";
  if (type.empty() && binding->chooser)
    binding->chooser(ChooserText(target, fields, binding).c_str(), type);
  // A page with no type, even after asking the chooser, is not offered at all. This differs from
  // QvBindingServes, where an empty type serves every object.
  if (type.empty()) return nullptr;
  const std::string own = RegisteredName(target);
  if (Same(own, type.c_str()) || Same(own, binding->secondTypeName)) return target;
  // A child is looked for only when the binding names its list; the type name does not stand in
  // for it as it does in QvFindBoundObject.
  if (!binding->listName) return nullptr;
  if (auto* c = dynamic_cast<CQvGraphObjectContainer*>(target)) {
    CQvObject* child = nullptr;
    if (c->GetChildAt(binding->listName, 1, child) && child)
      if (auto* a = dynamic_cast<CQvAttrObject*>(child); a && Same(RegisteredName(a), type.c_str()))
        return a;
  }
  return nullptr;
}

}  // namespace

// The result depends on the way taken. With a page host, 1 means a page was added and says nothing
// of what the user does with it later. Without one, the dialog runs here and 1 means it was closed
// with OK. Null arguments or a page that does not fit the object give 0.
int32_t QvBuildPropertyPage(CQvAttrObject* target, const QV_ATTR_ID_LIST* fields,
                            const QvBindingRecord* binding) {
  if (!target || !fields || !binding) return 0;
  if (CQvPageHost* host = CQvPageHost::Current()) {
    CQvAttrObject* object = OfferedObject(target, fields, binding);
    // A page without a field to show is left out, so the dialog gets no empty tab.
    if (!object || !HasShownField(fields, binding)) return 0;
    auto* form = new CQvBindingForm(object, fields, binding);
    host->AddPage({}, std::make_unique<CHostedBindingPage>(form));
    return 1;
  }
  if (!QvBindingServes(binding, target, ChooserText(target, fields, binding))) return 0;
  CQvBindingPage page(target, fields, binding);
  return page.DoModal() == vexo::ui::ID_OK ? 1 : 0;
}

int16_t QvShowOwnAttributes(CQvAttrObject* target) {
  if (!target) return 0;
  // The reference keeps the object alive while the modal dialog runs.
  CQvRef<CQvAttrObject> keep(target);
  // The readable attributes of the object's map, the class's own first.
  std::vector<uint16_t> ids;
  // The walk goes from the class's own map down the chain of base maps; an entry with id 0 ends
  // each map.
  for (const QV_IDMAP* map = target->GetAttributeMap(); map; map = map->pBaseMap)
    for (const QV_IDMAP_ENTRY* e = map->pEntries; e && e->nId; ++e) {
      // A map holds an attribute's reading entry at its id plus QV_IDMAP_READ_BASE. Ids from
      // QV_IDMAP_WRITE_BASE up are not reading entries and are passed over.
      if (e->nId < QV_IDMAP_READ_BASE || e->nId >= QV_IDMAP_WRITE_BASE) continue;
      const auto id = static_cast<uint16_t>(e->nId - QV_IDMAP_READ_BASE);
      const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(id);
      if (!d || !d->pszLabel || !*d->pszLabel) continue;
      // An attribute listed by both a class and its base is taken once, at the place the class
      // gives it.
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
  if (ids.empty()) return 0;
  std::vector<QvBindingEntry> entries;
  // Each attribute is its own field here, whole and without a converter, so the descriptor of the
  // field is that of the attribute.
  for (uint16_t id : ids) entries.push_back({id, id, -1, nullptr});
  const std::string type = target->GetTypeName();
  QvBindingRecord binding{};
  // The binding and the field list only point into local variables. That holds because the dialog
  // is modal and the page is gone before they are.
  binding.entries = entries.data();
  binding.entryCount = static_cast<uint16_t>(entries.size());
  binding.typeName = type.c_str();
  const QV_ATTR_ID_LIST fields{static_cast<uint16_t>(ids.size()), ids.data()};
  CQvBindingPage page(target, &fields, &binding, QApplication::activeWindow());
  page.setWindowTitle(QString::fromStdString(QvPropertiesTitle(target)));
  page.setObjectName(QStringLiteral("ownAttributesPage"));
  return page.DoModal() == vexo::ui::ID_OK ? 1 : 0;
}

namespace {

// The object's kind as its properties page names it ("Polar Graph").
std::string KindOf(CQvAttrObject* target) {
  CQvTypeRecord* record = target->GetTypeRecord();
  std::string kind = record ? record->GetDisplayName() : std::string();
  if (kind.empty()) kind = target->GetTypeName();
  // A caption named for the command that makes the object ("Insert
  // Picture") names its kind after the verb.
  const std::string verb = "Insert ";
  // The length test leaves a caption that is nothing but the verb as it is, so the kind does not
  // become empty. The same goes for the tail below: "Polar Graph Properties" becomes "Polar
  // Graph".
  if (kind.size() > verb.size() && kind.compare(0, verb.size(), verb) == 0) kind = kind.substr(verb.size());
  const std::string tail = " Properties";
  if (kind.size() > tail.size() && kind.compare(kind.size() - tail.size(), tail.size(), tail) == 0)
    kind.resize(kind.size() - tail.size());
  return kind;
}

// The object's name; an unnamed one (a graph, axes, a plot) goes by the
// name of the sheet it is on.
std::string NameOf(CQvAttrObject* target) {
  std::string name = target->GetName();
  if (name.empty())
    if (auto* o = dynamic_cast<CQvGraphDocObject*>(target))
      if (CQvGraphDocument* doc = o->GetDocument()) name = doc->GetName();
  return name;
}

}  // namespace

std::string QvPropertiesTitle(CQvAttrObject* target) {
  if (!target) return {};
  const std::string name = NameOf(target);
  // A "Polar Graph" on a sheet named "Sheet1" gives "Polar Graph Properties - Sheet1"; with no
  // name to show, the dash is dropped too.
  return KindOf(target) + " Properties" + (name.empty() ? std::string() : " - " + name);
}

std::string QvPropertiesStepName(CQvAttrObject* target) {
  if (!target) return {};
  const std::string name = NameOf(target);
  // The same object gives "Change Polar Graph Sheet1" as the name of its undo step.
  return "Change " + KindOf(target) + (name.empty() ? std::string() : " " + name);
}

int16_t QvShowGraphObjectProperties(CQvAttrObject* target) {
  if (!target) return 0;
  // Holds the object for as long as its properties dialog is open.
  CQvRef<CQvAttrObject> keep(target);
  return QvShowPropertiesDialog(target, nullptr, QvPropertiesTitle(target),
                                QvPropertiesStepName(target));
}
