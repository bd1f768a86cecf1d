// Side files: their names beside the tag file, their numbers and the
// checkpoint numbers across a second init, their bytes and their mode, and
// the import's reading of them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "tagcodes.h"
#include "tagsidefiles.h"
#include "tagwritertesting.h"

namespace {

std::vector<std::byte> bytesOf(std::string_view text) {
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return {data, data + text.size()};
}

class TagSideNames : public zqtest::TagFileTest {};

TEST_F(TagSideNames, NamedAfterTheTagFileUpToTheLastDotOfItsName) {
    struct Case {
        const char* tagPath;
        std::uint64_t number;
        const char* side;
    };
    for (const Case& c : {Case{"/t/x.y/exp.tag", 1, "/t/x.y/exp.1"}, Case{"c:\\exp\\m1.tag", 3, "c:\\exp\\m1.3"},
                          Case{"exp.tar.gz", 12, "exp.tar.12"}, Case{"/t/x.y/exp", 2, "/t/x.y/exp.2"},
                          Case{"/t/x.y/exp.", 4, "/t/x.y/exp.4"}, Case{"exp", 1, "exp.1"}})
        EXPECT_EQ(sideFileName(c.tagPath, c.number), c.side) << c.tagPath;
}

TEST_F(TagSideNames, NumbersAndCheckpointsGoOnAfterASecondInit) {
    zqtest::ScratchFolder folder("tagside");
    const std::string dir = folder.folder("x.y");
    Tag_File file;
    ASSERT_EQ(file.init(dir + "/exp.tag"), 0);
    EXPECT_STREQ(file.next_blob_filename(), (dir + "/exp.1").c_str());
    EXPECT_STREQ(file.next_blob_filename(), (dir + "/exp.2").c_str());
    EXPECT_EQ(file.blob_number(), 2u);
    file.write_chkpid();
    file.write_chkpid();
    ASSERT_EQ(file.init(dir + "/exp.tag"), 0);
    EXPECT_STREQ(file.next_blob_filename(), (dir + "/exp.3").c_str());
    file.write_chkpid();
    ASSERT_EQ(file.clean_up(), 0);
    EXPECT_EQ(folder.read("x.y/exp.tag"), ":COMMIT.CHKPID(30)\r\n");
}

TEST_F(TagSideNames, AFailedInitKeepsTheNumbersGoing) {
    zqtest::ScratchFolder folder("tagside");
    Tag_File file;
    ASSERT_EQ(file.init(folder.file("a.tag")), 0);
    file.write_chkpid();
    EXPECT_NE(file.init(folder.file("no/b.tag")), 0);
    ASSERT_EQ(file.init(folder.file("c.tag")), 0);
    file.write_chkpid();
    EXPECT_EQ(file.clean_up(), 0);
    EXPECT_EQ(folder.read("c.tag"), ":COMMIT.CHKPID(20)\r\n");
}

TEST_F(TagSideNames, HoldExactlyTheBytesAndAreOwnerOnly) {
    const std::vector<std::byte> bytes = bytesOf(std::string_view("a\0b\r\n(c)\xff", 9));
    EXPECT_EQ(file_.write_side_file(bytes), 1u);
    EXPECT_EQ(file_.write_side_file({}), 2u);
    struct stat st{};
    ASSERT_EQ(stat(folder_.file("exp.1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(folder_.read("exp.1"), std::string("a\0b\r\n(c)\xff", 9));
    EXPECT_EQ(readSideData(path_, "1", bytes.size(), "EUIZQOBJ", "DataResource_set"), bytes);
    EXPECT_EQ(readSideData(path_, "2", 0, "EUIZQOBJ", "DataResource_set"), std::vector<std::byte>());
}

TEST_F(TagSideNames, AFileOrLinkOfTheSameNameIsReplacedNotFollowed) {
    const std::string outside = folder_.write("outside", "kept");
    std::filesystem::create_symlink(outside, folder_.file("exp.1"));
    folder_.write("exp.2", "older");
    std::filesystem::permissions(folder_.file("exp.2"), std::filesystem::perms::all);
    file_.write_side_file(bytesOf("one"));
    file_.write_side_file(bytesOf("two"));
    EXPECT_EQ(folder_.read("outside"), "kept");
    EXPECT_FALSE(std::filesystem::is_symlink(folder_.file("exp.1")));
    EXPECT_EQ(folder_.read("exp.1"), "one");
    struct stat st{};
    ASSERT_EQ(stat(folder_.file("exp.2").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TagSideNames, TheImportRefusesWhatItCannotReadWhole) {
    file_.write_side_file(bytesOf("four"));
    folder_.write("exp.x", "elsewhere");
    struct Case {
        const char* number;
        std::uint64_t length;
        std::string path;
        int code = tagcode::kTagFileOpen;
    };
    const int notNumber = tagcode::kParmNotClosed;
    for (const Case& c : {Case{"1", 5, folder_.file("exp.1")}, Case{"7", 0, folder_.file("exp.7")},
                          Case{"x", 0, folder_.file("exp.x"), notNumber},
                          Case{"../exp.1", 0, folder_.file("exp.../exp.1"), notNumber},
                          Case{"", 0, folder_.file("exp."), notNumber}, Case{"-1", 0, folder_.file("exp.-1"), notNumber}}) {
        try {
            (void)readSideData(path_, c.number, c.length, "EUIZQOBJ", "Process_set");
            ADD_FAILURE() << "read side file " << c.number;
        } catch (const ZQRC& rc) {
            EXPECT_EQ(rc.GetCode(), c.code) << c.number;
            EXPECT_EQ(rc.GetMethodName(), ZQSTRING("Process_set"));
            EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("EUIZQOBJ"));
            EXPECT_EQ(rc.token(0), ZQSTRING(c.path)) << c.number;
        }
    }
}

}  // namespace
