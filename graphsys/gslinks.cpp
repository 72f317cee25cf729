/*
 * Reads and rewrites the link references that stand in braces inside a text. Scan walks the text
 * once and hands plain stretches and whole references to two callbacks, in order; parsing collects
 * the unescaped names, while renaming copies everything to a new string except the references it
 * replaces.
 */
#include "gslinks.h"

#include <algorithm>

namespace {

// One pass over a text: calls plain(from, to) for each stretch outside
// references and ref(from, to, name) for each whole reference.
template <class Plain, class Ref>
void Scan(const std::string& text, Plain plain, Ref ref) {
  size_t i = 0, stretch = 0;
  while (i < text.size()) {
    if (text[i] == '@') {
      // An escaped character outside a reference is skipped with its "@", so "@{" opens nothing.
      i += 2;
      continue;
    }
    if (text[i] != '{') {
      ++i;
      continue;
    }
    // A reference opens here; find its plain closing brace.
    std::string name;
    size_t j = i + 1;
    bool closed = false;
    while (j < text.size()) {
      if (text[j] == '@' && j + 1 < text.size()) {
        name += text[j + 1];
        j += 2;
      } else if (text[j] == '}') {
        closed = true;
        break;
      } else {
        name += text[j++];
      }
    }
    // The search has reached the end without a plain "}", so no later reference can be whole; the
    // tail counts as plain text.
    if (!closed) break;
    plain(stretch, i);
    ref(i, j + 1, name);
    i = stretch = j + 1;
  }
  plain(stretch, text.size());
}

}  // namespace

std::string QvEscapeLinkName(const std::string& name) {
  std::string out = "{";
  for (char c : name) {
    // The name x@y becomes {x@@y}, which Scan reads back as x@y.
    if (c == '{' || c == '}' || c == '@') out += '@';
    out += c;
  }
  return out + "}";
}

std::vector<std::string> QvParseLinkNames(const std::string& text) {
  std::vector<std::string> names;
  Scan(
      text, [](size_t, size_t) {},
      [&](size_t, size_t, const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      });
  return names;
}

bool QvRenameLinkReferences(std::string& text, const std::string& oldName,
                            const std::string& newName) {
  std::string out;
  bool renamed = false;
  Scan(
      text, [&](size_t from, size_t to) { out.append(text, from, to - from); },
      [&](size_t from, size_t to, const std::string& name) {
        if (name == oldName) {
          out += QvEscapeLinkName(newName);
          renamed = true;
        } else {
          out.append(text, from, to - from);
        }
      });
  if (renamed) text = std::move(out);
  return renamed;
}
