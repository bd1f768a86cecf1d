// The move of a load's working files to the temporary path a RESTART
// names, on a real agent: every file (the MIN file too) arrives whole and
// private, the location file names the new place and the old files and
// the folders the load made go; a copy that fails, or a file already at the
// new place, leaves the old files and the location file as they were and
// takes the new copies and folders away again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "LoadTableFixture.h"
#include "sqluvtld.h"

namespace {

using loadtabletest::fileText;
using loadtabletest::LoadTableTest;
namespace fs = std::filesystem;

const char* const kAll[] = {".msg", ".CT1", ".CT2", ".rid", ".dlr", ".min"};

class LoadRestart : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        open();
        makeTable(false, 1);
    }
    // The old working files (no ".dlr": a load that has not reached its
    // delete phase) and the location file naming them.
    std::string oldFiles(sqle_agent_privatecb* agent) {
        char stem[SQLU_TEMP_PATH_SIZE] = {};
        int32_t created = 0;
        EXPECT_EQ(sqluGetLoadTempPath(nullptr, 1, &created, agent, stem, pool_, table_, 0), 0);
        for (const char* s : {".msg", ".CT1", ".CT2", ".rid", ".min"}) std::ofstream(std::string(stem) + s) << "old" << s;
        sqlca ca{};
        EXPECT_EQ(sqluWriteLocFile(stem, pool_, table_, agent, &ca), 0);
        return stem;
    }
    std::string newStem(sqle_agent_privatecb* agent, int32_t* created) {
        const std::string user = (scratch_.path() / "newtemp").string();
        const char* path = user.c_str();
        char stem[SQLU_TEMP_PATH_SIZE] = {};
        EXPECT_EQ(sqluGetLoadTempPath(&path, 1, created, agent, stem, pool_, table_, 0), 0);
        return stem;
    }
    std::string located(sqle_agent_privatecb* agent) {
        char path[SQLU_NAME_SIZE] = {};
        return sqluReadLocFile(path, pool_, table_, agent) == 0 ? path : "";
    }
};

TEST_P(LoadRestart, TheWorkingFilesMinFileIncludedMoveWholeAndTheLocationFileFollows) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        const std::string from = oldFiles(agent);
        int32_t created = 0;
        const std::string to = newStem(agent, &created);
        EXPECT_EQ(created, 1);
        sqlca ca{};
        ASSERT_EQ(sqluMoveLoadTempFiles(from.c_str(), to.c_str(), 1, created, pool_, table_, agent, &ca), 0);
        for (const char* s : {".msg", ".CT1", ".CT2", ".rid", ".min"}) {
            SCOPED_TRACE(s);
            EXPECT_EQ(fileText(to + s), std::string("old") + s);
            EXPECT_FALSE(fs::exists(from + s));
            struct stat st {};
            ASSERT_EQ(::stat((to + s).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        EXPECT_FALSE(fs::exists(to + ".dlr")) << "a file the old place lacks is no failure";
        EXPECT_EQ(located(agent), to);
        char loc[SQLU_NAME_SIZE] = {};
        sqluBuildLocFileName(loc, pool_, table_, agent);
        EXPECT_TRUE(fs::exists(loc)) << "the old folder keeps the location file";
    });
}

TEST_P(LoadRestart, AFailedCopyLeavesTheOldFilesAndTheLocationFileAsTheyWere) {
    struct Case {
        const char* what;
        int failingOpen;  // 0: a file planted at the new place
    } cases[] = {{"the first copy", 1}, {"the MIN file's copy", 5}, {"a file already there", 0}};
    harness_->run([&](sqle_agent_privatecb* agent) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string from = oldFiles(agent);
            int32_t created = 0;
            const std::string to = newStem(agent, &created);
            if (c.failingOpen == 0) std::ofstream(to + ".CT2") << "someone else's";
            sqlca ca{};
            if (c.failingOpen) kvtFaultFailOpen(unsigned(c.failingOpen), EACCES);
            EXPECT_NE(sqluMoveLoadTempFiles(from.c_str(), to.c_str(), 1, c.failingOpen ? created : 0, pool_, table_,
                                            agent, &ca),
                      0);
            kvtFaultReset();
            for (const char* s : {".msg", ".CT1", ".CT2", ".rid", ".min"})
                EXPECT_EQ(fileText(from + s), std::string("old") + s) << s;
            EXPECT_EQ(located(agent), from);
            if (c.failingOpen) {
                for (const char* s : kAll) EXPECT_FALSE(fs::exists(to + s)) << s;
                EXPECT_FALSE(fs::exists(scratch_.path() / "newtemp")) << "the new folders go with the copies";
            } else {
                EXPECT_EQ(fileText(to + ".CT2"), "someone else's") << "never replaced";
                fs::remove(to + ".CT2");
            }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Pools, LoadRestart, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return std::string("SMS"); });

}  // namespace
