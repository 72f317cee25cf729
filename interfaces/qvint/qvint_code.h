// Emitting instructions for the function being compiled.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "qvint_core.h"

namespace qvint {

struct LoopState {
  std::vector<int> breaks;     // jumps to the loop's end
  std::vector<int> continues;  // jumps to its next turn
};

struct FuncState {
  Compiled* prog = nullptr;
  int index = 0;  // into prog->funcs
  bool isMain = true;
  std::unordered_map<std::string, int> locals;
  std::vector<LoopState> loops;
  int blockDepth = 0;
  Function& F() { return prog->funcs[static_cast<size_t>(index)]; }
};

int code_emit(FuncState& fs, Op op, int a, int b, const SourcePos& pos);
int code_here(FuncState& fs);
void code_patch(FuncState& fs, int at, int target);
int code_number(FuncState& fs, double v);
int code_text(FuncState& fs, std::string v);
// The slot of a variable of this function: a global in the script's body,
// else a local of the call.
void code_load_var(FuncState& fs, const std::string& key, const SourcePos& pos);
void code_store_var(FuncState& fs, const std::string& key, const SourcePos& pos);
int code_local(FuncState& fs, const std::string& key);
// A slot no script name can reach, for loop bounds.
int code_temp(FuncState& fs, const char* what);
// Marks, once a function's code is complete, the expressions of numbers and
// numeric columns built of operators and element-wise built-ins alone (at
// least two of them), which the machine may then evaluate in one pass over
// the rows instead of one pass per operator.
void code_mark_element_runs(Function& f);

}  // namespace qvint
