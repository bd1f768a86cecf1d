// The feedback file: its five kinds of line, and a file written whole, 0600,
// that replaces an older one and never follows a planted link.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "TagFeedback.h"
#include "ScratchFolder.h"

namespace {

TEST(ImportFeedback, TheLinesOfASuccessAWarningAndAFailure) {
    // An empty message and an empty checkpoint leave out their whole lines, so a success has three
    // lines.
    TagFeedback success{.tagFile = "/t/a.tag", .logFile = "/l/a.log", .code = 0, .secondary = 0,
                           .message = {}, .chkpid = {}};
    EXPECT_EQ(feedbackText(success), ":FILE./t/a.tag\n:LOG./l/a.log\n:RC.0/0\n");
    TagFeedback warning = success;
    warning.code = 13204;
    warning.message = ZQSTRING("skipped");
    EXPECT_EQ(feedbackText(warning), ":FILE./t/a.tag\n:LOG./l/a.log\n:RC.13204/0\n:MESSAGE.skipped\n");
    // An empty log name still gets its line, as a bare :LOG. with nothing after it. The checkpoint
    // 70000 is above 65535, so it would come out wrong if it passed through a 16-bit number.
    TagFeedback failure{.tagFile = "/t/a.tag", .logFile = "", .code = 2012, .secondary = -803,
                           .message = ZQSTRING("dup"), .chkpid = Chkpid{70000}};
    EXPECT_EQ(feedbackText(failure), ":FILE./t/a.tag\n:LOG.\n:RC.2012/-803\n:MESSAGE.dup\n:CHKPID.70000\n");
}

TEST(ImportFeedback, TheFileIsWrittenWholePrivateAndReplacesTheOldOne) {
    zqtest::ScratchFolder folder("feedback");
    // The old text is longer than the new, so writing over it without shortening the file would
    // leave a tail that the comparison below detects.
    const std::string path = folder.write("fb.txt", "an older run's feedback, longer than the new one\n");
    // The old file is made readable to others, so the 0600 found later must come from the write
    // and not from the file it replaced.
    chmod(path.c_str(), 0644);
    TagFeedback record{.tagFile = "a.tag", .logFile = "a.log", .code = 0, .secondary = 0, .message = {},
                          .chkpid = {}};
    ASSERT_TRUE(writeFeedback(path, record));
    EXPECT_EQ(folder.read("fb.txt"), ":FILE.a.tag\n:LOG.a.log\n:RC.0/0\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask removes the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file left";
}

TEST(ImportFeedback, APlantedLinkIsReplacedNotFollowed) {
    zqtest::ScratchFolder folder("feedback");
    const std::string victim = folder.write("victim", "keep\n");
    const std::string path = folder.file("fb.txt");
    // The feedback path itself is the link. Opening it for writing in the ordinary way would
    // follow it and overwrite victim.
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    TagFeedback record{.tagFile = "a.tag", .logFile = "", .code = 0, .secondary = 0, .message = {}, .chkpid = {}};
    ASSERT_TRUE(writeFeedback(path, record));
    EXPECT_EQ(folder.read("victim"), "keep\n");
    // is_symlink examines the path itself and not what it points to, so this shows that the link
    // gave way to a regular entry.
    EXPECT_FALSE(std::filesystem::is_symlink(path));
}

TEST(ImportFeedback, AFolderThatCannotBeWrittenIsReported) {
    TagFeedback record{.tagFile = "a.tag", .logFile = "", .code = 0, .secondary = 0, .message = {}, .chkpid = {}};
    // The parent folder does not exist, so no file can be created there. The caller learns of it
    // through the false result and not through an exception.
    EXPECT_FALSE(writeFeedback("/nonexistent-folder-of-the-test/fb.txt", record));
}

}  // namespace
