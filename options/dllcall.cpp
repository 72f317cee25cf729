/*
 * Calls functions in loadable libraries whose argument types are known only at run time, from a
 * short signature such as "i=(i,l)". ParseCSignature turns the text into type codes,
 * ConvertArguments packs the variadic values into a byte block by those codes, and CallWithArgs
 * unpacks the block into libffi values and makes the call. StoreResult then hands the answer to
 * the caller. A function is given by address or by library and name; in the second case its
 * library is loaded on first use and its handle kept in a shared map until FreeDllCallState closes
 * it.
 */
#include "dllcall.h"

#include <dlfcn.h>
#include <unistd.h>
#include <ffi.h>

#include <cstdarg>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "collections.h"
#include "qvexcept.h"
#include "qvstring.h"

// Each row gives the name, the PASCAL flag, the signature and the library. The row of nulls ends
// the loop in LookupDllFunction, so new rows go above it.
const QV_DLL_FUNCTION QvKnownDllFunctions[] = {
    {"CallTest", 1, "i=(i,l)", "QVCMD.DLL"},
    {"GetUserString", 1, "i=(i,i,i,p,p,p)", "QVASK.DLL"},
    {"GetUserStringCol", 1, "i=(i,i,i,p,p,p)", "QVASK.DLL"},
    {"ShowAlert", 1, "i=(i,i,p,p)", "QVASK.DLL"},
    {"OpenDialog", 1, "i=(i,i,i,i,i,i,i,p,p)", "QVASK.DLL"},
    {"CloseDialog", 1, "i=(i)", "QVASK.DLL"},
    {"GetDialogString", 1, "i=(p)", "QVASK.DLL"},
    {"GetDialogButton", 1, "i=(v)", "QVASK.DLL"},
    {"FindWindowByTitle", 1, "i=(p)", "QVASK.DLL"},
    {"FindCurrentParentWnd", 1, "i=(v)", "QVASK.DLL"},
    {"CenterWndInScreen", 1, "i=(i,p,p)", "QVASK.DLL"},
    // How many entries the last list prompt gave back.
    {"GetDialogEntryCount", 1, "i=(v)", "QVASK.DLL"},
    {nullptr, 0, nullptr, nullptr},
};

