// The project outline: a window with the project's objects as a tree. The
// program links this library for its Show Project command and also loads it
// as an extension.
#pragma once

#include <cstdint>

class CQvDocTemplate;

#define QVTED_EXPORT extern "C" __attribute__((visibility("default")))

// The extension's entry points.
QVTED_EXPORT void INITQVEXTENSION();
QVTED_EXPORT void EXITQVEXTENSION();
// Kept and answered; the outline binds nothing of the graph editor.
QVTED_EXPORT void* BINDGEDEXTENSIONS(void* registry);

// The outline's document template, made on the first call and kept until its
// outline window closes (or the extension exits); null when it cannot be
// made. It is not among the program's templates: File Open and File New
// never offer it.
QVTED_EXPORT CQvDocTemplate* GetToolEdDocTemplate();
// The graph editor's registry as BINDGEDEXTENSIONS received it.
void* GetToolEdBindingRegistry();
