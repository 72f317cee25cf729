// The registry of open sheets: contexts in front of the framework's list of
// data sheets. A context finds, creates and walks sheets and gives C-style
// callers a small handle (its slot + 1) instead of a pointer. There is one
// main context for the program; further contexts share the same sheets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "qvobject.h"

class CQvDataSheet;

// Answers 0 to go on, a message id to stop the walk (which then raises it).
using DsysSheetCallback = std::function<int16_t(CQvDataSheet* sheet, int32_t data)>;

class CQvDsysContext : public CQvObject {
  DECLARE_DYNAMIC(CQvDsysContext)
 public:
  // Registers the context in the table; with the flag it becomes the main
  // context (a second main context is the internal error).
  explicit CQvDsysContext(int16_t registerAsMain = 0);
  ~CQvDsysContext() override;
  CQvDsysContext(const CQvDsysContext&) = delete;
  CQvDsysContext& operator=(const CQvDsysContext&) = delete;

  int16_t GetHandle() const { return static_cast<int16_t>(m_nSlot + 1); }
  int16_t IsMainContext() const;

  // The open sheet of the name, or a new one of that name.
  CQvDataSheet* CreateDataSheet(const char* name, int32_t failIfPresent, int32_t option);
  // A new sheet with a default name.
  CQvDataSheet* NewDataSheet();
  int16_t GetDataSheetCount() const;
  CQvDataSheet* FindDataSheet(const char* name) const;
  CQvDataSheet* GetDataSheetByNumber(int16_t number) const;
  int16_t HasDataSheet(const char* name) const { return FindDataSheet(name) ? 1 : 0; }
  [[noreturn]] void NotSupported();

  CQvDataSheet* GetCurrentDataSheet(int16_t create);
  void SetCurrentDataSheet(CQvDataSheet* sheet);
  // The callback runs for each open sheet with one reference held on every
  // sheet of the walk, so a callback that closes a sheet cannot leave the
  // walk on freed memory. A nonzero answer ends the walk and is raised.
  void ForEachDataSheet(const DsysSheetCallback& callback, int32_t data);
  void CloseDataSheet(int16_t flag, CQvDataSheet* sheet);

  const std::string& GetText() const { return m_strText; }
  void SetText(const std::string& text) { m_strText = text; }

 private:
  int16_t m_nSlot = 0;
  int32_t m_nReserved = 0;
  CQvDataSheet* m_pCurrent = nullptr;  // a mirror of the framework's; not counted
  int16_t m_nReserved2 = 0;
  std::string m_strText;
};

// The main context, created on first use. The registry itself holds a
// reference to it, so closing every handle never destroys a context that
// sheets still name as their owner.
CQvDsysContext* GetDsysContext();
// Drops the registry's reference to the main context (at library exit).
void ReleaseDsysMainContext();
// Message id, 0 on success. Writes the handle of the main context (flag
// nonzero) or of a new context, with one reference added.
int OpenDsysContext(int16_t* handle, int16_t main);
// Releases one reference of the handle's context and sets the handle to 0.
int CloseDsysContext(int16_t* handle);
// The context of a handle; the internal error when there is none.
CQvDsysContext* DsysContextFromHandle(int16_t handle);
// Live contexts in the table.
int16_t GetDsysContextCount();

CQvDataSheet* FindDataSheetByNumber(int16_t number);
int16_t QvStoreNumberResult(int16_t, int16_t value, int32_t, int16_t* out);
