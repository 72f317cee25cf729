// Single column and row references as scripts and dialogs write them: a
// number, a keyword (CURRENT, END), or for columns a name.
#pragma once

#include <cstdint>
#include <functional>

inline constexpr int kMsgMissingColumnRef = 109;
inline constexpr int kMsgIllegalColumnNumber = 57;
inline constexpr int kMsgMissingRowRef = 122;
inline constexpr int kMsgIllegalRowNumber = 171;
inline constexpr int kMsgIllegalRowRef = 124;
inline constexpr int kMsgNoSuchColumn = -13;

// The keyword texts; they match without regard to ASCII case.
const char* GetCurrentKeyword();
const char* GetEndKeyword();
const char* GetAllKeyword();
const char* GetAutoKeyword();
bool IsKeyword(const char* text, const char* keyword);

namespace vexo::datasys {

// Position of the column of a name, or -1 when no column has it.
using ColumnNameLookup = std::function<int16_t(const char* name)>;

// 1..16000 for a number, 0 for CURRENT, -1 for END, else the position of the
// named column. A name no column has raises -13 with the name: answering -1
// would quietly mean the last column.
int16_t ParseColumnRefText(const char* text, const ColumnNameLookup& lookup);
// 1..2147483647 for a number, 0 for CURRENT, -1 for END; else 122, 171 or 124.
int32_t ParseRowRefText(const char* text);

}  // namespace vexo::datasys
