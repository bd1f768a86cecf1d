// Rejected records: the reason and the running count of -27930, the dump
// file holding each record as read with one delimiter, records in pieces,
// a 64-bit count, and a dump file that cannot be opened or written (-3508).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DatautilTestSupport.h"
#include "partsatestsupport.h"
#include "sqluFileTMod.h"

namespace {

using partsatest::Rig;

// Keeps the text of the rejection messages alone, in the order written, each as "reason|count";
// other messages of the run do not disturb the comparison.
std::vector<std::string> rejectedMessages(const Rig& rig) {
    std::vector<std::string> out;
    for (auto& m : rig.messagesWritten())
        if (m.first == SQLUS_MSG_REJECTED) out.push_back(m.second);
    return out;
}

TEST(PartRejectRows, ReasonsCountsAndDumpContents) {
    datautiltest::DiagCapture diag;
    // A key beyond the first piece of a record in pieces: incomplete (2),
    // its further pieces dumped with it.
    const std::string head = "1", tail = "2,abc,def\n";
    // The first block carries only "1" and is tagged as having no record end; the next one brings
    // "2,abc,def\n". The key is thus cut in the middle of its number, and the dump must show the
    // joined "12,abc,def".
    const std::string pieces = partloadtest::block(0, SQLUS_TAG_NO_RECORD_END, int32_t(head.size()),
                                                   int32_t(head.size()), 0, 0, head) +
                               partloadtest::records(0, tail);
    // Six records in order: "1,a,x" is placed, "bad" is reason 1, the blank line reason 3, "2,c,x"
    // is placed, the record in pieces is reason 2, and "q,r,s" is reason 1 again. That makes 2
    // partitioned and 4 rejected.
    const std::string medium = partloadtest::records(0, "1,a,x\nbad,b,x\n   \n2,c,x\n") + pieces +
                               partloadtest::records(0, "q,r,s\n") + partloadtest::endMark(0);
    Rig rig({medium});
    ASSERT_EQ(rig.sa.openDumpFile(rig.dir.file("dump").c_str(), SQLU_DUMPFILE_OPEN_FLAGS, SQLU_DUMPFILE_MODE), 0);
    EXPECT_EQ(rig.sa.partitionLoop(), SQLUS_RR_END_OF_DATA);
    EXPECT_EQ(rig.sa.ca.sqlcode, SQLUS_WARN_REJECTED);
    EXPECT_EQ(rig.sa.rejected, 4u);
    EXPECT_EQ(rig.sa.partitioned, 2u);
    EXPECT_EQ(rejectedMessages(rig), (std::vector<std::string>{"1|1", "3|2", "2|3", "1|4"}))
        << "the second token counts rejected records, not records read";
    EXPECT_EQ(rig.dir.read("dump"), "bad,b,x\n   \n12,abc,def\nq,r,s\n")
        << "as read, one delimiter each, a record in pieces whole";
    struct stat st {};
    ASSERT_EQ(stat(rig.dir.file("dump").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PartRejectRows, DelimiterAddedOnlyWhenMissing) {
    datautiltest::DiagCapture diag;
    struct Case {
        std::string record;
        int32_t inputKind;
        uint32_t recordLength;
        std::string dumped;
    };
    // The delimiter is left out only for record input with a known length, where the length alone
    // separates the records; the same input with length 0 gets one like delimited data.
    const Case cases[] = {
        {"abc\n", 0, 0, "abc\n"},
        {"abc", 0, 0, "abc\n"},
        {"abc", SQLUS_INPUT_KIND_RECORDS, 3, "abc"},
        {"abc", SQLUS_INPUT_KIND_RECORDS, 0, "abc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record + " " + std::to_string(c.inputKind));
        // The medium holds nothing but an end mark, since the row is handed to handleRejectedRow
        // directly and no loop runs.
        Rig rig({partloadtest::endMark(0)});
        rig.sa.inputKindWord = c.inputKind;
        rig.sa.recordLength = c.recordLength;
        ASSERT_EQ(rig.sa.openDumpFile(rig.dir.file("d").c_str(), SQLU_DUMPFILE_OPEN_FLAGS, SQLU_DUMPFILE_MODE), 0);
        ASSERT_EQ(rig.sa.handleRejectedRow(reinterpret_cast<const uint8_t*>(c.record.data()),
                                           uint32_t(c.record.size()), SQLUS_REJECT_KEY),
                  0);
        EXPECT_EQ(rig.dir.read("d"), c.dumped);
    }
}

TEST(PartRejectRows, TheCountIsPrintedWhole) {
    datautiltest::DiagCapture diag;
    Rig rig({partloadtest::endMark(0)});
    // One below 2 to the power 32: the next rejection gives 4294967296, where a 32-bit count would
    // wrap to 0.
    rig.sa.rejected = 0xFFFFFFFFull;
    const uint8_t row[] = "x\n";
    // The length 2 leaves out the zero that ends the literal. No dump file was opened in this
    // test, and the call still has to count, write its message and return 0.
    ASSERT_EQ(rig.sa.handleRejectedRow(row, 2, SQLUS_REJECT_EMPTY), 0);
    EXPECT_EQ(rejectedMessages(rig), std::vector<std::string>{"3|4294967296"});
}

TEST(PartRejectRows, ADumpFileThatFailsRefusesTheRun) {
    datautiltest::DiagCapture diag;
    zqtest::ScratchFolder dir("partdump");
    const std::string victim = dir.write("victim", "keep");
    ASSERT_EQ(symlink(victim.c_str(), dir.file("link").c_str()), 0);
    struct Case {
        std::string name;
        const char* reason;
    };
    // Both names fail when the file is opened, the first for its missing folder, the second for
    // being a link, and both give reason 1.
    const Case cases[] = {{dir.file("no/such/dump"), "1"}, {dir.file("link"), "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig({partloadtest::endMark(0)});
        EXPECT_EQ(rig.sa.openDumpFile(c.name.c_str(), SQLU_DUMPFILE_OPEN_FLAGS, SQLU_DUMPFILE_MODE),
                  SQLUS_RC_DUMPFILE);
        EXPECT_EQ(rig.sa.ca.sqlcode, SQLUS_RC_DUMPFILE);
        EXPECT_EQ(rig.count(SQLUS_RC_DUMPFILE), 1);
        // "DUMPFILE|1|" is 11 characters long; what follows it in the message is not compared.
        for (auto& m : rig.messagesWritten())
            if (m.first == SQLUS_RC_DUMPFILE)
                EXPECT_EQ(m.second.substr(0, 11), std::string("DUMPFILE|") + c.reason + "|");
    }
    EXPECT_EQ(dir.read("victim"), "keep") << "a link is never followed";

    // A dump file that cannot take the record ends the loop with -3508: its
    // descriptor is swapped for one that only reads.
    Rig rig({partloadtest::records(0, "bad,b,x\n1,a,x\n") + partloadtest::endMark(0)});
    // This open also makes the file, which the read-only open below needs to find.
    ASSERT_EQ(rig.sa.openDumpFile(dir.file("d").c_str(), SQLU_DUMPFILE_OPEN_FLAGS, SQLU_DUMPFILE_MODE), 0);
    const int readOnly = open(dir.file("d").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    // dup2 keeps the descriptor's number, so the sub-agent goes on using dumpFile as before, but
    // each write to it now fails. The copy stays open after readOnly is closed.
    ASSERT_EQ(dup2(readOnly, rig.sa.dumpFile), rig.sa.dumpFile);
    close(readOnly);
    EXPECT_EQ(rig.sa.partitionLoop(), SQLUS_RC_DUMPFILE);
    EXPECT_EQ(rig.sa.ca.sqlcode, SQLUS_RC_DUMPFILE);
    // The bad record comes first and a good one follows: a loop that went on after the failed
    // write would have counted 1 here.
    EXPECT_EQ(rig.sa.partitioned, 0u) << "the run stops at the failing dump";
    // Reason 3 is the failed write, where the failed opens above gave reason 1.
    for (auto& m : rig.messagesWritten())
        if (m.first == SQLUS_RC_DUMPFILE) EXPECT_EQ(m.second.substr(0, 11), "DUMPFILE|3|");
}

}  // namespace

namespace {

// Describes a key by its place in the record, not by delimiters: positions count from 1, so
// position 4 with width 2 is the fourth and fifth byte. The width is that of the field read, the
// length that of the column.
sqlusPartCacheEntry positionalKey(int32_t type, int32_t position, int32_t width) {
    sqlusPartCacheEntry k;
    k.sqlType = type;
    k.typeClass = sqlusTypeClass(type);
    k.position = position;
    k.fieldWidth = width;
    k.length = type == 1 ? 4 : 20;
    k.flags = SQLUS_PCF_SET;
    return k;
}

// The positional readers' refusals: a partial record at the end of the data
// (reason 5) and a line whose length is not the one given (reason 4).
TEST(PartRejectRows, PositionalRecordsOfTheWrongLength) {
    datautiltest::DiagCapture diag;
    struct Case {
        bool lines;
        std::string data;
        std::string reasons;  // the -27930 tokens joined by ';'
        uint64_t partitioned;
    };
    // 15 bytes in records of 6 leave two whole records and the partial "003", reason 5. In the
    // second case lines of 5 are expected, and "01" has 2, reason 4; the reader goes on, so the
    // line after it is still placed.
    const Case cases[] = {
        {false, "001abc002def003", "5|1", 2},
        {true, "001ab\n01\n002cd\n", "4|1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        Rig rig({partloadtest::endMark(0)});
        std::vector<sqlusPartCacheEntry> keys = {positionalKey(1, 1, 3), positionalKey(256, 4, 2)};
        sqlusReaderSettings s;
        // For lines this is the length without the newline: "001ab" is 5.
        s.recordLength = c.lines ? 5 : 6;
        s.lengthGiven = c.lines ? 1 : 0;
        BufferTagMedia media({partloadtest::records(0, c.data) + partloadtest::endMark(0)});
        sqlusPositionalReader fixed;
        sqlusPositionalNewlineReader lines;
        // The cast gives both branches of the conditional one type. Both readers exist, but only
        // the chosen one is initialized, used and ended.
        sqlusReaderBase* reader = c.lines ? static_cast<sqlusReaderBase*>(&lines) : &fixed;
        ASSERT_EQ(c.lines ? lines.init(1, 4096, 2, s, rig.pool.pool) : fixed.init(1, 4096, 2, s, rig.pool.pool), 0);
        rig.sa.reader = reader;
        rig.sa.input = &media;
        rig.sa.keys = keys.data();
        // The key context has its own pointer to the reader, so it is changed together with
        // sa.reader; otherwise keys would still be looked up through the rig's own reader.
        rig.sa.keyContext.reader = reader;
        EXPECT_EQ(rig.sa.partitionLoop(), SQLUS_RR_END_OF_DATA);
        EXPECT_EQ(rig.sa.partitioned, c.partitioned);
        EXPECT_EQ(rig.sa.rejected, 1u);
        EXPECT_EQ(rejectedMessages(rig), std::vector<std::string>{c.reasons});
        EXPECT_EQ(reader->term(), 0);
    }
}

}  // namespace
