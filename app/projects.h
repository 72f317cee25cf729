// Projects: the set of open documents kept as a project file that the
// interpreter merges by running it. Save Project and Merge Project, the
// automatic merge at start-up and save at exit, Show Project.
#pragma once

#include <string>

// The Save Project and Merge Project commands (40004, 42346).
void SaveProjectAs();
void MergeProject();
// Runs the project file as a script; nonzero when the run started.
int RunProjectMerge(const std::string& path, const std::string& statusText);
// On a plain start with AutoMergeProjectFile on (and not in tutor mode):
// the project named by ProjectFileName, looked for only in the Projects
// folder (a name with a folder of its own is taken as it is). With
// startFolderSettings (the settings file that came with the start folder,
// which chose that folder and those options) the user is asked first, in a
// question naming both files; only Yes merges.
void AutoMergeProject(const std::string& startFolderSettings = std::string());
// The path the options name for the automatic project, empty when the
// options ask for none or name no folder.
std::string AutoProjectPath();
// With AutoSaveProjectFile on: the text of the project as it is open now,
// else empty; written after the documents closed.
std::string AutoSaveProjectText();
void AutoSaveProjectWrite(const std::string& text);
// Show Project (40152) and its update.
void ShowProject();
bool CanShowProject();
