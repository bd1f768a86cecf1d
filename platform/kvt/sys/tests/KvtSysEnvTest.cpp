// Registry variables by number: the process, the instance's profile file and
// the global one, each level over the next; kept values until a refresh;
// the names of every number of kvtenv.def.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "kvtnumbers.h"
#include "sqloenv.h"

namespace {

// Four places can supply a value, strongest first: sqloputenv2, the process environment, the
// instance's profile.env and global.env in the root folder. The fixture points the root and the
// instance at a scratch folder and clears DUVODAV, the variable most tests use.
class KvtSysEnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root_.file("envtest/cfg"));
        setenv("KVT_INSTROOT", root_.path().c_str(), 1);
        setenv("KVTINSTANCE", "envtest", 1);
        unsetenv("DUVODAV");
        // Comes last, so that values kept from an earlier test are dropped and the next read sees
        // the environment set above.
        sqlo_force_refresh_env();
    }
    void TearDown() override {
        unsetenv("KVT_INSTROOT");
        unsetenv("KVTINSTANCE");
        unsetenv("DUVODAV");
        unsetenv("KVTNODE");
        // Removes the value a test may have put at the process level, which a refresh does not
        // clear. A test that puts another number there must take it back itself, as the instance
        // test does.
        sqloputenv2(SQLO_ENV_DUVODAV, nullptr);
        sqlo_force_refresh_env();
    }
    void writeFile(const std::string& name, const std::string& text) const {
        // The stream is a temporary, closed at the end of the statement, so the text is in the
        // file before the next read. An existing file is replaced, not extended.
        std::ofstream(root_.file(name), std::ios::binary) << text;
    }
    // An unset variable is a successful call with a null value, shown here as "<unset>" to keep it
    // apart from an empty text.
    static std::string read(int number) {
        const char* value = nullptr;
        EXPECT_EQ(sqloGetEnvInternal(number, &value), 0);
        return value ? value : "<unset>";
    }

    zqtest::ScratchFolder root_{"kvtenv"};
};

TEST_F(KvtSysEnvTest, EachLevelOverridesTheNextAndKeptValuesWaitForARefresh) {
    EXPECT_EQ(read(SQLO_ENV_DUVODAV), "<unset>");
    writeFile("global.env", "KVTSOSNDBUF=1000\nDUVODAV=global\n");
    EXPECT_EQ(read(SQLO_ENV_DUVODAV), "<unset>");  // kept until a refresh
    sqlo_force_refresh_env();
    EXPECT_EQ(read(SQLO_ENV_DUVODAV), "global");
    writeFile("envtest/cfg/profile.env", "DUVODAV=instance\n");
    sqlnls_refreshRegVar();
    EXPECT_EQ(read(SQLO_ENV_DUVODAV), "instance");
    EXPECT_EQ(read(SQLO_ENV_KVTSOSNDBUF), "1000");  // from the global file still
    setenv("DUVODAV", "environment", 1);
    sqlo_force_refresh_env();
    EXPECT_EQ(read(SQLO_ENV_DUVODAV), "environment");
    // A value put by number counts at once, without a refresh, and null takes it away again so
    // that the environment shows through.
    ASSERT_EQ(sqloputenv2(SQLO_ENV_DUVODAV, "process"), 0);
    EXPECT_EQ(read(SQLO_ENV_DUVODAV), "process");
    ASSERT_EQ(sqloputenv2(SQLO_ENV_DUVODAV, nullptr), 0);
    EXPECT_EQ(read(SQLO_ENV_DUVODAV), "environment");
}

// Callers may hold the returned pointer across a refresh, so a refresh must neither free nor
// overwrite a text already handed out.
TEST_F(KvtSysEnvTest, ATextHandedOutStaysValidAfterARefresh) {
    writeFile("global.env", "DUVODAV=first\n");
    const char* first = nullptr;
    ASSERT_EQ(sqloGetEnvInternal(SQLO_ENV_DUVODAV, &first), 0);
    writeFile("global.env", "DUVODAV=second\n");
    sqlo_force_refresh_env();
    EXPECT_EQ(read(SQLO_ENV_DUVODAV), "second");
    EXPECT_STREQ(first, "first");
}

TEST_F(KvtSysEnvTest, ProcessVariablesNeverComeFromTheProfileFiles) {
    writeFile("global.env", "KVTNODE=7\nKVTINSTANCE=other\n");
    writeFile("envtest/cfg/profile.env", "KVTNODE=8\n");
    // KVTNODE stands in both files and is still unset: for a variable of this kind only the
    // process counts, whatever the files say.
    EXPECT_EQ(read(SQLO_ENV_KVTNODE), "<unset>");
    EXPECT_EQ(read(SQLO_ENV_KVTINSTANCE), "envtest");
    setenv("KVTNODE", "3", 1);
    sqlo_force_refresh_env();
    EXPECT_EQ(read(SQLO_ENV_KVTNODE), "3");
}

