/*
 * Runs the Import Data and Export Data dialogs, which are forms over a command object. A table of
 * bindings ties each command attribute to a control and a page. Opening a dialog loads the
 * command's arguments into the controls, OK checks the input and writes the controls back, and
 * DoModal then executes the command and shows the result. Both dialogs share the two-page frame,
 * the file name resolution and the exchange by control kind. Module variables carry the last file
 * type, extension, export options and folder from one use to the next.
 */
#include "dedexport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QScreen>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "deddoc.h"
#include "dedtemplate.h"
#include "dsdescriptors.h"
#include "dssheet.h"
#include "qvexcept.h"
#include "qvmetadoc.h"
#include "qvreport.h"
#include "qvstring.h"
#include "qvtask.h"
#include "qvvalue.h"
#include "qvwnddoc.h"
#include "uiframe.h"
#include "uimsgbox.h"

namespace {

// Counts from 1, as file dialog filters do: the value 2 is entry 1 of kTypes, the text files.
int g_lastImportFilter = 2;
// What the Export dialog had on its Options page and the folder it wrote
// into, for its next use in this run.
std::vector<std::pair<uint16_t, std::string>> g_exportOptions;
std::string g_exportFolder;
// Kept in upper case and without its dot, at most three characters.
std::string g_importExtension = "TXT";

// Project documents of other kinds fail the cast and are left out.
std::vector<std::string> OpenSheetNames() {
  std::vector<std::string> names;
  for (CQvMetaDocument* d : QvGetProjectObject()->GetDocuments())
    if (dynamic_cast<CQvDataSheet*>(d)) names.push_back(d->GetName());
  return names;
}

// Clearing and refilling an editable box changes its text, so what the user had typed is saved
// first and put back, even if it is not among the new items.
void FillCombo(QComboBox* box, const std::vector<std::string>& items) {
  const QString keep = box->currentText();
  box->clear();
  for (const std::string& s : items) box->addItem(QString::fromStdString(s));
  box->setEditText(keep);
}

// True for one plain number or name: "3" passes, while "3..5", "1,4" and "ALL" do not. An empty
// text passes as well, so no selection counts like a single cell.
bool SingleText(const std::string& t) {
  return t.find("ALL") == std::string::npos && t.find_first_of(",.") == std::string::npos;
}

// The filter text is shown in the type list and also searched for extensions; the pattern goes to
// the file browser, and the name is what the command takes as its file type.
struct FileType {
  const char* filter;
  const char* pattern;
  const char* name;
};
// The position in this table is the type number used throughout: it equals the index in the type
// box, and EnableForType tests for 1, 6 and 7. Reordering the rows means changing those tests.
// Entry 0 has the same name as entry 1, so searches start at 1.
const FileType kTypes[13] = {
    {"All Files (*.*)", "*.*", "ASCII"},
    {"Text (ASCII) Files (*.prn,*.txt,*.asc,*.csv)", "*.prn;*.txt;*.asc;*.csv", "ASCII"},
    {"Microsoft Excel Files (*.xl*)", "*.xl*", "Excel"},
    {"QuattroPro Files (*.wq1)", "*.wq1", "Quattro"},
    {"Paradox Files (*.db)", "*.db", "Paradox"},
    {"Lotus 1-2-3 Files (*.wks,*.wk1,*.wk3,*.wk4,*.wrk)", "*.wks;*.wk1;*.wk3;*.wk4;*.wrk", "Lotus"},
    {"dBase Files (*.dbf)", "*.dbf", "dBase"},
    {"Formatted ASCII Files (*.fsc)", "*.fsc", "FASCII"},
    {"Systat Files (*.sys)", "*.sys", "SYSTAT"},
    {"SPSS Export Files (*.xpt)", "*.xpt", "SPSS"},
    {"SPLUS Files (*.)", "*.", "SPLUS"},
    {"STATA Files (*.dta)", "*.dta", "STATA"},
    {"Gauss Files (*.dat)", "*.dat", "Gauss"},
};

// The key an extension is matched with among the type descriptions.
std::string ExtensionKey(std::string ext) {
  // Shapes the extension so that a plain text search finds the right filter. ".xls" becomes
  // "XL*)", which is in "(*.xl*)" once that is in upper case. ".db" becomes ".DB)", because ".DB"
  // alone would also be found in the dBase filter "*.dbf". A lone "." becomes ".)" and finds the
  // SPLUS entry.
  ext = QvUpper(ext);
  if (ext.find("XL") != std::string::npos) ext = "XL*";
  if (ext == ".DB") ext = ".DB)";
  if (ext.size() < 4) ext += ")";
  return ext;
}
bool TypeMatches(int index, const std::string& key) {
  return QvUpper(kTypes[index].filter).find(key) != std::string::npos;
}

}  // namespace

// Counts from 1, so it is one more than the index into kTypes.
int DataEdLastImportFilter() { return g_lastImportFilter; }
const std::string& DataEdImportExtension() { return g_importExtension; }

// ---------------------------------------------------------------- the shared dialog