namespace {

// Built on first lookup, dropped by the last QVPROJEXIT.
std::unique_ptr<CMapStringToPtr> g_knownMap;

// Library file name -> loader handle. A library stays loaded from its first
// call to the module's exit: a dialog opened modeless by one call runs code
// of that library long after the call returned.
std::map<std::string, void*>& LoadedLibraries() {
  static std::map<std::string, void*> libraries;
  return libraries;
}

void ReportInternal(const char* text) { QvReportError(QV_MSG_INTERNAL_ERROR, text, -1, -1); }

// strchr also matches the terminating zero, so a zero character would pass both tests. The letters
// checked here come from a string built from C text and so cannot be zero.
bool IsResultLetter(char c) { return std::strchr("cilpsv", c) != nullptr; }
bool IsArgumentLetter(char c) { return std::strchr("cdfilpsv", c) != nullptr; }

void ReportIllegalType(const char* format, const std::string& token) {
  // The token may be as long as the whole signature: the text is sized to fit.
  std::string text(format);
  // The format must contain "%s": without it find gives npos and replace throws.
  text.replace(text.find("%s"), 2, token);
  QvReportErrorDefaults(QV_MSG_GENERIC, text.c_str(), 0, 0);
}

// Splits at any of the separators; empty tokens are not tokens.
std::vector<std::string> Tokens(const std::string& s, const char* separators) {
  // For "=(i,l)" with the separators " =(,)" this gives "i" and "l": runs of separators are
  // skipped together, so neither "=(" nor a trailing ")" leaves an empty token.
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::strchr(separators, s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !std::strchr(separators, s[j])) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Null means the code takes no argument, and that is how v and the closing 0 end an argument list
// in PassedCount and ConvertArguments. A letter added here also needs its size in DllArgumentSize,
// a case in ConvertArguments and a place in IsArgumentLetter.
ffi_type* ArgumentType(uint16_t code) {
  switch (code) {
    case 'c': return &ffi_type_schar;
    case 'i': return &ffi_type_sint16;
    case 'l': return &ffi_type_sint32;
    case 'p':
    case 's': return &ffi_type_pointer;
    case 'f': return &ffi_type_float;
    case 'd': return &ffi_type_double;
    default: return nullptr;
  }
}

// Floating-point results have no entry, in line with IsResultLetter, which refuses f and d before
// a call is made.
ffi_type* ResultType(uint16_t code) {
  switch (code) {
    case 'c': return &ffi_type_schar;
    case 'i': return &ffi_type_sint16;
    case 'l': return &ffi_type_sint32;
    case 'p':
    case 's': return &ffi_type_pointer;
    case 'v': return &ffi_type_void;
    default: return nullptr;
  }
}

// Bytes written to the caller's result variable. A c takes 1 here, but 2 as an argument in the
// block, so this table and DllArgumentSize are not interchangeable.
size_t ResultWidth(uint16_t code) {
  switch (code) {
    case 'c': return 1;
    case 'i': return 2;
    case 'l': return 4;
    case 'p':
    case 's': return sizeof(void*);
    default: return 0;
  }
}

// The argument codes that are passed: up to the closing 0 or a v.
size_t PassedCount(const uint16_t* codes) {
  size_t n = 0;
  while (codes && codes[n] && ArgumentType(codes[n]) && n < QV_DLL_MAX_ARGS) ++n;
  return n;
}

// The variable at dest gets the result in its full width, while the returned value is cut to 16
// bits for l, p and s: a long of 65537 is stored whole but returned as 1. A null dest skips the
// store.
int StoreResult(const QV_DLL_RESULT& result, void* dest) {
  switch (result.wType) {
    case 'v':
      return QV_DLL_NO_RESULT;
    case 'c': {
      auto v = static_cast<int8_t>(result.lValue);
      if (dest) std::memcpy(dest, &v, 1);
      return v;
    }
    case 'i': {
      auto v = static_cast<int16_t>(result.lValue);
      if (dest) std::memcpy(dest, &v, 2);
      return v;
    }
    case 'l': {
      auto v = static_cast<int32_t>(result.lValue);
      if (dest) std::memcpy(dest, &v, 4);
      return static_cast<int16_t>(v);
    }
    case 'p':
    case 's': {
      auto v = static_cast<intptr_t>(result.lValue);
      if (dest) std::memcpy(dest, &v, sizeof v);
      return static_cast<int16_t>(v);
    }
    default:
      QvThrowInternalError("a DLL call argument of an unknown type");
  }
}

// Clears the caller's variable when no call took place, so that it does not go on holding an
// earlier result. A v has width 0 and leaves dest untouched.
void StoreNothingCalled(uint16_t resultType, void* dest) {
  size_t width = ResultWidth(resultType);
  if (dest && width) std::memset(dest, 0, width);
}

// The folder this library was loaded from: the program's module directory.
std::string ModuleDirectory() {
  Dl_info info{};
  // Asks the loader which file holds this very function. An empty answer makes OpenLibrary skip
  // the search among the program's own modules.
  if (!dladdr(reinterpret_cast<void*>(&ModuleDirectory), &info) || !info.dli_fname) return {};
  std::string path(info.dli_fname);
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The files a library name stands for: a ".DLL" name is "<stem>.so", then
// "lib<stem>.so", as the program's own modules are named.
std::vector<std::string> LibraryFiles(const char* library) {
  std::string file = DllLibraryFileName(library);
  std::vector<std::string> files = {file};
  // "QVASK.DLL" gives "qvask.so" and "libqvask.so"; a name that was not translated stands alone.
  // The list has at least one entry, which LoadLibrary relies on when it takes the front.
  if (file != (library ? library : "")) files.push_back("lib" + file);
  return files;
}

// A bare name is first looked for among the program's own modules, then by
// the loader's search rules.
void* OpenLibrary(const std::vector<std::string>& files) {
  std::string dir = ModuleDirectory();
  for (const std::string& file : files) {
    if (file.find('/') != std::string::npos || dir.empty()) continue;
    std::string own = dir + "/" + file;
    // The first file that exists here decides, even if it fails to load: the search stops, so the
    // loader's message is about that file and not about a later candidate. RTLD_NOW makes an
    // unresolved symbol fail at this point instead of in the middle of a call.
    if (access(own.c_str(), F_OK) == 0) return dlopen(own.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  for (const std::string& file : files)
    if (void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
  return nullptr;
}

void* LoadLibrary(const char* library) {
  std::vector<std::string> files = LibraryFiles(library);
  // The translated name is the key, so "QVASK.DLL" and "qvask.dll" share one handle. A failed load
  // is not remembered, and the next call tries again.
  const std::string& file = files.front();
  auto& libraries = LoadedLibraries();
  auto it = libraries.find(file);
  if (it != libraries.end()) return it->second;
  void* handle = file.empty() ? nullptr : OpenLibrary(files);
  if (!handle) {
    const char* why = dlerror();
    QvReportFormatted("The library \"%s\" cannot be loaded: %s.", library ? library : "",
                      why ? why : "not found");
    return nullptr;
  }
  libraries.emplace(file, handle);
  return handle;
}

// Reads the script's values into an argument block by the codes.
bool ConvertArguments(const uint16_t* codes, va_list ap, std::vector<uint8_t>& block) {
  // Variadic values arrive promoted, so c, i and l are read as int and f as double, then narrowed.
  // Items are packed without padding: "i=(i,l)" fills 2 + 4 = 6 bytes. The values passed must
  // match the signature in number and type, since va_arg cannot check them.
  for (size_t k = 0; codes[k] && ArgumentType(codes[k]); ++k) {
    uint8_t item[8] = {};
    size_t size = DllArgumentSize(codes[k]);
    switch (codes[k]) {
      case 'c': {
        int16_t v = static_cast<uint8_t>(va_arg(ap, int));
        std::memcpy(item, &v, 2);
        break;
      }
      case 'i': {
        auto v = static_cast<int16_t>(va_arg(ap, int));
        std::memcpy(item, &v, 2);
        break;
      }
      case 'l': {
        auto v = static_cast<int32_t>(va_arg(ap, int));
        std::memcpy(item, &v, 4);
        break;
      }
      case 'p':
      case 's': {
        void* v = va_arg(ap, void*);
        std::memcpy(item, &v, sizeof v);
        break;
      }
      case 'f': {
        auto v = static_cast<float>(va_arg(ap, double));
        std::memcpy(item, &v, 4);
        break;
      }
      case 'd': {
        double v = va_arg(ap, double);
        std::memcpy(item, &v, 8);
        break;
      }
    }
    if (block.size() + size > QV_DLL_BLOCK_SIZE) {
      // Calling with the arguments that fit would let the callee read
      // whatever lies where the others should be.
      ReportInternal("args do not fit the argument block");
      return false;
    }
    block.insert(block.end(), item, item + size);
  }
  return true;
}

int16_t CallFromSignature(void* function, const char* library, const char* name,
                          int16_t pascal, const char* signature, void* dest, va_list ap) {
  uint16_t codes[QV_DLL_MAX_ARGS + 1];
  int16_t count = 0;
  uint16_t resultType = 0;
  // With an unreadable signature the width of the result is unknown, so dest is left as it was;
  // the later failures clear it.
  if (!ParseCSignature(signature, codes, &count, &resultType)) return 0;
  std::vector<uint8_t> block;
  if (!ConvertArguments(codes, ap, block)) {
    StoreNothingCalled(resultType, dest);
    return 0;
  }
  // The type must be set before the call, because CallWithArgs picks the libffi return type from
  // it.
  QV_DLL_RESULT result{resultType, 0};
  int called = function
                   ? CallWithArgs(function, block.data(), pascal, codes, block.size(), &result)
                   : CallDllByName(library, name, block.data(), pascal, codes, block.size(),
                                   &result, resultType);
  if (!called) {
    StoreNothingCalled(resultType, dest);
    return 0;
  }
  result.wType = resultType;
  return static_cast<int16_t>(StoreResult(result, dest));
}

}  // namespace

// The size of an item in the packed block. ConvertArguments writes by it and CallWithArgs steps by
// it, so both must see the same numbers; on a 64-bit platform "i=(i,i,p,p)" takes 2 + 2 + 8 + 8 =
// 20 bytes.
size_t DllArgumentSize(uint16_t code) {
  switch (code) {
    case 'c':
    case 'i': return 2;
    case 'l':
    case 'f': return 4;
    case 'p':
    case 's': return sizeof(void*);
    case 'd': return 8;
    default: return 0;
  }
}

std::string DllLibraryFileName(const char* library) {
  if (!library) return {};
  std::string name(library);
  // A name that is nothing but ".DLL" has no stem and stays as it is, as does one with another
  // ending.
  if (name.size() > 4) {
    if (QvSameNoCase(std::string_view(name).substr(name.size() - 4), ".DLL")) {
      return QvLower(std::string_view(name).substr(0, name.size() - 4)) + ".so";
    }
  }
  return name;
}

// The map holds pointers into the static table, so nothing in it needs freeing. For an unknown
// name the answer is 0 and the three outputs keep their values.
int LookupDllFunction(const char* name, std::string& signature, int16_t& pascal,
                      std::string& library) {
  if (!name) return 0;
  if (!g_knownMap) {
    auto map = std::make_unique<CMapStringToPtr>(10);
    for (const QV_DLL_FUNCTION* f = QvKnownDllFunctions; f->pszName; ++f)
      map->SetAt(f->pszName, const_cast<QV_DLL_FUNCTION*>(f));
    g_knownMap = std::move(map);
  }
  void* p = nullptr;
  if (!g_knownMap->Lookup(name, p) || !p) return 0;
  const auto* f = static_cast<const QV_DLL_FUNCTION*>(p);
  signature = f->pszSignature;
  pascal = f->bPascal;
  library = f->pszLibrary;
  return 1;
}

// "i=(i,l)" gives the result i, the codes i, l, 0 and a count of 2. In "i=(v)" the v is stored and
// counted as 1, though no value is passed for it. The codes array needs room for QV_DLL_MAX_ARGS
// entries and the closing 0; count and resultType are written on success alone.
int ParseCSignature(const char* text, uint16_t* codes, int16_t* count, uint16_t* resultType) {
  if (!text || !*text) {
    ReportInternal("no args specified");
    return 0;
  }
  if (std::strlen(text) > QV_DLL_MAX_SIGNATURE) {
    ReportInternal("arg string too long");
    return 0;
  }
  std::string s(text);
  // The result type runs up to the first "=" (or blank); the arguments follow it.
  size_t start = s.find_first_not_of(" =");
  if (start == std::string::npos) {
    ReportInternal("no args specified");
    return 0;
  }
  size_t end = s.find_first_of(" =", start);
  std::string result = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (result.size() != 1 || !IsResultLetter(result[0])) {
    ReportIllegalType("Illegal 'C' return data type specified: %s.", result);
    return 0;
  }
  std::vector<std::string> args =
      end == std::string::npos ? std::vector<std::string>{} : Tokens(s.substr(end), " =(,)");
  int16_t n = 0;
  for (const std::string& token : args) {
    if (n == QV_DLL_MAX_ARGS) {
      ReportInternal("too many args");
      return 0;
    }
    if (token.size() != 1 || !IsArgumentLetter(token[0])) {
      ReportIllegalType("Illegal 'C' data type specified: %s.", token);
      return 0;
    }
    codes[n++] = static_cast<uint16_t>(token[0]);
  }
  codes[n] = 0;
  if (count) *count = n;
  if (resultType) *resultType = static_cast<uint16_t>(result[0]);
  return 1;
}

// The PASCAL flag is ignored here: both kinds go through the platform's default calling
// convention, and the flag matters just for the name lookup in CallDllByName.
int CallWithArgs(void* function, const uint8_t* block, int16_t, const uint16_t* codes,
                 size_t blockSize, QV_DLL_RESULT* result) {
  if (!function) QvThrowInternalError("a DLL function to call is missing");
  uint16_t resultCode = result ? result->wType : 'v';
  ffi_type* rtype = ResultType(resultCode);
  if (!rtype) QvThrowInternalError("a DLL call result of an unknown type");
  size_t n = PassedCount(codes);
  size_t needed = 0;
  for (size_t k = 0; k < n; ++k) needed += DllArgumentSize(codes[k]);
  // The codes are checked against the stated block size before anything is read from the block. A
  // null block is accepted when no argument is passed.
  if (needed > blockSize || needed > QV_DLL_BLOCK_SIZE || (needed && !block)) {
    ReportInternal("args do not fit the argument block");
    return 0;
  }
  std::vector<ffi_type*> types(n);
  std::vector<void*> values(n);
  // Aligned copies of the packed items: libffi reads each through its type.
  std::vector<uint64_t> storage(n);
  size_t offset = 0;
  for (size_t k = 0; k < n; ++k) {
    types[k] = ArgumentType(codes[k]);
    size_t size = DllArgumentSize(codes[k]);
    std::memcpy(&storage[k], block + offset, size);
    if (codes[k] == 'c') {
      // The block holds the character in the low byte of a 16-bit item.
      auto c = static_cast<int8_t>(block[offset]);
      std::memcpy(&storage[k], &c, 1);
    }
    values[k] = &storage[k];
    offset += size;
  }
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(n), rtype, types.data()) !=
      FFI_OK) {
    ReportInternal("the call cannot be prepared");
    return 0;
  }
  // libffi widens integer results smaller than ffi_arg to that size, so the buffer must be a whole
  // ffi_arg; the switch below narrows it back by type, which restores the sign.
  ffi_arg raw = 0;
  ffi_call(&cif, FFI_FN(function), &raw, n ? values.data() : nullptr);
  if (result) {
    switch (resultCode) {
      case 'c': result->lValue = static_cast<int8_t>(raw); break;
      case 'i': result->lValue = static_cast<int16_t>(raw); break;
      case 'l': result->lValue = static_cast<int32_t>(raw); break;
      case 'p':
      case 's': result->lValue = static_cast<int64_t>(raw); break;
      default: result->lValue = 0; break;
    }
  }
  return 1;
}

int CallDllByName(const char* library, const char* function, const uint8_t* block,
                  int16_t pascal, const uint16_t* codes, size_t blockSize,
                  QV_DLL_RESULT* result, uint16_t resultType) {
  // Sets the type that CallWithArgs reads, and leaves a zero value if the library or function is
  // not found.
  if (result) *result = QV_DLL_RESULT{resultType, 0};
  void* handle = LoadLibrary(library);
  if (!handle) return 0;
  void* address = function ? dlsym(handle, function) : nullptr;
  if (!address && function && pascal) {
    // Functions of the PASCAL convention are exported under upper-case names.
    address = dlsym(handle, QvUpper(function).c_str());
  }
  if (!address) {
    QvReportFormatted("The function \"%s\" cannot be found in the library \"%s\".",
                      function ? function : "", library ? library : "");
    return 0;
  }
  return CallWithArgs(address, block, pascal, codes, blockSize, result);
}

// Shared objects are searched by name, not by number, so the answer is 0 in every case. Loading
// the library first lets a missing library be reported as such instead of as a missing function.
int CallDllByOrdinal(const char* library, uint16_t ordinal, const uint8_t*, int16_t,
                     const uint16_t*, size_t, QV_DLL_RESULT* result, uint16_t resultType) {
  if (result) *result = QV_DLL_RESULT{resultType, 0};
  if (!LoadLibrary(library)) return 0;
  QvReportFormatted("The function #%u cannot be found in the library \"%s\".",
                    static_cast<unsigned>(ordinal), library ? library : "");
  return 0;
}

int16_t CallFunctionV(void* function, int16_t pascal, const char* signature, void* dest, ...) {
  va_list ap;
  va_start(ap, dest);
  int16_t answer = 0;
  try {
    if (!function) QvThrowInternalError("a DLL function to call is missing");
    answer = CallFromSignature(function, nullptr, nullptr, pascal, signature, dest, ap);
  } catch (...) {
    va_end(ap);
    throw;
  }
  va_end(ap);
  return answer;
}

int16_t CallDllFunctionV(const char* library, const char* function, int16_t pascal,
                         const char* signature, void* dest, ...) {
  va_list ap;
  va_start(ap, dest);
  int16_t answer = 0;
  try {
    answer = CallFromSignature(nullptr, library, function, pascal, signature, dest, ap);
  } catch (...) {
    va_end(ap);
    throw;
  }
  va_end(ap);
  return answer;
}

// Addresses obtained from these libraries must not be used after this. Emptying the map lets a
// later call load its library afresh instead of finding a closed handle.
void FreeDllCallState() {
  g_knownMap.reset();
  auto& libraries = LoadedLibraries();
  for (auto& [name, handle] : libraries) dlclose(handle);
  libraries.clear();
}

extern "C" {

// Adds in place, so both arrays need at least count elements; a count of 0 or less changes
// nothing. The matching signature is "i=(i,p,p)".
__attribute__((visibility("default"))) int16_t AddFloatArrays(int16_t count, float* destination,
                                                              const float* source) {
  for (int16_t k = 0; k < count; ++k) destination[k] += source[k];
  return 1;
}

// Thirteen arguments are more than the usual 64-bit conventions pass in registers, so a call to
// this also puts some on the stack.
__attribute__((visibility("default"))) int16_t TestCallee13(int16_t, int16_t, int16_t, int16_t,
                                                            int16_t, int16_t, int16_t, int16_t,
                                                            int16_t, int16_t, int16_t, int16_t,
                                                            int16_t) {
  return 99;
}
__attribute__((visibility("default"))) int16_t TestCallee0() { return 99; }
__attribute__((visibility("default"))) int16_t TestCalleeC(int16_t, int32_t) { return 1; }
__attribute__((visibility("default"))) int16_t TestCalleeP(int16_t, int32_t) { return 2; }

// Calls both functions directly, then through the signature route with the flag at 0 and at 1. The
// results in r are not compared, so a problem shows up as a report or an exception.
__attribute__((visibility("default"))) void SelfTestCalls() {
  TestCalleeC(1, 3);
  TestCalleeP(1, 3);
  int16_t r = 0;
  for (int16_t pascal = 0; pascal <= 1; ++pascal) {
    CallFunctionV(reinterpret_cast<void*>(&TestCalleeC), pascal, "i=(i,l)", &r, 1, 3);
    CallFunctionV(reinterpret_cast<void*>(&TestCalleeP), pascal, "i=(i,l)", &r, 1, 3);
  }
}

}  // extern "C"
