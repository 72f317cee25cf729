/*
 * Packs objects into a byte string for transfer, reads them back and inserts them into a target,
 * and keeps transfer data by type. The string is a 32-bit object count followed by the entries,
 * each a 32-bit size, a 16-bit name length, the type name and the archived object. Because the
 * name stands outside the archive, the paste check can judge an entry by type without loading its
 * object, and pasting loads the ones that pass.
 */
#include "gstransfer.h"

#include <cstring>

#include "exceptions.h"
#include "file.h"
#include "gsobject.h"
#include "gspin.h"
#include "gsplot.h"
#include "qvattrobj.h"
#include "qvclip.h"
#include "qvcmd.h"
#include "qvexcept.h"

IMPLEMENT_DYNAMIC(CQvTransferData, CQvObject)

CQvTransferData::~CQvTransferData() = default;

// The pointer leads into the map, so it belongs to this object; null means the type is absent,
// which differs from present but empty.
const std::string* CQvTransferData::GetData(uint32_t type) const {
  auto it = m_data.find(type);
  return it == m_data.end() ? nullptr : &it->second;
}

bool QvOffersLinkedData(const CQvTransferData* transfer) {
  return transfer && transfer->HasType(QV_TYPE_TEXT) && transfer->HasType(QV_TYPE_LINK_SOURCE);
}

std::vector<uint32_t> CQvTransferData::GetTypes() const {
  std::vector<uint32_t> types;
  for (const auto& entry : m_data) types.push_back(entry.first);
  return types;
}

// Stores the raw bytes of the struct, so a reader must use the same layout.
void CQvTransferData::SetCellBlock(const QvCellBlockRecord& block) {
  SetData(QV_TYPE_CELL_BLOCK,
          std::string(reinterpret_cast<const char*>(&block), sizeof block));
}

namespace {

void PutU32(std::string& out, uint32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  out.append(b, 4);
}

bool GetU32(const std::string& bytes, size_t at, uint32_t& v) {
  // The first test keeps the unsigned subtraction from wrapping. With 10 bytes, offset 7 leaves 3
  // and fails.
  if (at > bytes.size() || bytes.size() - at < 4) return false;
  std::memcpy(&v, bytes.data() + at, 4);
  return true;
}

// Where entry n begins (its byte count) and how long its rest is.
bool FindEntry(const std::string& bytes, int32_t n, size_t& start, uint32_t& size) {
  uint32_t count;
  if (n < 0 || !GetU32(bytes, 0, count) || static_cast<uint32_t>(n) >= count) return false;
  size_t at = 4;
  for (int32_t i = 0;; ++i) {
    // GetU32 has shown that 4 bytes exist at this offset, so the subtraction cannot wrap. For
    // sizes 10 and 20, entry 0 starts at 8, the offset moves from 4 to 18, and entry 1 starts at
    // 22.
    if (!GetU32(bytes, at, size) || bytes.size() - at - 4 < size) return false;
    if (i == n) {
      start = at + 4;
      return true;
    }
    at += 4 + size;
  }
}

}  // namespace

std::string QvWriteTransferObjects(const std::vector<CQvAttrObject*>& objects) {
  std::string out;
  PutU32(out, static_cast<uint32_t>(objects.size()));
  for (CQvAttrObject* object : objects) {
    CMemFile f;
    {
      // One archive per object lets an entry be read alone. The inner block ends the archive
      // before Detach takes the bytes. A null object gets an empty name, and QvReadTransferObject
      // returns nothing for it.
      CArchive ar(&f, CArchive::store);
      const std::string type = object ? object->GetTypeName() : std::string();
      ar << static_cast<uint16_t>(type.size());
      ar.Write(type.data(), type.size());
      ar << static_cast<const CObject*>(object);
      ar.Close();
    }
    std::vector<uint8_t> entry = f.Detach();
    PutU32(out, static_cast<uint32_t>(entry.size()));
    out.append(entry.begin(), entry.end());
  }
  return out;
}

int32_t QvReadTransferObjectCount(const std::string& bytes) { return QvReadDocumentObjectCount(bytes); }

