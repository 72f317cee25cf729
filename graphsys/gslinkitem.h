// Data links of a graph sheet. A link item holds one link: the display name
// of its source and the source's data as tab-separated text, read into a data
// sheet of its own named "{" + escaped name + "}", which the plots' data
// specifications name. It knows the (object, attribute) pairs that use it
// and leaves its document with the last of them.
//
// A link's data come with it (from a paste or a drop, kept in the graph
// sheet file); a source named by its display name is reached again through
// the resolver the graph system installs at its start (gslinksource.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvcmd.h"

class CGraphDocCore;
class CQvPlot;

// Fresh data of a link source by its display name; false when there is no
// such source.
using QvLinkSourceResolver = bool (*)(const std::string& displayName, std::string& text);
QvLinkSourceResolver QvSetLinkSourceResolver(QvLinkSourceResolver resolver);
// Told when a link item starts and stops using a source by its display name,
// so that the source's changes may be followed while anybody uses it (one
// start and one stop an item and name). Null: nobody follows.
struct QvLinkSourceFollower {
  void (*follow)(const std::string& displayName);
  void (*unfollow)(const std::string& displayName);
};
void QvSetLinkSourceFollower(const QvLinkSourceFollower* follower);
// Every link item alive now whose link name the test accepts, brought up to
// date from its source; the plots that use one whose data changed are told.
// The number of items whose data changed.
int QvRefreshLinkItems(bool (*accepts)(const std::string& linkName, void* data), void* data);

class CQvCntrDatumItem : public CQvObject {
  DECLARE_SERIAL(CQvCntrDatumItem)
 public:
  explicit CQvCntrDatumItem(CGraphDocCore* document = nullptr);
  ~CQvCntrDatumItem() override;
  CQvCntrDatumItem(const CQvCntrDatumItem&) = delete;
  CQvCntrDatumItem& operator=(const CQvCntrDatumItem&) = delete;

  // The link's display name and its data, as the file keeps them.
  void Serialize(CArchive& ar) override;
  void SetDocument(CGraphDocCore* document) { m_pDocument = document; }
  CGraphDocCore* GetDocument() const { return m_pDocument; }

  // Links to data given with its source's name (a paste or drop of linked
  // data) and hands them to the plot as a cell block. 1 when done; a link
  // that yields no data is reported ("Vexo was unable to establish a link
  // to the data. Please try again.") and raised as already reported.
  virtual int16_t LinkDataToTarget(const std::string& displayName, const std::string& text,
                                   CQvPlot* target);
  // Links to the source of the display name through the resolver; 0 when it
  // cannot be reached.
  virtual int16_t LinkToSource(const std::string& displayName);
  // Notification 0 (changed) or 1 (saved): the data sheet is filled from the
  // link's data (the sheet is made, or shared with an item of the same
  // link, first). 1 when the sheet holds the data.
  virtual int16_t UpdateData(int16_t notification, int32_t parameter);
  // The link's data again from its source, when the resolver reaches it;
  // then UpdateData.
  int16_t UpdateFromSource();
  // The source is known by a new name (null: the name it has): the sheet is
  // renamed, subscribers' texts that refer to the old name are rewritten,
  // and the registry entry follows.
  int16_t RefreshLinkName(const std::string* newName = nullptr);

  // A user of the link; a pair is kept once.
  int16_t AddSubscriber(uint32_t objectRef, uint16_t attribute);
  // The first equal pair goes; without users the item leaves its document.
  int16_t RemoveSubscriber(uint32_t objectRef, uint16_t attribute);
  int SubscriberCount() const { return static_cast<int>(m_subscribers.size()); }
  // The objects that use the link, each once.
  std::vector<uint32_t> GetSubscriberRefs() const;

  const std::string& GetLinkName() const { return m_strLinkName; }
  const std::string& GetRegistryKey() const { return m_strKey; }
  const std::string& GetData() const { return m_strData; }
  CQvMetaDocument* GetDataSheet() const { return m_sheet.get(); }
  int16_t GetUseCount() const { return m_nUseCount; }

 private:
  // Reads the text into the sheet through a private temporary file.
  int16_t ImportText(CQvMetaDocument* sheet, const std::string& text);
  void ForgetSheet();
  // The follower hears that this item now uses the source it names.
  void FollowSource();

  struct Subscriber {
    uint32_t objectRef;
    uint16_t attribute;
  };
  CGraphDocCore* m_pDocument;  // not counted: the document holds its items
  CQvRef<CQvMetaDocument> m_sheet;
  std::vector<Subscriber> m_subscribers;
  std::string m_strLinkName;
  std::string m_strData;
  std::string m_strKey;  // this item's own registry key; empty when unregistered
  std::string m_strFollowed;  // the source the follower was told of; empty when none
  int16_t m_nUseCount = 0;
};
