#include "qvcmddlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <set>

#include "qvexcept.h"
#include "qvundogroup.h"
#include "qvwnddoc.h"
#include "uicmd.h"

namespace {

// Controls of descriptors that have no field of their own.
bool IsSkipped(uint16_t control) { return control == 3 || control == 11 || control == 14; }
// A descriptor without a control of its own and without a list is a word
// of the script form ("from", "using", "with"), not a value to ask for.
bool IsKeyword(const QV_ATTR_DESCRIPTOR* d) {
  return d->nControl < 2 && d->values.m_kind == QvValuesSpec::none;
}
bool IsEdit(uint16_t control) {
  return control == 4 || control == 9 || control == 12 || control == 18;
}

// The label as a form shows it: the mnemonic kept, the colon and what
// follows it dropped.
QString FormLabel(const QV_ATTR_DESCRIPTOR* d) {
  std::string label = d->pszLabel && *d->pszLabel ? d->pszLabel : (d->pszName ? d->pszName : "");
  size_t colon = label.find(':');
  if (colon != std::string::npos) label.resize(colon);
  if (label.empty()) label = std::to_string(d->nId);
  return QString::fromStdString(label);
}

bool IsGroup(const QV_ATTR_DESCRIPTOR* d) {
  return d && d->values.m_kind == QvValuesSpec::members && d->values.m_pMembers;
}

std::vector<uint16_t> Members(const QV_ATTR_DESCRIPTOR* d) {
  std::vector<uint16_t> ids;
  const QV_MEMBER_LIST* m = d->values.m_pMembers;
  for (uint16_t i = 0; m && m->pIds && i < m->nCount; ++i) ids.push_back(m->pIds[i]);
  return ids;
}

// Every id a page or group holds, its groups' members too.
void CollectMembers(const QV_ATTR_DESCRIPTOR* d, std::set<uint16_t>& out, int depth) {
  if (!d || depth > 8) return;
  for (uint16_t id : Members(d)) {
    if (!out.insert(id).second) continue;
    const QV_ATTR_DESCRIPTOR* member = QvFindAttributeDescriptor(id);
    if (IsGroup(member)) CollectMembers(member, out, depth + 1);
  }
}

// The page kind whose fields the framework builds from the type's own
// attribute list (the option kinds register theirs so).
constexpr int16_t kListPageKind = 24;

CQvPageRecord* ListPageOf(CQvAttrObject* object) {
  CQvTypeRecord* type = object ? object->GetTypeRecord() : nullptr;
  if (!type) return nullptr;
  for (CQvPageRecord* page : type->GetPages())
    if (page->GetKind() == kListPageKind) return page;
  return nullptr;
}

}  // namespace

CQvCommandDialog::CQvCommandDialog(CQvCommand* command, CQvAttrObject* object, QWidget* parent)
    : CUiDialog(parent), m_command(command), m_object(object) {
  setObjectName(QStringLiteral("vexoCommandDialog"));
  setWindowTitle(QString::fromStdString(command ? command->GetDisplayName() : std::string()));
  auto* layout = new QVBoxLayout(this);
  CQvTypeRecord* type = command ? command->GetTypeRecord() : nullptr;
  // An object whose page is built from its attribute list shows that list.
  if (CQvPageRecord* page = ListPageOf(object)) {
    type = object->GetTypeRecord();
    if (!page->GetCaption().empty()) setWindowTitle(QString::fromStdString(page->GetCaption()));
  }
  std::vector<uint16_t> ids;
  if (type) {
    CQvAttrList list(type, CQvAttrList::expandGroups);
    // Groups are laid out here, not flattened: the type's own list.
    ids = type->GetAttributeIds();
  } else if (command) {
    for (int i = 0; i < command->GetArgumentCount(); ++i) ids.push_back(command->GetArgument(i).id);
  }
  // A field shows once: on its page when a page holds it, else above the
  // tabs.
  std::vector<const QV_ATTR_DESCRIPTOR*> pages;
  std::set<uint16_t> onPages;
  for (uint16_t id : ids) {
    const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(id);
    if (d && d->nKind == QV_KIND_PAGE) {
      pages.push_back(d);
      CollectMembers(d, onPages, 0);
    }
  }
  std::vector<uint16_t> loose;
  for (uint16_t id : ids) {
    const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(id);
    if (d && d->nKind != QV_KIND_PAGE && !onPages.count(id)) loose.push_back(id);
  }
  // The fields scroll when they would not fit the screen, so that OK and
  // Cancel stay in reach.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("vexoCommandFields"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_pContent = new QWidget(scroll);
  m_pContentLayout = new QVBoxLayout(m_pContent);
  m_pContentLayout->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(m_pContent);
  layout->addWidget(scroll);
  m_pScroll = scroll;
  auto* form = new QFormLayout;
  m_pContentLayout->addLayout(form);
  AddItems(form, loose, 0);
  if (!pages.empty()) {
    Tabs();
    for (const QV_ATTR_DESCRIPTOR* page : pages) {
      auto* w = new QWidget(m_pTabs);
      auto* pageForm = new QFormLayout(w);
      AddItems(pageForm, Members(page), 1);
      QString caption = FormLabel(page);
      caption.remove(QLatin1Char('&'));
      m_pTabs->addTab(w, caption);
    }
  }
  if (m_object) AskPageCallbacks();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(AddButton(vexo::ui::ID_OK, QStringLiteral("OK"), true));
  buttons->addWidget(AddButton(vexo::ui::ID_CANCEL, QStringLiteral("Cancel")));
  layout->addLayout(buttons);
  FitToScreen();
  // What the user types first goes into the first field, not onto OK.
  if (!m_fields.empty() && m_fields.front().widget) m_fields.front().widget->setFocus();
}

