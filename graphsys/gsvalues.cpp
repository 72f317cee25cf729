/*
 * Holds attribute values as small records of numbers or text and converts them to and from display
 * text and archive data. The typed values keep their contents in m_data; the component methods
 * work on that member, while FormatText, ParseText, StoreData and LoadData work on whatever record
 * the caller passes. Numbers and Number are the common way in and out of the numeric records, and
 * the position of a number in the record gives its meaning. The last part converts page lengths to
 * and from inches and remembers the printer's page size between calls.
 */
#include "gsvalues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

IMPLEMENT_SERIAL(CQvAutoRange, CQvTypedValue, 0)
IMPLEMENT_SERIAL(CQvCoordinate, CQvTypedValue, 0)
IMPLEMENT_SERIAL(CQvUnitValue, CQvTypedValue, 0)
IMPLEMENT_SERIAL(CQvFourTextValue, CQvTypedValue, 0)

namespace {

std::string_view TrimView(std::string_view s) {
  const char* blanks = " \t\r\n";
  size_t b = s.find_first_not_of(blanks);
  // Text of blanks alone ends here, so the subtraction below always has a last non-blank character
  // to work with.
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// A finite number at the front of s in the C locale (a '+' allowed), the
// rest of s after it in *rest; false when s does not start with one.
bool LeadingNumber(std::string_view s, double& v, std::string_view* rest) {
  const char* b = s.data();
  const char* e = s.data() + s.size();
  // from_chars does not accept a leading plus sign, so it is stepped over first.
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, v);
  // from_chars also reads "inf" and "nan", which the finite test turns away. In that case v has
  // already been overwritten, so callers must not use it after false.
  if (ec != std::errc() || !std::isfinite(v)) return false;
  if (rest) *rest = std::string_view(p, static_cast<size_t>(e - p));
  return true;
}

// Whole means that nothing but blanks may surround the number, not that it is an integer: " 2.5 "
// passes, "2.5 cm" and an empty text fail.
bool WholeNumber(std::string_view s, double& v) {
  std::string_view rest;
  return LeadingNumber(TrimView(s), v, &rest) && rest.empty();
}

// "%g" of the float widened to double, whatever the user's locale.
std::string FormatG(float f) {
  char buf[64];
  // Six significant digits hide the noise of the widening: 0.1f gives "0.1", and 1234567 gives
  // "1.23457e+06". Such a result is far shorter than the buffer, so the error code is not looked
  // at.
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<double>(f),
                               std::chars_format::general, 6);
  return std::string(buf, p);
}

// The list must fit into dValues, as nothing here checks its length; the lists in this code have
// two or three numbers.
QvValueData Numbers(std::initializer_list<double> values) {
  QvValueData d;
  d.kind = QvValueData::numbers;
  int n = 0;
  for (double v : values) d.dValues[n++] = v;
  d.nNumbers = static_cast<uint8_t>(n);
  return d;
}

// Reads a number without failing: a position the record lacks gives 0. A single real or integer
// counts as the first number, so an integer 7 reads as 7, 0, 0.
double Number(const QvValueData& d, int i) {
  if (d.kind == QvValueData::numbers) return i < d.nNumbers ? d.dValues[i] : 0.0;
  if (d.kind == QvValueData::real && i == 0) return d.dValues[0];
  if (d.kind == QvValueData::integer && i == 0) return d.nValue;
  return 0.0;
}

const QV_CHOICE_LIST* ChoiceList(const QV_ATTR_DESCRIPTOR* desc) {
  return desc && desc->values.m_kind == QvValuesSpec::list ? desc->values.m_pList : nullptr;
}

// The choice value of list item k, and back.
int16_t ChoiceOfItem(const QV_CHOICE_LIST* list, int k) {
  // Without a value table the items count from 1, so item 0 is choice 1. That leaves choice 0
  // free, which CQvAutoRange uses for a range given by numbers.
  return static_cast<int16_t>(list->pValues ? QvChoiceValue(list, k) : k + 1);
}
int ItemOfChoice(const QV_CHOICE_LIST* list, int16_t choice) {
  return list->pValues ? QvChoiceFromValue(list, choice) : choice - 1;
}

