// The project outline: a window with the project's objects as a tree. The
// program links this library for its Show Project command; the extension
// module qvted.so (QVTED.DLL of the [Extensions] list) starts and stops it.
// The entry points live in that module only: a library the program links
// must not define names every extension defines, or those extensions'
// references to their own entry points would reach this one instead.
#pragma once

class CQvDocTemplate;

// The outline's document template, made on the first call and kept until its
// outline window closes (or the outline stops); null when it cannot be
// made. It is not among the program's templates: File Open and File New
// never offer it.
extern "C" CQvDocTemplate* GetToolEdDocTemplate();

// What the extension's entry points do; the module's handle joins the chain
// of modules, so broadcasts reach its entry points.
void QvOutlineStart(void* module);
void QvOutlineStop();
// The graph editor's registry as BINDGEDEXTENSIONS received it; kept and
// answered, the outline binds nothing of it.
void QvOutlineSetBindingRegistry(void* registry);
void* GetToolEdBindingRegistry();