void CQvCommandDialog::FitToScreen() {
  m_pContent->adjustSize();
  QSize want = m_pContent->sizeHint();
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // Room for the title bar, the margins and the buttons row.
  int buttonsHeight = 0;
  if (auto* ok = GetControl(vexo::ui::ID_OK)) buttonsHeight = ok->sizeHint().height();
  const int chrome = 48 + buttonsHeight + 3 * layout()->spacing() + 2 * layout()->contentsMargins().top();
  int height = std::min(want.height(), std::max(120, room.height() - chrome));
  int width = want.width();
  if (height < want.height()) width += m_pScroll->verticalScrollBar()->sizeHint().width();
  if (m_pTabs) width = std::max(width, m_pTabs->tabBar()->sizeHint().width() + 24);
  // Wide enough for the title, so that the window manager need not cut it.
  width = std::max(width, fontMetrics().horizontalAdvance(windowTitle() + QStringLiteral(" — Vexo")) + 180);
  width = std::min(width, room.width() - 40);
  m_pScroll->setMinimumSize(width, height);
  m_pScroll->setMaximumHeight(want.height() + 2);
  setMaximumHeight(room.height());
}

CQvCommandDialog::~CQvCommandDialog() = default;

namespace {
CQvPageHost* g_pageHost = nullptr;

// A page's caption from its command's name: "Set3DAxesLabelsSpecs" reads
// "3D Axes Labels".
std::string CaptionOf(const std::string& name) {
  std::string core = name;
  if (core.rfind("Set", 0) == 0) core = core.substr(3);
  for (const char* tail : {"ItemSpecs", "OtherInfo", "Specs", "Att", "Info"}) {
    const std::string t = tail;
    if (core.size() > t.size() && core.compare(core.size() - t.size(), t.size(), t) == 0) {
      core.resize(core.size() - t.size());
      break;
    }
  }
  std::string out;
  for (size_t i = 0; i < core.size(); ++i) {
    const char c = core[i];
    if (i > 0 && std::isupper(static_cast<unsigned char>(c)) &&
        (std::islower(static_cast<unsigned char>(core[i - 1])) ||
         (i + 1 < core.size() && std::islower(static_cast<unsigned char>(core[i + 1])) &&
          std::isupper(static_cast<unsigned char>(core[i - 1])))))
      out += ' ';
    out += c;
  }
  return out.empty() ? name : out;
}
}  // namespace

CQvPageHost* CQvPageHost::Current() { return g_pageHost; }

QTabWidget* CQvCommandDialog::Tabs() {
  if (!m_pTabs) {
    m_pTabs = new QTabWidget(m_pContent);
    m_pContentLayout->addWidget(m_pTabs);
  }
  return m_pTabs;
}

void CQvCommandDialog::AskPageCallbacks() {
  // Every page a callback builds is asked for; a builder whose page does
  // not serve the object adds none.
  for (CQvTypeRecord* type : QvGetRegisteredTypes())
    for (CQvPageRecord* page : type->GetPages()) {
      if (page->GetKind() != 20 || !page->GetCallback()) continue;
      m_pendingCaption = CaptionOf(type->GetCommandName());
      CQvPageHost* outer = g_pageHost;
      g_pageHost = this;
      try {
        page->GetCallback()(page, m_object.get());
      } catch (...) {
        g_pageHost = outer;
        throw;
      }
      g_pageHost = outer;
    }
}

