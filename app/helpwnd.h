// The program's help window: its documentation (Markdown files) shown and
// followed from link to link, in a window of its own that stays open beside
// the documents.
#pragma once

#include <string>

class QWidget;

// Shows the page at `path` (a Markdown file of the documentation) in the
// help window, making the window on first use and raising it after; false
// when the file cannot be read.
bool ShowHelpPage(const std::string& path);
// The help window while it is open, else null.
QWidget* FindHelpWindow();
