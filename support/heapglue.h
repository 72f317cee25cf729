// The heap glue: the program's allocation entry points over one default pool,
// so that every module allocates and frees in the same heap.
#pragma once

#include <cstddef>

extern "C" {
// Creates the default pool when there is none. When it cannot be made, shows
// the fatal message and ends the program. Answers nonzero.
int QvHeapInit();
void* QvHeapAlloc(size_t size);
// count * size bytes, zero-filled; null when the product overflows.
void* QvHeapAllocArray(size_t count, size_t size);
void QvHeapFree(void* block);
// A null block allocates; size 0 frees the block and answers null.
void* QvHeapRealloc(void* block, size_t size);

// Where the glue's three fatal messages go; the program installs a message
// box, the default writes to standard error. Answers the previous output.
typedef void (*QvHeapMessageFn)(const char* text, const char* title);
QvHeapMessageFn QvSetHeapMessageOutput(QvHeapMessageFn fn);
// How the program ends when the pool cannot be made (default: _Exit(3)).
typedef void (*QvFatalExitFn)(const char* text);
QvFatalExitFn QvSetFatalExit(QvFatalExitFn fn);
}
