// The server's log across starts: each start moves the previous
// HUBSERVER.LOG aside, a second start within the second included, and the
// newest five copies stay.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>

#include "ScratchFolder.h"
#include "serverlog.h"

namespace {

TEST(ServerLog, EveryStartKeepsThePreviousLogAndTheNewestFiveCopies) {
    const zqtest::ScratchFolder folder("zqserverlog");
    const char* before = std::getenv("ZQS_LOGGING");
    const std::string saved = before ? before : "";
    setenv("ZQS_LOGGING", folder.path().c_str(), 1);
    std::set<std::string> contents;
    for (int start = 0; start < 7; ++start) {
        const std::string text = "run " + std::to_string(start) + "\n";
        (void)folder.write("HUBSERVER.LOG", text);
        renameServerLog();
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "HUBSERVER.LOG")) << "moved aside at start " << start;
    }
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        ASSERT_EQ(name.rfind("HUBSERVER", 0), 0u) << name;
        contents.insert(folder.read(name));
        ++copies;
    }
    EXPECT_EQ(copies, kKeptServerLogs);
    EXPECT_EQ(contents, (std::set<std::string>{"run 2\n", "run 3\n", "run 4\n", "run 5\n", "run 6\n"}))
        << "the newest stay, none overwritten within the second";
    renameServerLog();  // none to move: nothing changes
    if (before) setenv("ZQS_LOGGING", saved.c_str(), 1);
    else unsetenv("ZQS_LOGGING");
}

}  // namespace
