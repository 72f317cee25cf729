#include "cmdobj.h"

#include <algorithm>
#include <cstdlib>

#include "catalog.h"
#include "provlists.h"
#include "qvexcept.h"
#include "qvstring.h"

namespace {

constexpr uint16_t kArgDataSheet = 14;
constexpr uint16_t kArgOrder = 7047;
constexpr uint16_t kArgPredictedCount = 7049;
constexpr uint16_t kArgPredictedInt = 7054;
constexpr uint16_t kArgPredictedChoice = 7077;
constexpr uint16_t kArgPredictionRange = 7066;

const char* const kFillContents[] = {"Sequence", "Missings", "Randuniform", "Randnormal"};
const char* const kFillFunctions[] = {"addseq", "missings", "randuniform", "randnormal"};
const char* const kPredictedChoices[] = {"Data", "Sequence", "None"};

template <size_t N>
int Position(const char* const (&items)[N], const std::string& text) {
  std::string t = QvTrim(text);
  for (size_t k = 0; k < N; ++k)
    if (QvSameNoCase(items[k], t)) return static_cast<int>(k);
  return -1;
}

const std::string& At(const std::vector<std::string>& v, size_t k) {
  static const std::string empty;
  return k < v.size() ? v[k] : empty;
}

// Each dialog item goes to the script argument of its id. The
// prediction-range item and the three after it become the script's one
// PredictionRange, joined when the predicted values are a sequence, else
// left absent.
void AppendWalk(const QvDialogItems& items, bool joinRange, uint16_t skip,
                QvScriptArguments& out) {
  for (size_t k = 0; k < items.size(); ++k) {
    const auto& [id, text] = items[k];
    if (id == skip) continue;
    if (id != kArgPredictedCount) {
      out.sets.emplace_back(id, text);
      continue;
    }
    if (k + 3 >= items.size()) QvThrowInternalError("a dialog value list ends inside an item");
    if (joinRange)
      out.sets.emplace_back(kArgPredictionRange, text + ", " + items[k + 1].second + ", " +
                                                     items[k + 2].second + ", " +
                                                     items[k + 3].second);
    else
      out.sets.emplace_back(kArgPredictionRange, QV_NO_CHANGE);
    k += 3;
  }
}

QvConvertCommandResultFn g_convertCommandResult = nullptr;

// The descriptor flag of the statement's connecting words (from, to, using,
// with ...).
constexpr uint16_t kConnectingWord = 2048;

}  // namespace

const char* FillFunctionName(int position) {
  return position >= 0 && position < 4 ? kFillFunctions[position] : nullptr;
}

QvScriptArguments TranslateFillNumCol(const std::vector<std::string>& t) {
  QvScriptArguments out;
  int position = Position(kFillContents, At(t, 3));
  if (position < 0) {
    QvReportFormatted(
        "The function specified for filling a column (\"%s\") is unrecognized. Please choose "
        "a function from the list provided.",
        At(t, 3).c_str());
    return out;
  }
  out.appended = {At(t, 0), At(t, 1), "using", FillFunctionName(position), "with"};
  // The length list offers "Longest Column" for the longest column of the
  // sheet ("Longest" typed means the same), which is also what a length
  // left out means.
  const std::string length = At(t, 2);
  std::vector<std::string> parts{QvSameNoCase(QvTrim(length), "Longest") ||
                                         QvSameNoCase(QvTrim(length), "Longest Column") ||
                                         length == QV_NO_CHANGE
                                     ? "-1"
                                     : length};
  if (position == 0) parts.insert(parts.end(), {At(t, 4), At(t, 5), At(t, 6)});
  // Values left out take the function's defaults: the last ones are not
  // written, one between others is written empty, so that the statement
  // carries no no-change marker into the history.
  while (parts.size() > 1 && parts.back() == QV_NO_CHANGE) parts.pop_back();
  std::string args;
  for (const std::string& p : parts) {
    if (!args.empty()) args += ", ";
    if (p != QV_NO_CHANGE) args += p;
  }
  out.appended.push_back(args);
  out.ok = 1;
  return out;
}

