// The Mac build's Unicode tables: the system's libicucore, opened by its Mac
// path through the simulated system's dlopen, which serves a stand-in with
// the same plain function names. What the tables answer is in the shared
// unicode tests (macos.Unicode.*); here: where they come from, and what
// happens when the library lacks a function or is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "quartz_sim.h"
#include "unicode.h"

namespace tivorn {
namespace {

namespace sim = quartz_sim;

constexpr const char* ICU_CORE = "/usr/lib/libicucore.A.dylib";

TEST(MacosUnicode, TheTablesComeFromTheSystemsLibicucore) {
  EXPECT_EQ(unicode::upper("straße"), "STRASSE");
  EXPECT_EQ(unicode::backend(), unicode::Backend::icu);
  const auto opened = sim::opened_libraries();
  EXPECT_NE(std::find(opened.begin(), opened.end(), ICU_CORE), opened.end());
  EXPECT_TRUE(unicode::is_white_space(U'\u3000'));
  EXPECT_FALSE(unicode::is_white_space(U'\u200B'));
}

// The library is opened once per program: each case runs in a fresh one.
class MacosUnicodeDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Ends the program with 0 when every check holds, else names the first
// that did not.
[[noreturn]] void exit_with(bool ok, const char* what) {
  if (!ok) std::fprintf(stderr, "failed: %s\n", what);
  std::exit(ok ? 0 : 1);
}

TEST_F(MacosUnicodeDeathTest, WithoutUIsUWhiteSpaceAFixedTableStandsIn) {
  EXPECT_EXIT(
      {
        sim::serve_library(ICU_CORE, sim::lean_icucore_stand_in());
        bool ok = unicode::backend() == unicode::Backend::icu;
        ok = ok && unicode::upper("straße") == "STRASSE";
        for (char32_t space : {U'\t', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
                               U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'})
          ok = ok && unicode::is_white_space(space);
        for (char32_t other : {U'a', U'\u200B', U'\u2060', U'\uFEFF', U'\u180E', U'_'})
          ok = ok && !unicode::is_white_space(other);
        exit_with(ok, "the fixed White_Space table");
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(MacosUnicodeDeathTest, WithoutTheLibraryEveryMappingSaysSo) {
  EXPECT_EXIT(
      {
        sim::serve_library(ICU_CORE, "");
        try {
          unicode::upper("a");
        } catch (const std::runtime_error& e) {
          std::fprintf(stderr, "%s\n", e.what());
          std::exit(3);
        }
        exit_with(false, "a mapping without tables");
      },
      ::testing::ExitedWithCode(3), "Keine Unicode-Tabellen");
}

}  // namespace
}  // namespace tivorn
