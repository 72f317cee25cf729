/*
 * Forwards option reads and writes, and the descriptors' default and list providers, to the
 * functions held in one table, g_bound. Each call tests its own entry, so a partly filled binding
 * works and an empty entry falls back to a constant answer. The table starts out empty, which
 * makes the calls usable before DSBindOptionService has run.
 */
#include "dsoptions.h"

namespace vexo::datasys {
namespace {

DSOptionBinding g_bound{};

// The option the data system reads (AutoloadDS) reads 1 from an empty store.
constexpr int16_t kAutoloadDS = 4010;

// With fn bound, its text and answer pass through unchanged and the fallback is unused.
template <class Fn, class... Args>
int16_t Provide(Fn fn, const char* fallback, int16_t answer, std::string& text) {
  if (fn) return fn(text);
  text = fallback;
  return answer;
}

}  // namespace

int GetOptionString(int16_t id, std::string& text) {
  if (g_bound.getOptionString) return g_bound.getOptionString(id, text);
  if (id == kAutoloadDS) {
    text = "1";
    return 1;
  }
  // The text stays as the caller left it.
  return 0;
}

int GetOptionInt(int16_t id, int16_t* value) {
  if (g_bound.getOptionInt) return g_bound.getOptionInt(id, value);
  // The null test guards this fallback alone; a bound function receives the pointer as given.
  if (id == kAutoloadDS && value) {
    *value = 1;
    return 1;
  }
  return 0;
}

int SetOptionString(int16_t id, const char* text) {
  return g_bound.setOptionString ? g_bound.setOptionString(id, text) : 0;
}

// Without a sheet (and so without the options module) the providers answer
// what they answer when no data sheet is open.
int16_t DefaultDataSheetName(std::string& t) { return Provide(g_bound.getDefaultDataSheetName, "", 1, t); }
int16_t DefaultPrecisionText(std::string& t) { return Provide(g_bound.getDefaultPrecisionText, "2", 1, t); }
int16_t DefaultFormatTypeText(std::string& t) { return Provide(g_bound.getDefaultFormatTypeText, "Decimal", 1, t); }
int16_t DefaultJustificationText(std::string& t) { return Provide(g_bound.getDefaultJustificationText, "Right", 1, t); }
int16_t DefaultWidthText(std::string& t) { return Provide(g_bound.getDefaultWidthText, "12", 1, t); }
// An empty text with answer 0 here, whereas the default sheet name pairs an empty text with 1.
int16_t DefaultSelectedColumns(std::string& t) { return Provide(g_bound.getDefaultSelectedColumns, "", 0, t); }
int16_t DefaultCurrentColumn(std::string& t) { return Provide(g_bound.getDefaultCurrentColumn, "", 0, t); }
int16_t DefaultSelectedRows(std::string& t) { return Provide(g_bound.getDefaultSelectedRows, "ALL", 1, t); }
int16_t DefaultColumnsOrAll(std::string& t) { return Provide(g_bound.getDefaultColumnsOrAll, "ALL", 1, t); }
int16_t DefaultRowsOrAll(std::string& t) { return Provide(g_bound.getDefaultRowsOrAll, "ALL", 1, t); }

// Unbound, the list providers answer 1 and leave items untouched.
int16_t ListDataSheets(CStringArray* items, const char* a) { return g_bound.listDS ? g_bound.listDS(items, a) : 1; }
int16_t ListColumns(CStringArray* items, const char* a) { return g_bound.listCols ? g_bound.listCols(items, a) : 1; }
int16_t ListColumnsAllEnd(CStringArray* items, const char* a) {
  return g_bound.listColsAllEnd ? g_bound.listColsAllEnd(items, a) : 1;
}
int16_t ListConversionFunctions(CStringArray* items, const char* a) {
  return g_bound.convFnNameListFn ? g_bound.convFnNameListFn(items, a) : 1;
}

}  // namespace vexo::datasys

// Copies the table, so the caller's struct may go away afterwards. A new binding replaces the old
// one whole: entries it leaves null do not keep earlier functions.
void DSBindOptionService(const DSOptionBinding* binding) {
  vexo::datasys::g_bound = binding ? *binding : DSOptionBinding{};
}
