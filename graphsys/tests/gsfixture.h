// What the graph system's tests share: the program's modules started for
// real (utility library, framework, interpreter, data system, graph
// system) with the reports captured, data sheets made through the data
// system's functions, and a plot type that binds its dimensions the way the
// graph modules' plots do (data sheet in 1088, columns in 1480/1502/1521/
// 1528, rows in 143).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "gsattr.h"
#include "gsgraphdoc.h"
#include "gsinit.h"
#include "gsplot.h"
#include "qvint.h"
#include "qvint_sheet.h"
#include "qvexcept.h"
#include "qvreport.h"

// A graph sheet document of a program without windows (the framework's
// model document answers the questions the window layer would ask).
using SheetDoc = CGraphDocOf<CQvDocument>;

class GsCapture : public CQvBufferReporter {
 public:
  std::vector<std::string> texts;
  int EmitText(std::string& text) override {
    texts.push_back(text);
    text.clear();
    return 1;
  }
};

class GsRecorder : public CQvMessageReporter {
 public:
  explicit GsRecorder(CQvReporter* target) : CQvMessageReporter(target, 0xFFFF) {}
  struct Entry {
    int id;
    std::vector<std::string> args;
  };
  std::vector<Entry> reports;
  int Report(int id, int v1, int v2, const char* const* args, int count) override {
    Entry r{id, {}};
    for (int i = 0; i < count; ++i) r.args.emplace_back(args[i] ? args[i] : "");
    reports.push_back(r);
    return CQvMessageReporter::Report(id, v1, v2, args, count);
  }
};

// A plot of the graph modules' kind: dimensions 0..3 are columns of the
// sheet named in 1088 whenever their column text is set.
class TPlot : public CQvPlot {
  DECLARE_SERIAL(TPlot)
 public:
  static const QV_IDMAP attributeMap;
  const QV_IDMAP* GetAttributeMap() const override { return &attributeMap; }
  CQvObject* CreateCopy() override {
    auto* copy = new TPlot;
    copy->CopyAttributes(this, copy);
    copy->layout = layout;
    return copy;
  }
  const int16_t* GetDataLayout() const override { return layout.data(); }

  int16_t GetDimensionKind(int16_t d) override {
    return d >= 0 && d < 4 && !texts[1 + d].empty() ? QV_DIM_COLUMNS : QV_DIM_NONE;
  }
  std::string GetDimensionSpec(int16_t d) override {
    return d >= 0 && d < 4 ? texts[1 + d] : std::string();
  }
  std::string GetDimensionSheetName(int16_t) override { return texts[0]; }
  std::string GetDataExpression() override { return texts[5]; }
  void ForEachDimension(QvDimensionCallback cb, void* data) override {
    for (int16_t d = 0; d < 4; ++d)
      if (GetDimensionKind(d) == QV_DIM_COLUMNS) cb(d, data);
  }
  int16_t GetDimensionLowerLimit(int16_t d, float& out) override {
    if (d != limitDimension || !hasLow) return 0;
    out = low;
    return 1;
  }
  int16_t GetDimensionUpperLimit(int16_t d, float& out) override {
    if (d != limitDimension || !hasHigh) return 0;
    out = high;
    return 1;
  }
  int16_t ResolveDimensionColumns(const std::string& sheet, const std::string& spec,
                                  DSColumnList*& out, int16_t) override {
    int16_t status = 0;
    out = QvParseSheetColumns(sheet.c_str(), spec.c_str(), 1, &status);
    return out ? 1 : 0;
  }

  // 1088, 1480, 1502, 1521, 1528, 143
  std::string texts[6];
  std::vector<int16_t> layout = {0, 0, 0, 0, 0};
  int16_t limitDimension = -1;
  bool hasLow = false, hasHigh = false;
  float low = 0, high = 0;

  template <int I>
  int16_t GetText(CQvAttrValue* v) {
    v->SetString(texts[I]);
    return 1;
  }
  template <int I>
  int16_t SetText(CQvAttrValue* v) {
    texts[I] = v->GetString();
    return 1;
  }
};

// The modules as the program starts them, torn down after each test.
class GraphSysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QVINTINIT();
    out = new GsCapture;
    out->AddRef();
    reporter = new GsRecorder(out);
    reporter->AddRef();
    QvSetGlobalOutput(out);
    QvSetGlobalReporter(reporter);
    ASSERT_EQ(QVDATASYSINIT(), 0);
    ASSERT_EQ(OpenDsysContext(&context, 1), 0);
    QVGRAPHSYSINIT();
  }
  void TearDown() override {
    QvGetProjectObject()->CloseAll();
    QVGRAPHSYSEXIT();
    CloseDsysContext(&context);
    QVDATASYSEXIT();
    QvSetGlobalReporter(nullptr);
    QvSetGlobalOutput(nullptr);
    reporter->Release();
    out->Release();
    QVINTEXIT();
  }
  int32_t NewSheet(const char* name) {
    int32_t id = -1;
    EXPECT_EQ(DSCreateSheet(context, name, &id, 0), 0) << name;
    return id;
  }
  CQvDataSheet* Sheet(int32_t id) {
    return dynamic_cast<CQvDataSheet*>(QvFindDataSheetById(id));
  }
  // A numeric column of values; a NaN stands for a missing cell.
  void FloatColumn(int32_t id, int16_t column, const std::vector<float>& values,
                   const char* name = nullptr) {
    for (size_t i = 0; i < values.size(); ++i)
      ASSERT_EQ(DSSetFloatCell(id, column, static_cast<int32_t>(i + 1), values[i]), 0);
    if (name) Sheet(id)->RenameColumn(column, name, 1);
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const auto& r : reporter->reports) ids.push_back(r.id);
    return ids;
  }

  GsCapture* out = nullptr;
  GsRecorder* reporter = nullptr;
  int16_t context = 0;
};
