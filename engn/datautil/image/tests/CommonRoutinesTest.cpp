// The routines backup and restore share (`ctest -R CommonRoutines`).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "KvtTestInstall.h"
#include "commonroutines.h"
#include "imageformat.h"
#include "sqle.h"

namespace {

// Table-driven checks of the shared helpers, comparing outputs with values worked out by hand. The
// pool list test has entries() lay out raw bytes for a given entry size and then converts them to
// the current structure by level number. Two tests touch state outside themselves: the upper-case
// test changes LC_ALL and puts it back, and the directory test catalogs an alias in an
// installation of its own before looking it up.
TEST(CommonRoutines, SplitPathGivesFolderAndName) {
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
    } cases[] = {
        {"/opt/kvt/lib/libkvtcompr.so", "/opt/kvt/lib/", "libkvtcompr.so"},
        {"libkvtcompr.so", "", "libkvtcompr.so"},
        {"bin\\kvtxbsa.dll", "bin\\", "kvtxbsa.dll"},
        {"/lib/", "/lib/", ""},
    };
    // The cut falls after the last separator, slash or backslash, and the separator stays with the
    // directory. So "/lib/" gives an empty name and a bare file name gives an empty directory.
    for (const Case& c : cases) {
        char directory[SQLO_DRIVE_SIZE + SQLO_FOLDER_SIZE] = {}, name[SQLO_NAME_SIZE + 1] = {};
        ASSERT_EQ(sqludSplitPath(c.path, directory, name), 0) << c.path;
        EXPECT_STREQ(directory, c.directory) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        // Either output may be null when the caller wants only the other half.
        EXPECT_EQ(sqludSplitPath(c.path, nullptr, name), 0);
        EXPECT_EQ(sqludSplitPath(c.path, directory, nullptr), 0);
    }
}

TEST(CommonRoutines, ToUpperInTheProcessCodePageOrNotAtAll) {
    char text[] = "sample_db1";
    ASSERT_EQ(sqludToUpper(text), 0);
    EXPECT_STREQ(text, "SAMPLE_DB1");
    const char* saved = getenv("LC_ALL");
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    const std::string before = saved ? saved : "";
    // A codeset that does not exist makes the conversion fail, and the text must then come back
    // unchanged.
    setenv("LC_ALL", "xx_XX.NOSUCHCODESET", 1);
    char other[] = "sample";
    EXPECT_EQ(sqludToUpper(other), SQLUD_UPPER_FAILED);
    EXPECT_STREQ(other, "sample");
    if (saved)
        setenv("LC_ALL", before.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

// Entries of the image levels written at the offsets of their layouts.
std::vector<uint8_t> entries(size_t size, int count) {
    // Bytes not set below stay zero, so a name shorter than its field is padded with zeros.
    std::vector<uint8_t> out(size * size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        uint8_t* e = out.data() + size * size_t(i);
        std::snprintf(reinterpret_cast<char*>(e), 20, "POOL%d", i);
        e[20] = uint8_t(10 + i);
        e[24] = 1;
        e[28] = 0x50;
        // The 48-byte entry has its four values in a row from offset 32. The larger ones start at
        // 56, and only the 72-byte entry has room for the last two, at 64 and 68.
        if (size == 48) {
            e[32] = 0x11, e[36] = 0x22, e[40] = 0x33, e[44] = 0x44;
        } else {
            e[56] = 0x11, e[60] = 0x22;
            if (size == 72) e[64] = 0x33, e[68] = 0x44;
        }
    }
    return out;
}

TEST(CommonRoutines, PoolListsOfEveryLevelConvert) {
    struct Case {
        uint16_t level;
        size_t size;
        // For level 0x0601 the source has neither value, so the conversion must supply 0.
        uint32_t pages, value6;
    } cases[] = {{0x0601, 64, 0, 0}, {0x0800, 72, 0x33, 0x44}, {0x0900, 72, 0x33, 0x44}, {0x0A00, 48, 0x33, 0x44}};
    for (const Case& c : cases) {
        const auto source = entries(c.size, 3);
        SQLU_POOL_LIST_ENTRY converted[3];
        // A non-zero fill exposes fields the conversion leaves unwritten: the latch and the states
        // would not read as 0 and 1.
        std::memset(converted, 0x7F, sizeof converted);
        sqludConvertPoolList(converted, source.data(), c.level, 3);
        for (int i = 0; i < 3; ++i) {
            const SQLU_POOL_LIST_ENTRY& e = converted[i];
            EXPECT_EQ(std::string(e.name), "POOL" + std::to_string(i)) << c.level;
            EXPECT_EQ(e.poolId, 10 + i);
            EXPECT_EQ(e.value1, 1u);
            EXPECT_EQ(e.value2, 0x50u);
            EXPECT_EQ(e.value3, 0x11u) << c.level;
            EXPECT_EQ(e.value4, 0x22) << c.level;
            EXPECT_EQ(e.value5, c.pages) << c.level;
            EXPECT_EQ(e.value6, c.value6) << c.level;
            EXPECT_EQ(e.latch.state, 0u);
            EXPECT_EQ(e.state1 + e.state2, 0);
            EXPECT_EQ(e.state3, 1);
        }
    }
}

TEST(CommonRoutines, SystemDirectoryEntryAndTheScanAlwaysClosed) {
    zqtest::KvtTestInstall install(1, {}, {});
    sqlca ca{};
    ASSERT_EQ(sqlecadb_api("SAMPLE", "SAMPLE", SQLE_DCE, nullptr, "/.:/sample", nullptr, 0, nullptr, &ca), 0)
        << ca.sqlcode;
    struct sqledinfo entry {};
    struct sqledinfo* into = &entry;
    uint16_t handle = 0;
    ASSERT_EQ(sqludGetSysDbEntry(nullptr, &handle, "SAMPLE", &into), 0);
    // The alias is compared over its fixed eight bytes: six letters and two blanks of padding.
    EXPECT_EQ(std::string(entry.alias, 8), "SAMPLE  ");
    // Many lookups of an alias that is not there: each closes its scan, so
    // the scans never run out.
    for (int i = 0; i < 300; ++i) ASSERT_NE(sqludGetSysDbEntry(nullptr, &handle, "NOSUCH", &into), 0) << i;
    // After 300 failed lookups the same handle variable still serves a successful one.
    EXPECT_EQ(sqludGetSysDbEntry(nullptr, &handle, "SAMPLE", &into), 0);
}

}  // namespace
