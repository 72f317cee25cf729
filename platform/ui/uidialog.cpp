/*
 * Moves values between a dialog's variables and its Qt controls, and runs the dialog's life from
 * first show to result. Controls are registered under ids with SetControl or AddButton; UpdateData
 * then makes one exchange object and passes it to the virtual DoDataExchange, where the same calls
 * load or save depending on the direction. The first show loads the controls through OnInitDialog.
 * OK saves them and ends the dialog only if no check failed, while cancelling ends it without
 * saving.
 */
#include "uidialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "uicmd.h"
#include "uimsgbox.h"

namespace vexo::ui {

namespace {
std::string ReadText(QWidget* w) {
  if (auto* e = dynamic_cast<QLineEdit*>(w)) return e->text().toStdString();
  if (auto* t = dynamic_cast<QTextEdit*>(w)) return t->toPlainText().toStdString();
  if (auto* c = dynamic_cast<QComboBox*>(w)) return c->currentText().toStdString();
  if (auto* b = dynamic_cast<QAbstractButton*>(w)) return b->text().toStdString();
  // Null and other kinds of widget read as empty text.
  return {};
}

void WriteText(QWidget* w, const std::string& text) {
  QString s = QString::fromStdString(text);
  if (auto* e = dynamic_cast<QLineEdit*>(w)) e->setText(s);
  else if (auto* t = dynamic_cast<QTextEdit*>(w)) t->setPlainText(s);
  else if (auto* c = dynamic_cast<QComboBox*>(w)) {
    int i = c->findText(s);
    // An exact match selects the entry. Without one, an editable combo box takes the text as
    // typed, and a fixed list keeps its selection.
    if (i >= 0) c->setCurrentIndex(i);
    else if (c->isEditable()) c->setEditText(s);
  } else if (auto* b = dynamic_cast<QAbstractButton*>(w)) b->setText(s);
}

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  // Without this test, text made up only of blanks would give substr a start position out of
  // range.
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// A number in the C locale, the whole text (blanks around it allowed).
bool ParseReal(const std::string& text, double& value) {
  std::string t = Trimmed(text);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = b + t.size();
  // from_chars does not accept a leading plus sign, so it is stepped over.
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, value);
  // The parse must end at the end of the text, so "12abc" and "1,5" fail; "inf" and "nan" parse
  // but are turned down as not finite.
  return r.ec == std::errc() && r.ptr == e && std::isfinite(value);
}

std::string FormatReal(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

std::string Insert2(const char* pattern, const std::string& a, const std::string& b) {
  std::string s = pattern;
  size_t p = s.find("%1");
  if (p != std::string::npos) s.replace(p, 2, a);
  p = s.find("%2");
  if (p != std::string::npos) s.replace(p, 2, b);
  return s;
}
}  // namespace

// ---------------------------------------------------------------- CUiDataExchange

void CUiDataExchange::Fail(int id, const std::string& message) {
  // Only the first failure is reported; the exchange calls after it see the flag and return,
  // leaving their values alone.
  if (m_bFailed) return;
  m_bFailed = true;
  UiMessageBox(m_pDialog, message, "", MB_OK | MB_ICONEXCLAMATION);
  if (QWidget* w = m_pDialog->GetControl(id)) {
    w->setFocus();
    // With the text selected, typing replaces the rejected entry.
    if (auto* e = dynamic_cast<QLineEdit*>(w)) e->selectAll();
  }
}

void CUiDataExchange::Text(int id, std::string& value) {
  if (m_bFailed) return;
  QWidget* w = m_pDialog->GetControl(id);
  // An id without a control is skipped and its value stays unchanged.
  if (!w) return;
  if (m_bSave) value = ReadText(w);
  else WriteText(w, value);
}

void CUiDataExchange::Check(int id, int& value) {
  if (m_bFailed) return;
  auto* box = m_pDialog->Control<QCheckBox>(id);
  if (!box) return;
  if (m_bSave) {
    value = box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::PartiallyChecked ? 2 : 0;
  } else {
    // Nothing here switches the third state off again, so once 2 has been loaded the user can also
    // click back to it.
    if (value == 2) box->setTristate(true);
    box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
  }
}

void CUiDataExchange::Int(int id, int& value) {
  if (m_bFailed) return;
  QWidget* w = m_pDialog->GetControl(id);
  if (!w) return;
  if (!m_bSave) {
    WriteText(w, std::to_string(value));
    return;
  }
  std::string t = Trimmed(ReadText(w));
  const char* b = t.data();
  const char* e = b + t.size();
  if (b != e && *b == '+') ++b;
  int v = 0;
  auto r = std::from_chars(b, e, v);
  // Covers empty text, numbers too large for int, and trailing characters such as the ".5" in
  // "12.5". The value is assigned only after this test, so a failed entry leaves it as it was.
  if (t.empty() || r.ec != std::errc() || r.ptr != e) {
    Fail(id, "Please enter an integer.");
    return;
  }
  value = v;
}

void CUiDataExchange::Float(int id, float& value) {
  double d = value;
  if (!m_bSave) {
    QWidget* w = m_pDialog->GetControl(id);
    // Loading does not go through Double, whose 15 digits would show 0.1f as 0.100000001490116;
    // with FLT_DIG it reads 0.1.
    if (w && !m_bFailed) WriteText(w, FormatReal(value, FLT_DIG));
    return;
  }
  // d starts as the current value, so a missing control leaves the float unchanged.
  Double(id, d);
  if (!m_bFailed) value = static_cast<float>(d);
}

void CUiDataExchange::Double(int id, double& value) {
  if (m_bFailed) return;
  QWidget* w = m_pDialog->GetControl(id);
  if (!w) return;
  if (!m_bSave) {
    WriteText(w, FormatReal(value, DBL_DIG));
    return;
  }
  double v;
  if (!ParseReal(ReadText(w), v)) {
    Fail(id, "Please enter a number.");
    return;
  }
  value = v;
}

void CUiDataExchange::MinMax(int id, double value, double min, double max) {
  // Checked only when saving, and after the call that read the value. That value is already stored
  // by then, so a failed range check shows in the result of UpdateData, not in the variable.
  if (m_bFailed || !m_bSave) return;
  if (value < min || value > max)
    Fail(id, Insert2("Please enter a number between %1 and %2.", FormatReal(min, FLT_DIG),
                     FormatReal(max, FLT_DIG)));
}

void CUiDataExchange::ComboText(int id, std::string& value) { Text(id, value); }

void CUiDataExchange::ComboIndex(int id, int& index) {
  if (m_bFailed) return;
  auto* c = m_pDialog->Control<QComboBox>(id);
  if (!c) return;
  // Having nothing selected gives -1, and loading -1 clears the selection.
  if (m_bSave) index = c->currentIndex();
  else c->setCurrentIndex(index);
}

void CUiDataExchange::ListIndex(int id, int& index) {
  if (m_bFailed) return;
  auto* l = m_pDialog->Control<QListWidget>(id);
  if (!l) return;
  if (m_bSave) index = l->currentRow();
  else l->setCurrentRow(index);
}

// ---------------------------------------------------------------- CUiDialog

CUiDialog::CUiDialog(QWidget* parent) : QDialog(parent) {}

CUiDialog::~CUiDialog() = default;

void CUiDialog::SetControl(int id, QWidget* control) {
  // Stores a plain pointer and takes no ownership; a second control under the same id replaces the
  // first in the lookup.
  m_controls[id] = control;
  if (control && control->objectName().isEmpty())
    control->setObjectName(QStringLiteral("control%1").arg(id));
}

QWidget* CUiDialog::GetControl(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

QPushButton* CUiDialog::AddButton(int id, const QString& text, bool isDefault) {
  // The dialog is the parent, so Qt deletes the button with it.
  auto* b = new QPushButton(text, this);
  // Push buttons in a dialog are auto-default unless told otherwise; switching it off keeps Enter
  // on the default button even when another has the focus.
  b->setAutoDefault(isDefault);
  b->setDefault(isDefault);
  SetControl(id, b);
  QObject::connect(b, &QPushButton::clicked, this, [this, id] {
    if (id == static_cast<int>(ID_OK)) OnOK();
    else if (id == static_cast<int>(ID_CANCEL)) OnCancel();
    else OnCommand(id);
  });
  return b;
}

int CUiDialog::DoModal() {
  // Preset so that a dialog closed without EndDialog answers as cancelled.
  m_nResult = ID_CANCEL;
  exec();
  // exec() tells only accepted from rejected; the id that ended the dialog is in m_nResult.
  return m_nResult;
}

void CUiDialog::Create() { show(); }

void CUiDialog::EndDialog(int result) {
  // Stored before done(), which ends the modal loop and emits signals, so listeners already see
  // the final result.
  m_nResult = result;
  done(result == static_cast<int>(ID_CANCEL) ? QDialog::Rejected : QDialog::Accepted);
}

bool CUiDialog::UpdateData(bool save) {
  CUiDataExchange dx(this, save);
  DoDataExchange(dx);
  return !dx.Failed();
}

bool CUiDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CUiDialog::OnOK() {
  // A failed check leaves the dialog open with the focus on the faulty control.
  if (UpdateData(true)) EndDialog(ID_OK);
}

void CUiDialog::OnCancel() { EndDialog(ID_CANCEL); }

void CUiDialog::showEvent(QShowEvent* event) {
  if (!m_bInitialized) {
    // Set before the call, so a show event raised during initialization does not start it again.
    // It is not cleared later: a dialog shown a second time keeps its controls as they were.
    m_bInitialized = true;
    OnInitDialog();
  }
  QDialog::showEvent(event);
}

// Escape and the window's close button arrive here in Qt, and are passed on so that an overridden
// OnCancel runs for them too. EndDialog uses done(), so this does not loop.
void CUiDialog::reject() { OnCancel(); }

}  // namespace vexo::ui
