// What a paste or a drop hands the graph system: the data of the program's
// internal types (utility/qvclip.h) that the clipboard or the drag holds,
// each as bytes. The window layer fills one from what it received (its
// clipboard or drag data, whose formats are the internal types' formats)
// and the graph editor makes one when it copies objects. Graph objects
// travel in the transfer format below (type QV_TYPE_GRAPH_OBJECTS); a block
// of data-sheet cells dragged inside the program travels as a cell block
// record (type QV_TYPE_CELL_BLOCK, QvCellBlockRecord of gsplot.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qvclip.h"
#include "qvobject.h"

class CQvAttrObject;
class CQvGraphDocObject;
struct QvCellBlockRecord;

class CQvTransferData : public CQvObject {
  DECLARE_DYNAMIC(CQvTransferData)
 public:
  CQvTransferData() = default;
  ~CQvTransferData() override;

  // The transfer data an object of a paste or drop is, or null.
  static CQvTransferData* Of(CQvObject* object) { return dynamic_cast<CQvTransferData*>(object); }

  void SetData(uint32_t type, std::string bytes) { m_data[type] = std::move(bytes); }
  bool HasType(uint32_t type) const { return m_data.count(type) != 0; }
  // The bytes of the type; null when it is not offered.
  const std::string* GetData(uint32_t type) const;
  // The types offered, in ascending order.
  std::vector<uint32_t> GetTypes() const;

  // A cell block (the block's bounds and the sheet it lies in). The sheet
  // is a pointer of this process: the window layer sets a block only from a
  // drag this process runs (its token resolved to the running drag's
  // record), never from bytes it received.
  void SetCellBlock(const QvCellBlockRecord& block);

 private:
  std::map<uint32_t, std::string> m_data;
};

// Whether the data are linked data: text, with the link's source naming
// where it comes from.
bool QvOffersLinkedData(const CQvTransferData* transfer);

// ---- the transfer format of graph objects
//
//   32-bit object count n, then n entries, each: 32-bit byte count of the
//   rest of the entry, the object's type name (16-bit length, the
//   characters), the object as the archive's object writer writes it.
//
// The objects are written on their own: their parents stay behind.
std::string QvWriteTransferObjects(const std::vector<CQvAttrObject*>& objects);
// The object count; -1 when the bytes are too short to hold one.
int32_t QvReadTransferObjectCount(const std::string& bytes);
// The type name of object n (from 0); false when there is no such entry.
bool QvReadTransferObjectType(const std::string& bytes, int32_t n, std::string& type);
// Object n, read; null when there is no such entry or it cannot be read
// (what was read of it is destroyed).
CQvRef<CQvAttrObject> QvReadTransferObject(const std::string& bytes, int32_t n);

// Whether an object of the type may be a child of the object: the parent
// kind that objects of the type name is the object's child kind.
bool QvTypeFitsInto(const std::string& type, const CQvGraphDocObject* object);
// Whether the bytes hold an object that may be pasted: with kindOf, one
// whose type fits into it; without, one that can be read.
bool QvCanPasteTransferObjects(const std::string& bytes, const CQvGraphDocObject* kindOf);
// Reads the objects in order and inserts each into the target through the
// framework (QvInsertObject); with kindOf only those whose type fits into
// it. An object that cannot be read ends the walk; one the target refuses
// goes. An object whose name the target's list holds already takes the next
// free name of its type. 1 when at least one was inserted.
int16_t QvPasteTransferObjects(const std::string& bytes, CQvAttrObject* target,
                               const CQvGraphDocObject* kindOf);