QvScriptArguments TranslateConvert(const std::vector<std::string>& t) {
  QvScriptArguments out;
  int position = FindConvFnName(At(t, 3).c_str());
  if (position < 0) {
    QvReportFormatted(
        "The function specified for converting a column (\"%s\" is unrecognized. Please "
        "choose a function from the list provided.",
        At(t, 3).c_str());
    return out;
  }
  const int16_t* counts = nullptr;
  GetConvFnArgCounts(&counts);
  int16_t count = counts[position];
  if (count < 0 || count > 2) QvThrowInternalError("a conversion function's argument count is outside 0 to 2");
  out.appended = {At(t, 0), At(t, 1), "using", At(t, 3)};
  if (count > 0) {
    out.appended.emplace_back("with");
    out.appended.push_back(count == 2 ? At(t, 5) + ", " + At(t, 6) : At(t, 5));
  }
  out.ok = 1;
  return out;
}

QvScriptArguments TranslateRegress(const QvDialogItems& items) {
  QvScriptArguments out;
  std::string predicted;
  for (const auto& [id, text] : items)
    if (id == kArgPredictedChoice) predicted = text;
  int choice = Position(kPredictedChoices, predicted);
  if (choice < 0) {
    QvReportFormatted(
        "The option specified for regression predicted values (\"%s\") is unrecognized. "
        "Please choose an option  from the list provided.",
        predicted.c_str());
    return out;
  }
  AppendWalk(items, choice == 1, kArgPredictedChoice, out);
  // The script form takes the choice as a flag: set for "Data", else absent.
  out.sets.emplace_back(kArgPredictedInt, choice == 0 ? "1" : QV_NO_CHANGE);
  out.ok = 1;
  return out;
}

QvScriptArguments TranslateNonlinLS(const QvDialogItems& items) {
  QvScriptArguments out;
  long predicted = 0;
  std::string sheet;
  for (const auto& [id, text] : items) {
    if (id == kArgPredictedInt) predicted = std::strtol(text.c_str(), nullptr, 10);
    if (id == kArgDataSheet) sheet = text;
  }
  out.sets.emplace_back(kArgDataSheet, sheet);
  AppendWalk(items, predicted != 0, kArgDataSheet, out);
  out.ok = 1;
  return out;
}

bool IsOrderBelowOne(const char* text) {
  if (!text) return false;
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  return end != text && n < 1;
}

void QvBindConvertCommandResult(QvConvertCommandResultFn fn) { g_convertCommandResult = fn; }

// ---------------------------------------------------------------- command objects

namespace {

// The dialog's fields in the order of its list, with the members of its
// headings in their place; a field it does not set is the placeholder.
QvDialogItems ItemsOf(const CQvCommand* source) {
  QvDialogItems items;
  CQvAttrList list(source->GetTypeRecord(), CQvAttrList::expandGroups);
  std::vector<uint16_t> ids = list.GetIds();
  for (int k = 0; k < source->GetArgumentCount(); ++k) {
    uint16_t id = source->GetArgument(k).id;
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  for (uint16_t id : ids) {
    const char* text = source->GetArgumentText(id);
    items.emplace_back(id, text ? text : QV_NO_CHANGE);
  }
  return items;
}

// The dialog's field texts in dialog order, the members of its groups in
// their place.
std::vector<std::string> TextsOf(const CQvCommand* source) {
  std::vector<std::string> texts;
  for (const auto& item : ItemsOf(source)) texts.push_back(item.second);
  return texts;
}

// Fills the script command's arguments in their order, then the ones set by
// id that the script command has among its fields, on its pages too
// (headings and fields that only steer the translation have no place in it).
void Fill(CQvCommand* script, const QvScriptArguments& args) {
  int n = script->GetArgumentCount();
  for (size_t k = 0; k < args.appended.size(); ++k) {
    if (static_cast<int>(k) >= n) QvThrowInternalError("a dialog gives more values than the command has arguments");
    const uint16_t id = script->GetArgument(static_cast<int>(k)).id;
    // The statement's connecting words ("using", "with") hold their places
    // in the list but are no arguments: the statement written for the
    // history does not carry them as "using=using".
    const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(id);
    if (d && (d->wFlags3 & kConnectingWord) && d->pszName && QvSameNoCase(args.appended[k], d->pszName))
      continue;
    script->SetSubCommand(id, args.appended[k].c_str());
  }
  CQvAttrList list(script->GetTypeRecord(), CQvAttrList::expandGroups | CQvAttrList::expandPages);
  const std::vector<uint16_t>& ids = list.GetIds();
  for (const auto& [id, text] : args.sets)
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) script->SetSubCommand(id, text.c_str());
}

int16_t Run(CQvCommand* script, const QvScriptArguments& args, std::string* argument) {
  if (!args.ok) return 0;
  Fill(script, args);
  return script->Execute(argument, 1);
}

CQvTypeRecord* TypeOf(const char* name) { return QvGetType(name); }
CQvPageRecord* PageOf(const char* name) {
  CQvTypeRecord* type = QvGetType(name);
  return type ? type->GetCommandPage() : nullptr;
}

}  // namespace