TEST_F(KvtSysEnvTest, SwitchingTheInstanceSwitchesItsProfile) {
    std::filesystem::create_directories(root_.file("second/cfg"));
    writeFile("envtest/cfg/profile.env", "DUVODAV=one\n");
    writeFile("second/cfg/profile.env", "DUVODAV=two\n");
    EXPECT_EQ(read(SQLO_ENV_DUVODAV), "one");
    // No refresh is needed here: changing the instance by number also drops the values that came
    // from the old instance's profile.
    ASSERT_EQ(sqloputenv2(SQLO_ENV_KVTINSTANCE, "second"), 0);
    EXPECT_EQ(read(SQLO_ENV_DUVODAV), "two");
    ASSERT_EQ(sqloputenv2(SQLO_ENV_KVTINSTANCE, "../envtest"), 0);  // not a name: no instance file
    EXPECT_EQ(read(SQLO_ENV_DUVODAV), "<unset>");
    ASSERT_EQ(sqloputenv2(SQLO_ENV_KVTINSTANCE, nullptr), 0);
    EXPECT_EQ(read(SQLO_ENV_DUVODAV), "one");
}

TEST_F(KvtSysEnvTest, UnCachedReadsSeeTheFileNowAndNeverOverrunTheBuffer) {
    writeFile("global.env", "DUVODAV=before\n");
    EXPECT_EQ(read(SQLO_ENV_DUVODAV), "before");
    writeFile("global.env", "DUVODAV=afterwards\n");
    // Exactly large enough: "afterwards" has 10 characters and the terminator makes 11. The buffer
    // of 10 below is one byte short.
    char buffer[11] = "xxxxxxxxxx";
    EXPECT_EQ(sqloGetEnvUnCached(SQLO_ENV_DUVODAV, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "afterwards");
    EXPECT_EQ(read(SQLO_ENV_DUVODAV), "before");  // the kept value is untouched
    char small[10] = "xxxxxxxxx";
    EXPECT_EQ(sqloGetEnvUnCached(SQLO_ENV_DUVODAV, small, sizeof small), SQLO_AREA_TOO_SMALL);
    // A text that does not fit is not cut off; the buffer comes back empty, as it does for a
    // variable that is not set.
    EXPECT_STREQ(small, "");
    EXPECT_EQ(sqloGetEnvUnCached(SQLO_ENV_KVTSYSTEM, buffer, sizeof buffer), SQLO_ENV_NOT_SET);
    EXPECT_STREQ(buffer, "");
}

TEST_F(KvtSysEnvTest, ANumberWithoutARowIsRefused) {
    // Preset so that the check for null shows the refusal clearing the caller's pointer.
    const char* value = "untouched";
    EXPECT_EQ(sqloGetEnvInternal(5000, &value), SQLO_CALL_FAILED);
    EXPECT_EQ(value, nullptr);
    char buffer[8];
    EXPECT_EQ(sqloGetEnvUnCached(-1, buffer, sizeof buffer), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloputenv2(0, "x"), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloGetEnvName(0), nullptr);
}

TEST_F(KvtSysEnvTest, EveryNumberOfTheTableHasItsName) {
    struct Row {
        int number;
        const char* name;
    };
    // The macro turns each row of kvtenv.def into a pair of number and name, so a new row is
    // covered without a change here.
    const std::vector<Row> rows{
#define KVT_ENV(constant, number, variable, type, levels, default_, meaning) {number, variable},
#include "kvtenv.def"
#undef KVT_ENV
    };
    size_t named = 0;
    // Counts the numbers that have a name. The count matches the rows only if no number without a
    // row is named and no two rows share a number; rows must also stay within 1000.
    for (int number = -1; number <= 1000; ++number) named += sqloGetEnvName(number) != nullptr;
    EXPECT_EQ(named, rows.size());
    for (const Row& row : rows) EXPECT_STREQ(sqloGetEnvName(row.number), row.name) << row.number;
    // These two pairs are written out because the loop above compares the table only with itself
    // and would not notice a changed number.
    EXPECT_STREQ(sqloGetEnvName(93), "DUVODAV");
    EXPECT_STREQ(sqloGetEnvName(437), "KVT_LOAD_VERIFY_PARTITION_FREQUENCY");
}

TEST_F(KvtSysEnvTest, FlagTexts) {
    for (const char* yes : {"YES", "yes", "On", "TRUE", "tRuE", "1"}) EXPECT_EQ(sqloStr2Flag(yes), 1) << yes;
    // The whole text must match, in any case of letters: a blank before or after, a longer word or
    // a number other than 1 means no.
    for (const char* no : {"NO", "0", "", "YESS", "2", "TRUE ", " ON", "10"}) EXPECT_EQ(sqloStr2Flag(no), 0) << no;
    EXPECT_EQ(sqloStr2Flag(nullptr), 0);
}

TEST_F(KvtSysEnvTest, ThreadsReadWhileTheValuesAreRefreshed) {
    writeFile("global.env", "DUVODAV=shared\n");
    std::vector<std::thread> readers;
    // One counter per thread, so no lock is needed; they are read only after the joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([t, &wrong] {
            for (int i = 0; i < 500; ++i) {
                const char* value = nullptr;
                // The file does not change, so every read must give "shared" even in the middle of
                // a refresh. A moment without a value counts as wrong.
                if (sqloGetEnvInternal(SQLO_ENV_DUVODAV, &value) != 0 || !value || std::string(value) != "shared")
                    ++wrong[t];
            }
        });
    for (int i = 0; i < 200; ++i) sqlo_force_refresh_env();
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
