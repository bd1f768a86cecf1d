// Commit checkpoints: each committed once, in order, after the tag set it
// stands in; and a restarted import resuming after a checkpoint.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Euit_Tagfile.h"
#include "tagcodes.h"
#include "tagfiletesting.h"

namespace {

using zqtest::joined;
using zqtest::kTagHeader;
using zqtest::kTagTrailer;
using zqtest::readTagFile;
using zqtest::namedInstanceSet;
using zqtest::objectInstance;
using Events = std::vector<std::string>;

// The fixture builds files and the events expected from them out of the same list of checkpoints,
// so a test states only the numbers and where reading resumes.
class TagCheckpointRestart : public zqtest::TagFileTest, public testing::Test {
protected:
    // A step named after each checkpoint, that checkpoint after it.
    static std::vector<std::string> fileWithCheckpoints(const std::vector<Chkpid>& checkpoints) {
        // For {10, 20} the file is the header, tag set s10, checkpoint 10, tag set s20, checkpoint
        // 20 and the closing comments.
        std::vector<std::string> lines = kTagHeader;
        for (Chkpid n : checkpoints)
            lines = joined({lines, objectInstance("RZTSAVU", {"NAME(s" + std::to_string(n) + ")"}),
                            {":COMMIT.CHKPID(" + std::to_string(n) + ")"}});
        // The closing comments are needed because the file begins with the writer's header:
        // without them its end would count as cut short and not as the normal end.
        return joined({lines, {":COMMENT.------------------------------", ":COMMENT. End of Tag file: export.tag"}});
    }
    // The events of reading from after checkpoint `after` to the end.
    static Events eventsAfter(const std::vector<Chkpid>& checkpoints, Chkpid after) {
        Events events;
        for (Chkpid n : checkpoints) {
            // The tag set before a skipped checkpoint is left out with it. For {10, 20, 30} and
            // after 20, only s30 and "commit 30" remain; after 30, nothing does.
            if (n <= after) continue;
            events.push_back(namedInstanceSet("RZTSAVU", "s" + std::to_string(n)));
            events.push_back("commit " + std::to_string(n));
        }
        return events;
    }
};

TEST_F(TagCheckpointRestart, EachCheckpointIsCommittedOnceInOrderAfterItsTagSet) {
    // Checkpoints 10 and 20 stand inside the first tag set, ahead of its OBJECT line. The set is
    // still expected whole, and both commits follow it. A COMMIT tag without a CHKPID yields no
    // event, and 030 is read as 30.
    const auto run = read(joined({kTagHeader,
                                  {":ACTION.OBJINST(MERGE)", ":INSTANCE.NAME(a)", ":COMMIT.CHKPID(10)",
                                   ":COMMIT.CHKPID(20)", ":OBJECT.TYPE(RZTSAVU)"},
                                  {":ACTION.OBJINST(MERGE)", ":COMMIT.", ":INSTANCE.NAME(b)"},
                                  {":ACTION.OBJINST(MERGE)", ":INSTANCE.NAME(c)", ":COMMIT.CHKPID(030)"},
                                  kTagTrailer}));
    const Events expected = {"set 1 ACTION OBJINST(MERGE) | INSTANCE NAME(a) | OBJECT TYPE(RZTSAVU)",
                             "commit 10",
                             "commit 20",
                             "set 1 ACTION OBJINST(MERGE) | INSTANCE NAME(b)",
                             "set 1 ACTION OBJINST(MERGE) | INSTANCE NAME(c)",
                             "commit 30"};
    EXPECT_EQ(run.events, expected);
    EXPECT_EQ(run.end, tagcode::kTagFileEnd);
}

// A file that begins with the writer's header and ends before its trailer
// was cut short: after its last tag set and checkpoint, its end raises
// 13244 naming that checkpoint. With the trailer, or without the header's
// line that names the file written, the end is the normal one.
TEST_F(TagCheckpointRestart, AFileWithTheWritersHeaderThatEndsBeforeItsTrailerWasCutShort) {
    // The last tag set has no checkpoint of its own, so the last one a cut file can name is 20.
    const std::vector<std::string> sets = {":ACTION.OBJINST(MERGE)", ":INSTANCE.NAME(a)", ":COMMIT.CHKPID(10)",
                                           ":ACTION.OBJINST(MERGE)", ":INSTANCE.NAME(b)", ":COMMIT.CHKPID(20)",
                                           ":ACTION.OBJINST(MERGE)", ":INSTANCE.NAME(c)"};
    std::vector<std::string> noFileLine = kTagHeader;
    // Only the line that names the output file is taken out. The rest of the header stays, which
    // shows that this line decides whether a trailer is expected.
    std::erase_if(noFileLine, [](const std::string& line) { return line.starts_with(":COMMENT. Output File name: "); });
    // A trailer and then more: the trailer was not the last.
    const std::vector<std::string> more = {":ACTION.OBJINST(MERGE)", ":INSTANCE.NAME(d)"};
    const struct {
        const char* name;
        std::vector<std::string> lines;
        int end;
    } cases[] = {
        {"cut", joined({kTagHeader, sets}), tagcode::kTagFileCut},
        {"whole", joined({kTagHeader, sets, kTagTrailer}), tagcode::kTagFileEnd},
        {"no writer's header", joined({noFileLine, sets}), tagcode::kTagFileEnd},
        {"trailer in the middle", joined({kTagHeader, sets, kTagTrailer, more}), tagcode::kTagFileCut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = read(c.lines);
        EXPECT_EQ(run.end, c.end);
        // The last tag set is delivered even when the file turns out to be cut. It is d only where
        // the file is cut and does not end with the line of c, which is the case with the trailer
        // in the middle; the other three end with c.
        EXPECT_EQ(run.events.back(), c.end == tagcode::kTagFileCut && c.lines.back() != ":INSTANCE.NAME(c)"
                                         ? "set 1 ACTION OBJINST(MERGE) | INSTANCE NAME(d)"
                                         : "set 1 ACTION OBJINST(MERGE) | INSTANCE NAME(c)");
        if (c.end == tagcode::kTagFileCut) {
            EXPECT_EQ(run.end.token(0).toAscii(), "20");
        }
    }
}

TEST_F(TagCheckpointRestart, RestartResumesAfterTheFirstCheckpointAtOrAfterIt) {
    // A restart of 0 reads from the start of the file, and resumesAfter is then 0 as well, so that
    // eventsAfter leaves nothing out.
    struct Case {
        std::vector<Chkpid> checkpoints;
        Chkpid restart;
        Chkpid resumesAfter;
    };
    const std::vector<Chkpid> tens = {10, 20, 30};
    const std::vector<Chkpid> large = {10000, 20000, 30000, 40000, 50000};
    // A restart number need not occur in the file: 25 resumes after 30, the first checkpoint not
    // below it, and since that is the last one no events remain. Restart 4464 lies between 10 and
    // 70000, so only the tag set of 80000 is read. The last case needs a Chkpid wider than 32
    // bits, as 5000000000 is above 4294967295.
    const Case cases[] = {
        {tens, 0, 0},       {tens, 10, 10},          {tens, 25, 30},           {tens, 30, 30},
        {tens, 1, 10},      {large, 40000, 40000},   {large, 35000, 40000},
        {{10, 70000, 80000}, 4464, 70000},            {{5000000000ULL, 6000000000ULL}, 5000000000ULL, 5000000000ULL},
    };
    // A restart after the last checkpoint finds the file imported: no tag
    // set, and the end of the file as after the last tag set.
    for (const Case& c : cases) {
        const auto run = readTagFile(write(fileWithCheckpoints(c.checkpoints)), logDir(), c.restart);
        EXPECT_EQ(run.events, eventsAfter(c.checkpoints, c.resumesAfter)) << "restart " << c.restart;
        EXPECT_EQ(run.end, tagcode::kTagFileEnd) << "restart " << c.restart;
    }
}

TEST_F(TagCheckpointRestart, RestartBeyondTheLastCheckpointRaises13004) {
    // 31 is just past the last checkpoint, and the last value is the largest an unsigned 64-bit
    // number can hold.
    for (Chkpid restart : {31ULL, 40000ULL, 18446744073709551615ULL}) {
        const auto run = readTagFile(write(fileWithCheckpoints({10, 20, 30})), logDir(), restart);
        EXPECT_EQ(run.end, tagcode::kTagFileEnd) << restart;
        // The code is the same as at a normal end of file, so the method name is what tells that
        // the scan for the checkpoint ran out of file.
        EXPECT_EQ(run.end.GetMethodName(), ZQSTRING("Euit_Tagfile::skip_chkpid"));
        EXPECT_TRUE(run.events.empty());
    }
}

// A checkpoint is a decimal number of digits only, whatever its width: the
// first reading and a restart's scan refuse anything else alike.
TEST_F(TagCheckpointRestart, ACheckpointThatIsNoDecimalNumberRaises13222) {
    // The last value is one more than the largest unsigned 64-bit number and must be refused, not
    // wrapped round to 0. The empty value and the one with a trailing blank are refused too.
    for (const char* number : {"1x", "", "-5", "+5", "5 ", "0x10", "18446744073709551616"}) {
        const std::vector<std::string> lines =
            joined({fileWithCheckpoints({10}), {":COMMIT.CHKPID(" + std::string(number) + ")", ":ACTION.OBJINST(M)"}});
        // Restart 0 meets the bad checkpoint in normal reading. Restart 20 meets it while
        // scanning, because 10 is too low to stop at; with a restart of 10 or less the scan would
        // end before reaching it.
        for (Chkpid restart : {0ULL, 20ULL}) {
            const auto run = readTagFile(write(lines), logDir(), restart);
            EXPECT_EQ(run.end, tagcode::kParmNotClosed) << number << " restart " << restart;
            EXPECT_EQ(run.end.token(0), ZQSTRING("CHKPID"));
            EXPECT_EQ(run.end.token(1), ZQSTRING(number));
        }
    }
}

TEST_F(TagCheckpointRestart, TheCommitCallbacksFailureIsRaised) {
    int calls = 0;
    std::ostringstream progress;
    Euit_Tagfile reader(
        [&calls](Chkpid n) {
            ++calls;
            // Checkpoint 20 fails with a code and domain of its own, so the test can tell that the
            // callback's failure arrives unchanged. The default ZQRC stands for success.
            return n == 20 ? ZQRC(3119, 0, ZQRC::WhsQMD) : ZQRC();
        },
        progress);
    ASSERT_EQ(reader.init(write(fileWithCheckpoints({10, 20, 30})).c_str(), logDir().c_str()), 0);
    reader.readFirst(0);
    Euit_Tagset set;
    // A checkpoint is committed by the call that follows the delivery of its tag set. The first
    // call delivers s10, the second commits 10 and delivers s20, and the third runs into the
    // failing commit of 20.
    ASSERT_EQ(reader.get_next_tagset(set), 0);
    ASSERT_EQ(reader.get_next_tagset(set), 0);
    EXPECT_EQ(reader.chkpid_completed(), 10u);
    // The failure arrives as an exception, not as a return code, so reaching the line after the
    // call is itself an error.
    try {
        (void)reader.get_next_tagset(set);
        FAIL() << "no failure raised";
    } catch (const ZQRC& rc) {
        EXPECT_EQ(rc.GetCode(), 3119);
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    }
    EXPECT_EQ(calls, 2);
    // The failed checkpoint does not count as completed. A restart with the number reported here,
    // 10, would therefore read tag set s20 again.
    EXPECT_EQ(reader.chkpid_completed(), 10u);
}

TEST_F(TagCheckpointRestart, TheLogAndTheProgressTellTheCheckpoints) {
    std::vector<Chkpid> checkpoints;
    for (Chkpid n = 10; n <= 250; n += 10) checkpoints.push_back(n);
    std::ostringstream progress;
    Euit_Tagfile reader([](Chkpid) { return ZQRC(); }, progress);
    ASSERT_EQ(reader.init(write(fileWithCheckpoints(checkpoints)).c_str(), logDir().c_str()), 0);
    // Of the 25 checkpoints, restart 15 resumes after 20, which leaves the 23 from 30 to 250 to be
    // committed.
    reader.readFirst(15);
    Euit_Tagset set;
    while (reader.get_next_tagset(set) == 0) {
    }
    reader.close();
    // The progress shows one dot for each committed checkpoint and breaks the line after 20 of
    // them: 23 commits give 20 dots, a line break and 3 dots. The skipped checkpoints 10 and 20
    // add none.
    EXPECT_EQ(progress.str(), std::string(20, '.') + "\n" + std::string(3, '.'));
    EXPECT_EQ(reader.chkpid_completed(), 250u);
    const std::string log = folder.read("log/export.log");
    EXPECT_TRUE(log.starts_with(" Scanning for commit checkpoint 15\n Start importing at commit checkpoint 20\n"
                                ":COMMIT.CHKPID(30) read ...\n"))
        << log;
    EXPECT_TRUE(log.ends_with(":COMMIT.CHKPID(250) read ...\n")) << log;
}

}  // namespace
