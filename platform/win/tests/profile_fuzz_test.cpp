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
#include "profile_checks.h"

using namespace vexo::win;
using vexo::testing::ByteMutator;
using vexo::testing::Bytes;
using namespace vexo::win::checks;

namespace {

TEST(ProfileDamaged, AnyTextGivesConsistentLookupsAndWrites) {
  ByteMutator mutator(0x1F11E000u);
  char tmpl[] = "/tmp/vexo-profile-fuzz-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  const std::string path = std::string(tmpl) + "/VEXO.INI";
  size_t n = 0;
  for (size_t k = 0; k < std::size(kProfileSeeds); ++k) {
    Bytes seed(kProfileSeeds[k], kProfileSeeds[k] + std::strlen(kProfileSeeds[k]));
    for (auto& m : mutator.Mutate(seed, 700)) {
      SCOPED_TRACE("seed " + std::to_string(k) + ": " + m.how);
      const std::string text(m.bytes.begin(), m.bytes.end());
      ASSERT_EQ(CheckProfileText(text), "");
      Profile p;
      p.SetText(text);

      // Through the file, every tenth case: what is saved loads back.
      if (++n % 10 == 0) {
        Profile file(path);
        file.SetText(p.Text());
        ASSERT_TRUE(file.Save());
        Profile loaded(path);
        ASSERT_TRUE(loaded.Load());
        Values fromFile, fromText;
        ASSERT_EQ(ValuesOf(loaded, fromFile), "");
        ASSERT_EQ(ValuesOf(p, fromText), "");
        ASSERT_EQ(fromFile, fromText);
      }
    }
  }
  ::unlink(path.c_str());
  ::rmdir(tmpl);
}

}  // namespace