// One or two numbers: the first, then a run of '.' or one ':' (or
// blanks), then the second; one number alone is both ends.
bool ParseRange(std::string_view text, double& a, double& b) {
  std::string_view rest;
  if (!LeadingNumber(TrimView(text), a, &rest)) return false;
  // In "1..5" the first number takes "1." with it and leaves ".5". Dropping the whole run of dots
  // makes the second number 5 rather than 0.5. The min covers a text that ends in dots, where no
  // other character is found.
  if (!rest.empty() && rest.front() == '.')
    rest.remove_prefix(std::min(rest.find_first_not_of('.'), rest.size()));
  else if (!rest.empty() && rest.front() == ':')
    rest.remove_prefix(1);
  rest = TrimView(rest);
  if (rest.empty()) {
    b = a;
    return true;
  }
  return WholeNumber(rest, b);
}

}  // namespace

// ---------------------------------------------------------------- CQvFloatRange

void CQvFloatRange::Set(float a, float b) {
  // Keeps low at or below high whatever the order of the arguments.
  low = std::min(a, b);
  high = std::max(a, b);
}
void CQvFloatRange::SetLow(float x) {
  // The end being set wins and pushes the other along: a range 2 to 5 becomes 7 to 7 after
  // SetLow(7), and 1 to 1 after SetHigh(1).
  low = x;
  if (x > high) high = x;
}
void CQvFloatRange::SetHigh(float x) {
  high = x;
  if (x < low) low = x;
}
void CQvFloatRange::Serialize(CArchive& ar) {
  if (ar.IsStoring()) ar << low << high;
  else ar >> low >> high;
}

// ---------------------------------------------------------------- CQvAutoRange

CQvAutoRange::CQvAutoRange(uint16_t id) : CQvTypedValue(id) { m_data = Numbers({0.0, 0.0, 0.0}); }

// The record holds low, high and choice at positions 0, 1 and 2.
CQvFloatRange CQvAutoRange::GetRange() const {
  return {static_cast<float>(Number(m_data, 0)), static_cast<float>(Number(m_data, 1))};
}
void CQvAutoRange::SetRange(const CQvFloatRange& r) {
  // The choice is kept, so while it is not 0 the text can still show the choice instead of the new
  // range. Typing a range through ParseText resets it to 0.
  m_data = Numbers({r.low, r.high, static_cast<double>(GetChoice())});
}
int16_t CQvAutoRange::GetChoice() const { return static_cast<int16_t>(Number(m_data, 2)); }
void CQvAutoRange::SetChoice(int16_t choice) {
  CQvFloatRange r = GetRange();
  m_data = Numbers({r.low, r.high, static_cast<double>(choice)});
}

void CQvAutoRange::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << GetId();
    StoreData(ar, m_data);
    return;
  }
  // The stored id has to be read to reach the data behind it, but the object keeps the id it
  // already has.
  uint16_t storedId;
  ar >> storedId;
  LoadData(ar, m_data);
}

CQvObject* CQvAutoRange::CreateCopy() { return new CQvAutoRange(*this); }

bool CQvAutoRange::FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR* desc,
                              std::string& text) const {
  const QV_CHOICE_LIST* list = ChoiceList(desc);
  if (!list) return false;
  const auto choice = static_cast<int16_t>(Number(data, 2));
  // A choice the list has no text for falls through to the numbers.
  if (choice != 0 && QvChoiceToText(list, ItemOfChoice(list, choice), text)) return true;
  const auto low = static_cast<float>(Number(data, 0));
  const auto high = static_cast<float>(Number(data, 1));
  // Equal ends need only one number, which ParseRange reads back as both ends. A range 0 to 2.5
  // becomes "0:2.5".
  if (low == high || std::isnan(low) || std::isnan(high)) text = FormatG(low);
  else text = FormatG(low) + ":" + FormatG(high);
  return true;
}

