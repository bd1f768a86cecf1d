// The batch files that the library does not wait for, or that outlive their
// wait, are left to the engine layer, which collects them: no thread of the
// library waits for one, so none is left to join, or to run on into the
// process's exit, when a process ends at once while they still run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "boundedwait.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

TEST(ReaperJoinedAtExit, BatchFilesLeftRunningKeepNoThreadAndTheProcessEndsCleanAtOnce) {
    zqtest::ScratchFolder folder("clusterexit");
    const std::string running = folder.write("running", "");
    std::vector<std::string> command{CLUSTERRES_EXIT_CHILD};
    // Files that end at once, collected while the child ends, and one that
    // runs on after it until the test lets it end.
    for (int i = 0; i < 8; ++i) command.push_back(folder.write("quick" + std::to_string(i) + ".bat", "exit 0\n"));
    command.push_back(folder.write("lasting.bat", "while [ -e '" + running + "' ]; do sleep 0.02; done\n: > '" +
                                                      folder.file("ended") + "'\n"));
    const zqtest::ProgramEnd end = zqtest::ProgramRun(folder, "child").run(command, {});
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.err, "") << "a report of the process's end";
    EXPECT_FALSE(folder.exists("ended")) << "the lasting file ran on after the child";
    std::filesystem::remove(running);
    EXPECT_TRUE(zqtest::waitUntil([&] { return folder.exists("ended"); }, "the lasting batch file's end"));
}

}  // namespace
