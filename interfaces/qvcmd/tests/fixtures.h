// Small object kinds registered the way modules register theirs: a sheet
// document ("DataSheet", prefix DS) with a row height, and a graph item with
// a width, a colour, a label and a point.
#pragma once

#include <string>
#include <vector>

#include "qvcmd.h"
#include "qvexcept.h"
#include "qvreport.h"

namespace fx {

enum : uint16_t { kRowHeight = 35, kWidth = 1001, kColor = 1002, kLabel = 1003, kPoint = 1004,
                  kCount = 1005, kShow = 7002, kTop = 7003 };

class TestSheet : public CQvMetaDocument {
  DECLARE_DYNCREATE(TestSheet)
 public:
  static CQvTypeRecord record;
  static const QV_IDMAP map;
  const QV_IDMAP* GetAttributeMap() const override { return &map; }
  CQvTypeRecord* GetTypeRecord() const override { return &record; }
  std::string GetTypePrefix() const override { return "DS"; }
  virtual int16_t GetRowHeight(CQvAttrValue* v) {
    v->SetLong(m_nRowHeight);
    return 1;
  }
  virtual int16_t SetRowHeight(CQvAttrValue* v) {
    m_nRowHeight = static_cast<int16_t>(v->GetLong());
    UpdateViews(1, nullptr);
    return 1;
  }
  int16_t m_nRowHeight = 13;
};

class TestItem : public CQvAttrObject {
  DECLARE_DYNCREATE(TestItem)
 public:
  static CQvTypeRecord record;
  static const QV_IDMAP map;
  const QV_IDMAP* GetAttributeMap() const override { return &map; }
  virtual int16_t GetWidth(CQvAttrValue* v) { v->SetDouble(m_fWidth); return 1; }
  virtual int16_t SetWidth(CQvAttrValue* v) { m_fWidth = static_cast<float>(v->GetDouble()); return 1; }
  virtual int16_t GetColor(CQvAttrValue* v) { v->SetLong(m_nColor); return 1; }
  virtual int16_t SetColor(CQvAttrValue* v) { m_nColor = static_cast<int16_t>(v->GetLong()); return 1; }
  virtual int16_t GetLabel(CQvAttrValue* v) { v->SetString(m_strLabel); return 1; }
  virtual int16_t SetLabel(CQvAttrValue* v) { m_strLabel = v->GetString(); return 1; }
  virtual int16_t GetPoint(CQvAttrValue* v) { v->SetNumbers(m_point, 2); return 1; }
  virtual int16_t SetPoint(CQvAttrValue* v) { return v->GetNumbers(m_point, 2) == 2; }
  float m_fWidth = 1.5f;
  int16_t m_nColor = 4;  // "Red"
  std::string m_strLabel = "plot";
  double m_point[2] = {0, 0};
};

// Overrides an accessor only: the base class's map must reach it.
class WideItem : public TestItem {
  DECLARE_DYNCREATE(WideItem)
 public:
  int16_t GetWidth(CQvAttrValue* v) override { v->SetDouble(m_fWidth * 2); return 1; }
};

extern const QV_ATTR_DESCRIPTOR kTable[];
extern const QV_RANGE_DATA kRowHeightRange;
extern const QV_CHOICE_LIST kShowList;

// Registers the kinds and the table for one test.
void RegisterAll();
void UnregisterAll();

// Collects what the framework reports.
class CaptureOutput : public CQvBufferReporter {
 public:
  int EmitText(std::string& text) override {
    captured += text;
    captured += '\n';
    text.clear();
    return 1;
  }
  std::string captured;
};

class Capture {
 public:
  Capture() : m_out(new CaptureOutput), m_reporter(new CQvMessageReporter(m_out)) {
    QvSetGlobalReporter(m_reporter);
  }
  ~Capture() { QvSetGlobalReporter(nullptr); }
  const std::string& Text() const { return m_out->captured; }
  void Clear() { m_out->captured.clear(); }

 private:
  CaptureOutput* m_out;
  CQvMessageReporter* m_reporter;
};

// An observer that notes what it is told.
class Recorder : public CQvObserver {
 public:
  void OnObjectNotify(CQvAttrObject*, CQvObject*, int16_t code, CQvObject*) override {
    codes.push_back(code);
  }
  void OnViewUpdate(CQvMetaDocument*, int16_t kind, CQvObject*) override { kinds.push_back(kind); }
  std::vector<int16_t> codes;
  std::vector<int16_t> kinds;
};

}  // namespace fx
