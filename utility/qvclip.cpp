/*
 * Keeps two lookup maps between internal data types and clipboard formats, and holds the
 * program-wide state for command tips, the palette binding registry and the big-icons setting. The
 * maps are built as a pair on first need: the type and format lookups go through getters that
 * register first, so callers need no set-up call. The byte readers at the end share none of this
 * state and work on the caller's data alone.
 */
#include "qvclip.h"

#include <cstdio>
#include <memory>
#include <string>

#include "messages.h"
#include "profile.h"
#include "qvexcept.h"

const IID IID_IQvDataType = {0x00000001, 0x0000, 0x0000, {0xAA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAA}};

namespace {

struct Formats {
  std::unique_ptr<CMapPtrToWord> typeToFormat;
  std::unique_ptr<CMapWordToPtr> formatToType;
  bool done = false;
};
Formats& F() {
  static Formats f;
  return f;
}

// Both maps must exist already. The type id itself is stored as the pointer value, so the maps own
// nothing and no entry has to be freed.
void Enter(uint32_t type, unsigned format) {
  F().typeToFormat->SetAt(reinterpret_cast<void*>(static_cast<uintptr_t>(type)),
                          static_cast<uint16_t>(format));
  F().formatToType->SetAt(static_cast<uint16_t>(format),
                          reinterpret_cast<void*>(static_cast<uintptr_t>(type)));
}

struct Tips {
  CMapWordToPtr map;
  int16_t enabled = 0;
  int16_t delay = 500;
};
Tips& TipState() {
  static Tips t;
  return t;
}

void* g_bindings = nullptr;
std::string g_settingsFile;
int g_bigIcons = -1;

}  // namespace

int QvRegisterClipboardFormats() {
  Formats& f = F();
  if (f.done) return 1;
  try {
    f.typeToFormat = std::make_unique<CMapPtrToWord>();
    f.formatToType = std::make_unique<CMapWordToPtr>();
    // The number in the name is decimal: the first id, 0x1000000, gives "QVTSYS_16777216" and the
    // last of the 25 gives "QVTSYS_16777240".
    for (uint32_t id = QV_TYPE_FIRST; id < QV_TYPE_FIRST + 25; ++id) {
      char name[32];
      std::snprintf(name, sizeof name, "QVTSYS_%lu", static_cast<unsigned long>(id));
      // A refused name is left out of both maps.
      if (unsigned format = vexo::win::RegisterClipboardFormat(name)) Enter(id, format);
    }
    if (unsigned link = vexo::win::RegisterClipboardFormat("Link Source"))
      Enter(QV_TYPE_LINK_SOURCE, link);
    // Two types share CF_TEXT, but a format leads back to one type only: QV_TYPE_TEXT_OUT goes out
    // as CF_TEXT and comes back as QV_TYPE_TEXT. Calling Enter for both would leave whichever came
    // last.
    F().formatToType->SetAt(static_cast<uint16_t>(vexo::win::CF_TEXT),
                            reinterpret_cast<void*>(static_cast<uintptr_t>(QV_TYPE_TEXT)));
    for (uint32_t t : {QV_TYPE_TEXT, QV_TYPE_TEXT_OUT})
      F().typeToFormat->SetAt(reinterpret_cast<void*>(static_cast<uintptr_t>(t)),
                              static_cast<uint16_t>(vexo::win::CF_TEXT));
    f.done = true;
    return 1;
  } catch (...) {
    // Dropping both maps while done is still false lets the next call start afresh instead of
    // finding a half-filled pair.
    f.typeToFormat.reset();
    f.formatToType.reset();
    QvReportException(std::current_exception(), -1, -1);
    throw;
  }
}

CMapPtrToWord* QvGetTypeToFormatMap() {
  QvRegisterClipboardFormats();
  return F().done ? F().typeToFormat.get() : nullptr;
}

CMapWordToPtr* QvGetFormatToTypeMap() {
  QvRegisterClipboardFormats();
  return F().done ? F().formatToType.get() : nullptr;
}

