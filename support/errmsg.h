// The message library: the program's numbered message texts, looked up by
// string id. A message id -n is kept under string id 65536 - n.
#pragma once

#include <cstddef>

extern "C" {
// Joins the library's texts to the module chain's string lookups. Answers
// the module object, or null when it cannot be made. Called once.
void* QVERRMSGINIT();
void QVERRMSGEXIT();
// Copies the text of a string id (0..65535; a negative message id is taken
// as its string id) into buffer, cut to size including the NUL. Answers the
// characters copied, 0 when there is no text.
int QvLoadMessageString(int stringId, char* buffer, int size);
}

// The text of a string id, or null. Texts live as long as the library.
const char* QvFindMessageString(int stringId);
