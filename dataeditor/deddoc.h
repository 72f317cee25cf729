// The data sheet document: the window document of one data sheet. It reads
// and writes data sheet files through the data system, keeps the page
// settings a print uses, and takes the data sheet menu's document commands:
// Selected Object, Insert Graph, Default Column, Export Data, Print Setup,
// the named data commands and the tool bar's quick commands.
#pragma once

#include <cstdint>
#include <string>

#include "qvwnddoc.h"

class CQvDataSheet;

class CQvDataEdDoc : public CQvWndDocument {
  DECLARE_DYNCREATE(CQvDataEdDoc)
 public:
  CQvDataEdDoc();
  ~CQvDataEdDoc() override;

  // The sheet; null before the document has one.
  CQvDataSheet* GetDataSheet() const;
  // The file: the data system's data sheet file.
  void Serialize(CArchive& ar) override;
  // A new sheet under a default name, or the file read into a new sheet
  // named after the file.
  int16_t OnNewDocument() override;
  int16_t OnOpenDocument(const char* path) override;
  std::string GetTypeName() const override { return "DataSheet"; }
  int16_t Print(const QV_PRINT_REQUEST& request) override;
  int16_t PrintSetup() override;

  // With one cell selected, the active data sheet window's control gets its
  // own active cell again, so what it shows and what the sheet holds agree
  // before a quick command.
  void RefreshActiveCell();

  // Page settings for printing; they live with the document, not the file.
  float m_fTopMargin = 0.5f;
  float m_fBottomMargin = 0.5f;
  float m_fLeftMargin = 0.5f;
  float m_fRightMargin = 0.5f;
  int16_t m_bPrintGridLines = 1;
  int16_t m_bPrintColumnHeadings = 1;
  int16_t m_bPrintRowHeadings = 1;

 private:
  void MapDocumentCommands();
  void MapDataCommands();
  void SelectedObject();
  void InsertGraph();
  void DefaultColumn(unsigned id);
  void ExportData();
  void QuickCommand(unsigned id);
  bool IsAvailable(const char* command, int16_t& cache);
};

// The name the registered graph sheet class proposes for a new graph sheet
// of the project ("GS1", "GS2" ...); empty when no such class is registered.
std::string QvNewGraphSheetName();
// A graph of the gallery type from the sheet's selection (graph kind as
// CQvDataSheet::CreateGraphFromSelection takes it) in the named graph
// sheet, made when there is none of the name; that sheet's window is shown
// and made active. Answers the sheet's answer.
int16_t QvGraphFromSelection(CQvDataSheet* sheet, uint16_t galleryId, const std::string& graphSheet,
                             int16_t kind);

// The data sheet print setup dialog: the page set-up with the margins and
// the three print flags of the document.
// The module's name and its print set-up template (margins 4000 to 4003,
// heading and grid check boxes 4004 to 4006), registered at its start.
inline constexpr const char* kDataEdModule = "QVDED";
inline constexpr uint16_t kPrintSetupTemplate = 4104;
void QvBuildDataEdPrintSetupTemplate(vexo::ui::CUiDialog* dialog, QVBoxLayout* layout);

// The margins and print flags of the two dialogs, as template 4104 shows
// them: taken from the document when a dialog opens, exchanged with the
// template's controls (the margins accepted from 0.0 to 9999.0), and given
// back to the document once the user keeps them.
struct CQvDataEdPrintFields {
  explicit CQvDataEdPrintFields(const CQvDataEdDoc& document);
  void Exchange(vexo::ui::CUiDataExchange& dx);
  void ApplyTo(CQvDataEdDoc& document) const;
  float m_fTop, m_fBottom, m_fLeft, m_fRight;
  int m_bColumnHeadings, m_bGridLines, m_bRowHeadings;
};

// The data sheet's print dialog: the printer and pages, with the module's
// template 4104 below them, so the margins and print flags can be changed
// for the print; they are the document's once the user prints.
class CQvDataEdPrintDialog : public CQvPrintDialog {
 public:
  CQvDataEdPrintDialog(CQvDataEdDoc* document, uint32_t flags, QWidget* parent);
  // The fields back into the document (after the user printed).
  void ApplyToDocument() const;

 protected:
  void DoDataExchange(vexo::ui::CUiDataExchange& dx) override;

 private:
  CQvDataEdDoc* m_pDoc;
  CQvDataEdPrintFields m_fields;
};

class CQvDataEdPrintSetupDialog : public CQvPrintSetupDialog {
 public:
  explicit CQvDataEdPrintSetupDialog(CQvDataEdDoc* document, QWidget* parent = nullptr);
  CQvDataEdDoc* GetDataDoc() const { return m_pDoc; }

 protected:
  void DoDataExchange(vexo::ui::CUiDataExchange& dx) override;
  void OnOK() override;

 private:
  CQvDataEdDoc* m_pDoc;
  CQvDataEdPrintFields m_fields;
};