#define QV_COMMAND_OBJECT_CTOR(cls, name) \
  cls::cls() : CQvCommand(TypeOf(name), PageOf(name)) {}
QV_COMMAND_OBJECT_CTOR(CQvCommandObjectRegress, "Regress")
QV_COMMAND_OBJECT_CTOR(CQvCommandObjectFillNumCol, "FillNumCol")
QV_COMMAND_OBJECT_CTOR(CQvCommandObjectConvert, "Convert")
QV_COMMAND_OBJECT_CTOR(CQvCommandObjectFuncEval, "FuncEval")
QV_COMMAND_OBJECT_CTOR(CQvCommandObjectNonlinLS, "NonlinLS")
#undef QV_COMMAND_OBJECT_CTOR

IMPLEMENT_DYNCREATE(CQvCommandObjectRegress, CQvCommand)
IMPLEMENT_DYNCREATE(CQvCommandObjectFillNumCol, CQvCommand)
IMPLEMENT_DYNCREATE(CQvCommandObjectConvert, CQvCommand)
IMPLEMENT_DYNCREATE(CQvCommandObjectFuncEval, CQvCommand)
IMPLEMENT_DYNCREATE(CQvCommandObjectNonlinLS, CQvCommand)

int16_t CQvCommandObjectFillNumCol::ApplyDialogCommand(CQvCommand* source, std::string* arg) {
  if (!source) QvThrowInternalError("a dialog command was applied without a source command");
  return Run(this, TranslateFillNumCol(TextsOf(source)), arg);
}

int16_t CQvCommandObjectConvert::ApplyDialogCommand(CQvCommand* source, std::string* arg) {
  if (!source) QvThrowInternalError("a dialog command was applied without a source command");
  return Run(this, TranslateConvert(TextsOf(source)), arg);
}

int16_t CQvCommandObjectRegress::ApplyDialogCommand(CQvCommand* source, std::string* arg) {
  if (!source) QvThrowInternalError("a dialog command was applied without a source command");
  QvScriptArguments args = TranslateRegress(ItemsOf(source));
  if (!args.ok) return 0;
  Fill(this, args);
  // An order below 1 is left absent, so that the default order applies.
  if (IsOrderBelowOne(GetArgumentText(kArgOrder))) ClearArgument(kArgOrder);
  return Execute(arg, 1);
}

int16_t CQvCommandObjectNonlinLS::ApplyDialogCommand(CQvCommand* source, std::string* arg) {
  if (!source) QvThrowInternalError("a dialog command was applied without a source command");
  return Run(this, TranslateNonlinLS(ItemsOf(source)), arg);
}

int16_t CQvCommandObjectFuncEval::ApplyDialogCommand(CQvCommand* source, std::string* arg) {
  if (!source || !g_convertCommandResult) QvThrowInternalError("a function evaluation was applied without a source command or result converter");
  return g_convertCommandResult(arg, TextsOf(source));
}
