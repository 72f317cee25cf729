// Damaged options files, mutated from files the module wrote. Reading one
// reports at most one message, takes only records an option accepts, and
// then either keeps the refused file as it was or writes a file that reads
// back to the same options.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "../../platform/classlib/tests/bytemutator.h"
#include "optfile.h"
#include "optfixture.h"

namespace {

using vexo::testing::ByteMutator;
using vexo::testing::Bytes;

class OptionsFileDamaged : public OptionsTest {
 protected:
  std::map<uint16_t, std::string> Snapshot() {
    std::map<uint16_t, std::string> out;
    for (uint16_t id = 4000; id < 4200; ++id) {
      std::string text;
      if (GetOptionString(id, text)) out[id] = text;
    }
    return out;
  }
  static std::string Differences(const std::map<uint16_t, std::string>& a,
                                 const std::map<uint16_t, std::string>& b) {
    std::string out;
    for (uint16_t id = 4000; id < 4200; ++id) {
      auto x = a.find(id), y = b.find(id);
      std::string u = x == a.end() ? "<none>" : x->second, v = y == b.end() ? "<none>" : y->second;
      if (u != v) out += std::to_string(id) + ": " + u + " / " + v + "\n";
    }
    return out;
  }
  Bytes Seed(const std::vector<std::pair<uint16_t, std::string>>& options) {
    FreeOptionStore();
    for (const auto& [id, text] : options) EXPECT_EQ(SetOptionString(id, text.c_str()), 1) << id;
    WriteOptionsFile();
    Bytes bytes = ReadBytes(dir + "/zyopt.dft");
    FreeOptionStore();
    return bytes;
  }
};

TEST_F(OptionsFileDamaged, EveryMutantIsReadOrKeptWithOneReport) {
  std::vector<Bytes> seeds = {
      Seed({}),
      Seed({{4111, "15"}, {4125, "No prompt-w/o error"}, {4158, "8.5"}, {4075, "|||"}}),
      Seed({{4148, std::string(300, 'f')}, {4000, "1"}, {4031, "Blue"}}),
  };
  const std::string path = dir + "/zyopt.dft";
  // The file as the module names it: relative to the project directory.
  const std::string named = "zyopt.dft";
  const std::set<std::string> known = {
      "A document serialization error occurred.",
      "The options file " + named +
          " is bad or has been damaged. Use the backup options file to restore the original "
          "options.\n",
      "The option file " + named +
          " is the wrong version. Use the backup option file to restore the original options.\n",
  };
  FreeOptionStore();
  const std::string projects = Option(4152);
  ByteMutator mutator(0x0F7F11E0u);
  std::set<std::string> reported;
  size_t kept = 0, read = 0;
  for (size_t k = 0; k < seeds.size(); ++k) {
    for (auto& m : mutator.Mutate(seeds[k], 500)) {
      SCOPED_TRACE("seed " + std::to_string(k) + ": " + m.how);
      FreeOptionStore();
      reports.Clear();
      std::filesystem::remove(settings);
      WriteBytes(path, m.bytes);
      ReadOptionsFile();
      // Records an option refuses are reported one by one, as when typed by
      // hand; a file that cannot be read whole is reported once, last.
      const std::vector<std::string>& texts = reports.Texts();
      for (size_t t = 0; t + 1 < texts.size(); ++t)
        ASSERT_FALSE(known.count(texts[t])) << texts[t];
      const std::string last = texts.empty() ? "" : texts.back();
      const bool refused = known.count(last) > 0;
      if (refused) reported.insert(last);
      std::map<uint16_t, std::string> after = Snapshot();
      // A record that moved the project directory moves the file it writes.
      if (after[4152] != projects) {
        ++read;
        continue;
      }
      reports.Clear();
      WriteOptionsFile();
      ASSERT_TRUE(reports.Texts().empty()) << reports.Texts()[0];
      if (refused) {
        ++kept;
        ASSERT_EQ(ReadBytes(path), m.bytes);
        continue;
      }
      ++read;
      // What was taken is what the store would take by hand, so a second
      // read of the file it wrote gives the same options and no message.
      FreeOptionStore();
      ReadOptionsFile();
      ASSERT_TRUE(reports.Texts().empty()) << last << " then " << reports.Texts()[0];
      ASSERT_EQ(Differences(Snapshot(), after), "");
    }
  }
  EXPECT_EQ(reported, known);
  EXPECT_GT(kept, 100u);
  EXPECT_GT(read, 100u);
}

// Files the mutation runs found replaced on writing though they were read
// only in part: the records after the damage would have been lost.
TEST_F(OptionsFileDamaged, AFileDamagedAmongItsRecordsIsKept) {
  const Bytes header = {'Z', 'Y', 'O', 'P', 'T', 0, 0, 0, 0x00, 0x00, 0x80, 0x40};
  struct Case {
    const char* what;
    Bytes records;
  } cases[] = {
      {"cut inside the second record", {0x0F, 0x10, 0x02, '1', '5', 0x10, 0x10, 0x04, '1', '0'}},
      {"no end mark", {0x0F, 0x10, 0x02, '1', '5'}},
      {"a text longer than the file", {0x0F, 0x10, 0x02, '1', '5', 0x10, 0x10, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0x7F, '1'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeOptionStore();
    reports.Clear();
    Bytes file = header;
    file.insert(file.end(), c.records.begin(), c.records.end());
    WriteBytes(dir + "/zyopt.dft", file);
    ReadOptionsFile();
    EXPECT_EQ(Option(4111), "15");  // the record before the damage is taken
    ASSERT_EQ(reports.Texts().size(), 1u);
    EXPECT_EQ(reports.Texts()[0], "A document serialization error occurred.");
    ASSERT_EQ(SetOptionString(4112, "600"), 1);
    WriteOptionsFile();
    EXPECT_EQ(ReadBytes(dir + "/zyopt.dft"), file);
  }
}

}  // namespace
