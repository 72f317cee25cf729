// CObject and run-time class records: the class library's object model that
// every stored and dynamically created class of the program builds on.
//
// A class with a run-time class record can be asked its name and base
// (IsKindOf), created from its name (archive loading, modules that know a
// class only by name) and stored in an archive with its schema number.
#pragma once

#include <cstdint>
#include <string>

class CArchive;
class CObject;
class CDumpContext;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  unsigned m_wSchema;  // 0xFFFF: the class cannot be stored
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* m_pBaseClass;
  CRuntimeClass* m_pNextClass = nullptr;  // registry chain

  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* base) const;

  // Writes the schema word, the 16-bit name length and the name (no NUL).
  void Store(CArchive& ar) const;
  // Reads what Store wrote and finds the class by name; null when no loaded
  // module registered it. *schema receives the stored schema either way.
  static CRuntimeClass* Load(CArchive& ar, unsigned* schema);

  // Classes register themselves when their module is loaded and leave when it
  // is unloaded, so a class is found by name exactly while its code exists.
  static CRuntimeClass* FromName(const std::string& name);
  static void Register(CRuntimeClass* cls);
  static void Unregister(CRuntimeClass* cls);
};

// Registers a class record for as long as its module stays loaded.
struct CClassInit {
  explicit CClassInit(CRuntimeClass* cls) : m_cls(cls) { CRuntimeClass::Register(cls); }
  ~CClassInit() { CRuntimeClass::Unregister(m_cls); }
  CClassInit(const CClassInit&) = delete;
  CClassInit& operator=(const CClassInit&) = delete;
  CRuntimeClass* m_cls;
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const;
  virtual void Dump(CDumpContext& dc) const;
  // Frees an object whose loading from an archive failed. A class whose
  // objects can be held by others by then (counted objects) frees only what
  // nobody holds.
  virtual void DeleteAfterFailedLoad();
  // Taken (true) and given back (false) around the object's own load, so
  // that whatever its failing read lets go of cannot free it before the
  // archive has done with it. Counted objects hold a reference meanwhile;
  // giving it back frees nothing.
  virtual void HoldWhileLoading(bool hold);

  bool IsKindOf(const CRuntimeClass* cls) const;
  bool IsSerializable() const;

  static CRuntimeClass classCObject;
  static CRuntimeClass* GetThisClass() { return &classCObject; }

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)

#define DECLARE_DYNAMIC(cls)                        \
 public:                                            \
  static CRuntimeClass class##cls;                  \
  static CRuntimeClass* GetThisClass() { return &class##cls; } \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls) \
  DECLARE_DYNAMIC(cls)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(cls) DECLARE_DYNCREATE(cls)

#define VEXO_IMPLEMENT_RUNTIME(cls, base, schema, create)                             \
  CRuntimeClass cls::class##cls = {#cls, static_cast<int>(sizeof(cls)), schema, create, \
                                   RUNTIME_CLASS(base), nullptr};                     \
  static CClassInit _vexo_init_##cls(&cls::class##cls);                               \
  CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }

#define IMPLEMENT_DYNAMIC(cls, base) VEXO_IMPLEMENT_RUNTIME(cls, base, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(cls, base)                 \
  CObject* cls::CreateObject() { return new cls; }     \
  VEXO_IMPLEMENT_RUNTIME(cls, base, 0xFFFF, cls::CreateObject)

#define IMPLEMENT_SERIAL(cls, base, schema)            \
  CObject* cls::CreateObject() { return new cls; }     \
  VEXO_IMPLEMENT_RUNTIME(cls, base, schema, cls::CreateObject)

// Where Dump output goes: a file, or without one (or with one not open) the
// debugging stream, which is standard error here.
class CDumpContext {
 public:
  explicit CDumpContext(class CFile* file = nullptr) : m_pFile(file) {}
  void SetFile(class CFile* file) { m_pFile = file; }
  class CFile* GetFile() const { return m_pFile; }

  CDumpContext& operator<<(const char* s);
  CDumpContext& operator<<(const std::string& s) { return *this << s.c_str(); }
  CDumpContext& operator<<(long v);
  CDumpContext& operator<<(const void* p);
  void Flush();

 private:
  void Write(const char* text);
  class CFile* m_pFile;
};

extern CDumpContext afxDump;