// Unlike the getters, this does not register: 0 until the maps are built, then at most 28 (25
// numbered types, the link source and two text types).
int QvGetTypeFormatCount() {
  return F().done && F().typeToFormat ? static_cast<int>(F().typeToFormat->GetCount()) : 0;
}

uint16_t QvTypeToClipboardFormat(uint32_t type) {
  CMapPtrToWord* map = QvGetTypeToFormatMap();
  uint16_t format = 0;
  if (!map || !map->Lookup(reinterpret_cast<void*>(static_cast<uintptr_t>(type)), format)) return 0;
  return format;
}

uint32_t QvClipboardFormatToType(uint16_t format) {
  CMapWordToPtr* map = QvGetFormatToTypeMap();
  void* type = nullptr;
  if (!map || !map->Lookup(format, type)) return 0;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(type));
}

uint32_t QvGetObjectDataType(CQvObject* object) {
  if (!object) return 0;
  void* p = nullptr;
  if (object->QueryInterface(IID_IQvDataType, &p) != QV_S_OK || !p) return 0;
  auto* dt = static_cast<IQvDataType*>(p);
  uint32_t type = dt->GetDataType();
  // A successful QueryInterface hands over a reference, which is given back once the type has been
  // read.
  dt->Release();
  return type;
}

// ---------------------------------------------------------------- tool tips

void RegisterCommandTips(const QV_COMMAND_TIP* table) {
  if (!table) return;
  // The row with id 1 only ends the table and is not entered. An id registered again takes the
  // newer text.
  for (const QV_COMMAND_TIP* row = table; row->nId != 1; ++row)
    TipState().map.SetAt(row->nId, const_cast<char*>(row->pszText));
}

const char* LookupCommandTip(uint16_t id) {
  void* text = nullptr;
  return TipState().map.Lookup(id, text) ? static_cast<const char*>(text) : nullptr;
}

// Answers the new flag, not the previous one.
int16_t QvEnableToolTips(int16_t flag) {
  TipState().enabled = flag;
  return flag;
}
int16_t QvAreToolTipsEnabled() { return TipState().enabled; }
void QvSetToolTipDelay(int16_t ms) { TipState().delay = ms; }
int16_t QvGetToolTipDelay() { return TipState().delay; }

// ---------------------------------------------------------------- palettes

extern "C" void* BINDGEDEXTENSIONS(void* registry) {
  g_bindings = registry;
  return registry;
}

CMapWordToPtr* QvGetPaletteBindingRegistry() { return static_cast<CMapWordToPtr*>(g_bindings); }

int QvDeleteObject(CObject* object) {
  delete object;
  return 1;
}

void QvSetUtilitySettingsFile(const char* path) {
  g_settingsFile = path ? path : "";
  // Forgets the cached answer, so the next QvUseBigIcons reads from the new file.
  g_bigIcons = -1;
}

bool QvUseBigIcons() {
  // -1 means not read yet, then 0 or 1. Only emptiness counts, so an entry of "0" also turns big
  // icons on.
  if (g_bigIcons < 0) {
    std::string v;
    if (!g_settingsFile.empty())
      v = vexo::win::GetPrivateProfileString("Visually Challenged Settings", "BigIcons", "",
                                             g_settingsFile);
    g_bigIcons = v.empty() ? 0 : 1;
  }
  return g_bigIcons == 1;
}

uint32_t QvReadGlobalDword(const std::string* block) {
  if (!block || block->size() < 4) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(block->data());
  // Built byte by byte, so neither alignment nor the machine's byte order matters: 01 02 00 00
  // gives 513.
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

int32_t QvReadDocumentObjectCount(const std::string& storage) {
  // Checked here because QvReadGlobalDword answers 0 for a short block, which would pass for a
  // valid count of no objects.
  if (storage.size() < 4) return -1;
  const uint32_t count = QvReadGlobalDword(&storage);
  return count > 0x7FFFFFFFu ? -1 : static_cast<int32_t>(count);
}
