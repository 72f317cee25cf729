// The program's command-line switches and the processing of the command
// line: switches into the table, documents opened, script files handed to
// the interpreter. The table holds its names and defaults from library load,
// so a plain start without a command line reads the defaults too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int QV_SWITCH_COUNT = 59;

// The value of entry n (1..58), writable; null otherwise.
int32_t* QvGetSwitchValue(int n);
// The entry's name ("" for entries 0 and 1); null outside 0..58.
const char* QvGetSwitchName(int n);

// Fills the table, parses, opens the documents and starts the scripts.
void QvProcessCommandLine(const char* commandLine);

// The file names of the last processed command line, in order, as written.
const std::vector<std::string>& QvGetCommandLineFiles();

// What the application lends to command-line processing: opening a document
// through its template, and closing its main window.
using QvOpenDocumentFn = int (*)(const char* fileName);
using QvCloseMainWindowFn = void (*)();
QvOpenDocumentFn QvSetOpenDocumentFunction(QvOpenDocumentFn fn);
QvCloseMainWindowFn QvSetCloseMainWindowFunction(QvCloseMainWindowFn fn);

// The interpreter's completion callback for command-line scripts.
void QvCommandLineScriptDone(uint32_t value);

// Splits a command line at blanks, tabs and line ends; double quotes group
// blanks into one word and are dropped.
std::vector<std::string> QvSplitCommandLine(const char* commandLine);
