// GET ROUTINE (the receiving file made before anything is sent, and removed
// after a failed retrieval) and GET AUTHORIZATIONS (the back end's flags in
// the listing's order).
#include <unistd.h>

#include "ClpLocalRig.h"

namespace {

using clptest::screen;
using namespace clplocal;

class ClpGetRoutine : public clptest::ClpLocalTest {
protected:
    // Message 1036 as the report prints it: unwrapped, at most 1024 bytes.
    static std::string unwrapped1036() {
        // The command's name is the only token. A width of 0 asks for no line breaks, and the
        // buffer's size sets the limit of the text.
        const sqlca ca = clp_message_sqlca(1036, {"GET ROUTINE"});
        char text[1024] = {};
        sqlaintp_api(text, sizeof text, 0, kClpCatalogue, &ca);
        return text;
    }
    // Counts the captured blocks of command 96, adding 1 for each matching name, so that "nothing
    // sent" can be told from "sent once".
    size_t routinesSent() const {
        size_t n = 0;
        for (const std::string& name : captured()) n += name.find("cmdcb-96.bin") != std::string::npos;
        return n;
    }
};

TEST_F(ClpGetRoutine, TheFileIsMadeFirstAndTheFolderSent) {
    fresh("reply 96\nsqlcode 0\nend\n");
    const std::string file = m_files.file("routine.sar");
    putText(kRoutineFile, file);
    EXPECT_EQ(run(CLP_CMD_GET_ROUTINE), 0) << screen();
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(routinesSent(), 1u);
    const std::string block = lastCaptured("cmdcb-96.bin");
    // The folder sent is the working directory of this process, not the folder that holds the
    // file; the file's own path goes along as it was given.
    EXPECT_EQ(capturedText(block, kRoutineDirectory), std::filesystem::current_path().string());
    EXPECT_EQ(capturedText(block, kRoutineFile), file);
    // Compared as a whole: the completion message is all that may appear.
    EXPECT_EQ(screen(), message(kClpCatalogue, 1000, {"GET ROUTINE"}));
}

TEST_F(ClpGetRoutine, AFailedRetrievalLeavesNoFile) {
    // A file that was there before is not spared: the one holding "old" is gone after the failure
    // just like a newly made one.
    for (const bool existed : {false, true}) {
        fresh("reply 96\nsqlcode -440\nend\n");
        const std::string file = m_files.file("failed.sar");
        if (existed) m_files.write("failed.sar", "old");
        putText(kRoutineFile, file);
        EXPECT_EQ(run(CLP_CMD_GET_ROUTINE), 0) << screen();
        EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, -440);
        EXPECT_FALSE(std::filesystem::exists(file)) << existed;
    }
}

TEST_F(ClpGetRoutine, AFileThatCannotBeMadeIsReportedAndNothingSent) {
    // The path runs through a plain file as if it were a folder, so creating it fails for every
    // user, root included.
    std::vector<std::string> refused = {m_files.write("plain", "") + "/routine.sar"};
    // Root may write in spite of a folder's mode, so the case of the folder without write
    // permission (0500) makes sense only for other users.
    if (geteuid() != 0) {
        const std::string locked = m_files.folder("locked");
        chmod(locked.c_str(), 0500);
        refused.push_back(locked + "/routine.sar");
    }
    for (const std::string& file : refused) {
        // The back end would answer with success, so a request sent in spite of the failure would
        // show in the captures.
        fresh("reply 96\nsqlcode 0\nend\n");
        putText(kRoutineFile, file);
        // Not 0 here, unlike the refused retrieval with -440: this failure belongs to the front
        // end.
        EXPECT_NE(run(CLP_CMD_GET_ROUTINE), 0) << file;
        EXPECT_EQ(screen(), unwrapped1036()) << file;
        EXPECT_EQ(routinesSent(), 0u) << file;
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

class ClpLocalAuthorizations : public clptest::ClpLocalTest {};

// In the script 44 is the offset 0x2c, written as a two-byte value of 7. It has to read as held
// just like the 1 at offset 2, so any value but 0 counts.
TEST_F(ClpLocalAuthorizations, EachFlagShowsItsAnswerInTheListingsOrder) {
    // Flags on at +0x2 (4101) and +0x2c (4124) only.
    fresh("reply 24\nset 2 2 1\nset 44 2 7\nsqlcode 0\nend\n");
    ASSERT_EQ(statement("GET AUTHORIZATIONS"), 0) << screen();
    EXPECT_EQ(clp_cmd_id(), CLP_CMD_GET_AUTHORIZATIONS);
    EXPECT_STREQ(cmd_name, "GET AUTHORIZATIONS");
    EXPECT_EQ(captured16(lastCaptured("cmdcb-24.bin"), kAuthRequest), kAuthRequestValue);
    const std::string held = message(kClpCatalogue, 4020), notHeld = message(kClpCatalogue, 4021);
    std::string expected = "\n" + message(kClpCatalogue, 4100) + "\n";
    // All of 4101 to 4124 appear once, in two groups of twelve that do not follow the numbers. The
    // groups end with 4123 and 4124, which is why a blank line follows those two.
    const int order[] = {4101, 4111, 4112, 4102, 4103, 4104, 4105, 4115, 4117, 4119, 4121, 4123,
                         4106, 4113, 4114, 4107, 4108, 4109, 4110, 4116, 4118, 4120, 4122, 4124};
    for (int number : order) {
        const bool on = number == 4101 || number == 4124;
        expected += message(kClpCatalogue, number, {on ? held : notHeld});
        if (number == 4123 || number == 4124) expected += "\n";
    }
    EXPECT_EQ(screen(), expected);

    // A failed request shows only its result.
    fresh("reply 24\nset 2 2 1\nsqlcode -1092\nend\n");
    // The lower-case spelling reaches the same command. The script sets a flag again, yet with
    // -1092 no listing may appear.
    ASSERT_EQ(statement("get authorizations"), 0);
    EXPECT_EQ(screen(), message(kSqlCatalogue, -1092));
    // Only the error bit is judged; the mask leaves other bits open.
    EXPECT_EQ(clp_exit_flags.load() & CLP_EXIT_ERROR, static_cast<uint32_t>(CLP_EXIT_ERROR));
}

}  // namespace
