/*
 * Checks the ordered list of folders that DataFolders builds from a chosen folder, an environment
 * value and the path of the executable. A single table drives the test: a row holds the three
 * inputs and the list expected from them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/DataFolders.h"

namespace vt {
namespace {

using Folders = std::vector<std::string>;

TEST(DataFolders, OrderAndFoldersNamedTwice) {
  const std::string cwd = std::filesystem::current_path().string();
  struct {
    const char* what;
    std::string chosen, environment, executable;
    // Compared whole, so a missing, repeated or misplaced folder fails the row. From
    // /opt/v/bin/velturna the list gets /opt/v/share/velturna: share takes the place of bin.
    Folders expected;
  } const cases[] = {
      {"defaults", "", "", "/opt/v/bin/velturna", {"", "/opt/v/share/velturna", "/usr/share/velturna"}},
      {"the environment first",
       "",
       "/srv/show",
       "/opt/v/bin/velturna",
       {"/srv/show", "", "/opt/v/share/velturna", "/usr/share/velturna"}},
      {"a chosen folder over the environment",
       "mine",
       "/srv/show",
       "/opt/v/bin/velturna",
       {"mine", "", "/opt/v/share/velturna", "/usr/share/velturna"}},
      {"installed in /usr: its share folder once", "", "", "/usr/bin/velturna", {"", "/usr/share/velturna"}},
      {"the environment naming the system folder",
       "",
       "/usr/share/velturna/",
       "/usr/bin/velturna",
       {"/usr/share/velturna/", ""}},
      {"the working folder chosen: searched once, first",
       ".",
       "",
       "/opt/v/bin/velturna",
       {"", "/opt/v/share/velturna", "/usr/share/velturna"}},
      {"the working folder by its full name",
       cwd,
       "",
       "/opt/v/bin/velturna",
       {"", "/opt/v/share/velturna", "/usr/share/velturna"}},
      {"no executable known", "", "", "", {"", "/usr/share/velturna"}},
  };
  // A failing row prints its description, since the loop itself does not tell which one it was.
  for (const auto& c : cases) EXPECT_EQ(DataFolders(c.chosen, c.environment, c.executable), c.expected) << c.what;
}

}  // namespace
}  // namespace vt