bool CQvAutoRange::ParseText(const char* text, const QV_ATTR_DESCRIPTOR* desc,
                             QvValueData& data) const {
  const QV_CHOICE_LIST* list = ChoiceList(desc);
  if (!list || !text) return false;
  // Choice texts are tried before numbers, so a choice whose text looks like a number wins over
  // the range reading.
  const int item = QvChoiceFromText(list, text);
  if (item >= 0) {
    // The numbers already in data survive the switch to a choice, so data is input as well as
    // output here.
    data = Numbers({Number(data, 0), Number(data, 1), static_cast<double>(ChoiceOfItem(list, item))});
    return true;
  }
  double a, b;
  if (!ParseRange(text, a, b)) return false;
  // The ends may come in either order: "5..2" is stored as 2, 5 and choice 0.
  data = Numbers({std::min(a, b), std::max(a, b), 0.0});
  return true;
}

int16_t CQvAutoRange::GetComponentText(std::string& text, int) const {
  return FormatText(m_data, QvFindAttributeDescriptor(m_nId), text) ? 1 : 0;
}

int16_t CQvAutoRange::SetComponentText(const char* text, int) {
  // Starting from a copy of the current record gives ParseText the old range to keep when the text
  // names a choice, and leaves the value untouched when parsing fails.
  QvValueData data = m_data;
  if (!ParseText(text, QvFindAttributeDescriptor(m_nId), data)) return 0;
  m_data = data;
  return 1;
}

void CQvAutoRange::StoreData(CArchive& ar, const QvValueData& data) const {
  // The archive order is choice, low, high, unlike the order in the record; LoadData has to read
  // it the same way.
  ar << static_cast<int16_t>(Number(data, 2)) << static_cast<float>(Number(data, 0))
     << static_cast<float>(Number(data, 1));
}

void CQvAutoRange::LoadData(CArchive& ar, QvValueData& data) const {
  int16_t choice;
  float low, high;
  ar >> choice >> low >> high;
  data = Numbers({low, high, static_cast<double>(choice)});
}

// ---------------------------------------------------------------- CQvCoordinate

CQvCoordinate::CQvCoordinate(uint16_t id) : CQvTypedValue(id) { m_data = Numbers({0.0, 0.0}); }

CQvCoord2D CQvCoordinate::GetCoord() const {
  return {static_cast<float>(Number(m_data, 0)), static_cast<float>(Number(m_data, 1))};
}
void CQvCoordinate::SetCoord(const CQvCoord2D& c) { m_data = Numbers({c.x, c.y}); }

void CQvCoordinate::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << GetId();
    StoreData(ar, m_data);
    return;
  }
  uint16_t storedId;
  ar >> storedId;
  LoadData(ar, m_data);
}

CQvObject* CQvCoordinate::CreateCopy() { return new CQvCoordinate(*this); }

int16_t CQvCoordinate::GetComponentText(std::string& text, int component) const {
  // A negative component means the whole pair, 0 the x and 1 the y coordinate; larger ones are
  // refused.
  if (component < 0) return FormatText(m_data, nullptr, text) ? 1 : 0;
  if (component > 1) return 0;
  CQvSizeValue size(m_nId);
  size.SetDouble(static_cast<float>(Number(m_data, component)));
  return size.ToText(text) ? 1 : 0;
}

int16_t CQvCoordinate::SetComponentText(const char* text, int component) {
  if (component < 0) {
    QvValueData data;
    if (!ParseText(text, nullptr, data)) return 0;
    m_data = data;
    return 1;
  }
  if (component > 1) return 0;
  CQvSizeValue size;  // no descriptor: any number, not a range of the attribute's
  if (!size.FromText(text)) return 0;
  // Changing one coordinate starts from the current pair so that the other keeps its value.
  CQvCoord2D c = GetCoord();
  c.Set(static_cast<unsigned>(component), static_cast<float>(size.GetDouble()));
  SetCoord(c);
  return 1;
}

void CQvCoordinate::ForEachComponent(ComponentFn fn, void* context) const {
  if (!fn) return;
  // One call for each coordinate; the arguments are the same because both belong to the same
  // attribute.
  fn(4, m_nId, context);
  fn(4, m_nId, context);
}

bool CQvCoordinate::FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR*,
                               std::string& text) const {
  CQvSizeValue size;
  std::string x, y;
  size.SetDouble(static_cast<float>(Number(data, 0)));
  size.ToText(x);
  size.SetDouble(static_cast<float>(Number(data, 1)));
  size.ToText(y);
  text = x + ", " + y;
  return true;
}

