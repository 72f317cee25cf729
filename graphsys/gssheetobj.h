// The graph sheet object: the root object of one graph sheet, the first
// object its file stores. A graph document with the sheet-wide attributes:
// page unit and page size, further unit values, plain numbers, four texts
// and a record value, and the window settings of the framework's record.
// Registered as "GraphSheet" (version 4), placed in a "Project".
#pragma once

#include <cstdint>
#include <string>

#include "gsdoc.h"
#include "gsvalues.h"

class CQvGraphSheetObject : public CQvGraphDocument {
  DECLARE_SERIAL(CQvGraphSheetObject)
 public:
  static CQvTypeRecord typeInfo;
  static const QV_IDMAP attributeMap;
  static constexpr uint16_t kVersion = 4;

  CQvGraphSheetObject();
  // The source's values and window settings (in a record of its own) and an
  // empty sheet container.
  CQvGraphSheetObject(const CQvGraphSheetObject& source);
  ~CQvGraphSheetObject() override;

  // The version word, then the framework's data with the sheet's records,
  // then the sheet container.
  void Serialize(CArchive& ar) override;
  // Storing (id 0): the framework's own attributes, then the sheet's 24
  // records in their fixed order. Loading: one record of the id.
  void SerializeAttribute(CArchive& ar, uint16_t id) override;
  const QV_IDMAP* GetAttributeMap() const override { return &attributeMap; }
  CQvTypeRecord* GetTypeRecord() const override { return &typeInfo; }
  std::string GetTypeName() const override { return "GraphSheet"; }
  std::string GetParentKind() const override { return "Project"; }
  std::string GetTypePrefix() const override { return "GS"; }
  uint16_t GetCreationCommandId() const override { return 13394; }
  CQvObject* CreateCopy() override;
  CQvGraphDocument* CreateInstance() const override;
  // Field by field to target.
  void CopyValues(CQvGraphSheetObject& target) const;

  // One page unit in inches (toInches) or one inch in page units; 0 with
  // 1.0 for inches.
  int16_t GetUnitScale(float& factor, int16_t toInches) const;
  QvPageUnit GetPageUnit() const { return m_pageUnit; }
  static int32_t GetLayoutValue();

  // ---- attribute accessors, each get before its set (value, answer 1)
#define QV_SHEET_ACCESSORS(n) \
  virtual int16_t Get##n(CQvAttrValue* v); \
  virtual int16_t Set##n(CQvAttrValue* v);
  QV_SHEET_ACCESSORS(A)
  QV_SHEET_ACCESSORS(PageUnitAttr)
  QV_SHEET_ACCESSORS(PageWidthAttr)
  QV_SHEET_ACCESSORS(PageHeightAttr)
  QV_SHEET_ACCESSORS(B)
  QV_SHEET_ACCESSORS(C1)
  QV_SHEET_ACCESSORS(C2)
  QV_SHEET_ACCESSORS(C3)
  QV_SHEET_ACCESSORS(C4)
  QV_SHEET_ACCESSORS(D)
  QV_SHEET_ACCESSORS(E)
  QV_SHEET_ACCESSORS(F1)
  QV_SHEET_ACCESSORS(F2)
  QV_SHEET_ACCESSORS(F3)
  QV_SHEET_ACCESSORS(F4)
  QV_SHEET_ACCESSORS(F5)
  QV_SHEET_ACCESSORS(F6)
  QV_SHEET_ACCESSORS(G)
  QV_SHEET_ACCESSORS(H)
  QV_SHEET_ACCESSORS(J1)
  QV_SHEET_ACCESSORS(J2)
  QV_SHEET_ACCESSORS(J3)
  QV_SHEET_ACCESSORS(Texts)
  QV_SHEET_ACCESSORS(RecordK)
#undef QV_SHEET_ACCESSORS
  // The window settings of the framework's record (7075, 7002 to 7006):
  // without a record a get leaves the value and a set does nothing.
  int16_t GetHideAttr(CQvAttrValue* v) override;
  int16_t SetHideAttr(CQvAttrValue* v) override;
  int16_t GetShowAttr(CQvAttrValue* v) override;
  int16_t SetShowAttr(CQvAttrValue* v) override;
  int16_t GetTopAttr(CQvAttrValue* v) override;
  int16_t SetTopAttr(CQvAttrValue* v) override;
  int16_t GetLeftAttr(CQvAttrValue* v) override;
  int16_t SetLeftAttr(CQvAttrValue* v) override;
  int16_t GetWidthAttr(CQvAttrValue* v) override;
  int16_t SetWidthAttr(CQvAttrValue* v) override;
  int16_t GetHeightAttr(CQvAttrValue* v) override;
  int16_t SetHeightAttr(CQvAttrValue* v) override;

 private:
  struct Unit {
    float value = 0.0f;
    uint16_t word = 0;
  };
  int16_t m_nA = 0;
  QvPageUnit m_pageUnit{};
  Unit m_pageWidth, m_pageHeight;
  int16_t m_nB = 0;
  Unit m_c[4];
  int16_t m_nD = 15;
  int16_t m_nE = 0;
  int32_t m_f[6] = {};
  int16_t m_nG = 0;
  int16_t m_nH = 0;
  int32_t m_j[3] = {};
  std::string m_texts[4];
  std::string m_strK;
};

// The module-wide value a sheet object answers as its layout value.
extern "C" void SetLayoutValue(int32_t value);
