/*
 * Feeds linked data to plots: each item holds a source's name and text, and pours the text into a
 * data sheet. Text from a paste, the resolver or a stored file meets in UpdateData, which shares
 * or makes the sheet, imports the text and ends in RefreshLinkName; there the sheet is named, the
 * item registered and its source followed. A static set of live items serves QvRefreshLinkItems,
 * and a static count per sheet decides when the sheet is disposed of. Without a resolver the
 * stored text still serves.
 */
#include "gslinkitem.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "dssheet.h"
#include "gsattr.h"
#include "gsgraphdoc.h"
#include "gslinks.h"
#include "gsplot.h"
#include "qvexcept.h"
#include "qvint_sheet.h"
#include "qvlock.h"
#include "qvtask.h"

IMPLEMENT_SERIAL(CQvCntrDatumItem, CQvObject, 0)

namespace {

QvLinkSourceResolver g_resolver = nullptr;
QvLinkSourceFollower g_follower{};

// How many items use each link data sheet: the last one to go closes it.
std::map<const CQvMetaDocument*, int>& SheetUsers() {
  static std::map<const CQvMetaDocument*, int> users;
  return users;
}

// The items alive, for the refresh a source's change asks for.
std::set<CQvCntrDatumItem*>& LiveItems() {
  static std::set<CQvCntrDatumItem*> items;
  return items;
}

}  // namespace

int QvRefreshLinkItems(bool (*accepts)(const std::string&, void*), void* data) {
  if (!g_resolver || !accepts) return 0;
  // Counted references are gathered first, because an update or a plot's reaction to it may create
  // or release items, which would change the live set during iteration.
  std::vector<CQvRef<CQvCntrDatumItem>> items;
  for (CQvCntrDatumItem* item : LiveItems())
    if (item->GetDataSheet() && accepts(item->GetLinkName(), data)) items.emplace_back(item);
  int changed = 0;
  for (CQvRef<CQvCntrDatumItem>& item : items) {
    const std::string before = item->GetData();
    std::string text;
    // Equal text ends the work here, so an unchanged source causes neither an import nor a redraw.
    if (!g_resolver(item->GetLinkName(), text) || text == before) continue;
    if (!item->UpdateFromSource()) continue;
    ++changed;
    // The list is a copy with each object once, so a plot that uses the link in two attributes is
    // told once.
    for (uint32_t ref : item->GetSubscriberRefs())
      if (auto* plot = dynamic_cast<CQvGraphDataObject*>(QvObjectFromReference(ref)))
        plot->OnDataChanged();
  }
  return changed;
}

void QvSetLinkSourceFollower(const QvLinkSourceFollower* follower) {
  g_follower = follower ? *follower : QvLinkSourceFollower{};
}

QvLinkSourceResolver QvSetLinkSourceResolver(QvLinkSourceResolver resolver) {
  QvLinkSourceResolver old = g_resolver;
  g_resolver = resolver;
  return old;
}

CQvCntrDatumItem::CQvCntrDatumItem(CGraphDocCore* document) : m_pDocument(document) {
  LiveItems().insert(this);
}

CQvCntrDatumItem::~CQvCntrDatumItem() {
  // Leaves the live set first, so that a refresh set off by the calls below cannot reach a
  // half-destroyed item.
  LiveItems().erase(this);
  if (!m_strFollowed.empty() && g_follower.unfollow) g_follower.unfollow(m_strFollowed);
  if (m_pDocument && !m_strKey.empty()) m_pDocument->RemoveLink(m_strKey);
  ForgetSheet();
}

// Keeps follow and unfollow paired per item: does nothing while the name is unchanged, otherwise
// ends the old name before starting the new one. An empty name only ends the old.
void CQvCntrDatumItem::FollowSource() {
  if (m_strFollowed == m_strLinkName) return;
  const std::string old = std::exchange(m_strFollowed, m_strLinkName);
  if (!old.empty() && g_follower.unfollow) g_follower.unfollow(old);
  if (!m_strFollowed.empty() && g_follower.follow) g_follower.follow(m_strFollowed);
}

void CQvCntrDatumItem::ForgetSheet() {
  CQvRef<CQvMetaDocument> sheet = std::move(m_sheet);
  if (!sheet) return;
  auto it = SheetUsers().find(sheet.get());
  // With two items on one sheet the count goes from 2 to 1 and the sheet stays; the second item
  // brings it to 0, and the sheet is disposed of.
  if (it != SheetUsers().end() && --it->second > 0) return;
  if (it != SheetUsers().end()) SheetUsers().erase(it);
  QvDisposeDataSheet(sheet.get());
}

