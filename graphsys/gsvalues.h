// The graph system's attribute values: ranges that may hold a named choice
// instead ("Auto"), 2D coordinates edited as two numbers, unit-carrying
// values {float, word} (the page unit and the sheet's page sizes) and the
// sheet's four texts; and the page-unit conversions graph sheets and the
// plug-ins share. Payloads live in the framework's value data, so undo,
// copies and the tagged archive carry them like every other value.
#pragma once

#include <cstdint>
#include <string>

#include "gscoord.h"
#include "qvcmd.h"

// A pair low <= high kept as given by the setters.
struct CQvFloatRange {
  float low = 0.0f;
  float high = 0.0f;

  void SetBoth(float v) { low = high = v; }
  // Ordered: the smaller goes to low.
  void Set(float a, float b);
  // low = x, raising high to x when x is above it.
  void SetLow(float x);
  // high = x, lowering low to x when x is below it.
  void SetHigh(float x);
  float GetLow() const { return low; }
  float GetHigh() const { return high; }
  bool Contains(float x) const { return low <= x && x <= high; }
  bool Contains(const CQvFloatRange& r) const { return Contains(r.low) && Contains(r.high); }
  bool Overlaps(const CQvFloatRange& r) const { return Contains(r.low) || Contains(r.high); }
  void Serialize(CArchive& ar);  // low, high
};

// A range, or a named choice of the attribute's list (choice 0: the range
// holds). A list with values names its items by value; a list without
// values names item k by k + 1, so that 0 never names an item. Shown as
// "%g" (low = high) or "%g:%g", or as the choice's name.
class CQvAutoRange : public CQvTypedValue {
  DECLARE_SERIAL(CQvAutoRange)
 public:
  explicit CQvAutoRange(uint16_t id = 0);
  CQvFloatRange GetRange() const;
  void SetRange(const CQvFloatRange& r);
  int16_t GetChoice() const;
  void SetChoice(int16_t choice);

  // The value as an object: its id, choice, low, high; loading keeps this
  // value's own id.
  void Serialize(CArchive& ar) override;
  CQvObject* CreateCopy() override;
  int16_t GetComponentText(std::string& text, int component) const override;
  // A choice's name sets the choice and keeps the range; otherwise one or
  // two numbers ("5", "2:7", "7..2", "1.5...3") set the range and clear the
  // choice. Blanks at either end are ignored; any other text is refused
  // (answer 0) and changes nothing.
  int16_t SetComponentText(const char* text, int component) override;

  bool ParseText(const char* text, const QV_ATTR_DESCRIPTOR* desc,
                 QvValueData& data) const override;
  bool FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR* desc,
                  std::string& text) const override;
  ArchiveForm GetArchiveForm() const override { return formFloats; }
  // choice (16-bit), low, high.
  void StoreData(CArchive& ar, const QvValueData& data) const override;
  void LoadData(CArchive& ar, QvValueData& data) const override;
};

// A 2D coordinate: x is component 0, y component 1, each a size text; the
// whole value reads "x, y".
class CQvCoordinate : public CQvTypedValue {
  DECLARE_SERIAL(CQvCoordinate)
 public:
  explicit CQvCoordinate(uint16_t id = 0);
  CQvCoord2D GetCoord() const;
  void SetCoord(const CQvCoord2D& c);

  // The id, then x and y; loading keeps this value's own id.
  void Serialize(CArchive& ar) override;
  CQvObject* CreateCopy() override;
  int16_t GetComponentText(std::string& text, int component) const override;
  int16_t SetComponentText(const char* text, int component) override;
  // One call per component: (4, id, context) twice.
  void ForEachComponent(ComponentFn fn, void* context) const override;

  bool ParseText(const char* text, const QV_ATTR_DESCRIPTOR* desc,
                 QvValueData& data) const override;
  bool FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR* desc,
                  std::string& text) const override;
  ArchiveForm GetArchiveForm() const override { return formFloats; }
  void StoreData(CArchive& ar, const QvValueData& data) const override;  // x, y
  void LoadData(CArchive& ar, QvValueData& data) const override;
};

// A unit-carrying value: a float and a 16-bit word (a page unit {factor,
// unit index}, a page size {length, from-document flag}). Text "float,
// word"; archive form the word, then the float.
class CQvUnitValue : public CQvTypedValue {
  DECLARE_SERIAL(CQvUnitValue)
 public:
  explicit CQvUnitValue(uint16_t id = 0) : CQvTypedValue(id) {}
  float GetFloat() const;
  uint16_t GetWord() const;
  void Set(float f, uint16_t word);

  bool ParseText(const char* text, const QV_ATTR_DESCRIPTOR* desc,
                 QvValueData& data) const override;
  bool FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR* desc,
                  std::string& text) const override;
  ArchiveForm GetArchiveForm() const override { return formFloats; }
  void StoreData(CArchive& ar, const QvValueData& data) const override;
  void LoadData(CArchive& ar, QvValueData& data) const override;
};

// Four texts, one a line in the text form; archive form four strings.
class CQvFourTextValue : public CQvTypedValue {
  DECLARE_SERIAL(CQvFourTextValue)
 public:
  explicit CQvFourTextValue(uint16_t id = 0) : CQvTypedValue(id) {}
  static constexpr int kTexts = 4;
  std::string GetText(int i) const;
  void SetTexts(const std::string texts[kTexts]);

  bool ParseText(const char* text, const QV_ATTR_DESCRIPTOR* desc,
                 QvValueData& data) const override;
  bool FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR* desc,
                  std::string& text) const override;
  ArchiveForm GetArchiveForm() const override { return formText; }
  void StoreData(CArchive& ar, const QvValueData& data) const override;
  void LoadData(CArchive& ar, QvValueData& data) const override;
};

// ---------------------------------------------------------------- page units

// The page unit of a graph sheet as attribute 1859 holds it.
struct QvPageUnit {
  float fFactor = 0.0f;
  uint16_t nIndex = 0;
};

// Units per inch: index 0 the record's own factor, 1..6 inches,
// centimetres, millimetres, points, 455 a inch and twips, higher indexes
// inches. A factor that is not above 0 counts as inches: no length can be
// made of 0 units per inch.
float GetPageUnitFactor(const QvPageUnit& unit);
// length / units per inch; exported as ordinal 779.
extern "C" float PageUnitToInches(const QvPageUnit* unit, float length);
// length * units per inch; exported as ordinal 780.
extern "C" float InchesToPageUnit(const QvPageUnit* unit, float length);

// The default printer's page in inches, asked once and kept (asked again
// when width holds -1 on entry); 8.5 by 11 without a printer. The window
// layer installs the question: the printable size in millimetres, false
// when there is no printer.
using QvPrinterSizeFn = bool (*)(float* widthMm, float* heightMm);
void QvSetPrinterSizeFunction(QvPrinterSizeFn fn);
int16_t GetPrinterPageSize(float& width, float& height);
