/*
 * Finds the settings file the program runs with, writes a default one where needed, and opens the
 * help pages and the tutorial. The directories collected at the start decide where the settings
 * file is looked for and which paths a new one holds. The path found is then what the help and
 * tutorial lookups take as their profile. Folder strings are kept ending in a slash, so file names
 * are appended to them directly. Nothing is cached here: each call reads the disk and the settings
 * again.
 */
#include "settings.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QUrl>
#include <filesystem>
#include <vector>

#include "helpwnd.h"
#include "profile.h"
#include "uimsgbox.h"

// Written in this order as Extension1 to Extension9, so the length must agree with the loops that
// write and read those entries.
const char* const kVexoDefaultExtensions[9] = {"QVGED.DLL", "QVDED.DLL", "QVSCRIPT.DLL",
                                               "QVGR.DLL",  "QVGRA.DLL", "QVGR2.DLL",
                                               "QVGR3.DLL", "QVTED.DLL", "QVGRP.DLL"};
// The defaults without QVGR3.DLL and QVGRP.DLL: a list lacking only those two still passes
// CheckExtensionList.
const char* const kVexoRequiredExtensions[7] = {"QVGED.DLL", "QVDED.DLL", "QVSCRIPT.DLL",
                                                "QVGR.DLL",  "QVGRA.DLL", "QVGR2.DLL",
                                                "QVTED.DLL"};

namespace {

// An empty folder becomes "./", since adding just a slash would turn it into the root folder.
std::string WithSlash(std::string dir) {
  if (dir.empty()) return "./";
  if (dir.back() != '/') dir += '/';
  return dir;
}

bool Readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

// Unlike WithSlash, leaves a missing entry empty, so that callers can tell it from a real folder.
std::string PathEntry(const std::string& profile, const char* key) {
  std::string v = vexo::win::GetPrivateProfileString("Paths", key, "", profile);
  if (!v.empty() && v.back() != '/') v += '/';
  return v;
}

void Exclaim(const std::string& text) {
  vexo::ui::UiMessageBox(nullptr, text, "", vexo::ui::MB_OK | vexo::ui::MB_ICONEXCLAMATION);
}

}  // namespace

VexoDirectories VexoGetDirectories() {
  VexoDirectories d;
  std::error_code ec;
  // The link names the running executable itself, whatever the current folder is:
  // /opt/vexo/bin/vexo gives "/opt/vexo/bin/".
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  d.exe = ec ? std::string("./") : WithSlash(exe.parent_path().string());
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  d.current = ec ? std::string("./") : WithSlash(cwd.string());
  d.windows = WithSlash(vexo::win::WindowsDirectory());
  return d;
}

// Searches the nine entries joined into one string, so a required module may stand in any slot and
// may have a folder in front of its name. The comparison is case-sensitive.
bool CheckExtensionList(const std::string& profile) {
  std::string joined;
  for (int i = 1; i <= 9; ++i)
    joined += vexo::win::GetPrivateProfileString("Extensions", ("Extension" + std::to_string(i)).c_str(),
                                                 "", profile);
  for (const char* name : kVexoRequiredExtensions)
    if (joined.find(name) == std::string::npos) return false;
  return true;
}

void WriteIniDefaults(const std::string& profile, const VexoDirectories& dirs) {
  for (int i = 0; i < 9; ++i)
    vexo::win::WritePrivateProfileString("Extensions", ("Extension" + std::to_string(i + 1)).c_str(),
                                         kVexoDefaultExtensions[i], profile);
  // Entries after the default list would be loaded after it.
  for (int i = 10;; ++i) {
    std::string key = "Extension" + std::to_string(i);
    // Stops at the first empty number: with Extension10 and Extension11 present and no
    // Extension12, two entries are handled.
    if (vexo::win::GetPrivateProfileString("Extensions", key.c_str(), "", profile).empty()) break;
    vexo::win::WritePrivateProfileString("Extensions", key.c_str(), nullptr, profile);
  }
  vexo::win::WritePrivateProfileString("Paths", "Application", dirs.exe.c_str(), profile);
  for (const char* key : {"DataSheets", "GraphSheets", "Scripts"})
    vexo::win::WritePrivateProfileString("Paths", key, dirs.current.c_str(), profile);
  // The program's own files (the options file, the automatic project) stay
  // beside the settings file, not in whatever folder it was started in.
  std::string own = WithSlash(std::filesystem::path(profile).parent_path().string());
  for (const char* key : {"Utility", "Projects"})
    vexo::win::WritePrivateProfileString("Paths", key, own.c_str(), profile);
}