void CQvCntrDatumItem::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // Sheet, registry key and subscribers are not stored, so a loaded item has no sheet until
    // UpdateData runs.
    ar << m_strLinkName << m_strData;
    return;
  }
  // Both strings are read before either member changes, so a read that throws leaves the item as
  // it was.
  std::string name, data;
  ar >> name >> data;
  m_strLinkName = std::move(name);
  m_strData = std::move(data);
}

// ---------------------------------------------------------------- subscribers

std::vector<uint32_t> CQvCntrDatumItem::GetSubscriberRefs() const {
  std::vector<uint32_t> refs;
  for (const Subscriber& s : m_subscribers)
    if (std::find(refs.begin(), refs.end(), s.objectRef) == refs.end()) refs.push_back(s.objectRef);
  return refs;
}

int16_t CQvCntrDatumItem::AddSubscriber(uint32_t objectRef, uint16_t attribute) {
  // A repeated pair also answers 1, so the caller cannot tell it from a new one.
  for (const Subscriber& s : m_subscribers)
    if (s.objectRef == objectRef && s.attribute == attribute) return 1;
  m_subscribers.push_back({objectRef, attribute});
  return 1;
}

int16_t CQvCntrDatumItem::RemoveSubscriber(uint32_t objectRef, uint16_t attribute) {
  for (auto it = m_subscribers.begin(); it != m_subscribers.end(); ++it)
    if (it->objectRef == objectRef && it->attribute == attribute) {
      m_subscribers.erase(it);
      break;
    }
  // Removing the item may drop its last reference, so no member is touched after this call.
  if (m_subscribers.empty() && m_pDocument) m_pDocument->RemoveItem(this);
  return 1;
}

// ---------------------------------------------------------------- the link

int16_t CQvCntrDatumItem::ImportText(CQvMetaDocument* sheet, const std::string& text) {
  if (!sheet) QvThrowInternalError("linked data without a data sheet to read them into");
  QvDisableYield();
  std::string path = (std::filesystem::temp_directory_path() / "oleXXXXXX").string();
  // The descriptor also records what to clean up: -1 means no file was made, 0 or more an open
  // file, and -2 a closed file that still has to be unlinked.
  int fd = -1;
  int16_t ok = 0;
  try {
    // A file only this user can read, made under a name nobody can guess.
    fd = ::mkstemp(path.data());
    if (fd < 0) QvThrowInternalError("no temporary file for linked data");
    // Only the text before the first NUL is written: "1\t2\n" followed by a NUL and more bytes
    // gives 4 bytes.
    const size_t length = ::strnlen(text.data(), text.size());
    // One write may take only part of the text: if 600 of 1000 bytes go out, the next round sends
    // the remaining 400.
    for (size_t done = 0; done < length;) {
      const ssize_t n = ::write(fd, text.data() + done, length - done);
      if (n <= 0) AfxThrowFileException(CFileException::diskFull);
      done += static_cast<size_t>(n);
    }
    ::close(fd);
    fd = -2;
    ok = QvImportFileIntoSheet(0, path.c_str(), sheet->GetName().c_str(), 1, 0, 0, 1, -1, 1, 0,
                               "", 0, 65536, -1);
  } catch (CException&) {
    // A failure becomes a result here instead of leaving the function, so the file is still
    // removed and yielding enabled again below.
    ok = 0;
  }
  if (fd >= 0) ::close(fd);
  if (fd != -1) ::unlink(path.c_str());
  QvEnableYield();
  QvUpdateLockedObjects();
  return ok ? 1 : 0;
}

int16_t CQvCntrDatumItem::UpdateData(int16_t notification, int32_t parameter) {
  if (notification != 0 && notification != 1) return 0;
  if (!m_pDocument) return 0;
  // With parameter 0, an item without a sheet first looks for the registered holder of the same
  // link name and joins its sheet. Both use counts go up, and this item's count can later serve as
  // a suffix for its registry key.
  if (!m_sheet && parameter == 0) {
    CQvCntrDatumItem* other = nullptr;
    if (m_pDocument->FindLink(m_strLinkName, other) && other && other != this && other->m_sheet) {
      m_sheet = other->m_sheet;
      ++SheetUsers()[m_sheet.get()];
      ++m_nUseCount;
      ++other->m_nUseCount;
    }
  }
  if (!m_sheet) {
    m_sheet = QvFindOrCreateDataSheet(nullptr, nullptr);
    if (!m_sheet) return 0;
    SheetUsers()[m_sheet.get()] = 1;
  }
  // Without text the answer is 0, but the sheet made or shared above stays with the item.
  if (m_strData.empty()) return 0;
  if (!ImportText(m_sheet.get(), m_strData)) return 0;
  return RefreshLinkName();
}