CQvDataFileDialog::CQvDataFileDialog(QWidget* parent, const char* command, bool open,
                                     int dataSpecsButton, int optionsButton)
    : vexo::ui::CUiDialog(parent),
      m_command(QvCreateCommandByName(command)),
      m_nDataSpecsButton(dataSpecsButton),
      m_nOptionsButton(optionsButton),
      m_strFolder(QDir::currentPath().toStdString()),
      m_bOpen(open) {
  // Builds the frame both dialogs share. Derived constructors add their own controls to the two
  // page layouts and then call PackPages. The command is null if none could be created under the
  // name, and the code that uses it tests for that.
  auto* top = new QVBoxLayout(this);
  auto* pageButtons = new QHBoxLayout;
  QPushButton* specs = AddButton(dataSpecsButton, "Data Specs");
  QPushButton* options = AddButton(optionsButton, "Options");
  specs->setCheckable(true);
  options->setCheckable(true);
  // A push button in a dialog is otherwise an automatic default, and Enter in an edit field could
  // press it instead of OK.
  specs->setAutoDefault(false);
  options->setAutoDefault(false);
  pageButtons->addWidget(specs);
  pageButtons->addWidget(options);
  pageButtons->addStretch();
  top->addLayout(pageButtons);
  m_pStack = new QStackedWidget(this);
  // Iterates by reference, so the new widgets are stored in m_pages: page 0 is Data Specs, page 1
  // Options.
  for (QWidget*& p : m_pages) {
    p = new QWidget(m_pStack);
    p->setLayout(new QVBoxLayout);
    m_pStack->addWidget(p);
  }
  top->addWidget(m_pStack);
  // The file controls on the Data Specs page.
  auto* files = new QFormLayout;
  m_pFileName = new QLineEdit(m_pages[0]);
  SetControl(1152, m_pFileName);
  auto* row = new QHBoxLayout;
  row->addWidget(m_pFileName);
  QPushButton* browse = AddButton(1038, "&Browse...");
  browse->setAutoDefault(false);
  row->addWidget(browse);
  files->addRow("File &Name:", row);
  // A label over a row of widgets has no buddy of its own: the mnemonic
  // goes to the name.
  if (auto* label = qobject_cast<QLabel*>(files->labelForField(row))) label->setBuddy(m_pFileName);
  m_pFolder = new QLabel(QString::fromStdString(m_strFolder), m_pages[0]);
  files->addRow("Directory:", m_pFolder);
  static_cast<QVBoxLayout*>(m_pages[0]->layout())->addLayout(files);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(AddButton(vexo::ui::ID_OK, "OK", true));
  buttons->addWidget(AddButton(vexo::ui::ID_CANCEL, "Cancel"));
  buttons->addWidget(AddButton(vexo::ui::ID_HELP, "&Help"));
  top->addLayout(buttons);
  ShowPage(0);
}

// To be called once, at the end of a derived constructor: controls added later would land below
// the stretch.
void CQvDataFileDialog::PackPages() {
  // Both pages take the room of the taller one: the shorter keeps its
  // controls together at the top.
  for (QWidget* p : m_pages) static_cast<QVBoxLayout*>(p->layout())->addStretch(1);
}

void CQvDataFileDialog::SetFolder(const std::string& folder) {
  m_strFolder = folder;
  m_pFolder->setText(QString::fromStdString(folder));
}

std::string CQvDataFileDialog::GetFileText() const { return m_pFileName->text().toStdString(); }

// A relative name is taken from the dialog's folder and an absolute one stands as typed. With the
// folder "/data/in", "../a.txt" gives "/data/a.txt". An empty name gives an empty path, not the
// folder.
std::string CQvDataFileDialog::GetResolvedPath() const {
  const QString typed = m_pFileName->text().trimmed();
  if (typed.isEmpty()) return {};
  return QDir::cleanPath(QDir(QString::fromStdString(m_strFolder)).absoluteFilePath(typed)).toStdString();
}

// The two checkable buttons act as tabs. Both are set every time, since a click on the current
// page's button would otherwise leave it unchecked.
void CQvDataFileDialog::ShowPage(int page) {
  m_nPage = page;
  m_pStack->setCurrentIndex(page);
  if (auto* b = Control<QPushButton>(m_nDataSpecsButton)) b->setChecked(page == 0);
  if (auto* b = Control<QPushButton>(m_nOptionsButton)) b->setChecked(page == 1);
}

void CQvDataFileDialog::OnCommand(int id) {
  if (id == m_nDataSpecsButton) ShowPage(0);
  else if (id == m_nOptionsButton) ShowPage(1);
  else if (id == 1038) Browse();
}

// Moves one value between the command and its control, in the direction given by save. The
// attribute's descriptor decides which kind of control is expected; an attribute without a
// descriptor counts as text. A missing or unsuitable control is passed over, so the answer is true
// in every case and refusals have to come from an override of Exchange.
bool CQvDataFileDialog::ExchangeByKind(const Binding& b, bool save) {
  if (!m_command) return true;
  const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(b.attribute);
  const int kind = d ? d->nControl : 4;
  QWidget* w = GetControl(b.control);
  if (!w) return true;
  const char* stored = m_command->GetArgumentText(b.attribute);
  const std::string value = stored ? stored : "";
  // Kind 2 is a check box, stored as "1" or "0". On loading, anything but "1" clears it, a missing
  // argument included.
  if (kind == 2) {
    auto* c = dynamic_cast<QCheckBox*>(w);
    if (!c) return true;
    if (save) m_command->SetSubCommand(b.attribute, c->isChecked() ? "1" : "0");
    else c->setChecked(value == "1");
  } else if (kind == 4 || kind == 9 || kind == 12 || kind == 18) {
    auto* e = dynamic_cast<QLineEdit*>(w);
    if (!e) return true;
    // Without a stored argument the field keeps what it shows. An argument that is present but
    // empty does clear it.
    if (save) m_command->SetSubCommand(b.attribute, e->text().toStdString().c_str());
    else if (stored) e->setText(QString::fromStdString(value));
  } else if (kind == 3 || kind == 11 || kind == 14 || kind < 2 || kind > 22) {
    // These kinds have no value to exchange. The kinds left over, up to 22, are combo boxes read
    // and set by their text.
    return true;
  } else {
    auto* c = dynamic_cast<QComboBox*>(w);
    if (!c) return true;
    if (save) m_command->SetSubCommand(b.attribute, c->currentText().toStdString().c_str());
    else if (stored) c->setEditText(QString::fromStdString(value));
  }
  return true;
}

bool CQvDataFileDialog::Exchange(const Binding& b, bool save) { return ExchangeByKind(b, save); }