// The first match wins, in the order start folder, program folder, configuration folder. A
// candidate must be both readable and writable and list the required modules, otherwise the search
// moves on.
std::string LocateIniFile(const VexoDirectories& dirs) {
  for (const std::string& dir : {dirs.current, dirs.exe, dirs.windows}) {
    std::string path = dir + "VEXO.INI";
    if (::access(path.c_str(), R_OK | W_OK) == 0 && CheckExtensionList(path)) return path;
  }
  // The configuration folder's own file, as it is: the program starts with
  // whatever modules its list names. Only a file that is not there gets
  // the defaults.
  std::string path = dirs.windows + "VEXO.INI";
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) WriteIniDefaults(path, dirs);
  return path;
}

// Compares the folders on disk rather than their spelling, so "./", a symbolic link and a full
// path can all match. A start folder that is also the program's or the configuration folder does
// not count. A comparison that fails counts as different.
bool IsStartFolderSettings(const std::string& profile, const VexoDirectories& dirs) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::path(profile).parent_path();
  auto same = [&](const std::string& dir) {
    std::error_code e;
    return std::filesystem::equivalent(folder, dir, e);
  };
  // A bare "VEXO.INI" has no parent path and lies in the current folder.
  if (folder.empty()) folder = std::filesystem::current_path(ec);
  return same(dirs.current) && !same(dirs.exe) && !same(dirs.windows);
}

// Tries the folder relative to the executable before the one fixed at build time. A folder counts
// only if its index.md can be read; the result is empty when neither does.
std::string VexoDocsDirectory() {
  VexoDirectories d = VexoGetDirectories();
  for (const std::string& candidate : {d.exe + "../share/doc/vexo/", std::string(VEXO_SOURCE_DOCS "/")})
    if (Readable(candidate + "index.md")) return candidate;
  return {};
}

// The Application entry of the settings goes first, ahead of the folders derived from the running
// executable.
std::string FindHelpFile(const std::string& profile) {
  std::string app = PathEntry(profile, "Application");
  if (!app.empty()) {
    std::string own = app + "../share/doc/vexo/index.md";
    if (Readable(own)) return own;
  }
  std::string docs = VexoDocsDirectory();
  return docs.empty() ? std::string() : docs + "index.md";
}

bool OpenHelpFile(const std::string& path) {
  if (path.empty() || !Readable(path)) return false;
  return ShowHelpPage(path);
}

void RunAuxiliaryHelp(unsigned command, const std::string&) {
  struct Row {
    unsigned command;
    const char* file;
    const char* what;
  };
  const Row rows[] = {
      {40202, "script-language.md", " for Commands and Functions syntax on your system. "},
  };
  for (const Row& r : rows) {
    if (r.command != command) continue;
    std::string docs = VexoDocsDirectory();
    std::string path = docs + r.file;
    // With no documentation folder the path would be a bare file name, looked up in the current
    // folder, so that case is tested before opening.
    if (docs.empty() || !OpenHelpFile(path))
      Exclaim(std::string("Could not locate the help file ") + r.file + r.what +
              "Please run setup again to install this help file.");
    return;
  }
}

// Without the test for an empty entry, DEMO.EXE would be looked for in the current folder.
bool IsTutorialPresent(const std::string& profile) {
  std::string dir = PathEntry(profile, "Tutorial");
  return !dir.empty() && Readable(dir + "DEMO.EXE");
}

void RunTutorial(const std::string& profile) {
  QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                  : QRect(0, 0, 640, 480);
  // Places the tutorial near the lower right corner: a 1920 by 1080 screen gives 1660 and 670. On
  // a screen too small for the offset the coordinate falls back to 50, as a width of 200 would
  // give -60.
  int x = screen.width() - 260;
  if (x < 0 || x > screen.width()) x = 50;
  int y = screen.height() - 410;
  if (y < 0 || y > screen.height()) y = 50;
  std::string dir = PathEntry(profile, "Tutorial");
  std::string program = dir + "DEMO.EXE";
  if (dir.empty() || !Readable(program)) {
    Exclaim("Could not locate the interactive tutorial on your system. Please run setup again to "
            "install the tutorial.");
    return;
  }
  // The settings give data, never a command line: each word is an argument
  // of the program, started without a shell.
  QStringList args = {QStringLiteral("-x%1").arg(x), QStringLiteral("-y%1").arg(y),
                      QString::fromStdString(dir + "qstart1.dbd")};
  // The tutorial runs detached and its end is not waited for; the result tells only whether it
  // started.
  if (!QProcess::startDetached(QString::fromStdString(program), args))
    Exclaim("Could not succesfully start the interactive tutorial on your system. You may be "
            "missing files needed to run the tutorial in " +
            dir + ". Please run setup again to install the tutorial.");
}