bool CQvCoordinate::ParseText(const char* text, const QV_ATTR_DESCRIPTOR*,
                              QvValueData& data) const {
  if (!text) return false;
  std::string_view s(text);
  size_t comma = s.find(',');
  double x, y;
  // The text is split at the first comma and each side must be a plain number, so "1.5, 2" passes
  // while "1,5,2" fails on its second part "5,2".
  if (comma == std::string_view::npos || !WholeNumber(s.substr(0, comma), x) ||
      !WholeNumber(s.substr(comma + 1), y))
    return false;
  data = Numbers({static_cast<float>(x), static_cast<float>(y)});
  return true;
}

void CQvCoordinate::StoreData(CArchive& ar, const QvValueData& data) const {
  CQvCoord2D c(static_cast<float>(Number(data, 0)), static_cast<float>(Number(data, 1)));
  c.Serialize(ar);
}

void CQvCoordinate::LoadData(CArchive& ar, QvValueData& data) const {
  CQvCoord2D c;
  c.Serialize(ar);
  data = Numbers({c.x, c.y});
}

// ---------------------------------------------------------------- CQvUnitValue

float CQvUnitValue::GetFloat() const { return static_cast<float>(Number(m_data, 0)); }
uint16_t CQvUnitValue::GetWord() const {
  // The step through a 32-bit integer makes a negative number wrap, so -1 gives 65535; converting
  // it straight from double would be undefined.
  return static_cast<uint16_t>(static_cast<int32_t>(Number(m_data, 1)));
}
void CQvUnitValue::Set(float f, uint16_t word) { m_data = Numbers({f, static_cast<double>(word)}); }

bool CQvUnitValue::FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR*,
                              std::string& text) const {
  // Number would also read a single real or integer, but only a record of numbers is formatted
  // here.
  if (data.kind != QvValueData::numbers) return false;
  text = FormatG(static_cast<float>(Number(data, 0))) + ", " +
         std::to_string(static_cast<uint16_t>(static_cast<int32_t>(Number(data, 1))));
  return true;
}

bool CQvUnitValue::ParseText(const char* text, const QV_ATTR_DESCRIPTOR*,
                             QvValueData& data) const {
  if (!text) return false;
  std::string_view s(text);
  size_t comma = s.find(',');
  double f, w = 0;
  // Without a comma, substr takes the whole text and the second number stays 0, so "2.5" is stored
  // as 2.5 and 0.
  if (!WholeNumber(s.substr(0, comma), f)) return false;
  // The second number must fit an unsigned 16-bit word exactly: "2.5, 3" passes, while 70000, -1
  // or 3.5 in its place is refused.
  if (comma != std::string_view::npos &&
      (!WholeNumber(s.substr(comma + 1), w) || w < 0 || w > 65535 || w != std::floor(w)))
    return false;
  data = Numbers({static_cast<float>(f), w});
  return true;
}

void CQvUnitValue::StoreData(CArchive& ar, const QvValueData& data) const {
  // The word goes into the archive before the float, the reverse of their order in the record.
  ar << static_cast<uint16_t>(static_cast<int32_t>(Number(data, 1)))
     << static_cast<float>(Number(data, 0));
}

void CQvUnitValue::LoadData(CArchive& ar, QvValueData& data) const {
  uint16_t word;
  float f;
  ar >> word >> f;
  data = Numbers({f, static_cast<double>(word)});
}

// ---------------------------------------------------------------- CQvFourTextValue

std::string CQvFourTextValue::GetText(int i) const {
  if (i < 0 || i >= kTexts || m_data.kind != QvValueData::text) return {};
  size_t start = 0;
  for (int k = 0; k < i; ++k) {
    size_t nl = m_data.strText.find('\n', start);
    // Too few lines give an empty text rather than an error: of "a", an empty line and "c", text 1
    // is empty, text 2 is "c" and text 3 is empty.
    if (nl == std::string::npos) return {};
    start = nl + 1;
  }
  // For the last line find returns npos; the count is then still huge, and substr cuts it at the
  // end of the string.
  return m_data.strText.substr(start, m_data.strText.find('\n', start) - start);
}

