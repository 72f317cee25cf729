// The bridge from five dialog forms of data-sheet commands to their script
// commands: the filled dialog's values become the script command's
// arguments (function names chosen, ranges joined, defaults left absent) and
// the script command runs. The numerical work is the interpreter's.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qvcommand.h"

// A dialog's argument values in order: (argument id, text).
using QvDialogItems = std::vector<std::pair<uint16_t, std::string>>;

// What a translation gives: the script command's arguments in order, and
// arguments set by id. ok is 0 when a dialog value was not recognised (the
// user has been told) and nothing is to run.
struct QvScriptArguments {
  int16_t ok = 0;
  std::vector<std::string> appended;
  std::vector<std::pair<uint16_t, std::string>> sets;
};

// texts: columns, data sheet, length, content, start, increment, repeats.
QvScriptArguments TranslateFillNumCol(const std::vector<std::string>& texts);
// texts: columns, data sheet, (dropped), function, (dropped), argument 1, 2.
QvScriptArguments TranslateConvert(const std::vector<std::string>& texts);
// The dialog's values, among them 7077 (predicted: Data, Sequence, None) and
// 7049 with the three prediction-range values after it.
QvScriptArguments TranslateRegress(const QvDialogItems& items);
QvScriptArguments TranslateNonlinLS(const QvDialogItems& items);
// An Order text that asks for the default: a whole number below 1.
bool IsOrderBelowOne(const char* text);

// The fill function of a fill content choice, null for none.
const char* FillFunctionName(int position);

// The interpreter's conversion of a function-evaluation dialog into its
// result; bound by the interpreter when it starts.
using QvConvertCommandResultFn = int16_t (*)(std::string* argument,
                                             const std::vector<std::string>& arguments);
void QvBindConvertCommandResult(QvConvertCommandResultFn fn);

#define QV_DECLARE_COMMAND_OBJECT(cls)                                            \
  class cls : public CQvCommand {                                                 \
    DECLARE_DYNCREATE(cls)                                                        \
   public:                                                                        \
    cls();                                                                        \
    /* The result of running the script command, 0 when a value was refused. */ \
    int16_t ApplyDialogCommand(CQvCommand* source, std::string* argument) override; \
  };
QV_DECLARE_COMMAND_OBJECT(CQvCommandObjectRegress)
QV_DECLARE_COMMAND_OBJECT(CQvCommandObjectFillNumCol)
QV_DECLARE_COMMAND_OBJECT(CQvCommandObjectConvert)
QV_DECLARE_COMMAND_OBJECT(CQvCommandObjectFuncEval)
QV_DECLARE_COMMAND_OBJECT(CQvCommandObjectNonlinLS)
#undef QV_DECLARE_COMMAND_OBJECT
