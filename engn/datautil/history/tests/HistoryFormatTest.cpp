// The history file's text: the header, the entry lines, their sizes and
// checksums, and damaged bytes (`ctest -R HistoryFormat`).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "ScratchFolder.h"
#include "historysupport.h"
#include "kvtnumbers.h"
#include "sqluhist.h"

using namespace historytest;

namespace {

// Pins the history file down to its bytes: tests write entries through the library, then check
// columns and sizes, or change single bytes and read the file again. The header is four lines of
// 257 bytes (255 characters and "\r\n"), 1028 in all, and an entry starts with three such lines,
// 771 bytes, followed by the optional parts it has. `insertAll` writes and commits, `bytesOf` and
// `writeBytes` work on the raw bytes, and `headerOfFile` and `entriesOfFile` read them back
// without the repair that an open would make. Header and entries carry separate checksums.
class HistoryFormat : public ::testing::Test {
protected:
    zqtest::ScratchFolder scratch{"history-format"};
    std::string folder = scratch.folder("db") + "/";
    std::string file = folder + SQLUH_FILE_NAME;

    // Appends the entries to a new history file (committed).
    void insertAll(std::initializer_list<Values> values) {
        SQLUH_HANDLE* h = nullptr;
        // One open and one commit serve the whole list, unlike the single inserts, which commit
        // one by one.
        ASSERT_GE(sqluhOpen(&h, folder.c_str()), 0);
        for (const Values& v : values) {
            Entry e(v);
            ASSERT_EQ(sqluhInsert(h, e.get()), 0);
        }
        ASSERT_EQ(sqluhClose(&h, 1), 0);
    }
};

TEST_F(HistoryFormat, AnEmptyFileIsOneHeaderThatReadsBackAsNew) {
    ASSERT_EQ(sqluhct2(folder.c_str()), 0);
    const std::string bytes = bytesOf(file);
    ASSERT_EQ(bytes.size(), 1028u);
    EXPECT_EQ(bytes.substr(132, 1), " ");
    EXPECT_EQ(bytes.substr(134, 8), "08010500");
    EXPECT_EQ(bytes.substr(143, 8), "00000001");
    EXPECT_EQ(bytes.substr(152, 14), "00000101000000");
    // Line ends fall at 255, 512, 769 and 1026.
    for (size_t line = 0; line < 4; ++line) EXPECT_EQ(bytes.substr(line * 257 + 255, 2), "\r\n");
    int rc = 0;
    const SQLUH_FILE_HEADER h = headerOfFile(file, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(h.status, ' ');
    EXPECT_EQ(h.nextSeq, 1u);
    EXPECT_EQ(h.entryCount, 0u);
    EXPECT_EQ(std::string(h.backupTime, 14), "00000101000000");
    EXPECT_EQ(bytesOf(folder + SQLUH_COPY_NAME), bytes);
}

TEST_F(HistoryFormat, EntrySizesFollowTheirFields) {
    struct Case {
        const char* what;
        Values values;
        uint32_t size;
    } cases[] = {
        {"nothing but the three lines", {}, 771},
        {"a table name without qualifier", {.tableName = "ORDERS"}, 771 + 6 + 4},
        {"a location", {.location = "/backups/one"}, 771 + 257},
        {"two table spaces", {.tablespaces = {"USERSPACE1", "TS2"}}, 771 + 21 + 14},
        {"a failed event", {.failed = true}, 771 + 195},
        {"a command of 255", {.command = std::string(255, 'c')}, 771 + 257},
        {"a command of 256", {.command = std::string(256, 'c')}, 771 + 260},
        {"a command of 1", {.command = "x"}, 771 + 3},
    };
    for (const Case& c : cases) {
        // Without this the entry would be appended to that of the case before and the file size
        // would not fit.
        std::filesystem::remove(file);
        std::filesystem::remove(folder + SQLUH_COPY_NAME);
        insertAll({c.values});
        const auto entries = entriesOfFile(file);
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_EQ(entries[0].size, c.size) << c.what;
        // The size an entry states must be the bytes it takes, because a reader finds the next
        // entry by it.
        EXPECT_EQ(bytesOf(file).size(), 1028 + c.size) << c.what;
    }
}

TEST_F(HistoryFormat, AnEntryReadsBackAsWritten) {
    insertAll({{.operation = 'L', .object = 'T', .operationType = 'R', .status = 'N', .deviceType = 'L',
                .objectPart = "20261228101112003", .endTime = "20261228101500", .firstLog = "S0000001.LOG",
                .lastLog = "S0000002.LOG", .identifier = "ID", .qualifier = "KVTUSER ", .tableName = "ORDERS",
                .location = "/data/orders.del", .comment = "KVT", .command = std::string(600, 'q'),
                .tablespaces = {"USERSPACE1", "TS_A", "TS_B"}, .failed = true}});
    const auto entries = entriesOfFile(file);
    ASSERT_EQ(entries.size(), 1u);
    const Read& r = entries[0];
    EXPECT_EQ(r.sequence, 1u);
    EXPECT_EQ(r.operation, 'L');
    EXPECT_EQ(r.status, 'N');
    EXPECT_EQ(r.deviceType, 'L');
    EXPECT_EQ(r.objectPart, "20261228101112003");
    EXPECT_EQ(r.endTime, "20261228101500");
    // The trailing blank is part of the qualifier and has to survive.
    EXPECT_EQ(r.qualifier, "KVTUSER ");
    EXPECT_EQ(r.tableName, "ORDERS");
    EXPECT_EQ(r.location, "/data/orders.del");
    // Longer than two lines: stored as 255 + 255 + 90 characters and joined again without the line
    // ends.
    EXPECT_EQ(r.command, std::string(600, 'q'));
    EXPECT_EQ(r.tablespaces, (std::vector<std::string>{"USERSPACE1", "TS_A", "TS_B"}));
    const SQLUH_FILE_HEADER h = headerOfFile(file);
    EXPECT_EQ(h.maxTablespaces, 3u);
    EXPECT_EQ(h.maxCommandLength, 600u);
    EXPECT_EQ(h.firstSeq, 1u);
    EXPECT_EQ(h.lastSeq, 1u);
    EXPECT_EQ(h.nextSeq, 2u);
}

TEST_F(HistoryFormat, AnEmptyObjectPartIsWrittenAsTheNoTimeAndReadAsEmpty) {
    insertAll({{.objectPart = "", .endTime = ""}});
    const std::string bytes = bytesOf(file);
    EXPECT_EQ(bytes.substr(1028 + 257 + 6, 17), "00000101000000   ");
    // An empty text field in this line is a "-" filled up to its 12 columns, so that the columns
    // after it stay in place.
    EXPECT_EQ(bytes.substr(1028 + 257 + 39, 12), "-           ");
    const auto entries = entriesOfFile(file);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].objectPart, "");
    EXPECT_EQ(entries[0].endTime, "");
}

