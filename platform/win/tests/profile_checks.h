// What must hold for a settings file of any text: lookups agree with the
// listing; the text as saved reads back to the same values and the same
// text; a write is found by the next lookup and changes no other value.
// Shared by the damaged-input test and the fuzz target; answers the first
// rule broken, or an empty text.
#pragma once

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "profile.h"

namespace vexo::win::checks {

using Values = std::map<std::pair<std::string, std::string>, std::string>;

// Settings texts as the program and its users write them.
inline const char* const kProfileSeeds[] = {
    "; settings\r\n[General]\r\nAppWindow = 0 1 10 20 300 200 \r\nFilter1=\"Text Files (*.txt)\"\r\n"
    "\r\n[Paths]\r\nProjects=/home/u/data\r\nprojects=/second\r\nCount=42abc\r\nNeg=-7\r\n",
    "[Paths]\nDataSheets='/q'\n\n[Empty]\n[Last]\nk=v",
    "no section=1\n[ Spaced ]\n  key  =  value  \n;Projects=comment\n[Paths\nProjects=unclosed\n",
};

// Every value the profile answers for the keys it lists; a listed key without
// a value is a broken rule.
inline std::string ValuesOf(const Profile& p, Values& out) {
  out.clear();
  for (const std::string& s : p.Sections())
    for (const std::string& k : p.Keys(s)) {
      std::optional<std::string> v = p.Get(s, k);
      if (!v) return "[" + s + "] " + k + " is listed but has no value";
      out.emplace(std::make_pair(s, k), *v);
      p.GetInt(s, k, -1);
    }
  return {};
}

// Names match without regard to letter case, byte for byte.
inline bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

inline std::string CheckProfileText(const std::string& text) {
  Profile p;
  p.SetText(text);
  Values before;
  if (auto why = ValuesOf(p, before); !why.empty()) return why;

  Profile again;
  again.SetText(p.Text());
  Values reread;
  if (auto why = ValuesOf(again, reread); !why.empty()) return why;
  if (reread != before) return "the saved text reads back to other values";
  if (again.Text() != p.Text()) return "the saved text changes when saved again";

  Values expect = before;
  for (const auto& [section, key] :
       {std::make_pair(std::string("Paths"), std::string("Projects")),
        std::make_pair(std::string("New Section"), std::string("Key"))}) {
    if (!p.Set(section, key, "/x/y z")) return "a plain write was refused";
    if (p.Get(section, key) != std::optional<std::string>("/x/y z"))
      return "[" + section + "] " + key + " is not found after its write";
    Values now;
    if (auto why = ValuesOf(p, now); !why.empty()) return why;
    for (auto& [where, value] : expect)
      if (SameName(where.first, section) && SameName(where.second, key)) value = "/x/y z";
    for (const auto& [where, value] : expect) {
      auto it = now.find(where);
      if (it == now.end()) return "[" + where.first + "] " + where.second + " is lost by a write";
      if (it->second != value) return "[" + where.first + "] " + where.second + " changed by a write";
    }
  }
  Profile written;
  written.SetText(p.Text());
  if (written.Get("paths", "PROJECTS") != std::optional<std::string>("/x/y z"))
    return "a written value does not read back from the text";
  return {};
}

}  // namespace vexo::win::checks
