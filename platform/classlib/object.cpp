/*
 * Holds the registry of run-time class records and the parts of CObject that rely on it. Static
 * CClassInit objects link records in at load time and unlink them at unload; FromName searches
 * that list, and Load uses it to turn a stored name back into a class. Type tests skip the
 * registry and follow the base pointers. Dump text goes through CDumpContext to a file or to
 * standard error.
 */
#include "object.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "archive.h"
#include "exceptions.h"
#include "file.h"

namespace {
// Records register from static constructors, whose order across source files is not fixed. A
// function-local static is built on first use, so the lock exists whichever comes first.
std::mutex& RegistryLock() {
  static std::mutex m;
  return m;
}
CRuntimeClass*& RegistryHead() {
  static CRuntimeClass* head = nullptr;
  return head;
}
}  // namespace

// The root record: its null base ends the walk in IsDerivedFrom.
CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF,
                                       nullptr, nullptr, nullptr};
static CClassInit _vexo_init_CObject(&CObject::classCObject);

CObject* CRuntimeClass::CreateObject() const {
  if (!m_pfnCreateObject) return nullptr;
  return m_pfnCreateObject();
}

// A class counts as derived from itself, and a null base answers false.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return true;
  return false;
}

void CRuntimeClass::Store(CArchive& ar) const {
  // For a class named "CFile" this writes the schema, the length 5 and five bytes. Load accepts
  // lengths 1 to 63, so a longer name would not be found again.
  size_t len = std::strlen(m_lpszClassName);
  ar << static_cast<uint16_t>(m_wSchema) << static_cast<uint16_t>(len);
  ar.Write(m_lpszClassName, len);
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, unsigned* schema) {
  uint16_t w = 0, len = 0;
  ar >> w >> len;
  *schema = w;
  // Class names are identifiers; a length past any sane name is a damaged
  // stream, not a class to look for.
  if (len == 0 || len >= 64) return nullptr;
  char name[64];
  // An unknown class answers null, but a stream that ends inside the name throws. The length test
  // above leaves room for the closing NUL.
  if (ar.Read(name, len) != len) AfxThrowArchiveException(CArchiveException::endOfFile);
  name[len] = '\0';
  return FromName(name);
}

CRuntimeClass* CRuntimeClass::FromName(const std::string& name) {
  std::lock_guard<std::mutex> g(RegistryLock());
  // The newest record comes first, so it wins if two share a name.
  for (CRuntimeClass* c = RegistryHead(); c; c = c->m_pNextClass)
    if (name == c->m_lpszClassName) return c;
  return nullptr;
}

void CRuntimeClass::Register(CRuntimeClass* cls) {
  std::lock_guard<std::mutex> g(RegistryLock());
  cls->m_pNextClass = RegistryHead();
  RegistryHead() = cls;
}

void CRuntimeClass::Unregister(CRuntimeClass* cls) {
  std::lock_guard<std::mutex> g(RegistryLock());
  for (CRuntimeClass** p = &RegistryHead(); *p; p = &(*p)->m_pNextClass) {
    if (*p == cls) {
      *p = cls->m_pNextClass;
      // Clears the link so the record holds no pointer into a list it has left. A record that is
      // not in the list is left alone.
      cls->m_pNextClass = nullptr;
      return;
    }
  }
}

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
void CObject::Serialize(CArchive&) {}
void CObject::DeleteAfterFailedLoad() { delete this; }
void CObject::HoldWhileLoading(bool) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext& dc) const {
  dc << "a " << GetRuntimeClass()->m_lpszClassName << " at " << static_cast<const void*>(this)
     << "\n";
}

bool CObject::IsKindOf(const CRuntimeClass* cls) const {
  return GetRuntimeClass()->IsDerivedFrom(cls);
}

// Asks the object's own class record; a storable base does not make a derived class storable.
bool CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

CDumpContext afxDump;

void CDumpContext::Write(const char* text) {
  // Tested on each write, so output moves to standard error once the file is closed.
  if (m_pFile && m_pFile->IsOpen()) {
    m_pFile->Write(text, std::strlen(text));
  } else {
    std::fputs(text, stderr);
  }
}

CDumpContext& CDumpContext::operator<<(const char* s) {
  Write(s ? s : "(null)");
  return *this;
}
CDumpContext& CDumpContext::operator<<(long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld", v);
  Write(buf);
  return *this;
}
CDumpContext& CDumpContext::operator<<(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", p);
  Write(buf);
  return *this;
}
void CDumpContext::Flush() {
  if (m_pFile && m_pFile->IsOpen()) return;  // file writes are unbuffered here
  std::fflush(stderr);
}
