// The program around the data sheet editor, as the executable starts it:
// the modules started in order, the main frame shown, qvded.so loaded from
// the module directory and started through its entry points. Tests open
// sheets, find the data sheet window's spreadsheet control and drive it with
// keys and clicks; cells are read back from the data system.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "dsexports.h"
#include "dssheet.h"
#include "qvdocument.h"
#include "qvmetadoc.h"
#include "spreadgrid.h"
#include "tests/ui_test_support.h"
#include "uiframe.h"

class QTableView;

// The one program of the test run (started by the test main).
struct DedProgram {
  static DedProgram& Get();
  vexo::ui::CUiMainFrame* frame = nullptr;
  int16_t context = 0;
  void* qvded = nullptr;
};

class DataEditor : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A path in the test's own folder.
  std::string Path(const std::string& name) const;
  // A sheet file written through the data system: numeric columns of the
  // values (row by row), closed again so that only the file remains.
  std::string WriteSheetFile(const std::string& name, const std::vector<std::vector<float>>& columns);
  // Opens the file the way the program does; the document.
  CQvDocument* Open(const std::string& path);
  // The spreadsheet control of the document's window, ready (cells loaded).
  vexo::spread::SpreadGrid* GridOf(CQvDocument* doc);
  QTableView* TableOf(CQvDocument* doc);
  CQvDataSheet* SheetOf(CQvDocument* doc);
  // The cell's text as the window shows it (scrolling it into view).
  std::string Shown(vexo::spread::SpreadGrid* g, int32_t col, int32_t row);
  QPoint CellCenter(vexo::spread::SpreadGrid* g, int32_t col, int32_t row);
  void ClickCell(vexo::spread::SpreadGrid* g, int32_t col, int32_t row,
                 Qt::KeyboardModifiers mods = {});
  void TypeInto(vexo::spread::SpreadGrid* g, const QString& text);
  float Float(CQvDataSheet* s, int16_t col, int32_t row);
  std::string Text(CQvDataSheet* s, int16_t col, int32_t row);
  bool Command(unsigned id);

  QTemporaryDir dir;
};
