// The command text form, read one piece at a time. The framework reads
// statements with it (QvParseCommandStatement), and so does the interpreter
// for the command statements of scripts, which may also give a value as an
// expression in parentheses: one reader, so that a statement means in a
// script what it means when the framework replays what it wrote.
//
//   statement := name { sub '=' value [','] }     value := bare | "text"
//
// Blanks and tabs separate pieces. A bare run holds no blank, tab, comma,
// '=', double quote, parenthesis or line end; in a text in double quotes \"
// stands for a quote and \\ for a backslash, and the text ends on its line.
// A '#' where a piece could start begins a comment to the end of the line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct QvCommandPiece {
  enum Kind {
    end,       // the end of the statement: the line's end, the text's or a comment
    bare,      // text: the run as written
    quoted,    // text: the text inside the quotes
    unclosed,  // a quoted text that does not end on its line
    punct,     // text: one of , = ( )
  };
  Kind kind = end;
  std::string text;
  size_t start = 0;  // where the piece begins (blanks before it skipped)
};

// Reads the piece at pos and moves pos past it; at the end pos stays at the
// line end, the comment or the text's end.
QvCommandPiece QvReadCommandPiece(std::string_view text, size_t& pos);

// Whether a bare run is a name: letters, digits and '_' only.
bool QvIsCommandWord(std::string_view run);