// Goes through the table in order and stops at the first refusal. The page of that control is
// shown before it gets the focus, as a control on the hidden page could not take it. Values
// written before the refusal stay in the command.
bool CQvDataFileDialog::ExchangeAll(bool save) {
  for (const Binding& b : Bindings()) {
    if (!Exchange(b, save)) {
      ShowPage(b.page);
      if (QWidget* w = GetControl(b.control)) w->setFocus();
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- Import Data

const char* CQvImportDSDialog::TypeName(int index) {
  // An index outside the table falls back to plain text.
  return index >= 0 && index < 13 ? kTypes[index].name : kTypes[1].name;
}

int CQvImportDSDialog::TypeIndexOf(const std::string& name) {
  // Starts at 1 so that "ASCII" gives the text type and not the All Files entry. Case does not
  // matter, and an unknown name gives -1.
  for (int i = 1; i < 13; ++i)
    if (QvUpper(name) == QvUpper(kTypes[i].name)) return i;
  return -1;
}

CQvImportDSDialog::CQvImportDSDialog(QWidget* parent)
    : CQvDataFileDialog(parent, "Import", true, 4124, 4125) {
  setWindowTitle("Import Data");
  setObjectName(QStringLiteral("ImportDataDialog"));
  auto* specs = static_cast<QVBoxLayout*>(m_pages[0]->layout());
  m_pType = new QComboBox(m_pages[0]);
  // Filled in table order, which lets the box's index serve as the type number.
  for (const FileType& t : kTypes) m_pType->addItem(t.filter);
  SetControl(1136, m_pType);
  auto* typeRow = new QFormLayout;
  typeRow->addRow("List Files of &Type:", m_pType);
  specs->addLayout(typeRow);
  auto* to = new QGroupBox("Import To", m_pages[0]);
  auto* toForm = new QFormLayout(to);
  auto* sheet = new QComboBox(to);
  sheet->setEditable(true);
  sheet->lineEdit()->setMaxLength(32);
  auto* target = new QComboBox(to);
  target->setEditable(true);
  auto* preview = new QCheckBox("Pre&view Only", to);
  SetControl(4109, sheet);
  SetControl(4111, target);
  SetControl(4110, preview);
  toForm->addRow("&Data Sheet:", sheet);
  toForm->addRow("S&tart Column:", target);
  toForm->addRow(preview);
  specs->addWidget(to);

  auto* opts = static_cast<QVBoxLayout*>(m_pages[1]->layout());
  auto* importOptions = new QGroupBox("Import Options", m_pages[1]);
  importOptions->setObjectName("ImportOptionsGroup");
  auto* of = new QFormLayout(importOptions);
  const std::pair<int, const char*> edits[] = {{4113, "&Name Row:"},    {4115, "S&tart Column:"},
                                               {4116, "End &Column:"},  {4117, "&Start Row:"},
                                               {4118, "&End Row:"},     {4119, "De&limiters:"}};
  for (auto [id, label] : edits) {
    auto* e = new QLineEdit(importOptions);
    SetControl(id, e);
    of->addRow(label, e);
  }
  opts->addWidget(importOptions);
  auto* formats = new QGroupBox("ASCII Column Formats (Optional)", m_pages[1]);
  formats->setObjectName("FormatsGroup");
  auto* ff = new QFormLayout(formats);
  auto* names = new QLineEdit(formats);
  auto* format = new QLineEdit(formats);
  auto* example = new QLabel(formats);
  example->setWordWrap(true);
  SetControl(4121, names);
  SetControl(4122, format);
  SetControl(4123, example);
  ff->addRow("&Column Names:", names);
  ff->addRow("&Format String:", format);
  ff->addRow(example);
  opts->addWidget(formats);
  auto* history = new QHBoxLayout;
  QPushButton* back = AddButton(8017, " |<");
  QPushButton* forward = AddButton(8018, " >|");
  back->setAutoDefault(false);
  forward->setAutoDefault(false);
  auto* historyText = new QLabel("current", this);
  SetControl(8021, historyText);
  history->addWidget(back);
  history->addWidget(historyText);
  history->addWidget(forward);
  // Position 1 puts the history row between the page buttons and the pages, so it stays visible on
  // both.
  static_cast<QVBoxLayout*>(layout())->insertLayout(1, history);

  // Sent only when the user types, not when code sets the text, which is why Browse sets the flag
  // itself. A new name also lets the extension choose the type again.
  QObject::connect(m_pFileName, &QLineEdit::textEdited, [this] {
    m_bNameEdited = true;
    m_bTypeChosen = false;
  });
  // Comes on Enter and whenever the field loses the focus. Without the test, merely passing
  // through the field would recompute the type and the sheet name.
  QObject::connect(m_pFileName, &QLineEdit::editingFinished, [this] {
    if (!m_bNameEdited) return;
    const std::string typed = GetFileText();
    if (!m_bTypeChosen) ApplyTypeFromExtension(typed);
    ApplySheetName(typed);
    EnableForType();
  });
  // Sent only for a choice by the user. From then on the extension no longer changes the type,
  // until another name is typed.
  QObject::connect(m_pType, qOverload<int>(&QComboBox::activated), [this](int) {
    m_bTypeChosen = true;
    EnableForType();
  });
  // Sent for changes made by code as well as by the user.
  QObject::connect(sheet, &QComboBox::editTextChanged, [this] { m_bSheetEdited = true; });
  QObject::connect(sheet->lineEdit(), &QLineEdit::editingFinished, [this] { RefreshTargetColumns(); });
  QObject::connect(preview, &QCheckBox::clicked, [this] { OnPreviewClicked(); });
  PackPages();
}

// All Files is 0 here, and callers that need a real format turn it into 1. An empty selection also
// counts as 0.
int CQvImportDSDialog::GetTypeIndex() const { return m_pType ? std::max(m_pType->currentIndex(), 0) : 1; }

// Each row is attribute, control and page. ExchangeAll follows this order, so it also decides
// which refused value the user is shown first.
const std::vector<CQvDataFileDialog::Binding>& CQvImportDSDialog::Bindings() const {
  static const std::vector<Binding> table = {
      {1133, 1152, 0}, {93, 1136, 0},  {7025, 4121, 1}, {7026, 4122, 1}, {7027, 4123, 1},
      {7028, 4111, 0}, {15, 4109, 0},  {99, 4110, 0},   {92, 4113, 1},   {94, 4115, 1},
      {95, 4116, 1},   {96, 4117, 1},  {97, 4118, 1},   {98, 4119, 1},
  };
  return table;
}

// File name and type need their own handling, and the rest goes by kind. The example label for
// attribute 7027 is skipped both ways, as its text depends on the file type alone.
bool CQvImportDSDialog::Exchange(const Binding& b, bool save) {
  if (!m_command) return true;
  switch (b.attribute) {
    case 1133:
      if (save) {
        // The command gets the full path, so it does not depend on the folder that is current when
        // it runs.
        m_command->SetSubCommand(vexo::datasys::kArgFileName, GetResolvedPath().c_str());
      } else if (const char* t = m_command->GetArgumentText(1133)) {
        if (*t) m_pFileName->setText(QString::fromStdString(t));
      }
      return true;
    case 93:
      if (save) {
        m_command->SetSubCommand(vexo::datasys::kArgFileType, TypeName(GetTypeIndex() == 0 ? 1 : GetTypeIndex()));
      } else if (const char* t = m_command->GetArgumentText(93)) {
        const int i = TypeIndexOf(t);
        // A type the table does not know is reported, and the box keeps its present choice.
        if (i < 0) {
          char buf[96];
          std::snprintf(buf, sizeof buf, "Import filetype '%s' is illegal.", t);
          QvReportError(75, buf, -1, -1);
        } else {
          m_pType->setCurrentIndex(i);
        }
      }
      return true;
    case 7027:
      return true;
    default:
      return ExchangeByKind(b, save);
  }
}

// The order matters: the command's arguments are loaded first, then empty fields get defaults, and
// only then are the type, sheet name and enabled controls worked out from what the fields hold.
bool CQvImportDSDialog::OnInitDialog() {
  vexo::ui::CUiDialog::OnInitDialog();
  auto* sheet = Control<QComboBox>(4109);
  FillCombo(sheet, OpenSheetNames());
  m_history.clear();
  // Collected from the highest index down, so step 1 is the Import entry nearest the end of the
  // command history. The blank in "Import " keeps out commands whose names merely start with that
  // word.
  for (int i = QvGetHistoryCount() - 1; i >= 0; --i) {
    const std::string& e = QvGetHistoryEntry(i);
    if (e.rfind("Import ", 0) == 0) m_history.push_back(e);
  }
  m_nHistoryStep = 0;
  ShowHistory();
  for (const Binding& b : Bindings()) Exchange(b, false);
  if (m_pFileName->text().isEmpty() || sheet->currentText().isEmpty()) {
    std::string name;
    name = QvGetProjectObject()->MakeDefaultName("DataSheet", "DS");
    if (sheet->currentText().isEmpty()) sheet->setEditText(QString::fromStdString(name));
  }
  // Sets the last used type, falling back to text. This overwrites what the exchange above has
  // just loaded, so a type stored in the command is applied once more below and wins.
  m_pType->setCurrentIndex(g_lastImportFilter - 1 < 0 ? 1 : g_lastImportFilter - 1);
  if (const char* t = m_command ? m_command->GetArgumentText(93) : nullptr) {
    const int i = TypeIndexOf(t);
    if (i >= 0) m_pType->setCurrentIndex(i);
  }
  ApplySheetName(GetFileText());
  EnableForType();
  // A default extension no type of the list stands for (one the user gave
  // last time) is offered as the pattern to choose from.
  if (m_pFileName->text().isEmpty()) {
    // With "TXT" the key is ".TXT", the text type knows it and the name stays empty. With "XYZ" no
    // type matches and the field offers "*.XYZ".
    const std::string key = ExtensionKey("." + g_importExtension);
    bool known = false;
    for (int i = 1; i < 13 && !known; ++i) known = TypeMatches(i, key);
    if (!known) m_pFileName->setText(QString::fromStdString("*." + g_importExtension));
  }
  // Cleared last, because filling the sheet box above has already set m_bSheetEdited.
  m_bNameEdited = m_bSheetEdited = m_bTypeChosen = false;
  m_pFileName->setFocus();
  return false;
}

void CQvImportDSDialog::ApplyTypeFromExtension(const std::string& typed) {
  // The file's own name decides, never a dot in a folder above it.
  const std::string name = std::filesystem::path(typed).filename().string();
  const size_t nd = name.find('.');
  // The extension is remembered even for a pattern such as "*.dat", which the next test keeps from
  // choosing a type. Three characters at most are kept, so "a.html" gives "HTM", and a name ending
  // in its dot gives "TXT".
  if (nd != std::string::npos) {
    std::string after = name.substr(nd + 1, 3);
    g_importExtension = after.empty() ? "TXT" : QvUpper(after);
  }
  // A name without a dot, one that begins with a dot and a pattern all leave the type alone. So
  // does an extension that no entry matches.
  if (nd == std::string::npos || nd == 0 || name.find_first_of("*?") != std::string::npos) return;
  const std::string key = ExtensionKey(name.substr(nd));
  for (int i = 1; i < 13; ++i)
    if (TypeMatches(i, key)) {
      m_pType->setCurrentIndex(i);
      return;
    }
}

// A pattern names no single file, so it only switches the preview off. A name without a dot
// empties the sheet box, and a name with one proposes its base in upper case: "sales.txt" gives
// "SALES". Neither touches a sheet name already marked as edited.
void CQvImportDSDialog::ApplySheetName(const std::string& file) {
  auto* sheet = Control<QComboBox>(4109);
  auto* preview = Control<QCheckBox>(4110);
  const std::string name = std::filesystem::path(file).filename().string();
  if (name.find_first_of("*?") != std::string::npos) {
    // Setting the box from code sends no click, so OnPreviewClicked does not run here.
    preview->setChecked(false);
  } else if (name.find('.') == std::string::npos && !name.empty()) {
    if (!m_bSheetEdited) sheet->setEditText(QString());
  } else if (!name.empty() && !preview->isChecked() && !m_bSheetEdited) {
    std::string base = std::filesystem::path(name).stem().string();
    sheet->setEditText(QString::fromStdString(QvUpper(base)));
    sheet->setEnabled(true);
  }
  // The sheet name may have changed, and the start columns on offer belong to the sheet.
  RefreshTargetColumns();
}

// Enables the options that make sense for the type. Disabling only stops input: a disabled field
// is still exchanged, so text left in it reaches the command.
void CQvImportDSDialog::EnableForType() {
  int type = GetTypeIndex();
  if (type == 0) type = 1;
  const bool text = type == 1 || type == 7;
  // Column names and format string serve both text types, 1 and 7; delimiters only 1.
  for (int id : {4121, 4122, 4119}) GetControl(id)->setEnabled(text && (id != 4119 || type == 1));
  // Formatted text takes neither a column range nor a name row, and dBase files, type 6, take no
  // name row.
  for (int id : {4115, 4116, 4113}) GetControl(id)->setEnabled(type != 7 && !(type == 6 && id == 4113));
  auto* formats = findChild<QGroupBox*>("FormatsGroup");
  auto* example = Control<QLabel>(4123);
  if (type == 7) {
    formats->setTitle("FASCII Column Formats");
    example->setText("E.G., if Column Names named a character column and a numeric column, and the "
                     "input file had an extra column to be skipped, the Format String might resemble "
                     "this: \"%32s %2* %6f\"");
  } else {
    formats->setTitle("ASCII Column Formats (Optional)");
    example->setText("E.G., if Column Names named a character column and a numeric column, and the "
                     "input file had an extra column to be skipped, the Format String might resemble "
                     "this: \"%s %* %f\"");
  }
  formats->setEnabled(text);
  findChild<QGroupBox*>("ImportOptionsGroup")
      ->setTitle(QString("Import Options (%1)").arg(TypeName(type)));
}

// Offers the named columns of the sheet, if one of that name is open, and keeps the typed start
// column only if it still fits.
void CQvImportDSDialog::RefreshTargetColumns() {
  auto* target = Control<QComboBox>(4111);
  const std::string sheetName = Control<QComboBox>(4109)->currentText().toStdString();
  std::vector<std::string> items{" END"};
  std::vector<std::string> names;
  if (auto* s = dynamic_cast<CQvDataSheet*>(QvFindDataSheet(sheetName.c_str()))) {
    std::string n;
    for (int16_t c = 1; c <= s->GetColumnCount(); ++c) {
      s->GetColumnName(c, n);
      if (!n.empty()) {
        items.push_back(n);
        names.push_back(n);
      }
    }
  }
  // Trimmed because the list entry is " END" with a leading blank, while the test below is for
  // "END".
  const std::string typed = target->currentText().trimmed().toStdString();
  FillCombo(target, items);
  // A number is kept even beyond the sheet's last column. A name must belong to this sheet, so
  // after a change of sheet an old name goes back to "1".
  bool number = !typed.empty() && typed.find_first_not_of("0123456789") == std::string::npos;
  bool named = typed == "END" || std::find(names.begin(), names.end(), typed) != names.end();
  if (!number && !named) target->setEditText("1");
}

// Runs after the box has changed, so checked means the preview was just switched on. The sheet's
// name is put aside while "PREVIEW" stands in the disabled field, and switching off brings it back
// or, if it was empty, proposes the file's base name.
void CQvImportDSDialog::OnPreviewClicked() {
  auto* sheet = Control<QComboBox>(4109);
  if (Control<QCheckBox>(4110)->isChecked()) {
    m_strRememberedSheet = sheet->currentText().toStdString();
    sheet->setEditText("PREVIEW");
    sheet->setEnabled(false);
  } else {
    std::string name = m_strRememberedSheet;
    if (name.empty()) name = QvUpper(std::filesystem::path(GetFileText()).stem().string());
    sheet->setEditText(QString::fromStdString(name));
    sheet->setEnabled(true);
  }
  RefreshTargetColumns();
}

void CQvImportDSDialog::ShowHistory() {
  auto* label = Control<QLabel>(8021);
  if (m_nHistoryStep == 0) {
    label->setText("current");
  } else {
    char buf[32];
    std::snprintf(buf, sizeof buf, "-%3d of %3d", m_nHistoryStep, static_cast<int>(m_history.size()));
    label->setText(buf);
  }
  // The back button works until the oldest entry is reached, the forward one until step 0. With no
  // history both are off.
  GetControl(8017)->setEnabled(m_nHistoryStep < static_cast<int>(m_history.size()));
  GetControl(8018)->setEnabled(m_nHistoryStep > 0);
}

// Clamped to 0 and the number of entries; a step that changes nothing leaves the fields as they
// are.
void CQvImportDSDialog::StepHistory(int delta) {
  const int step = std::clamp(m_nHistoryStep + delta, 0, static_cast<int>(m_history.size()));
  if (step == m_nHistoryStep) return;
  m_nHistoryStep = step;
  if (step > 0) {
    std::string error;
    CQvRef<CQvCommand> earlier(QvCommandFromText(m_history[static_cast<size_t>(step - 1)], &error));
    // The earlier command replaces the dialog's own, so OK writes into it and DoModal executes it.
    // If the text cannot be read back as a command, the present one stays.
    if (earlier) m_command = earlier;
  }
  for (const Binding& b : Bindings()) Exchange(b, false);
  ShowHistory();
}

void CQvImportDSDialog::OnCommand(int id) {
  if (id == 8017) StepHistory(1);
  else if (id == 8018) StepHistory(-1);
  else CQvDataFileDialog::OnCommand(id);
}

void CQvImportDSDialog::Browse() {
  QStringList filters;
  // Qt wants the patterns in brackets with blanks between them, and a name without brackets of its
  // own. The second entry, for example, becomes "Text (*.prn *.txt *.asc *.csv)". Order and count
  // stay as in kTypes, so the type number still picks the filter.
  for (const FileType& t : kTypes) {
    QString p = QString(t.pattern).replace(';', ' ');
    filters << QString("%1 (%2)").arg(QString(t.filter).section(" (", 0, 0), p);
  }
  QFileDialog dialog(this, "Import Data", QString::fromStdString(GetFolder()));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.value(GetTypeIndex()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QFileInfo chosen(dialog.selectedFiles().front());
  // The folder goes to the dialog and only the bare name into the field; GetResolvedPath joins
  // them again.
  SetFolder(chosen.absolutePath().toStdString());
  m_pFileName->setText(chosen.fileName());
  m_bNameEdited = true;
  ApplyTypeFromExtension(chosen.fileName().toStdString());
  ApplySheetName(chosen.fileName().toStdString());
  EnableForType();
}

// Nothing closes the dialog until all checks have passed. Each failed check returns with the
// dialog open and the focus where the user has to act.
void CQvImportDSDialog::OnOK() {
  std::string typed = GetFileText();
  if (typed.empty()) {
    m_pFileName->setFocus();
    return;
  }
  if (m_bNameEdited) {
    // The dot is added only for choosing the type and the sheet name; the file itself keeps the
    // name as typed. So "data" is handled as "data.", which selects the SPLUS type and proposes
    // the sheet "DATA".
    std::string dotted = typed;
    if (std::filesystem::path(dotted).filename().string().find('.') == std::string::npos) dotted += ".";
    if (!m_bTypeChosen) ApplyTypeFromExtension(dotted);
    ApplySheetName(dotted);
  }
  // Stored before the checks, so the choice is remembered even if the user cancels afterwards.
  g_lastImportFilter = GetTypeIndex() + 1;
  if (!QFileInfo(QString::fromStdString(GetResolvedPath())).isFile()) {
    vexo::ui::UiMessageBox(this,
                           GetResolvedPath() +
                               "\nFile not found.\nPlease verify the correct file name was given.",
                           "Import Data", vexo::ui::MB_OK | vexo::ui::MB_ICONEXCLAMATION);
    m_pFileName->setFocus();
    return;
  }
  // From here on the command holds the input. A later return leaves it filled, and the next OK
  // writes everything again.
  if (!ExchangeAll(true)) return;
  if (GetTypeIndex() == 7 && Control<QLineEdit>(4122)->text().isEmpty()) {
    Control<QLineEdit>(4122)->setFocus();
    vexo::ui::UiMessageBox(this, "FASCII input files require column format information", "",
                           vexo::ui::MB_OK | vexo::ui::MB_ICONEXCLAMATION);
    ShowPage(1);
    return;
  }
  const std::string sheetName = Control<QComboBox>(4109)->currentText().toStdString();
  // A preview replaces no sheet, so the question is left out for it.
  if (!Control<QCheckBox>(4110)->isChecked() && QvFindDataSheet(sheetName.c_str())) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "Data sheet %s already exists.  Do you want to overwrite it?",
                  sheetName.c_str());
    if (vexo::ui::UiMessageBox(this, buf, "", vexo::ui::MB_YESNO | vexo::ui::MB_ICONQUESTION) !=
        static_cast<int>(vexo::ui::ID_YES)) {
      ShowPage(0);
      GetControl(4109)->setFocus();
      return;
    }
  }
  // DoModal executes the command only if this is set, so an OK result that did not come through
  // these checks counts as Cancel.
  m_bExchanged = true;
  EndDialog(vexo::ui::ID_OK);
}

// Shows the dialog and, once it is accepted, executes the command. The controls are read after the
// dialog has closed, so the object must live on until this returns.
int CQvImportDSDialog::DoModal() {
  if (!m_command) {
    QvReportError(75, "can't create Import Data dialog", -1, -1);
    return vexo::ui::ID_CANCEL;
  }
  int result = vexo::ui::ID_CANCEL;
  try {
    result = vexo::ui::CUiDialog::DoModal();
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
    return vexo::ui::ID_CANCEL;
  }
  if (result != static_cast<int>(vexo::ui::ID_OK) || !m_bExchanged) return vexo::ui::ID_CANCEL;
  const bool preview = Control<QCheckBox>(4110)->isChecked();
  // Trimmed for finding the sheet's window afterwards; the command has the text as it was typed.
  const std::string sheetName = Control<QComboBox>(4109)->currentText().trimmed().toStdString();
  // A preview's rows come as lines of output: they are gathered into one
  // table instead of reaching the output one line at a time.
  CQvRef<CQvPreviewCollector> lines(preview ? new CQvPreviewCollector : nullptr);
  // Holds the present output while the collector stands in for it. It has to be put back on both
  // ways out, or later messages of the program would end up in the preview's lines.
  CQvRef<CQvReporter> before(QvGetOutput());
  if (lines) QvSetOutput(lines.get());
  int16_t executed = 0;
  try {
    executed = QvExecuteCommand(m_command.get(), 1, 0);
  } catch (...) {
    if (lines) QvSetOutput(before.get());
    throw;
  }
  if (lines) QvSetOutput(before.get());
  if (!executed) {
    QvReportError(75, "can't execute Import command", -1, -1);
    return vexo::ui::ID_CANCEL;
  }
  if (lines) ShowPreview(parentWidget(), GetResolvedPath(), lines->Lines());
  else DataEdShowSheetNamed(sheetName);
  return result;
}

// Takes each call as one line. For the format "%s" the first argument is the line; other formats
// are kept as they stand, without their arguments filled in. Line ends are cut off so that they do
// not show in the last cell.
int CQvPreviewCollector::Write(const char* text, const char* const* args, int count) {
  std::string line;
  if (text && std::string(text) == "%s" && count >= 1 && args[0]) line = args[0];
  else if (text) line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  m_lines.push_back(line);
  return 1;
}

// Shows the collected lines as a read-only table and returns when the user closes it. No lines at
// all give an empty table, not an error.
void CQvImportDSDialog::ShowPreview(QWidget* parent, const std::string& path,
                                    const std::vector<std::string>& lines) {
  QDialog box(parent);
  box.setObjectName(QStringLiteral("ImportPreviewDialog"));
  box.setWindowTitle(QStringLiteral("Import Preview"));
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(new QLabel(QString::fromStdString(path), &box));
  auto* table = new QTableWidget(&box);
  table->setObjectName(QStringLiteral("previewTable"));
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto split = [](const std::string& line) {
    QStringList cells = QString::fromStdString(line).split(QLatin1Char('\t'));
    return cells;
  };
  // The first line names the columns, the others are the first rows.
  QStringList names = lines.empty() ? QStringList() : split(lines.front());
  table->setColumnCount(static_cast<int>(names.size()));
  table->setHorizontalHeaderLabels(names);
  // One row fewer than there are lines, since the first line holds the headings.
  table->setRowCount(lines.empty() ? 0 : static_cast<int>(lines.size() - 1));
  for (size_t r = 1; r < lines.size(); ++r) {
    QStringList cells = split(lines[r]);
    // The headings set the number of columns: extra cells in a row are dropped, and a short row
    // leaves the rest empty.
    for (int c = 0; c < cells.size() && c < table->columnCount(); ++c)
      table->setItem(static_cast<int>(r - 1), c, new QTableWidgetItem(cells[c]));
  }
  table->resizeColumnsToContents();
  layout->addWidget(table);
  auto* close = new QPushButton(QStringLiteral("Close"), &box);
  close->setDefault(true);
  QObject::connect(close, &QPushButton::clicked, &box, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(close);
  layout->addLayout(row);
  const QRect room = box.screen() ? box.screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  // As wide as the table with some margin, but at least 360 and within the screen. The height
  // allows 30 for each row: 10 rows give 420, and many rows stop at 120 less than the screen.
  const int width = std::min(room.width() - 80,
                             table->verticalHeader()->width() + table->horizontalHeader()->length() + 60);
  box.resize(std::max(width, 360), std::min(room.height() - 120, 120 + 30 * table->rowCount()));
  box.exec();
}

// ---------------------------------------------------------------- Export Data

std::string CQvExportDSDialog::ProposedFileName(const std::string& sheet) {
  // Eight characters at most, with anything but letters, digits, "_" and "-" replaced: "My Sheet
  // 2" is cut to "My Sheet" and gives "My_Sheet.TXT". An empty sheet name gives "DATA.TXT".
  std::string base = sheet.substr(0, 8);
  for (char& c : base) {
    // The character test is undefined for negative values, which a plain char can have beyond
    // ASCII.
    const unsigned char u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '_' || c == '-')) c = '_';
  }
  if (base.empty()) base = "DATA";
  return base + ".TXT";
}

CQvExportDSDialog::CQvExportDSDialog(QWidget* parent)
    : CQvDataFileDialog(parent, "ExportDS", false, 4142, 4143) {
  setWindowTitle("Export Data");
  setObjectName(QStringLiteral("ExportDataDialog"));
  auto* specs = static_cast<QVBoxLayout*>(m_pages[0]->layout());
  auto* from = new QGroupBox("Export From", m_pages[0]);
  auto* ff = new QFormLayout(from);
  auto* cols = new QComboBox(from);
  cols->setEditable(true);
  cols->lineEdit()->setMaxLength(255);
  auto* rows = new QLineEdit(from);
  auto* sheet = new QComboBox(from);
  sheet->setEditable(true);
  sheet->lineEdit()->setMaxLength(32);
  SetControl(4129, cols);
  SetControl(4130, rows);
  SetControl(4131, sheet);
  ff->addRow("&Column(s):", cols);
  ff->addRow("&Row(s):", rows);
  ff->addRow("&Data Sheet:", sheet);
  specs->addWidget(from);
  auto* opts = static_cast<QVBoxLayout*>(m_pages[1]->layout());
  auto* options = new QGroupBox("Export Options", m_pages[1]);
  auto* of = new QFormLayout(options);
  auto* delimiter = new QLineEdit(options);
  auto* names = new QCheckBox("Colu&mn names", options);
  auto* quotes = new QCheckBox("&Quote char. data", options);
  auto* line = new QLineEdit(options);
  SetControl(4141, delimiter);
  SetControl(4138, names);
  SetControl(4139, quotes);
  SetControl(4140, line);
  of->addRow("De&limiter:", delimiter);
  of->addRow(names);
  of->addRow(quotes);
  of->addRow("Line Len&gth:", line);
  opts->addWidget(options);
  // Typing a sheet name and picking one from the list send different signals, and both must
  // refresh the columns.
  QObject::connect(sheet->lineEdit(), &QLineEdit::editingFinished, [this] { InitColumnList(); });
  QObject::connect(sheet, qOverload<int>(&QComboBox::activated), [this](int) { InitColumnList(); });
  PackPages();
}

const std::vector<CQvDataFileDialog::Binding>& CQvExportDSDialog::Bindings() const {
  static const std::vector<Binding> table = {
      {67, 4129, 0},  {76, 4130, 0},  {14, 4131, 0},  {102, 4141, 1},
      {103, 4138, 1}, {104, 4139, 1}, {105, 4140, 1}, {106, 1152, 0},
  };
  return table;
}

bool CQvExportDSDialog::Exchange(const Binding& b, bool save) {
  if (b.attribute == 106 && save && m_command) {
    // The file the user chose, as a full path: the command writes exactly there.
    m_command->SetSubCommand(vexo::datasys::kArgExportFile, GetResolvedPath().c_str());
    return true;
  }
  return ExchangeByKind(b, save);
}

// Refills the column list for the sheet in the box and proposes a file name from it. The proposal
// replaces whatever stood in the file field, so it also follows each change of sheet.
void CQvExportDSDialog::InitColumnList() {
  auto* sheetBox = Control<QComboBox>(4131);
  auto* cols = Control<QComboBox>(4129);
  const std::string sheetName = sheetBox->currentText().toStdString();
  std::vector<std::string> items{" ALL", " END"};
  auto* sheet = dynamic_cast<CQvDataSheet*>(QvFindDataSheet(sheetName.c_str()));
  if (sheet) {
    std::string n;
    for (int16_t c = 1; c <= sheet->GetColumnCount(); ++c) {
      sheet->GetColumnName(c, n);
      if (!n.empty()) items.push_back(n);
    }
  }
  std::string text = cols->currentText().toStdString();
  FillCombo(cols, items);
  if (sheet) {
    std::string c, r;
    sheet->GetSelectedColumnsText(c, 0);
    sheet->GetSelectedRowsText(r);
    // A single selected cell, or no selection, is taken to mean the whole sheet. A larger
    // selection leaves the column text as it was.
    if (SingleText(c) && SingleText(r)) text = "ALL";
  }
  cols->setEditText(QString::fromStdString(text));
  m_pFileName->setText(QString::fromStdString(ProposedFileName(sheetName)));
}

bool CQvExportDSDialog::OnInitDialog() {
  vexo::ui::CUiDialog::OnInitDialog();
  auto* sheet = Control<QComboBox>(4131);
  FillCombo(sheet, OpenSheetNames());
  CQvMetaDocument* raw = QvGetCurrentDataSheet();
  // The reference object takes a count of its own, so the one that came with the raw pointer is
  // given back.
  CQvRef<CQvMetaDocument> current(raw);
  if (raw) raw->Release();
  // Options from the last export fill only the arguments the command does not have yet. This must
  // come before the exchange below, which brings them into the controls.
  for (const auto& [id, text] : g_exportOptions)
    if (m_command && !m_command->GetArgumentText(id)) m_command->SetSubCommand(id, text.c_str());
  // A folder that has since been removed is passed over, and the current one stays.
  if (!g_exportFolder.empty() && QFileInfo(QString::fromStdString(g_exportFolder)).isDir())
    SetFolder(g_exportFolder);
  for (const Binding& b : Bindings()) Exchange(b, false);
  if (sheet->currentText().isEmpty() && current) sheet->setEditText(QString::fromStdString(current->GetName()));
  // Comes last because it reads the sheet box, which may have been filled only on the line before.
  InitColumnList();
  return true;
}

void CQvExportDSDialog::Browse() {
  QFileDialog dialog(this, "Export Data", QString::fromStdString(GetFolder()));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({"Text Files (*.txt *.prn)", "All Files (*)"});
  dialog.selectFile(m_pFileName->text());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QFileInfo chosen(dialog.selectedFiles().front());
  SetFolder(chosen.absolutePath().toStdString());
  m_pFileName->setText(chosen.fileName());
}

void CQvExportDSDialog::OnOK() {
  if (GetFileText().empty()) {
    m_pFileName->setFocus();
    return;
  }
  // Asked before the exchange, so a refusal leaves both the command and the file untouched.
  if (QFileInfo::exists(QString::fromStdString(GetResolvedPath()))) {
    const std::string q = GetResolvedPath() + " already exists.\nDo you want to replace it?";
    if (vexo::ui::UiMessageBox(this, q, "Export Data", vexo::ui::MB_YESNO | vexo::ui::MB_ICONEXCLAMATION) !=
        static_cast<int>(vexo::ui::ID_YES))
      return;
  }
  if (!ExchangeAll(true)) return;
  EndDialog(vexo::ui::ID_OK);
}

int CQvExportDSDialog::DoModal() {
  if (!m_command) {
    QvReportError(75, "can't create Export Data dialog", -1, -1);
    return vexo::ui::ID_CANCEL;
  }
  const int result = vexo::ui::CUiDialog::DoModal();
  if (result != static_cast<int>(vexo::ui::ID_OK)) return vexo::ui::ID_CANCEL;
  // Remembered as soon as the user accepts, so the settings are there again even if the export
  // then fails. The four attributes are those bound to the Options page.
  g_exportOptions.clear();
  for (uint16_t id : {102, 103, 104, 105})
    if (const char* t = m_command->GetArgumentText(id)) g_exportOptions.emplace_back(id, t);
  g_exportFolder = GetFolder();
  // Path and sheet are read before the command runs and used for the message afterwards.
  const std::string path = GetResolvedPath();
  const std::string sheet = Control<QComboBox>(4131)->currentText().toStdString();
  if (!QvExecuteCommand(m_command.get(), 1, 0)) {
    QvReportError(75, "can't execute ExportDS command", -1, -1);
    return vexo::ui::ID_CANCEL;
  }
  // Said where the user looks next, without a box to click away.
  if (QFileInfo::exists(QString::fromStdString(path)))
    if (vexo::ui::CUiMainFrame* main = QvGetMainFrame())
      main->SetMessageText(QString::fromStdString("Data sheet " + sheet + " written to " + path));
  return result;
}
