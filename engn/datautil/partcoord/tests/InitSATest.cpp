// The init sub-agent's checks of the input names on a node: a table of
// names (a regular file, a folder, a missing name, a FIFO, a link to a
// file) and what each gives; the partition suffix rule and the name a
// load of mode 2 on node 7 opens for data.del.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "DatautilTestSupport.h"
#include "ScratchFolder.h"
#include "sqlusInitSA.h"

namespace {

TEST(InitSA, EveryInputNameIsCheckedOpenableAndFoldersAreRefused) {
    zqtest::ScratchFolder scratch{"initsa"};
    const std::string file = scratch.file("data.del"), folder = scratch.folder("adir"),
                      fifo = scratch.file("pipe.fifo"), link = scratch.file("link.del");
    std::ofstream(file) << "1,2\n";
    // No one opens the writing end in this test, so a plain blocking open for reading would hang
    // here; the expected 0 must come without waiting for a writer.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The link's target passes on its own, so the -3025 for the link is due to the link itself.
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    const struct Case {
        std::string name;
        int rc;
        const char* text;
    } cases[] = {{file, 0, nullptr},
                 {folder, -3025, "Input media is a directory"},
                 {scratch.file("missing.del"), -3025, "Error Opening data file"},
                 {fifo, 0, nullptr},
                 {link, -3025, "Error Opening data file"}};
    for (const Case& c : cases) {
        // Fresh for each name: the missing name and the link expect the same text, so a shared
        // capture would let one case's diagnostic satisfy the other.
        datautiltest::DiagCapture diag;
        sqlca ca{};
        const char* names[] = {c.name.c_str()};
        EXPECT_EQ(sqlusAllFilesOpenable(names, 1, &ca), c.rc) << c.name;
        EXPECT_EQ(ca.sqlcode, c.rc) << c.name;
        if (c.text) {
            EXPECT_NE(diag.all().find(c.text), std::string::npos) << c.name;
            // The token is taken by its length, as sqlerrmc need not end in a null. An empty one
            // would match the start of any name, hence the check before the comparison.
            const std::string token(ca.sqlerrmc, size_t(ca.sqlerrml));
            EXPECT_FALSE(token.empty());
            EXPECT_EQ(c.name.compare(0, token.size(), token), 0) << "the name (as much as fits) as the token";
        }
    }
    struct stat st{};
    EXPECT_NE(stat(scratch.file("missing.del").c_str(), &st), 0) << "nothing is created";
    // Several names: the first refused one stops the check.
    sqlca ca{};
    // The third name would be refused with -3025 too, so only the token shows that the check
    // stopped at the folder.
    const char* several[] = {file.c_str(), folder.c_str(), "never looked at"};
    EXPECT_EQ(sqlusAllFilesOpenable(several, 3, &ca), -3025);
    const std::string token(ca.sqlerrmc, size_t(ca.sqlerrml));
    EXPECT_EQ(folder.compare(0, token.size(), token), 0) << token;
}

TEST(InitSA, InModeTwoOnNodeSevenDataDelIsOpenedAsDataDel007) {
    // The first row is the base case. Adding bit 0x01 keeps the suffix; adding 0x40 or 0x400 loses
    // it. Action 5 keeps it with status 'L' but not with 'X', while 4, 6 and 8 lose it even with
    // 'L'.
    const struct Case {
        uint16_t flags;
        bool singleStream;
        int32_t action;
        char status;
        bool suffix;
    } rules[] = {{0x12, false, 0, 'L', true},  {0x13, false, 0, 'L', true},  {0x52, false, 0, 'L', false},
                 {0x92, true, 0, 'L', false},  {0x12, true, 0, 'L', false},  {0x12, false, 4, 'L', false},
                 {0x12, false, 6, 'L', false}, {0x12, false, 8, 'L', false}, {0x12, false, 5, 'X', false},
                 {0x12, false, 5, 'L', true},  {0x412, false, 0, 'L', false}};
    for (const auto& r : rules)
        EXPECT_EQ(sqlusNeedsPartitionSuffix(r.flags, r.singleStream, r.action, r.status), r.suffix)
            << std::hex << r.flags << " " << r.action;
    zqtest::ScratchFolder scratch{"initsa7"};
    const std::string base = scratch.file("data.del");
    // Only the suffixed file exists, so the two checks below differ by the suffix alone.
    std::ofstream(base + ".007") << "7,7\n";
    char name[512];
    ASSERT_EQ(sqlusAddPartitionSuffix(base.c_str(), 7, name, sizeof name), 0);
    EXPECT_EQ(std::string(name), base + ".007");
    sqlca ca{};
    const char* names[] = {name};
    EXPECT_EQ(sqlusAllFilesOpenable(names, 1, &ca), 0) << "node 7 opens its own part";
    const char* unsuffixed[] = {base.c_str()};
    EXPECT_EQ(sqlusAllFilesOpenable(unsuffixed, 1, &ca), -3025) << "the whole file is not on this node";
    // The result needs 13 bytes: 8 for data.del, 4 for .007 and the ending null.
    char small[8];
    EXPECT_EQ(sqlusAddPartitionSuffix("data.del", 7, small, sizeof small), -3025) << "never cut";
    // The 512-byte buffer has ample room, so the refusal comes from the number: 1000 does not fit
    // three digits.
    EXPECT_EQ(sqlusAddPartitionSuffix("data.del", 1000, name, sizeof name), -3025);
}

}  // namespace