int16_t CQvCntrDatumItem::UpdateFromSource() {
  std::string text;
  // When the source cannot be reached the old text is kept and imported again, so 1 does not prove
  // that the data are fresh.
  if (g_resolver && g_resolver(m_strLinkName, text)) m_strData = text;
  return UpdateData(0, 0);
}

int16_t CQvCntrDatumItem::LinkToSource(const std::string& displayName) {
  std::string text;
  // Unlike UpdateFromSource, an unreachable source leaves the item's name and data untouched.
  if (!g_resolver || displayName.empty() || !g_resolver(displayName, text)) return 0;
  m_strLinkName = displayName;
  m_strData = text;
  return UpdateData(0, 0);
}

int16_t CQvCntrDatumItem::LinkDataToTarget(const std::string& displayName, const std::string& text,
                                           CQvPlot* target) {
  if (!target || displayName.empty())
    QvThrowInternalError("linked data without their source's name or a plot to take them");
  try {
    m_strLinkName = displayName;
    m_strData = text;
    if (!UpdateData(0, 0)) {
      QvReportFormatted("Vexo was unable to establish a link to the data. Please try again.");
      QvRaiseError(QV_MSG_ALREADY_REPORTED, -1, -1);
    }
    auto* sheet = dynamic_cast<CQvDataSheet*>(m_sheet.get());
    if (!sheet) QvThrowInternalError("linked data read into no data sheet");
    QvCellBlockRecord block{};
    block.firstColumn = 1;
    block.firstRow = 1;
    // The block spans the whole sheet, so it can only be measured after UpdateData has filled it.
    block.lastColumn = sheet->GetColumnCount();
    block.lastRow = sheet->GetLongestColumnLength();
    block.sheet = sheet;
    if (!target->OnLinkNotify(QV_TYPE_CELL_BLOCK, &block))
      QvThrowInternalError("a plot that does not take linked data");
    return 1;
  } catch (CQvException&) {
    // Passed on, so that the caller learns of it; the handler below turns other framework
    // exceptions into 0.
    throw;
  } catch (CException&) {
    return 0;
  }
}

int16_t CQvCntrDatumItem::RefreshLinkName(const std::string* newName) {
  const std::string name = newName ? *newName : m_strLinkName;
  if (name.empty() || !m_pDocument) return 0;
  // The sheet is renamed before any member changes, so a refused rename leaves the item under its
  // old name.
  if (m_sheet && m_sheet->GetName() != QvEscapeLinkName(name) &&
      !m_sheet->Rename(QvEscapeLinkName(name), 0, 0))
    return 0;
  const std::string old = m_strLinkName;
  m_strLinkName = name;
  if (!m_strKey.empty() && old != name) {
    // Only whole references to the old name change; other text stays.
    for (const Subscriber& s : std::vector<Subscriber>(m_subscribers)) {
      CQvAttrObject* object = QvObjectFromReference(s.objectRef);
      std::string text;
      if (!object || !QvGetAttributeText(object, s.attribute, text)) continue;
      if (!QvRenameLinkReferences(text, old, name)) continue;
      CQvMetaDocument* doc = object->GetMetaDocument();
      CQvRef<CQvChangeObject> change(doc ? doc->GetChangeObject(object) : nullptr);
      const uint16_t state = object->m_wState;
      object->m_wState = 1;
      CQvTextValue value(s.attribute);
      value.SetText(text);
      // With a change object the new text goes through it and is then announced by OnUpdate;
      // without one it is written straight into the object.
      if (change) {
        change->BeginChange(object->GetReference());
        value.ApplyTo(change.get(), change.get(), 0);
        change->OnUpdate(object->GetReference());
      } else {
        value.ApplyTo(nullptr, object, 0);
      }
      object->m_wState = state;
    }
    std::string key = name;
    CQvCntrDatumItem* holder = nullptr;
    // Another item may already hold the new name as its key; the use count is then appended, so a
    // count of 1 gives the name followed by "1".
    if (m_pDocument->FindLink(key, holder) && holder != this) key += std::to_string(m_nUseCount);
    if (m_pDocument->RenameLink(m_strKey, key)) m_strKey = key;
    FollowSource();
    return 1;
  }
  if (m_strKey.empty()) {
    if (m_pDocument->AddLink(name, this)) m_strKey = name;
    else if (m_pDocument->AddLink(name + std::to_string(m_nUseCount), this))
      m_strKey = name + std::to_string(m_nUseCount);
  }
  FollowSource();
  return 1;
}
