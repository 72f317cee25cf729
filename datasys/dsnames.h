// The rules for column names.
#pragma once

// 1 when the name may name a column (status 0); else 0 with the message id
// in status: 65473 longer than 31 characters, 70 a leading digit in a name
// that is not a number, 65520 a number or a character other than letters,
// digits and '_', 65507 a keyword, 65470 a name of the script language.
int ValidateColumnName(const char* name, int* status);

namespace vexo::datasys {

// The script interpreter's own name test: nonzero when the language claims
// the name. The interpreter binds it when it starts; unbound, it claims none.
using InterpreterNameTest = int (*)(const char* name);
void BindInterpreterNameTest(InterpreterNameTest test);

}  // namespace vexo::datasys
