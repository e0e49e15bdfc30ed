// Start-up options: where the data folder goes when none is given.
#include "app/app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scoped_env.h"

namespace {

// Each case parses the same arguments under a different XDG_DATA_HOME with HOME fixed, so the
// expected folder depends on that variable alone.
TEST(AppOptions, DataFolderFollowsXdgThenHome) {
  struct Case {
    std::optional<std::string> xdg;
    std::string expected;
  };
  // No value stands for an unset variable; unset, empty and relative values all fall back to
  // .local/share under HOME, while /srv/xdg just gains /nimbra.
  const std::vector<Case> cases = {
      {"/srv/xdg", "/srv/xdg/nimbra"},
      {std::nullopt, "/home/tester/.local/share/nimbra"},
      {"", "/home/tester/.local/share/nimbra"},
      {"relative/dir", "/home/tester/.local/share/nimbra"},  // only absolute ones count
  };
  ScopedEnv home("HOME", "/home/tester");
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    const char* argv[] = {"nimbra", "--headless", "--frames", "2"};
    std::ostringstream out, err;
    app::ParsedOptions parsed = app::parseOptions(4, argv, out, err);
    ASSERT_TRUE(parsed.options) << err.str();
    EXPECT_EQ(parsed.options->dataDir, c.expected) << c.xdg.value_or("(unset)");
    EXPECT_EQ(parsed.options->frames, 2u);
    EXPECT_FALSE(parsed.options->seed);
  }

  // With neither variable there is no folder to derive, so parsing must yield no options and the
  // error text must mention --data-dir.
  ScopedEnv noHome("HOME", std::nullopt);
  ScopedEnv noXdg("XDG_DATA_HOME", std::nullopt);
  const char* argv[] = {"nimbra", "--headless", "--frames", "2"};
  std::ostringstream out, err;
  EXPECT_FALSE(app::parseOptions(4, argv, out, err).options);
  EXPECT_NE(err.str().find("--data-dir"), std::string::npos) << err.str();
}

}  // namespace
