// File Open: one Open dialog for every kind of document. Its file types are
// the templates' own, then the settings file's [General] FilterN entries,
// then "All Files (*.*)"; the type chosen last is kept for the next time, and
// each type proposes its extension for a name typed without one.
#pragma once

#include <QFileDialog>
#include <string>
#include <vector>

struct VexoFileType {
  std::string description;  // "Data Sheets (*.zyd,*.dsf)"
  std::string patterns;     // "*.zyd;*.dsf"
  // What a name typed without an extension gets: the template's extension
  // for its types, none for the settings file's and "All Files".
  std::string defaultExtension;
};

// Appends the entries Filter1, Filter2, ... of the section: the first comma
// field is the description, the others the patterns joined by ";" ("*.*"
// when there is none). An entry with bad quoting is left out; an empty or
// missing entry ends the list.
void AddIniFilters(const char* section, const std::string& profile, std::vector<VexoFileType>& types);

// Every type of the dialog, in its order.
std::vector<VexoFileType> VexoOpenFileTypes(const std::string& profile);

// The 1-based position of the last type whose text holds the name's
// extension (upper case, ")" added when it is shorter than four characters
// with its dot, so that ".ab" matches only at the end of a list); -1 when
// none does or the name has no extension.
int FindFilterIndexForName(const std::vector<std::string>& typeTexts, const std::string& name);

// The type chosen last (1-based), kept while the program runs.
int VexoGetLastFilterIndex();
void VexoSetLastFilterIndex(int index);

class CVexoOpenFileDialog : public QFileDialog {
 public:
  CVexoOpenFileDialog(std::vector<VexoFileType> types, QWidget* parent);
  // Runs the dialog and, when a file was chosen, opens it through the
  // application; true when the user confirmed.
  bool DoModal();
  const std::vector<VexoFileType>& Types() const { return m_types; }

 protected:
  void accept() override;

 private:
  void ApplyType(int index);

  std::vector<VexoFileType> m_types;
  std::vector<QString> m_qtFilters;
  bool m_bNameEdited = false;
};

// The command: builds the types, shows the dialog, opens the choice.
void OnFileOpen();