bool QvReadTransferObjectType(const std::string& bytes, int32_t n, std::string& type) {
  size_t start;
  uint32_t size;
  if (!FindEntry(bytes, n, start, size) || size < 2) return false;
  uint16_t length;
  std::memcpy(&length, bytes.data() + start, 2);
  // The name must fit behind its own length: a size of 12 allows up to 10 characters.
  if (length > size - 2) return false;
  type.assign(bytes.data() + start + 2, length);
  return true;
}

CQvRef<CQvAttrObject> QvReadTransferObject(const std::string& bytes, int32_t n) {
  size_t start;
  uint32_t size;
  std::string type;
  if (!QvReadTransferObjectType(bytes, n, type) || !FindEntry(bytes, n, start, size)) return {};
  const size_t skip = 2 + type.size();
  // The archive sees just the object's bytes. In an entry of 50 bytes with a 4-letter type, 6 are
  // skipped and 44 remain.
  CMemFile f(reinterpret_cast<const uint8_t*>(bytes.data() + start + skip), size - skip);
  CArchive ar(&f, CArchive::load);
  try {
    CQvRef<CQvGraphDocObject> read(
        static_cast<CQvGraphDocObject*>(ar.ReadFinishedObject(RUNTIME_CLASS(CQvGraphDocObject))));
    CQvGraphDocObject* object = read.get();
    // An entry whose object is not of its stated type is no entry of this
    // format.
    if (!object || object->GetTypeName() != type) return {};
    return CQvRef<CQvAttrObject>(object);
  } catch (CArchiveException&) {
  } catch (CFileException&) {
  } catch (CQvException&) {
    // An object refused while it loads (a later class version, a value it
    // does not take) is an object that cannot be read.
  }
  return {};
}

bool QvTypeFitsInto(const std::string& type, const CQvGraphDocObject* object) {
  CQvTypeRecord* record = object ? QvLookupType(type.c_str()) : nullptr;
  if (!record) return false;
  // A temporary object is made to ask its parent kind.
  CQvRef<CQvObject> made(QvNewObjectOfType(record, 0));
  auto* sample = dynamic_cast<CQvAttrObject*>(made.get());
  const std::string kind = sample ? sample->GetParentKind() : std::string();
  return !kind.empty() && kind == object->GetChildKind();
}

bool QvCanPasteTransferObjects(const std::string& bytes, const CQvGraphDocObject* kindOf) {
  const int32_t count = QvReadTransferObjectCount(bytes);
  for (int32_t i = 0; i < count; ++i) {
    std::string type;
    if (!QvReadTransferObjectType(bytes, i, type)) break;
    // With kindOf the type name decides; without it the object has to load.
    if (kindOf ? QvTypeFitsInto(type, kindOf) : QvReadTransferObject(bytes, i).get() != nullptr)
      return true;
  }
  return false;
}

int16_t QvPasteTransferObjects(const std::string& bytes, CQvAttrObject* target,
                               const CQvGraphDocObject* kindOf) {
  if (!target) return 0;
  QvPin pin(target);
  const int32_t count = QvReadTransferObjectCount(bytes);
  int16_t pasted = 0;
  for (int32_t i = 0; i < count; ++i) {
    std::string type;
    // An unreadable entry ends the paste, whereas an unsuitable type is skipped. Objects inserted
    // earlier stay, and the answer is still 1.
    if (!QvReadTransferObjectType(bytes, i, type)) break;
    if (kindOf && !QvTypeFitsInto(type, kindOf)) continue;
    CQvRef<CQvAttrObject> object = QvReadTransferObject(bytes, i);
    if (!object) break;
    int16_t at = 0;
    const std::string name = object->GetName();
    if (!name.empty() && target->IndexOfChildNamed(type.c_str(), name.c_str(), &at)) {
      const std::string prefix = object->GetTypePrefix();
      // Takes the lowest free number among children of this type: with prefix GS, and GS1 and GS2
      // taken, the name becomes GS3.
      for (int n = 1;; ++n) {
        const std::string candidate = prefix + std::to_string(n);
        if (!target->IndexOfChildNamed(type.c_str(), candidate.c_str(), &at)) {
          object->SetName(candidate);
          break;
        }
      }
    }
    if (QvInsertObject(object.get(), target, "", -1)) pasted = 1;
  }
  return pasted;
}
