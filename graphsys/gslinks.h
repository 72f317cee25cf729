// Link names in data specifications. A plot's data specification (its
// attribute 1088) refers to a data link by writing the link's name in
// braces; "@" escapes the next character, so a name may hold "{", "}" and
// "@" ("{a@}b}" names the link a}b).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CQvAttrObject;

// "{" + name with "@" before each "{", "}" and "@" + "}".
std::string QvEscapeLinkName(const std::string& name);
// The names a text refers to, in order of appearance, each once; an opening
// brace without a plain closing brace refers to nothing.
std::vector<std::string> QvParseLinkNames(const std::string& text);
// The text with every reference to oldName made a reference to newName;
// other text (and other references) unchanged. False when there was none.
bool QvRenameLinkReferences(std::string& text, const std::string& oldName,
                            const std::string& newName);

// The object's data specification no longer reads text's links: the object
// (with attribute) leaves the subscribers of each of them in its document.
void QvForgetDataLink(CQvAttrObject* object, const std::string& text,
                      uint16_t attribute = 1088);
