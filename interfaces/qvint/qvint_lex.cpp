/*
 * Cuts script text into tokens on demand. The caller keeps one Lexer, which holds the read
 * position, the line number and the start of the line, and lex_next or lex_command moves it past
 * one token per call. Both read from the same position under different rules, so the caller must
 * choose the form before the token is read, not after. The source is held as a view and must
 * outlive the Lexer. Errors go through lex_error, which does not return.
 */
#include "qvint_lex.h"

#include <charconv>
#include <cstdio>

#include "qvcmdtext.h"
#include "qvstring.h"

namespace qvint {

namespace {

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// The limit counts bytes of s, not characters written: a byte outside printable ASCII becomes four
// characters, so 40 control bytes give 160.
std::string Printable(std::string_view s, size_t limit = 40) {
  std::string out;
  for (unsigned char c : s.substr(0, limit)) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  if (s.size() > limit) out += "...";
  return out;
}

void SkipBlanks(Lexer& lx) {
  while (lx.pos < lx.src.size() && IsBlank(lx.src[lx.pos])) ++lx.pos;
}

Token Start(const Lexer& lx) {
  Token t;
  t.offset = lx.pos;
  t.line = lx.line;
  t.col = static_cast<int>(lx.pos - lx.lineStart) + 1;
  return t;
}

// The line end: LF, CR or CR LF. Answers false when there is none here.
bool TakeLineEnd(Lexer& lx) {
  if (lx.pos >= lx.src.size()) return false;
  char c = lx.src[lx.pos];
  if (c != '\n' && c != '\r') return false;
  ++lx.pos;
  // CR LF is taken whole, or the line number would rise by two for one line end.
  if (c == '\r' && lx.pos < lx.src.size() && lx.src[lx.pos] == '\n') ++lx.pos;
  ++lx.line;
  lx.lineStart = lx.pos;
  return true;
}

void SkipComment(Lexer& lx) {
  while (lx.pos < lx.src.size() && lx.src[lx.pos] != '\n' && lx.src[lx.pos] != '\r') ++lx.pos;
}

// Line end, end of text or comment: what ends every statement.
bool LineEnd(Lexer& lx, Token& t) {
  // The skip stops before the line end, so a comment line still yields its Eol token.
  if (lx.pos < lx.src.size() && lx.src[lx.pos] == '#') SkipComment(lx);
  t = Start(lx);
  if (lx.pos >= lx.src.size()) {
    t.kind = Tok::Eof;
    return true;
  }
  if (TakeLineEnd(lx)) {
    t.kind = Tok::Eol;
    t.raw.assign(1, '\n');
    return true;
  }
  return false;
}

// Backslash escapes only a quote or another backslash; before anything else it stays in the value,
// so "C:\temp" keeps all its characters.
void ReadText(Lexer& lx, Token& t) {
  ++lx.pos;  // the opening quote
  std::string value;
  for (;;) {
    if (lx.pos >= lx.src.size() || lx.src[lx.pos] == '\n' || lx.src[lx.pos] == '\r') {
      t.raw = std::string(lx.src.substr(t.offset, lx.pos - t.offset));
      // lex_error does not return, so the read below never goes past the end of src.
      lex_error(lx, t, kMsgOpenText, {Printable(t.raw)});
    }
    char c = lx.src[lx.pos++];
    if (c == '"') break;
    if (c == '\\' && lx.pos < lx.src.size() && (lx.src[lx.pos] == '"' || lx.src[lx.pos] == '\\')) {
      c = lx.src[lx.pos++];
    }
    value += c;
  }
  t.kind = Tok::Text;
  t.text = std::move(value);
  t.raw = std::string(lx.src.substr(t.offset, lx.pos - t.offset));
}

// The whole run must be a number; answers false when it is not one.
bool ParseNumber(std::string_view s, double& out, bool& overflow) {
  // from_chars ignores the locale and takes a leading minus but no plus. It may stop early, as on
  // "12abc" after 12, hence the check that r.ptr reached the end.
  overflow = false;
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range && r.ptr == s.data() + s.size()) {
    overflow = true;
    return false;
  }
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

std::string lex_lower(std::string_view s) { return QvLower(s); }

bool lex_is_keyword(std::string_view n) {
  static constexpr std::string_view kWords[] = {
      "if",     "elseif", "else",     "while",   "for",   "to",  "step", "end", "function",
      "return", "break",  "continue", "include", "print", "and", "or",   "not"};
  for (auto w : kWords)
    if (w == n) return true;
  return false;
}

void lex_init(Lexer& lx, std::string_view src, std::string sourceName) {
  lx.src = src;
  lx.pos = 0;
  lx.line = 1;
  lx.lineStart = 0;
  lx.sourceName = std::move(sourceName);
  // A byte-order mark is not part of the first line's text.
  if (src.size() >= 3 && static_cast<unsigned char>(src[0]) == 0xEF &&
      static_cast<unsigned char>(src[1]) == 0xBB && static_cast<unsigned char>(src[2]) == 0xBF) {
    // Moving lineStart along with pos makes the first character after the mark column 1.
    lx.pos = lx.lineStart = 3;
  }
}

// In an included file the result is the place of the include statement, with this file's own line
// and column added in incLine and incCol.
SourcePos lex_pos(const Lexer& lx, int line, int col) {
  if (lx.incFile < 0) return SourcePos{line, col, -1, 0, 0};
  SourcePos p = lx.includeAt;
  p.incLine = line;
  p.incCol = col;
  return p;
}

SourcePos lex_pos(const Lexer& lx, const Token& t) { return lex_pos(lx, t.line, t.col); }

std::string lex_near(const Token& t) {
  switch (t.kind) {
    case Tok::Eof:
      return "the end of the script";
    case Tok::Eol:
      return "the end of the line";
    default: {
      std::string near = "'";
      near += Printable(t.raw.empty() ? t.text : t.raw);
      near += '\'';
      return near;
    }
  }
}

void lex_error(const Lexer& lx, const Token& t, int id, std::vector<std::string> args) {
  error_raise(id, lex_pos(lx, t), std::move(args), lx.sourceName);
}

Token lex_next(Lexer& lx) {
  SkipBlanks(lx);
  Token t;
  // LineEnd answers true at the end of the text, so src[pos] below is in bounds.
  if (LineEnd(lx, t)) return t;
  t = Start(lx);
  const char c = lx.src[lx.pos];
  if (IsNameStart(c)) {
    size_t b = lx.pos;
    while (lx.pos < lx.src.size() && IsNameChar(lx.src[lx.pos])) ++lx.pos;
    t.kind = Tok::Name;
    t.raw = std::string(lx.src.substr(b, lx.pos - b));
    t.text = lex_lower(t.raw);
    return t;
  }
  if (IsDigit(c) || (c == '.' && lx.pos + 1 < lx.src.size() && IsDigit(lx.src[lx.pos + 1]))) {
    size_t b = lx.pos;
    while (lx.pos < lx.src.size() && IsDigit(lx.src[lx.pos])) ++lx.pos;
    if (lx.pos < lx.src.size() && lx.src[lx.pos] == '.') {
      ++lx.pos;
      while (lx.pos < lx.src.size() && IsDigit(lx.src[lx.pos])) ++lx.pos;
    }
    if (lx.pos < lx.src.size() && (lx.src[lx.pos] == 'e' || lx.src[lx.pos] == 'E')) {
      // The exponent is taken only when a digit follows: "2e+5" is read whole, while "2e+" leaves
      // the 'e' to the loop below and fails as the bad word "2e".
      size_t e = lx.pos + 1;
      if (e < lx.src.size() && (lx.src[e] == '+' || lx.src[e] == '-')) ++e;
      if (e < lx.src.size() && IsDigit(lx.src[e])) {
        lx.pos = e;
        while (lx.pos < lx.src.size() && IsDigit(lx.src[lx.pos])) ++lx.pos;
      }
    }
    // "12abc" is one bad word, not a number and a name.
    while (lx.pos < lx.src.size() && (IsNameChar(lx.src[lx.pos]) || lx.src[lx.pos] == '.'))
      ++lx.pos;
    t.raw = std::string(lx.src.substr(b, lx.pos - b));
    bool overflow = false;
    // A number outside the range of double, such as 1e999, is refused with the same message as a
    // misspelt one.
    if (!ParseNumber(t.raw, t.num, overflow)) lex_error(lx, t, kMsgBadNumber, {Printable(t.raw)});
    t.kind = Tok::Number;
    t.text = t.raw;
    return t;
  }
  if (c == '"') {
    ReadText(lx, t);
    return t;
  }
  // Pairs are tried before single characters, or "<=" would come out as "<" and "=".
  static constexpr std::string_view kTwo[] = {"==", "!=", "<>", "<=", ">="};
  for (auto two : kTwo) {
    if (lx.src.substr(lx.pos, 2) == two) {
      lx.pos += 2;
      t.kind = Tok::Punct;
      t.text = t.raw = std::string(two);
      return t;
    }
  }
  static constexpr std::string_view kOne = "+-*/^=()[],<>@";
  if (kOne.find(c) != std::string_view::npos) {
    ++lx.pos;
    t.kind = Tok::Punct;
    t.text = t.raw = std::string(1, c);
    return t;
  }
  t.raw = std::string(1, c);
  // A new Token has kind Eof, for which lex_near would name the end of the script instead of this
  // character.
  t.kind = Tok::Punct;
  lex_error(lx, t, kMsgBadChar, {lex_near(t)});
}

// The values of a command statement are read by the framework's own reader
// of the command text form, so that a statement means the same in a script
// and in what the framework writes and replays.
Token lex_command(Lexer& lx) {
  size_t pos = lx.pos;
  QvCommandPiece piece = QvReadCommandPiece(lx.src, pos);
  // The position goes back to the start of the piece so that LineEnd takes the line end itself and
  // keeps line and lineStart right.
  lx.pos = piece.start;
  Token t;
  if (piece.kind == QvCommandPiece::end && LineEnd(lx, t)) return t;
  // Start reads lx.pos, so it must run before the position moves past the piece.
  t = Start(lx);
  lx.pos = pos;
  t.raw = std::string(lx.src.substr(piece.start, pos - piece.start));
  t.text = piece.text;
  switch (piece.kind) {
    case QvCommandPiece::punct:
      t.kind = Tok::Punct;
      break;
    case QvCommandPiece::quoted:
      t.kind = Tok::Text;
      break;
    case QvCommandPiece::unclosed:
      lex_error(lx, t, kMsgOpenText, {Printable(t.raw)});
    default: {
      bool overflow = false;
      // What does not parse as a number is a bare word, including a number out of range.
      t.kind = ParseNumber(t.raw, t.num, overflow) ? Tok::Number : Tok::Bare;
    }
  }
  return t;
}

}  // namespace qvint
