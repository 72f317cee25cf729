/*
 * Builds a modal picker of graph types and hands back the choice as plain values. The constructor
 * makes one tab per gallery group, filled with the ids that have command bindings, and stores each
 * id in its list item. Run shows the dialog; OK or a double click goes through OnOK, which reads
 * the current item of the current tab and the sheet field. The result getters have a choice to
 * give only after Run has returned 1.
 */
#include "qvgraphtype.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "collections.h"
#include "qvclip.h"
#include "qvgallery.h"
#include "qvstrmap.h"
#include "uicmd.h"

namespace {

constexpr QSize kPicture(64, 48);

// The order of the tests matters: the lookup needs a registry, and the list is set by the lookup
// before it is examined. An id whose binding list is empty counts as unbound.
bool Bound(uint16_t id) {
  CMapWordToPtr* registry = QvGetPaletteBindingRegistry();
  CQvObList* list = nullptr;
  return registry && FindCommandBindings(id, &list, registry) && list && !list->IsEmpty();
}

// Both ends belong to the range: 28100 and 28120 give true, 28121 gives false.
bool Is3D(uint16_t id) { return id >= 28100 && id <= 28120; }

// A group's pictures. A grid cell puts its picture at the cell's very top,
// so the first row would touch the frame and look cut: a strip of the
// list's own colour above it keeps that row whole.
class CGalleryList : public QListWidget {
 public:
  static constexpr int kTopMargin = 8;
  CGalleryList() {
    // The margin uncovers the list widget itself, not its viewport, so the widget must fill its
    // own background with the Base role for the strip to match.
    setViewportMargins(0, kTopMargin, 0, 0);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
  }
};

}  // namespace

CQvGraphTypeDialog::CQvGraphTypeDialog(QWidget* parent, const std::string& sheetName)
    : CUiDialog(parent) {
  setWindowTitle(QStringLiteral("Insert Graph"));
  setObjectName(QStringLiteral("graphTypeDialog"));
  auto* layout = new QVBoxLayout(this);
  auto* typeLabel = new QLabel(QStringLiteral("Graph &type:"), this);
  layout->addWidget(typeLabel);
  m_pGroups = new QTabWidget(this);
  // Alt+T takes the user to the types.
  typeLabel->setBuddy(m_pGroups);
  m_pGroups->setObjectName(QStringLiteral("graphTypeGroups"));
  for (const QvGalleryGroup& group : QvGetGalleryGroups()) {
    auto* list = new CGalleryList;
    list->setViewMode(QListView::IconMode);
    list->setIconSize(kPicture);
    // Cells are 152 by 88, leaving room for the text under the picture. At the minimum width of
    // 600 three fit in a row, as four would need 608.
    list->setGridSize(QSize(kPicture.width() + 88, kPicture.height() + 40));
    list->setWordWrap(true);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setMinimumSize(600, 360);
    for (uint16_t id : group.ids) {
      if (!Bound(id)) continue;
      std::string text = QvGalleryText(id);
      if (text.empty()) text = std::to_string(id);
      auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(QvGalleryPicture(id, kPicture))),
                                       QString::fromStdString(text), list);
      item->setData(Qt::UserRole, id);
      item->setToolTip(QString::fromStdString(text));
    }
    // The list has no parent until addTab, so a dropped one must be deleted here. Tab indexes
    // therefore count only the groups shown: if the first group is dropped, the second becomes
    // index 0.
    if (list->count() == 0) {
      delete list;
      continue;
    }
    QObject::connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
    m_pGroups->addTab(list, QString::fromStdString(group.title));
  }
  layout->addWidget(m_pGroups);
  auto* sheetRow = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Graph &sheet:"), this);
  m_pSheet = new QLineEdit(QString::fromStdString(sheetName), this);
  m_pSheet->setObjectName(QStringLiteral("graphSheetName"));
  label->setBuddy(m_pSheet);
  sheetRow->addWidget(label);
  sheetRow->addWidget(m_pSheet, 1);
  layout->addLayout(sheetRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(AddButton(vexo::ui::ID_OK, QStringLiteral("OK"), true));
  buttons->addWidget(AddButton(vexo::ui::ID_CANCEL, QStringLiteral("Cancel")));
  layout->addLayout(buttons);
  // Null when no group produced a tab.
  if (QListWidget* first = GroupList(0)) {
    first->setCurrentRow(0);
    first->scrollToTop();
  }
}

QListWidget* CQvGraphTypeDialog::GroupList(int index) const {
  return qobject_cast<QListWidget*>(m_pGroups->widget(index));
}

int CQvGraphTypeDialog::Run() { return DoModal() == static_cast<int>(vexo::ui::ID_OK) ? 1 : 0; }

// The members are written only once both checks pass; a failed check leaves the dialog open with
// the focus on what is lacking.
void CQvGraphTypeDialog::OnOK() {
  QListWidget* list = GroupList(m_pGroups->currentIndex());
  QListWidgetItem* item = list ? list->currentItem() : nullptr;
  // A name of blanks only counts as empty.
  const std::string sheet = m_pSheet->text().trimmed().toStdString();
  // Both are needed: a type, and a sheet to put the graph in.
  if (!item) {
    if (list) list->setFocus();
    return;
  }
  if (sheet.empty()) {
    m_pSheet->setFocus();
    return;
  }
  m_nGalleryId = static_cast<uint16_t>(item->data(Qt::UserRole).toUInt());
  m_nKind = Is3D(m_nGalleryId) ? 1 : 0;
  m_strSheet = sheet;
  EndDialog(vexo::ui::ID_OK);
}
