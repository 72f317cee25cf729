// The DDE side of data sheets: the ranges other programs advise on (the
// sheet as a server), the links that bring other programs' data into the
// sheet (as a client), the range texts both exchange, and the entry points of
// the DDE module the data system calls, with the types the module must give
// them (it checks its exports against these).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CQvDataSheet;

namespace vexo::datasys {

using DdeHsz = uint32_t;
using DdeConv = uint32_t;
using DdeData = uint32_t;

// The DDE module's entry points, in binding order (dsstartup.h numbers them).
extern "C" {
using DdeIsServerSupportOnFn = int (*)();
using DdeIsClientSupportOnFn = int (*)();
using DdeIsServerOptionOnFn = int (*)();
using DdeGetCurrentServerFn = void* (*)();
using DdeGetCurrentClientFn = void* (*)();
using DdeCreateStringHandleFn = DdeHsz (*)(const char* text);
using DdePostAdviseFn = int (*)(DdeHsz topic, DdeHsz item);
using DdeGetConvTopicFn = DdeHsz (*)(DdeConv conv);
using DdeCreateDataHandleFn = DdeData (*)(const void* source, uint32_t size, uint32_t offset,
                                          DdeHsz item, uint16_t format, uint16_t flags);
using DdeFromHandleFn = void* (*)(DdeConv conv);
using DdeAddDataFn = DdeData (*)(DdeData data, const void* source, uint32_t size,
                                 uint32_t offset);
using DdeFreeStringHandleFn = int (*)(DdeHsz hsz);
// moniker, out sheet name, out first column, first row, last column, last row.
using DdeParseItemMonikerFn = int (*)(const char* moniker, std::string* sheet, int16_t* firstColumn,
                                      int32_t* firstRow, int16_t* lastColumn, int32_t* lastRow);
using DdeEnableFn = void (*)(int16_t on);
using DdeInitiateFn = DdeConv (*)(const char* service, const char* topic);
using DdeTerminateFn = void (*)(DdeConv conv);
// conversation, remote item, local link text.
using DdeLinkFn = int (*)(DdeConv conv, const char* item, const char* link);
using DdeExecuteFn = int (*)(DdeConv conv, const char* command);
// conversation, local link moniker, remote item.
using DdePokeFn = int (*)(DdeConv conv, const char* link, const char* item);
using DdePokeFloatsFn = int (*)(DdeConv conv, const float* values, int32_t count,
                                const char* item);
// The reply fills at most capacity values; the number read goes to *count.
using DdeRequestFloatsFn = int (*)(DdeConv conv, const char* item, float* values,
                                   int32_t capacity, int32_t* count);
using DdeChangeSheetNameFn = int (*)(DdeConv conv, const char* name);
using DdeServerInitializeFn = unsigned (*)(uint32_t flags);
}

struct DSDdeState;
void DeleteDdeState(DSDdeState* state);

// The item text of a range: "R%ldC%d", or "R%ldC%d:R%ldC%d" for a block.
std::string FormatDdeItem(int16_t firstColumn, int32_t firstRow, int16_t lastColumn,
                          int32_t lastRow);

}  // namespace vexo::datasys
