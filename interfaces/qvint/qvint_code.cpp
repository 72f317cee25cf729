#include "qvint_code.h"

namespace qvint {

int code_emit(FuncState& fs, Op op, int a, int b, const SourcePos& pos) {
  Function& f = fs.F();
  f.code.push_back(Instr{op, a, b});
  f.pos.push_back(pos);
  return static_cast<int>(f.code.size()) - 1;
}

int code_here(FuncState& fs) { return static_cast<int>(fs.F().code.size()); }

void code_patch(FuncState& fs, int at, int target) {
  fs.F().code[static_cast<size_t>(at)].a = target;
}

int code_number(FuncState& fs, double v) {
  fs.prog->consts.emplace_back(v);
  return static_cast<int>(fs.prog->consts.size()) - 1;
}

int code_text(FuncState& fs, std::string v) {
  fs.prog->consts.emplace_back(std::move(v));
  return static_cast<int>(fs.prog->consts.size()) - 1;
}

int code_local(FuncState& fs, const std::string& key) {
  auto it = fs.locals.find(key);
  if (it != fs.locals.end()) return it->second;
  Function& f = fs.F();
  int slot = static_cast<int>(f.locals.size());
  f.locals.push_back(key);
  fs.locals.emplace(key, slot);
  return slot;
}

int code_temp(FuncState& fs, const char* what) {
  Function& f = fs.F();
  f.locals.emplace_back(what);
  return static_cast<int>(f.locals.size()) - 1;
}

void code_load_var(FuncState& fs, const std::string& key, const SourcePos& pos) {
  if (fs.isMain)
    code_emit(fs, Op::LoadG, vars_slot(key), 0, pos);
  else
    code_emit(fs, Op::LoadL, code_local(fs, key), 0, pos);
}

void code_store_var(FuncState& fs, const std::string& key, const SourcePos& pos) {
  if (fs.isMain)
    code_emit(fs, Op::StoreG, vars_slot(key), 0, pos);
  else
    code_emit(fs, Op::StoreL, code_local(fs, key), 0, pos);
}

}  // namespace qvint