void CQvCommandDialog::AddPage(const std::string& caption, std::unique_ptr<CQvHostedPage> page) {
  if (!page || !page->GetWidget()) return;
  Tabs()->addTab(page->GetWidget(), QString::fromStdString(caption.empty() ? m_pendingCaption : caption));
  m_hosted.push_back(std::move(page));
}

int16_t CQvCommandDialog::ApplyHostedPages() {
  int16_t all = 1;
  for (auto& page : m_hosted)
    if (!page->ApplyFields()) all = 0;
  return all;
}

void CQvCommandDialog::AddItems(QFormLayout* form, const std::vector<uint16_t>& ids, int depth) {
  for (uint16_t id : ids) {
    const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(id);
    if (!d) continue;
    if (d->nKind == QV_KIND_PAGE) continue;
    if (IsGroup(d) && depth < 8) {
      auto* box = new QGroupBox(FormLabel(d), m_pContent);
      auto* inner = new QFormLayout(box);
      AddItems(inner, Members(d), depth + 1);
      form->addRow(box);
      continue;
    }
    AddField(form, d);
  }
}

std::string CQvCommandDialog::InitialText(const QV_ATTR_DESCRIPTOR* d) const {
  std::string text;
  if (m_object) {
    CQvAttrValue v(d->nId);
    if (v.GetFrom(m_object.get()) && v.ToText(text)) return text;
  }
  if (m_command)
    if (const char* t = m_command->GetArgumentText(d->nId)) return t;
  return d->defaultValue.GetText();
}

void CQvCommandDialog::AddField(QFormLayout* form, const QV_ATTR_DESCRIPTOR* d) {
  if (IsSkipped(d->nControl) || IsKeyword(d)) return;
  std::string initial = InitialText(d);
  CQvRef<CQvAttrInfo> info(QvFindAttributeInfo(d->nId));
  CStringArray choices;
  bool hasChoices = info && !IsEdit(d->nControl) && d->nControl != 2 && info->GetChoices(choices, "");
  QWidget* widget;
  Kind kind;
  if (d->nControl == 2) {
    auto* box = new QCheckBox(FormLabel(d), this);
    CQvIntValue v(d->nId);
    box->setChecked(v.FromText(initial.c_str()) && v.GetLong() != 0);
    widget = box;
    kind = Kind::check;
    form->addRow(box);
  } else if (hasChoices) {
    auto* combo = new QComboBox(this);
    for (int i = 0; i < choices.GetSize(); ++i) combo->addItem(QString::fromStdString(choices[i]));
    // A list made by a provider (open sheets, columns) may not hold every
    // value the user can type, nor does the list of a value that takes any
    // text or number besides its named items ("Longest Column", "Auto").
    CRuntimeClass* cls = d->valueClass.m_pClass;
    const bool open = d->values.m_kind == QvValuesSpec::provider ||
                      cls == RUNTIME_CLASS(CQvNameValue) || cls == RUNTIME_CLASS(CQvTextValue) ||
                      cls == RUNTIME_CLASS(CQvAutoValue) || cls == RUNTIME_CLASS(CQvFloatValue) ||
                      cls == RUNTIME_CLASS(CQvSizeValue) || cls == RUNTIME_CLASS(CQvIntValue);
    combo->setEditable(open);
    int at = combo->findText(QString::fromStdString(initial), Qt::MatchFixedString);
    if (at >= 0) combo->setCurrentIndex(at);
    // Without a value of its own a fixed list shows its first item, as it
    // did before it took typed values; a provider's list stays empty.
    else if (combo->isEditable() && (!initial.empty() || d->values.m_kind == QvValuesSpec::provider))
      combo->setEditText(QString::fromStdString(initial));
    widget = combo;
    kind = Kind::combo;
    form->addRow(FormLabel(d), combo);
  } else {
    auto* edit = new QLineEdit(QString::fromStdString(initial), this);
    // Texts (names, paths, formats) get room for a useful part of them.
    if (d->nKind == QV_KIND_TEXT) edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 28);
    widget = edit;
    kind = Kind::edit;
    form->addRow(FormLabel(d), edit);
  }
  if (auto* label = qobject_cast<QLabel*>(form->labelForField(widget))) label->setBuddy(widget);
  SetControl(d->nId, widget);
  m_fields.push_back(Field{d->nId, kind, widget, kind == Kind::check ? FieldText({d->nId, kind, widget, {}}) : initial});
}

std::string CQvCommandDialog::FieldText(const Field& f) const {
  switch (f.kind) {
    case Kind::check:
      return static_cast<QCheckBox*>(f.widget)->isChecked() ? "1" : "0";
    case Kind::combo:
      return static_cast<QComboBox*>(f.widget)->currentText().toStdString();
    case Kind::edit:
    default:
      return static_cast<QLineEdit*>(f.widget)->text().toStdString();
  }
}

