// The settings file VEXO.INI: which copy the program uses, the defaults a
// new one gets, the help files and the tutorial.
#pragma once

#include <functional>
#include <string>

// The directories the choice looks in, each with a trailing slash.
struct VexoDirectories {
  std::string exe;      // the program's own
  std::string current;  // where it was started
  std::string windows;  // $XDG_CONFIG_HOME/vexo
};
VexoDirectories VexoGetDirectories();

// The default extension list, in load order, and the seven the list must name.
extern const char* const kVexoDefaultExtensions[9];
extern const char* const kVexoRequiredExtensions[7];

// Whether Extension1 to Extension9, joined without separators, name every
// required module (case-sensitive).
bool CheckExtensionList(const std::string& profile);

// Chooses the settings file: the first of the current directory's, the
// program directory's and the Windows directory's copy that can be read and
// written and whose list is usable. Otherwise the Windows directory's copy:
// a new file gets the default extension list and paths; an existing one is
// rewritten only when ask (the question) answers yes, and then loses the
// entries from Extension10 on. ask may be null (no questions: existing files
// are left alone). Answers the chosen path.
std::string LocateIniFile(const VexoDirectories& dirs,
                          const std::function<bool(const std::string&)>& ask);
void WriteIniDefaults(const std::string& profile, const VexoDirectories& dirs);

// The program's documentation folder (installed, else the source tree's).
std::string VexoDocsDirectory();
// The main help file: [Paths] Application's docs, else the program's own;
// empty when neither exists.
std::string FindHelpFile(const std::string& profile);

// Shows a documentation file in the program's help window; false (nothing
// opened) when the file is not there.
bool OpenHelpFile(const std::string& path);

// The help command 40202, commands and functions.
// Reports plainly what is not there.
void RunAuxiliaryHelp(unsigned command, const std::string& profile);
// The tutorial (44124): started with an argument vector, never a shell.
void RunTutorial(const std::string& profile);
bool IsTutorialPresent(const std::string& profile);
