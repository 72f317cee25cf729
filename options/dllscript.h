// Scripts' calls of the functions the DLL-call facility knows by name,
// handed to the interpreter when the module starts.
#pragma once

void BindScriptDllCalls(bool on);
