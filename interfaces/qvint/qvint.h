// The script interpreter: program objects, running script text and files,
// the history-file entry points and the interpreter's variables.
// The language is described in docs/script-language.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What callers may read and write of a program object; the rest is the
// interpreter's.
struct QvProgram {
  // Handle of the compiled code the last check made (0: nothing compiled).
  uint32_t m_dwCompiled = 0;
  // 0 after a successful run, else the message id that ended it; callers
  // may set it back to 0.
  int32_t m_nRun = 0;
};

extern "C" {
// The start-up and shut-down are counted: the executable and the data sheet
// editor both call them. QVINTINIT answers the new count.
int QVINTINIT();
void QVINTEXIT();

// Completion of a history or command-line script file: the value is the
// status-text key of the run, 2 for the last file of the command line.
using QvHistoryCompletion = void (*)(uint32_t value);
// Runs a script file on a task of its own, or as the next request of the
// given request queue. Answers 1 when the run was started, 0 when not (the
// reason is reported).
int PROCESSHISTORYFILE(const char* fileName, void* requestQueue, QvHistoryCompletion done,
                       int lastFile, const char* statusText);
int COMMANDLINEPROCESSHISTORYFILE(const char* fileName, void* requestQueue,
                                  QvHistoryCompletion done, int lastFile, const char* statusText);
}

extern "C" {
// The interpreter's name test: 1 when the language claims the name (a
// keyword or a built-in function, in any case), so that nothing else may be
// named so; else 0.
int QvIsScriptName(const char* name);
}

// Makes a program and stores it in *slot; owner is the caller's module
// identity, which deleting must give again. 0, or 20046 without memory.
int QvNewProgram(QvProgram** slot, int size, const void* owner, int flags);
// Deletes the program in *slot and clears the slot; 75 for another owner.
int QvDeleteProgram(QvProgram** slot, int size, const void* owner);
// Compiles the text. Nonzero with *code the compiled code's handle; 0 with
// *code 0 when the text has an error, which goes to the current task's
// reporter with its line and column as the report's two values.
int QvCheckProgram(QvProgram* program, const char* text, uint32_t* code);
// Frees compiled code and clears the slot.
int QvFreeCompiled(QvProgram* program, uint32_t* slot);
// Forgets what the last run left (prepared code, run field).
int QvResetProgram(QvProgram* program);
// Makes code ready to run: 0 when ready, else the reason's message id.
int QvPrepareProgram(QvProgram* program, uint32_t code);
// Runs the prepared code on the current task (its output and reporter, its
// pause and stop). 0 on success; *result (and the run field) get 0 or the
// message id that ended the run.
int QvRunProgram(QvProgram* program, int32_t* result);
// Bit 0x01 writes every command statement to the output before it runs;
// the other bits are kept for the caller.
uint32_t QvGetRunFlags(QvProgram* program);
uint32_t QvSetRunFlags(QvProgram* program, uint32_t flags);

// Checks and runs script text on the current task; -1 on failure, else 0.
int QvExecuteScriptText(const char* text);
using QvScriptFileDone = void (*)(void* arg, int success);
// Checks script text and runs it on a task of its own, like a script the
// user starts: it yields, and stops when the task is told to abort. Its
// messages and output go to reporter and output (null: the caller's), the
// check's too. The task's id; 0 when the text does not check (the error is
// reported) or no task starts. done(arg, success) once, when a started run
// ends.
class CQvReporter;
class CQvMessageReporter;
uintptr_t QvStartScriptText(const char* text, CQvReporter* output, CQvMessageReporter* reporter,
                            QvScriptFileDone done, void* arg);
// Runs a script file on a task of its own. Nonzero when the run started;
// done(arg, 1) after a successful run, done(arg, 0) otherwise.
int QvRunScriptFile(const char* path, const char* statusText, QvScriptFileDone done, void* arg);
// The script file the current task is running; null outside file runs.
const char* QvGetRunningScriptFile();
// Line and column of the command statement the current task's script is
// running, so that what the command reports can say where it stands; 0
// when no command of a script runs on the task.
int QvGetRunningStatementPosition(int* line, int* column);

// Functions of other libraries that scripts call by name ("r =
// GetUserString(10, 10, 40, "Title", "Prompt", answer)"): the options
// module's DLL-call facility binds itself here when it starts. A value goes
// to the function as a number or a text (a character column is a list of
// texts); a variable passed whole comes back as the function left it.
struct QvDllValue {
  enum Kind : int { kNumber = 0, kText = 1, kTexts = 2 };
  int kind = kNumber;
  double number = 0;
  std::string text;
  std::vector<std::string> texts;
};
struct QvDllBinding {
  // The function's argument count; -1 when scripts cannot call the name.
  int (*argCount)(const char* name);
  // 1 when the function was called: *result is its answer and args hold
  // what it left in them. 0 when it could not be called, with the reason.
  int (*call)(const char* name, std::vector<QvDllValue>& args, double* result,
              std::string* error);
};
// Null takes the binding back.
void QvBindDllCalls(const QvDllBinding* binding);

// The interpreter's variables (those a script assigns outside functions).
// 1 and the value when the variable holds a whole number within 32 bits.
int QvGetIntVariable(const char* name, int32_t* value);
// 1 and the text when the variable holds a text.
int QvGetStringVariable(const char* name, std::string* text);
// 1 when the variable had a value.
int QvClearVariable(const char* name);

// A block of n floats for the graph platform's value chains: a 32-bit count,
// then the values (4 bytes into the block), zeroed. With mustSucceed set a
// failure throws the class library's memory exception, else answers null.
struct QvFloatBlock {
  uint32_t count;
  float* Values() { return reinterpret_cast<float*>(this + 1); }
};
QvFloatBlock* QvAllocFloatBlock(size_t n, int mustSucceed);
void QvFreeFloatBlock(QvFloatBlock* block);
