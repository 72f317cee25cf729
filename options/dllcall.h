// Calls from scripts into functions of other shared libraries, described by
// a signature text such as "i=(i,l,p)": the result type, then the argument
// types. Libraries are found by the dynamic loader's rules and stay loaded
// until the module's last QVPROJEXIT, because some of them (the script input
// dialogs) keep state between calls.
//
// Widths as scripts see them: c is a character, i a 16-bit and l a 32-bit
// integer, p and s pointers (8 bytes here), f a single and d a double float,
// v no value. f and d cannot be results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum : int {
  QV_DLL_MAX_ARGS = 32,
  QV_DLL_MAX_SIGNATURE = 256,
  QV_DLL_BLOCK_SIZE = 128,
  QV_DLL_NO_RESULT = 'v',  // what a call without result answers (118)
};

// One function scripts know by name.
struct QV_DLL_FUNCTION {
  const char* pszName;       // null ends the table
  int16_t bPascal;           // 1: declared with the PASCAL convention
  const char* pszSignature;
  const char* pszLibrary;
};

// What a call returned: its result type code and the value (the character or
// 16-bit integer sign-extended, the 32-bit integer, or the pointer).
struct QV_DLL_RESULT {
  uint16_t wType;
  int64_t lValue;
};

extern const QV_DLL_FUNCTION QvKnownDllFunctions[];

// 1 and the record's fields when the name (compared exactly) is known.
int LookupDllFunction(const char* name, std::string& signature, int16_t& pascal,
                      std::string& library);

// codes receives up to QV_DLL_MAX_ARGS type codes and a closing 0, so it must
// hold QV_DLL_MAX_ARGS + 1 entries. 0 after a reported error.
int ParseCSignature(const char* text, uint16_t* codes, int16_t* count, uint16_t* resultType);

// Bytes an argument of the code takes in an argument block; 0 for a code
// that is not an argument.
size_t DllArgumentSize(uint16_t code);

// The argument block holds the arguments in order, each at its width and
// without padding. A block shorter than its codes need is refused with a
// message and nothing is called; so is a null function. 1 when the function
// was called. The PASCAL flag changes nothing here: every callee takes its
// arguments in declaration order.
int CallWithArgs(void* function, const uint8_t* block, int16_t pascal, const uint16_t* codes,
                 size_t blockSize, QV_DLL_RESULT* result);

// Loads the library (kept loaded), finds the function and calls it; with
// the PASCAL flag a function not found under its name is looked for under
// the upper-case name such functions are exported with. A library or
// function that cannot be found is reported; the result record then holds 0
// and the given result type. 1 when called.
int CallDllByName(const char* library, const char* function, const uint8_t* block,
                  int16_t pascal, const uint16_t* codes, size_t blockSize,
                  QV_DLL_RESULT* result, uint16_t resultType = 'i');
// Shared libraries here export no ordinals: always reported as not found.
int CallDllByOrdinal(const char* library, uint16_t ordinal, const uint8_t* block,
                     int16_t pascal, const uint16_t* codes, size_t blockSize,
                     QV_DLL_RESULT* result, uint16_t resultType = 'i');

// The whole call from a signature and the script's values (as C variable
// arguments: c and i as int, l as int32_t, p and s as pointers, f and d as
// double). The result goes to dest at its width (1, 2, 4 or 8 bytes; nothing
// for v) and is answered: the character or integer, the low 16 bits of a
// wider result, 118 for v. When the call is refused or the function cannot
// be found dest receives a zero of the result's width and the answer is 0;
// a signature that does not parse leaves dest alone.
int16_t CallFunctionV(void* function, int16_t pascal, const char* signature, void* dest, ...);
int16_t CallDllFunctionV(const char* library, const char* function, int16_t pascal,
                         const char* signature, void* dest, ...);

// The file the loader is asked for: a name ending in ".DLL" (any case) is
// the family's name of a module, which lives here as the lower-case stem
// with ".so"; any other name is passed on as it stands.
std::string DllLibraryFileName(const char* library);

// Unloads every library the calls loaded and drops the name map.
void FreeDllCallState();

extern "C" {
int16_t AddFloatArrays(int16_t count, float* destination, const float* source);
int16_t TestCallee13(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                     int16_t, int16_t, int16_t, int16_t, int16_t);
int16_t TestCallee0();
int16_t TestCalleeC(int16_t a, int32_t b);
int16_t TestCalleeP(int16_t a, int32_t b);
void SelfTestCalls();
}