TEST_F(HistoryFormat, ALineTwoFieldIsItsTokenWithoutBlanksAround) {
    insertAll({{.firstLog = "S0000001.LOG", .identifier = "ID7"}});
    std::string bytes = bytesOf(file);
    // "ID7" at column 78 of line 2 becomes "  ID7", a "-" field "   -":
    // blanks replace blanks, so only the checksum's word sums change.
    const size_t two = 1028 + 257;
    std::string moved = bytes;
    moved.replace(two + 78, 5, "  ID7");
    moved.replace(two + 52, 4, "   -");
    uint32_t sum = uint32_t(std::stoul(bytes.substr(1028, 8), nullptr, 16));
    // Starts at 8 because the first 8 bytes hold the checksum itself. XOR takes the old byte out
    // and puts the new one in, in its place in the word: the 'I' (0x49) turned blank (0x20) at 257
    // + 78 = 335 gives 0x69, and 335 % 4 = 3 shifts it by 24.
    for (size_t i = 8; i < 771; ++i) {
        const size_t offset = i;
        sum ^= (uint32_t(uint8_t(bytes[1028 + i])) ^ uint32_t(uint8_t(moved[1028 + i]))) << (8 * (offset % 4));
    }
    char stamp[9];
    std::snprintf(stamp, sizeof stamp, "%8.8X", sum);
    moved.replace(1028, 8, stamp);
    writeBytes(file, moved);
    const auto entries = entriesOfFile(file);
    ASSERT_EQ(entries.size(), 1u);
    SQLO_FHANDLE f = -1;
    ASSERT_EQ(sqloopenp(file.c_str(), SQLO_OPEN_READ, 0, &f), 0);
    SQLUH_ENTRY_DATA* data = nullptr;
    ASSERT_EQ(sqluhAllocEntryData(&data, nullptr, 2, 1, 10), 0);
    SQLUH_ENTRY entry{};
    entry.data = data;
    SQLUH_READ_BUFFER buffer{};
    uint32_t flags = 0;
    // Leaves the file where sqluhReadEntry finds the first entry.
    ASSERT_EQ(sqluhRewind(f), 0);
    EXPECT_EQ(sqluhReadEntry(f, &entry, &buffer, nullptr, nullptr, nullptr, nullptr, &flags), 0);
    EXPECT_STREQ(data->identifier.buffer, "ID7");
    // The "-" moved to the end of its field still means empty, not a log of that name.
    EXPECT_STREQ(data->lastLog.buffer, "");
    EXPECT_STREQ(data->firstLog.buffer, "S0000001.LOG");
    // The read buffer is separate from the entry data and is freed on its own.
    sqluhFreeReadBuffer(&buffer);
    sqluhFreeEntryData(&data);
    (void)sqloclose(f);
}

TEST_F(HistoryFormat, MoreTableSpacesThanRoomGive2165TheFirstNamesAndTheCount) {
    insertAll({{.tablespaces = {"ONE", "TWO", "THREE"}}});
    SQLO_FHANDLE f = -1;
    ASSERT_EQ(sqloopenp(file.c_str(), SQLO_OPEN_READ, 0, &f), 0);
    // Room for two names where the entry has three. The entry is still delivered, and the full
    // count tells the caller how much room a second try needs.
    const auto entries = readEntries(f, 2);
    (void)sqloclose(f);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].rc, SQLUH_RC_TS_TRUNCATED);
    EXPECT_EQ(entries[0].tablespaceCount, 3u);
    EXPECT_EQ(entries[0].tablespaces, (std::vector<std::string>{"ONE", "TWO"}));
}

