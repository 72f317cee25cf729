#include "qvgrc.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "qvedit.h"
#include "qvexcept.h"
#include "uicmd.h"
#include "uimsgbox.h"

namespace {

// The descriptor a field is shown by: its own, else the first attribute
// it is bound to.
const QV_ATTR_DESCRIPTOR* DescriptorOf(const QvBindingRecord* b, uint16_t field) {
  if (const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(field)) return d;
  for (uint16_t i = 0; b && i < b->entryCount; ++i)
    if (b->entries[i].field == field)
      if (const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(b->entries[i].attribute)) return d;
  return nullptr;
}

QString Label(const QV_ATTR_DESCRIPTOR* d, uint16_t field) {
  if (!d || !d->pszLabel) return QString::number(field);
  QString t = QString::fromUtf8(d->pszLabel);
  return t;
}

std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

bool ParseNumber(const std::string& text, double* out) {
  const size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  const std::string t = text.substr(b, e - b + 1);
  char* end = nullptr;
  *out = std::strtod(t.c_str(), &end);
  return end && *end == '\0' && std::isfinite(*out);
}

}  // namespace

bool QvBindingServes(const QvBindingRecord* binding, CQvAttrObject* target,
                     const std::string& chooserText) {
  if (!binding || !target) return false;
  std::string type = binding->typeName ? binding->typeName : "";
  if (type.empty() && binding->chooser) binding->chooser(chooserText.c_str(), type);
  if (type.empty()) return true;
  // The registered type's name, or the list name the object goes in.
  CQvTypeRecord* record = target->GetTypeRecord();
  const std::string own = record ? record->GetTypeName() : target->GetRegisteredName();
  if (own == type || target->GetTypeName() == type) return true;
  return binding->secondTypeName && (own == binding->secondTypeName ||
                                     target->GetTypeName() == binding->secondTypeName);
}

CQvBindingPage::CQvBindingPage(CQvAttrObject* target, const QV_ATTR_ID_LIST* fields,
                               const QvBindingRecord* binding, QWidget* parent)
    : CUiDialog(parent), m_target(target), m_binding(binding) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  for (uint16_t i = 0; fields && i < fields->nCount; ++i) {
    const uint16_t id = fields->pIds[i];
    if (id == 0 || (binding && id == binding->kindField)) continue;
    bool bound = false;
    for (uint16_t k = 0; binding && k < binding->entryCount; ++k)
      bound = bound || binding->entries[k].field == id;
    if (!bound && !(binding && id == binding->chooserField)) continue;
    const QV_ATTR_DESCRIPTOR* d = DescriptorOf(binding, id);
    const std::string initial = InitialText(id);
    QWidget* widget;
    CStringArray choices;
    CQvRef<CQvAttrInfo> info(d ? QvFindAttributeInfo(d->nId) : nullptr);
    if (info && d->values.m_kind == QvValuesSpec::list && info->GetChoices(choices, "")) {
      auto* combo = new QComboBox(this);
      for (int c = 0; c < choices.GetSize(); ++c) combo->addItem(QString::fromStdString(choices[c]));
      const int at = combo->findText(QString::fromStdString(initial), Qt::MatchFixedString);
      if (at >= 0) combo->setCurrentIndex(at);
      widget = combo;
    } else {
      widget = new QLineEdit(QString::fromStdString(initial), this);
    }
    form->addRow(Label(d, id), widget);
    SetControl(id, widget);
    m_fields.push_back({id, widget});
  }
  auto* buttons = new QDialogButtonBox(this);
  layout->addWidget(buttons);
  buttons->addButton(AddButton(vexo::ui::ID_OK, tr("OK"), true), QDialogButtonBox::AcceptRole);
  buttons->addButton(AddButton(vexo::ui::ID_CANCEL, tr("Cancel")), QDialogButtonBox::RejectRole);
}

QWidget* CQvBindingPage::GetField(uint16_t id) const {
  for (const Field& f : m_fields)
    if (f.id == id) return f.widget;
  return nullptr;
}

std::vector<uint16_t> CQvBindingPage::GetFieldIds() const {
  std::vector<uint16_t> ids;
  for (const Field& f : m_fields) ids.push_back(f.id);
  return ids;
}

std::string CQvBindingPage::FieldText(uint16_t id) const {
  QWidget* w = GetField(id);
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
  return {};
}

std::string CQvBindingPage::InitialText(uint16_t field) const {
  // The first entry of the field tells what it shows.
  for (uint16_t k = 0; m_binding && k < m_binding->entryCount; ++k) {
    const QvBindingEntry& e = m_binding->entries[k];
    if (e.field != field) continue;
    CQvAttrValue v(e.attribute);
    if (!v.GetFrom(m_target.get())) return {};
    std::string text;
    if (e.component < 0) {
      v.ToText(text);
      return text;
    }
    double n[3];
    const int count = v.GetNumbers(n, 3);
    return e.component < count ? Number(n[e.component]) : std::string();
  }
  return {};
}

void CQvBindingPage::OnOK() {
  // Every entry is made into its value first, so one refused text changes
  // nothing.
  std::vector<CQvRef<CQvAttrValue>> values;
  for (uint16_t k = 0; m_binding && k < m_binding->entryCount; ++k) {
    const QvBindingEntry& e = m_binding->entries[k];
    if (!GetField(e.field)) continue;
    std::string text = FieldText(e.field);
    if (e.converter && !e.converter(e.attribute, 0, text)) continue;
    CQvRef<CQvAttrValue> v;
    // A value already made for this attribute takes the next component.
    for (auto& made : values)
      if (made->GetId() == e.attribute) v = made;
    const bool fresh = !v;
    if (fresh) {
      v = new CQvAttrValue(e.attribute);
      if (e.component >= 0) v->GetFrom(m_target.get());
    }
    bool ok;
    if (e.component < 0) {
      ok = v->FromText(text.c_str());
    } else {
      double n[3] = {0, 0, 0};
      const int count = std::max(v->GetNumbers(n, 3), e.component + 1);
      double x;
      ok = ParseNumber(text, &x) && e.component < 3;
      if (ok) {
        n[e.component] = x;
        v->SetNumbers(n, count);
      }
    }
    if (!ok) {
      const QV_ATTR_DESCRIPTOR* d = DescriptorOf(m_binding, e.field);
      CQvRef<CQvAttrInfo> info(d ? QvFindAttributeInfo(d->nId) : nullptr);
      std::string name = info ? info->GetCleanLabel() : std::string();
      if (name.empty()) name = std::to_string(e.field);
      const char* inserts[] = {text.c_str(), name.c_str()};
      QvReportErrorArgs(9015, -1, -1, inserts, 2);
      if (QWidget* w = GetField(e.field)) w->setFocus();
      return;
    }
    if (fresh) values.push_back(v);
  }
  std::vector<CQvAttrValue*> raw;
  for (auto& v : values) raw.push_back(v.get());
  if (!raw.empty()) QvApplyValues(m_target.get(), raw.data(), static_cast<int>(raw.size()));
  EndDialog(vexo::ui::ID_OK);
}

int32_t QvBuildPropertyPage(CQvAttrObject* target, const QV_ATTR_ID_LIST* fields,
                            const QvBindingRecord* binding) {
  if (!target || !fields || !binding) return 0;
  std::string chooserText;
  if (binding->chooserField) {
    CQvBindingPage probe(target, fields, binding);
    chooserText = probe.FieldText(binding->chooserField);
  }
  if (!QvBindingServes(binding, target, chooserText)) return 0;
  CQvBindingPage page(target, fields, binding);
  return page.DoModal() == vexo::ui::ID_OK ? 1 : 0;
}
