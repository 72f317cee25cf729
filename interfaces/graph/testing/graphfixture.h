// A graph sheet among the project's documents, with every module it needs
// started, for tests of graph objects: bound to data-sheet columns, drawn as
// pictures, reporting into a list the test reads.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "dssheet.h"
#include "gsdoc.h"
#include "modentry.h"
#include "modload.h"
#include "qvgr.h"
#include "qvreport.h"
#include "qvstrmap.h"

namespace qvtest {

// A graph document of the kind the project keeps as graph sheets.
class TGraphSheetDoc : public CQvGraphDocument {
 public:
  std::string GetTypeName() const override { return "GraphSheet"; }
};

// Keeps every reported text instead of showing it.
class TReports : public CQvBufferReporter {
 public:
  std::vector<std::string> texts;
  int EmitText(std::string& text) override;
  bool Has(const std::string& part) const;
};

// The interpreter, the data system and the graph module started for the
// test and stopped after it.
class TGraphModulesFixture : public ::testing::Test {
 protected:
  // undoSteps > 0 turns undo on with that many steps.
  explicit TGraphModulesFixture(int undoSteps = 0) : m_undoSteps(undoSteps) {}
  void SetUp() override;
  void TearDown() override;

 private:
  int m_undoSteps;
};

// The interpreter, the data system (one context) and the graph module
// started, the reports collected, and an empty graph sheet "G1" in the
// project; all of it stopped again after the test.
class TGraphSheetFixture : public ::testing::Test {
 protected:
  // undoSteps > 0 turns undo on with that many steps.
  explicit TGraphSheetFixture(int undoSteps = 0) : m_undoSteps(undoSteps) {}
  void SetUp() override;
  void TearDown() override;

  int32_t NewSheet(const char* name);
  CQvDataSheet* Sheet(int32_t id);
  // Column `column` of sheet `id` filled from row 1 and named.
  void Column(int32_t id, int16_t column, const std::vector<float>& values, const char* name);
  // The sheet's graph number `index` (from 1), or null.
  CQvGcGraph* Graph(int index = 1);
  // The sheet's graphs drawn directly as a PNG of w x h inches at ppi pixels
  // an inch.
  QImage RenderGraphs(double w, double h, double ppi);
  // The page drawn through its objects' editor shapes, as the graph sheet
  // window draws it, at ppi pixels an inch.
  QImage RenderPage(double w, double h, double ppi);
  // Every value of a plot's data dimension, read through the plot (which
  // computes a work dimension first when it has to).
  static std::vector<float> Read(CQvGraphDataObject* plot, int16_t d);

  TReports* out = nullptr;
  int16_t context = 0;
  CQvRef<TGraphSheetDoc> doc;

 private:
  int m_undoSteps;
};

// An extension loaded by name with its three entry points, for tests that
// call them themselves; a missing module or entry point is a test failure.
// Unloaded at the end.
class TLoadedExtension {
 public:
  explicit TLoadedExtension(const char* module);
  ~TLoadedExtension();
  TLoadedExtension(const TLoadedExtension&) = delete;
  TLoadedExtension& operator=(const TLoadedExtension&) = delete;
  bool Loaded() const { return init && exit && bind; }

  QvExtensionStartFn* init = nullptr;
  QvExtensionStopFn* exit = nullptr;
  QvGraphBindFn* bind = nullptr;

 private:
  HQVMODULE m_module = nullptr;
};

// A command binding registry of the kind the graph editor broadcasts, in
// storage of its own; freed by Free or at the end.
class TBindingRegistry {
 public:
  TBindingRegistry();
  ~TBindingRegistry() { Free(); }
  TBindingRegistry(const TBindingRegistry&) = delete;
  TBindingRegistry& operator=(const TBindingRegistry&) = delete;
  CMapWordToPtr* Map() { return reinterpret_cast<CMapWordToPtr*>(m_storage); }
  // What the one binding of the id makes; null, with a test failure, when
  // the id has no binding or more than one.
  CQvRef<CQvObject> Make(uint16_t id);
  void Free();

 private:
  alignas(CMapWordToPtr) unsigned char m_storage[sizeof(CMapWordToPtr)];
  bool m_live = false;
};

}  // namespace qvtest
