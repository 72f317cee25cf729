// The settings file VEXO.INI: which copy the program uses, the defaults a
// new one gets, the help files and the tutorial.
#pragma once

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
// written and whose list is usable. Otherwise the Windows directory's copy,
// used as it is (its list may name fewer modules); when it is not there it
// is made with the default extension list and paths. Answers the chosen
// path.
std::string LocateIniFile(const VexoDirectories& dirs);
// Whether the settings file is one of the folder the program was started in
// (and that folder is neither the program's nor the configuration folder):
// what it points at came with that folder, and nothing of it runs by itself
// unasked.
bool IsStartFolderSettings(const std::string& profile, const VexoDirectories& dirs);
// The defaults: the nine modules, Application the program's folder,
// DataSheets, GraphSheets and Scripts the current folder, Utility and
// Projects (the options file and the automatic project) the settings
// file's own folder.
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