QWidget* CQvCommandDialog::GetField(uint16_t id) const { return GetControl(id); }

std::vector<uint16_t> CQvCommandDialog::GetFieldIds() const {
  std::vector<uint16_t> ids;
  for (const Field& f : m_fields) ids.push_back(f.id);
  return ids;
}

std::vector<std::string> CQvCommandDialog::GetPageCaptions() const {
  std::vector<std::string> out;
  for (int i = 0; m_pTabs && i < m_pTabs->count(); ++i) out.push_back(m_pTabs->tabText(i).toStdString());
  return out;
}

void CQvCommandDialog::OnOK() {
  // Every field is checked before the command changes.
  for (const Field& f : m_fields) {
    std::string text = FieldText(f);
    if (m_object && text == f.initial) continue;
    if (text.empty()) continue;
    CQvRef<CQvAttrInfo> info(QvFindAttributeInfo(f.id));
    CQvAttrValue value;
    if (info && info->GetDescriptor()->valueClass.m_pClass && !info->ParseText(text.c_str(), value)) {
      std::string name = info->GetCleanLabel();
      if (name.empty() && info->GetName()) name = info->GetName();
      const char* inserts[] = {text.c_str(), name.c_str()};
      QvReportErrorArgs(9015, -1, -1, inserts, 2);
      if (m_pTabs)
        for (int i = 0; i < m_pTabs->count(); ++i)
          if (m_pTabs->widget(i)->isAncestorOf(f.widget)) m_pTabs->setCurrentIndex(i);
      f.widget->setFocus();
      if (auto* e = qobject_cast<QLineEdit*>(f.widget)) e->selectAll();
      return;
    }
  }
  for (auto& page : m_hosted)
    if (!page->CheckFields()) {
      if (m_pTabs) m_pTabs->setCurrentWidget(page->GetWidget());
      return;
    }
  for (const Field& f : m_fields) {
    std::string text = FieldText(f);
    if (m_object && text == f.initial) m_command->SetSubCommand(f.id, QV_NO_CHANGE);
    else if (text.empty()) m_command->ClearArgument(f.id);
    else m_command->SetSubCommand(f.id, text.c_str());
  }
  EndDialog(vexo::ui::ID_OK);
}

int16_t QvRunDialogCommand(CQvCommand* command) {
  if (!command) return 0;
  std::string name = command->GetCommandName();
  const std::string suffix = "Dialog";
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    std::string script = name.substr(0, name.size() - suffix.size());
    CQvRef<CQvCommand> target(QvCreateCommandByName(script.c_str()));
    if (target) {
      int16_t result = target->ApplyDialogCommand(command, nullptr);
      if (result != -1) return result;
    }
  }
  return QvExecuteCommand(command, 1, 0);
}

int16_t QvRunCommandDialog(CQvCommand* command, uint16_t, QWidget* parent) {
  if (!command) return 0;
  CQvRef<CQvCommand> keep(command);
  CQvCommandDialog dialog(command, nullptr, parent ? parent : QvGetMainFrame());
  if (dialog.DoModal() != static_cast<int>(vexo::ui::ID_OK)) return 0;
  return QvRunDialogCommand(command);
}

int16_t QvShowPropertiesDialog(CQvAttrObject* object, QWidget* parent, const std::string& title,
                               const std::string& stepName) {
  if (!object) return 0;
  CQvRef<CQvAttrObject> keep(object);
  CQvRef<CQvCommand> command(QvCreateCommandForObject(object, 3));
  if (!command) return 0;
  CQvCommandDialog dialog(command.get(), object, parent ? parent : QvGetMainFrame());
  if (!title.empty()) {
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.FitToScreen();
  }
  if (dialog.DoModal() != static_cast<int>(vexo::ui::ID_OK)) return 0;
  CQvUndoGroup step(stepName.empty() ? command->GetDisplayName() : stepName);
  int16_t result = QvExecuteCommand(command.get(), 1, 0);
  if (!dialog.ApplyHostedPages()) result = 0;
  return result;
}

namespace {
int16_t DialogEntry(CQvCommand* command, uint16_t helpId) { return QvRunCommandDialog(command, helpId); }
int16_t PropertiesEntry(CQvAttrObject* object) { return QvShowPropertiesDialog(object); }
}  // namespace

void QvInstallCommandDialogs() { QvSetCommandDialogFunctions(&DialogEntry, &PropertiesEntry); }
