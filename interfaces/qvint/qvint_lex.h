// Tokens of the script text. The parser asks for one token at a time and
// says which form it expects: expressions, or the values of a command
// statement (bare words, numbers and texts as the command text form has them).
#pragma once

#include <string>
#include <string_view>

#include "qvint_core.h"

namespace qvint {

enum class Tok { Eof, Eol, Name, Number, Text, Bare, Punct };

struct Token {
  Tok kind = Tok::Eof;
  std::string text;  // the name, the punctuation, the decoded text or the bare word
  std::string raw;   // as written, for messages
  double num = 0;
  int line = 1;
  int col = 1;
  size_t offset = 0;
  bool Is(const char* punct) const { return kind == Tok::Punct && text == punct; }
};

struct Lexer {
  std::string_view src;
  size_t pos = 0;
  int line = 1;
  size_t lineStart = 0;
  std::string sourceName;  // for messages
  // An included file reports at its include statement, naming its own place.
  int incFile = -1;
  SourcePos includeAt;
};

void lex_init(Lexer& lx, std::string_view src, std::string sourceName);
Token lex_next(Lexer& lx);
Token lex_command(Lexer& lx);
SourcePos lex_pos(const Lexer& lx, int line, int col);
SourcePos lex_pos(const Lexer& lx, const Token& t);
// "'x'", "the end of the line", ...: the token an error was found near.
std::string lex_near(const Token& t);
[[noreturn]] void lex_error(const Lexer& lx, const Token& t, int id, std::vector<std::string> args);
bool lex_is_keyword(std::string_view lowerName);
std::string lex_lower(std::string_view s);

}  // namespace qvint
