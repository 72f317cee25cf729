// Clipboard formats of the program's internal data types, the interface
// through which objects tell their type, the command-tip table and the
// settings of tool tips, and the graph editor's binding registry as the
// palettes receive it. The windows that use them (palettes, tips, drags)
// are the library's window part, utility/ui.
#pragma once

#include <cstdint>

#include "collections.h"
#include "qvobject.h"

// Internal data-type ids: the 25 ids from 0x1000000 are registered as
// "QVTSYS_<id>", 0x100001A is "Link Source", 0x100001B and 0x100001D are
// plain text.
inline constexpr uint32_t QV_TYPE_FIRST = 0x1000000;
inline constexpr uint32_t QV_TYPE_CELL_BLOCK = 0x100000A;
inline constexpr uint32_t QV_TYPE_GRAPH_OBJECTS = 0x1000018;
inline constexpr uint32_t QV_TYPE_LINK_SOURCE = 0x100001A;
inline constexpr uint32_t QV_TYPE_TEXT = 0x100001B;
inline constexpr uint32_t QV_TYPE_TEXT_OUT = 0x100001D;

// Registers every format on the first call; 1 when registered.
int QvRegisterClipboardFormats();
// The maps, registering first; null when registration is not done.
CMapPtrToWord* QvGetTypeToFormatMap();
CMapWordToPtr* QvGetFormatToTypeMap();
int QvGetTypeFormatCount();
// 0 when none.
uint16_t QvTypeToClipboardFormat(uint32_t type);
uint32_t QvClipboardFormatToType(uint16_t format);

// The first 32-bit value of a block of data (as written, little-endian); 0
// for no block or one shorter than four bytes.
uint32_t QvReadGlobalDword(const std::string* block);
// The number of document objects a stream of graph objects holds (its
// first 32-bit value); -1 when it cannot be read.
int32_t QvReadDocumentObjectCount(const std::string& storage);

// What an object offers when asked for its data type (QueryInterface with
// IID_IQvDataType): its type operation is the sixth entry.
extern const IID IID_IQvDataType;
class IQvDataType {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** ppv) = 0;
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;
  virtual HRESULT Reserved1() { return QV_E_NOTIMPL; }
  virtual HRESULT Reserved2() { return QV_E_NOTIMPL; }
  virtual uint32_t GetDataType() = 0;

 protected:
  ~IQvDataType() = default;
};
// The object's data type, 0 when it does not tell.
uint32_t QvGetObjectDataType(CQvObject* object);

// ---------------------------------------------------------------- tool tips

// A module's tip table: rows {command id, text}, ended by a row whose id is
// 1. The texts are kept by pointer: the table must outlive its use.
struct QV_COMMAND_TIP {
  uint16_t nId;
  const char* pszText;
};
void RegisterCommandTips(const QV_COMMAND_TIP* table);
// The registered text, null when the id has none.
const char* LookupCommandTip(uint16_t id);

int16_t QvEnableToolTips(int16_t flag);
int16_t QvAreToolTipsEnabled();
// Stored as given; brought into 1..10000 where it is used.
void QvSetToolTipDelay(int16_t milliseconds);
int16_t QvGetToolTipDelay();

// ---------------------------------------------------------------- palettes

// The graph editor's command binding registry, as its broadcast hands it to
// the library; null until then.
extern "C" __attribute__((visibility("protected"))) void* BINDGEDEXTENSIONS(void* registry);
CMapWordToPtr* QvGetPaletteBindingRegistry();
// Deletes the object through its virtual destructor when not null; 1.
int QvDeleteObject(CObject* object);
// The big-icons setting ("Visually Challenged Settings", "BigIcons" of the
// settings file: any non-empty value), read once per run.
bool QvUseBigIcons();
// The settings file the library reads (the program sets it at start-up).
void QvSetUtilitySettingsFile(const char* path);