TEST_F(HistoryFormat, AHandChangedByteFailsItsChecksum) {
    insertAll({{.tableName = "ORDERS"}});
    const std::string good = bytesOf(file);
    struct Case {
        const char* what;
        size_t at;
        char to;
    } cases[] = {
        {"the header's status", 132, 'P'},
        {"a header counter", 100, 'F'},
        {"the entry's status", 1028 + 41, 'I'},
        {"the entry's table name", 1028 + 771 + 2, 'X'},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        bad[c.at] = c.to;
        writeBytes(file, bad);
        int rc = 0;
        (void)headerOfFile(file, &rc);
        int endRc = 0;
        const auto entries = entriesOfFile(file, &endRc);
        const bool inHeader = c.at < 1028;
        // The two checksums fail independently: with a bad header the entry still reads and the
        // file ends normally, with a bad entry the header is still good.
        EXPECT_EQ(rc, inHeader ? SQLUH_RC_FILE_UNUSABLE : 0) << c.what;
        EXPECT_EQ(endRc, inHeader ? SQLO_END_OF_FILE : SQLUH_RC_FILE_UNUSABLE) << c.what;
        EXPECT_EQ(entries.size(), inHeader ? 1u : 0u) << c.what;
    }
}

TEST_F(HistoryFormat, TruncatedAndHostileEntriesAreDamageNeverAReadPastTheFile) {
    insertAll({{.command = "run", .tablespaces = {"A"}}});
    const std::string good = bytesOf(file);
    auto withField = [&](size_t at, const char* digits) {
        std::string bad = good;
        std::memcpy(bad.data() + at, digits, std::strlen(digits));
        return bad;
    };
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut inside line 1", good.substr(0, 1028 + 100)},
        {"cut inside the body", good.substr(0, good.size() - 3)},
        {"a size beyond the file", withField(1028 + 23, "7FFFFFFF")},
        {"a size below its fields", withField(1028 + 23, "00000010")},
        {"a huge table-space count", withField(1028 + 79, "0FFFFFFF")},
        {"a huge command length", withField(1028 + 97, "FFFFFFF0")},
        {"an error line of another length", withField(1028 + 88, "00000005")},
        {"a letter for a digit", withField(1028 + 14, "0000000G")},
    };
    for (const Case& c : cases) {
        writeBytes(file, c.bytes);
        int endRc = 0;
        const auto entries = entriesOfFile(file, &endRc);
        EXPECT_TRUE(entries.empty()) << c.what;
        EXPECT_EQ(endRc, SQLUH_RC_FILE_UNUSABLE) << c.what;
    }
}

TEST_F(HistoryFormat, AZeroByteInATextIsDamageEvenUnderAGoodChecksum) {
    insertAll({{.comment = "KVT", .command = "a command"}});
    std::string bytes = bytesOf(file);
    const size_t at = 1028 + 771 + 2;  // inside the command text
    // The byte becomes zero and the entry's checksum follows it.
    uint32_t sum = uint32_t(std::stoul(bytes.substr(1028, 8), nullptr, 16));
    const size_t offset = at - 1028;
    // Must come before the byte is overwritten, since it needs the old value. XOR with zero
    // changes nothing, so taking the old byte out is enough: 'c' (0x63) at offset 773, 773 % 4 =
    // 1, is removed as 0x6300.
    sum ^= uint32_t(uint8_t(bytes[at])) << (8 * (offset % 4));
    bytes[at] = 0;
    char stamp[9];
    std::snprintf(stamp, sizeof stamp, "%8.8X", sum);
    bytes.replace(1028, 8, stamp);
    writeBytes(file, bytes);
    int endRc = 0;
    // The texts are handed out as C strings, which would end early at the zero, so the entry is
    // refused although its checksum fits.
    EXPECT_TRUE(entriesOfFile(file, &endRc).empty());
    EXPECT_EQ(endRc, SQLUH_RC_FILE_UNUSABLE);
}

TEST_F(HistoryFormat, TheChecksumIsTheXorOfLittleEndianWords) {
    const uint8_t bytes[] = {1, 0, 0, 0, 0, 2, 0, 0, 0xFF, 0x10};
    EXPECT_EQ(sqluhChecksum(bytes, 4), 1u);
    // The second word is 0x200, as its 2 is in the second-lowest byte: 1 ^ 0x200 = 0x201.
    EXPECT_EQ(sqluhChecksum(bytes, 8), 0x00000201u);
    // The bytes FF 10 and two zeros make 0x10FF, which gives 0x12FE.
    EXPECT_EQ(sqluhChecksum(bytes, 10), 0x00000201u ^ 0x10FFu);  // the last word completed with zero bytes
    // Eight '0' characters are two equal words, 0x30303030, which cancel out.
    EXPECT_EQ(sqluhChecksum("00000000", 8), 0u);
}

}  // namespace