void CQvFourTextValue::SetTexts(const std::string texts[kTexts]) {
  std::string joined;
  for (int i = 0; i < kTexts; ++i) {
    if (i) joined += '\n';
    // A text is one line of the joined form.
    std::string t = texts[i];
    // A line break left inside one text would shift all the texts after it by one position.
    std::replace(t.begin(), t.end(), '\n', ' ');
    joined += t;
  }
  SetString(joined);
}

bool CQvFourTextValue::ParseText(const char* text, const QV_ATTR_DESCRIPTOR*,
                                 QvValueData& data) const {
  CQvFourTextValue v;
  std::string texts[kTexts];
  std::string_view s(text ? text : "");
  // Missing lines stay empty and lines past kTexts are dropped, so any text is accepted, null
  // included.
  for (int i = 0; i < kTexts && !s.empty(); ++i) {
    size_t nl = s.find('\n');
    texts[i] = std::string(s.substr(0, nl));
    s = nl == std::string_view::npos ? std::string_view() : s.substr(nl + 1);
  }
  v.SetTexts(texts);
  data = v.GetData();
  return true;
}

bool CQvFourTextValue::FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR*,
                                  std::string& text) const {
  if (data.kind != QvValueData::text) return false;
  text = data.strText;
  return true;
}

void CQvFourTextValue::StoreData(CArchive& ar, const QvValueData& data) const {
  CQvFourTextValue v;
  v.SetData(data);
  // Going through GetText writes exactly kTexts strings even when the joined text has fewer lines,
  // which is the number LoadData reads.
  for (int i = 0; i < kTexts; ++i) ar << v.GetText(i);
}

void CQvFourTextValue::LoadData(CArchive& ar, QvValueData& data) const {
  std::string texts[kTexts];
  for (std::string& t : texts) ar >> t;
  CQvFourTextValue v;
  v.SetTexts(texts);
  data = v.GetData();
}

// ---------------------------------------------------------------- page units

float GetPageUnitFactor(const QvPageUnit& unit) {
  static constexpr float kPerInch[] = {0.0f, 1.0f, 2.54f, 25.4f, 72.0f, 455.0f, 1440.0f};
  // Index 0 takes the unit's own factor, so the first table entry is only a filler. A factor that
  // is zero, negative or NaN counts as 1, as does an index past the table.
  if (unit.nIndex == 0) return unit.fFactor > 0.0f ? unit.fFactor : 1.0f;
  return unit.nIndex < std::size(kPerInch) ? kPerInch[unit.nIndex] : 1.0f;
}

float PageUnitToInches(const QvPageUnit* unit, float length) {
  // The factor is units per inch, and a null unit means inches: with index 2, a length of 5.08 is
  // 5.08 / 2.54 = 2 inches.
  const float f = unit ? GetPageUnitFactor(*unit) : 1.0f;
  return f != 0.0f ? length / f : length;
}

float InchesToPageUnit(const QvPageUnit* unit, float length) {
  return length * (unit ? GetPageUnitFactor(*unit) : 1.0f);
}

namespace {
QvPrinterSizeFn g_printerSize = nullptr;
float g_printerWidth = 0.0f;
float g_printerHeight = 0.0f;
}  // namespace

void QvSetPrinterSizeFunction(QvPrinterSizeFn fn) {
  g_printerSize = fn;
  // Clearing the remembered size makes the next query ask the new function.
  g_printerWidth = g_printerHeight = 0.0f;
}

int16_t GetPrinterPageSize(float& width, float& height) {
  // The width is input as well as output: -1 on entry forces a new query even when a size is
  // remembered, so callers must set it before the call.
  if (g_printerWidth == 0.0f || g_printerHeight == 0.0f || width == -1.0f) {
    float w = 0, h = 0;
    // Without a usable answer the result is 8.5 by 11 inches. This default is not remembered, so
    // an earlier size stays stored and a later call can still return it.
    if (!g_printerSize || !g_printerSize(&w, &h) || w <= 0 || h <= 0) {
      width = 8.5f;
      height = 11.0f;
      return 1;
    }
    // The function's numbers are divided by 25.4 to get inches: 210 by 297 becomes about 8.27 by
    // 11.69.
    g_printerWidth = w / 25.4f;
    g_printerHeight = h / 25.4f;
  }
  width = g_printerWidth;
  height = g_printerHeight;
  return 1;
}
