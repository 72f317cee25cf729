// Damaged settings files: any bytes read as a profile give lookups that agree
// with the listing, a text that reads back the same, and writes that land
// where the next lookup finds them without disturbing any other value.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <strings.h>

#include <cstring>
#include <map>
#include <string>

#include "../../classlib/tests/bytemutator.h"
#include "profile.h"

using namespace vexo::win;
using vexo::testing::ByteMutator;
using vexo::testing::Bytes;

namespace {

// Every value the profile answers for the keys it lists.
std::map<std::pair<std::string, std::string>, std::string> Values(const Profile& p) {
  std::map<std::pair<std::string, std::string>, std::string> out;
  for (const std::string& s : p.Sections())
    for (const std::string& k : p.Keys(s)) {
      std::optional<std::string> v = p.Get(s, k);
      EXPECT_TRUE(v.has_value()) << "[" << s << "] " << k;
      if (v) out.emplace(std::make_pair(s, k), *v);
      p.GetInt(s, k, -1);
    }
  return out;
}

const char* const kSeeds[] = {
    "; settings\r\n[General]\r\nAppWindow = 0 1 10 20 300 200 \r\nFilter1=\"Text Files (*.txt)\"\r\n"
    "\r\n[Paths]\r\nProjects=/home/u/data\r\nprojects=/second\r\nCount=42abc\r\nNeg=-7\r\n",
    "[Paths]\nDataSheets='/q'\n\n[Empty]\n[Last]\nk=v",
    "no section=1\n[ Spaced ]\n  key  =  value  \n;Projects=comment\n[Paths\nProjects=unclosed\n",
};

TEST(ProfileDamaged, AnyTextGivesConsistentLookupsAndWrites) {
  ByteMutator mutator(0x1F11E000u);
  char tmpl[] = "/tmp/vexo-profile-fuzz-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  const std::string path = std::string(tmpl) + "/VEXO.INI";
  size_t n = 0;
  for (size_t k = 0; k < std::size(kSeeds); ++k) {
    Bytes seed(kSeeds[k], kSeeds[k] + std::strlen(kSeeds[k]));
    for (auto& m : mutator.Mutate(seed, 700)) {
      SCOPED_TRACE("seed " + std::to_string(k) + ": " + m.how);
      Profile p;
      p.SetText(std::string(m.bytes.begin(), m.bytes.end()));
      const auto before = Values(p);

      // The text as saved reads back to the same values and the same text.
      Profile again;
      again.SetText(p.Text());
      ASSERT_EQ(Values(again), before);
      ASSERT_EQ(again.Text(), p.Text());

      // A write is found by the next lookup, and changes only its key.
      auto expect = before;
      for (const auto& [section, key] :
           {std::make_pair(std::string("Paths"), std::string("Projects")),
            std::make_pair(std::string("New Section"), std::string("Key"))}) {
        p.Set(section, key, "/x/y z");
        ASSERT_EQ(p.Get(section, key), std::optional<std::string>("/x/y z"));
        auto now = Values(p);
        for (auto& [where, value] : expect)
          if (strcasecmp(where.first.c_str(), section.c_str()) == 0 &&
              strcasecmp(where.second.c_str(), key.c_str()) == 0)
            value = "/x/y z";
        for (const auto& [where, value] : expect) {
          auto it = now.find(where);
          ASSERT_TRUE(it != now.end()) << where.first << "/" << where.second;
          ASSERT_EQ(it->second, value) << where.first << "/" << where.second;
        }
      }
      Profile written;
      written.SetText(p.Text());
      ASSERT_EQ(written.Get("paths", "PROJECTS"), std::optional<std::string>("/x/y z"));

      // Through the file, every tenth case: what is saved loads back.
      if (++n % 10 == 0) {
        Profile file(path);
        file.SetText(p.Text());
        ASSERT_TRUE(file.Save());
        Profile loaded(path);
        ASSERT_TRUE(loaded.Load());
        ASSERT_EQ(Values(loaded), Values(p));
      }
    }
  }
  ::unlink(path.c_str());
  ::rmdir(tmpl);
}

}  // namespace
