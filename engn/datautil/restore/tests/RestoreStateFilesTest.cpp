// The restore's state files on disk: the name rule, the ".BRG" record and
// its exports, the ".BRI" file through the agent's operations, the chain
// rules, and what a process killed while writing them leaves behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "forkedchildren.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "restorefiles.h"
#include "sqlubagt.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, just like an empty file, so tests check the
// size before they look at any byte.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Earlier content is dropped, and an empty vector leaves a file of zero bytes, which the empty
// ".BRI" case relies on.
void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads a number stored low byte first, so the bytes 02 01 00 00 give 0x0102. There is no range
// check: at + 3 must lie within the vector.
uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The length field bounds the text, which may hold 0xFF separators and need not end in a zero.
std::string tokens(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(ca.sqlerrml)); }

// A node folder with its SQLDBDIR and a database folder DB00007.
class RestoreStateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        node_ = scratch_.folder("NODE0000");
        fs::create_directories(node_ + "/SQLDBDIR");
        db_ = node_ + "/DB00007/";
        fs::create_directories(db_);
        std::strncpy(agent_.dbPath, db_.c_str(), sizeof agent_.dbPath - 1);
    }
    // Closes the ".BRI" handle the agent keeps between calls and frees its chain entries. A test
    // that points briEntries at its own array must therefore clear the pointer and count before it
    // ends.
    void TearDown() override {
        (void)sqludCloseBRIFile(&agent_);
        sqludFreeBRI(&agent_);
    }
    std::string brg() const { return node_ + "/SQLDBDIR/DB00007.BRG"; }
    std::string bri() const { return node_ + "/SQLDBDIR/DB00007.BRI"; }
    // A restore's list of three table spaces, the last not restored by this image.
    void threePools() {
        // The agent only borrows this vector's storage, so pools_ must not be resized while
        // agent_.rst.pools is in use.
        pools_.assign(3, SQLU_POOL_LIST_ENTRY{});
        for (int i = 0; i < 3; ++i) {
            pools_[i].poolId = int16_t(i);
            // These two values identify a table space and turn up as the low and high LSN parts of
            // its chain entry: table space 1 has 0x1001 and 8.
            pools_[i].value3 = 0x1000u + uint32_t(i);
            pools_[i].value4 = int16_t(7 + i);
        }
        pools_[1].state1 = 1;  // absent from the image: its identifiers stay the engine's
        // A table space marked this way gets no entry in a newly created ".BRI", so the three
        // listed here give two entries.
        pools_[2].notRestored = 1;
        agent_.rst.pools = pools_.data();
        agent_.rst.poolCount = 3;
        agent_.backupId = 1798454700;
        // The 15 bytes are the 14 digits and the closing zero.
        std::memcpy(agent_.identity.timestamp, "20261228104500", 15);
    }
    zqtest::ScratchFolder scratch_{"restorestate"};
    std::string node_, db_;
    SQLU_BAGT_CB agent_;
    std::vector<SQLU_POOL_LIST_ENTRY> pools_;
};

TEST(RestoreStateFileNames, OnePathGivesTwoNamesThatDifferOnlyInTheSuffix) {
    struct Case {
        const char* dbPath;
        const char* expected;
    } cases[] = {
        {"/i/inst/NODE0000/DB00007/", "/i/inst/NODE0000/SQLDBDIR/DB00007"},
        {"/i/inst/NODE0000/DB00007", "/i/inst/NODE0000/SQLDBDIR/DB00007"},
        {"/i/inst/NODE0003/DB00012//", "/i/inst/NODE0003/SQLDBDIR/DB00012"},
        {"\\i\\inst\\NODE0000\\DB00007\\", "\\i\\inst\\NODE0000\\SQLDBDIR/DB00007"},
    };
    // The paths end in one separator, none, two, or a backslash, and each still yields the
    // database folder's name beside SQLDBDIR. In the backslash case the separators already in the
    // path stay, while the one put before the name is a forward slash.
    for (const Case& c : cases) {
        char brg[SQLUD_PATH_SIZE], bri[SQLUD_PATH_SIZE];
        ASSERT_EQ(sqludBuildRestoreFilePath(brg, ".BRG", c.dbPath), 0) << c.dbPath;
        ASSERT_EQ(sqludBuildRestoreFilePath(bri, ".BRI", c.dbPath), 0) << c.dbPath;
        EXPECT_EQ(std::string(brg), std::string(c.expected) + ".BRG");
        EXPECT_EQ(std::string(bri), std::string(c.expected) + ".BRI");
    }
    char out[SQLUD_PATH_SIZE];
    // An empty path and one with a 300-character folder are answered with a nonzero code.
    EXPECT_NE(sqludBuildRestoreFilePath(out, ".BRG", ""), 0);
    EXPECT_NE(sqludBuildRestoreFilePath(out, ".BRG", ("/" + std::string(300, 'a') + "/DB00001").c_str()), 0);
}

TEST_F(RestoreStateFiles, TheAgentBuildsItsPathsOnceAndReusesThem) {
    ASSERT_EQ(sqludBuildBRGPath(&agent_), 0);
    ASSERT_EQ(sqludBuildBRIPath(&agent_), 0);
    EXPECT_EQ(std::string(agent_.rst.brgPath), brg());
    EXPECT_EQ(std::string(agent_.rst.briPath), bri());
    // Changing the database path afterwards has no effect, because the path built first is kept in
    // the agent. An agent used for another database would still address the first one's files.
    std::strcpy(agent_.dbPath, "/elsewhere/NODE0000/DB00001/");
    ASSERT_EQ(sqludBuildBRGPath(&agent_), 0);
    EXPECT_EQ(std::string(agent_.rst.brgPath), brg());
}

TEST_F(RestoreStateFiles, BrgRecordIsWrittenWholeAndItsFlagReadBack) {
    // The start value 99 makes sure that the 0 checked below was written by the call.
    uint32_t flag = 99;
    EXPECT_EQ(sqlubrfg(nullptr, db_.c_str(), &flag), 0);
    EXPECT_EQ(flag, 0u) << "no file: flag 0";
    sqlca ca{};
    ASSERT_EQ(sqludCreateBRGFile(db_.c_str(), "SAMPLE", &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0);
    const std::vector<uint8_t> bytes = readAll(brg());
    ASSERT_EQ(bytes.size(), SQLUD_BRG_SIZE);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data()), "SAMPLE");
    // The path follows at +9, behind eight characters of name and their closing zero. It keeps the
    // trailing slash it was given.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 9)), db_);
    // The 16-bit word at +264 is put together low byte first.
    EXPECT_EQ(bytes[264] | bytes[265] << 8, 2);
    struct stat st{};
    ASSERT_EQ(::stat(brg().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(sqlubrfg(nullptr, db_.c_str(), &flag), 0);
    EXPECT_EQ(flag, uint32_t(SQLUD_BRG_IN_PROGRESS));
    // A second create replaces the record, it does not append to it.
    ASSERT_EQ(sqludCreateBRGFile(db_.c_str(), "OTHER", &ca), 0);
    EXPECT_EQ(readAll(brg()).size(), SQLUD_BRG_SIZE);
    // sqlubrde takes both files; a second call finds nothing and succeeds.
    writeAll(bri(), std::vector<uint8_t>(176));
    EXPECT_EQ(sqlubrde(nullptr, db_.c_str()), 0);
    EXPECT_FALSE(fs::exists(brg()));
    EXPECT_FALSE(fs::exists(bri()));
    EXPECT_EQ(sqlubrde(nullptr, db_.c_str()), 0);
}

TEST_F(RestoreStateFiles, BrgFailuresAreReportedWithTheirCodes) {
    // No SQLDBDIR: the create fails with -2024 and ".BRG".
    fs::remove_all(node_ + "/SQLDBDIR");
    sqlca ca{};
    EXPECT_NE(sqludCreateBRGFile(db_.c_str(), "SAMPLE", &ca), 0);
    EXPECT_EQ(ca.sqlcode, -2024);
    // The tokens are a reason, a 0xFF byte and the file's suffix. Only the part after the
    // separator is compared, so the test does not depend on the reason.
    const std::string t = tokens(ca);
    ASSERT_NE(t.find('\xFF'), std::string::npos);
    EXPECT_EQ(t.substr(t.find('\xFF') + 1), ".BRG");
    // A short record is a failed read.
    fs::create_directories(node_ + "/SQLDBDIR");
    // Every byte is 2, the value the flag word has in a good record, so the read must fail on the
    // length and not on the content.
    writeAll(brg(), std::vector<uint8_t>(100, 2));
    uint32_t flag = 0;
    EXPECT_EQ(sqlubrfg(nullptr, db_.c_str(), &flag), -1120);
    // The agent's delete of a missing file is warning 2521 with ".BRG".
    EXPECT_EQ(sqludDeleteBRGFile(&agent_), 0);
    EXPECT_EQ(sqludDeleteBRGFile(&agent_), 2521);
    EXPECT_EQ(agent_.errorRecord.ca.sqlcode, 2521);
    EXPECT_NE(tokens(agent_.errorRecord.ca).find(".BRG"), std::string::npos);
}

TEST_F(RestoreStateFiles, BriMissingOrEmptyIsAbsent) {
    EXPECT_EQ(sqludReadBRIFile(&agent_), 0);
    EXPECT_EQ(agent_.rst.found, 0);
    EXPECT_FALSE(fs::exists(bri())) << "a read without the incremental bits creates nothing";
    // The handle is kept between calls, so it is closed here to make the next read open the file
    // written below.
    ASSERT_EQ(sqludCloseBRIFile(&agent_), 0);
    writeAll(bri(), {});
    EXPECT_EQ(sqludReadBRIFile(&agent_), 0);
    EXPECT_EQ(agent_.rst.found, 0);
    // A file of zero bytes counts as no chain, not as a damaged one, and so leaves no error in the
    // record.
    EXPECT_EQ(agent_.errorRecord.ca.sqlcode, 0);
    // The handle is kept: a second open answers the same one.
    const SQLO_FHANDLE kept = agent_.rst.briHandle;
    EXPECT_NE(kept, -1);
    EXPECT_EQ(sqludOpenBRIFile(&agent_), 0);
    EXPECT_EQ(agent_.rst.briHandle, kept);
}

TEST_F(RestoreStateFiles, BriWithCountZeroIs176Bytes) {
    // No table spaces are listed, so the file is the 176-byte header alone, and no file with the
    // suffix ".new" may be left beside it.
    agent_.restore.incrementalBits = 1;
    ASSERT_EQ(sqludCreateBRIFile(&agent_), 0);
    EXPECT_EQ(readAll(bri()).size(), 176u);
    EXPECT_FALSE(fs::exists(bri() + ".new"));
}

TEST_F(RestoreStateFiles, BriIsCreatedUpdatedAndReadBackFieldByField) {
    threePools();
    agent_.restore.incrementalBits = 1;
    agent_.restore.restoreType = 0;
    // The values differ from each other so that a field stored at the wrong offset shows up in the
    // checks below.
    agent_.rst.restoreTime = 1798460000;
    agent_.rst.optionsWord = 1;
    agent_.rst.furtherWord = 0xABCD;
    ASSERT_EQ(sqludCreateBRIFile(&agent_), 0);
    std::vector<uint8_t> bytes = readAll(bri());
    // Two of the three table spaces get an entry of 52 bytes behind the 176-byte header, 280 bytes
    // in all.
    ASSERT_EQ(bytes.size(), 176u + 2 * 52);
    EXPECT_EQ(u32At(bytes, 0x00), 1798460000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 4), 14), "20261228104500");
    EXPECT_EQ(u32At(bytes, 0x14), 1u);
    EXPECT_EQ(u32At(bytes, 0x1C), 1u);
    EXPECT_EQ(u32At(bytes, 0x20), 0xABCDu);
    // The count is the last word of the header: 0xAC is 172, and the entries start at 176.
    EXPECT_EQ(u32At(bytes, 0xAC), 2u);
    // Entry 0 holds its data in the image: the restore's backup id and 1.
    EXPECT_EQ(bytes[176] | bytes[177] << 8, 0);
    EXPECT_EQ(u32At(bytes, 176 + 2), 0x1000u);
    EXPECT_EQ(u32At(bytes, 176 + 0x0C), 1798454700u);
    EXPECT_EQ(bytes[176 + 0x1C], 1);
    EXPECT_EQ(bytes[176 + 52 + 0x1C], 0) << "absent from the image";
    // Both ways linked in memory.
    ASSERT_NE(pools_[0].chainEntry, nullptr);
    // Table space and chain entry point at each other, so code holding either one can reach the
    // other. The table space left out of the chain has a null pointer, which callers must expect.
    EXPECT_EQ(static_cast<SQLUD_BRI_ENTRY*>(pools_[0].chainEntry)->link, &pools_[0]);
    EXPECT_EQ(pools_[2].chainEntry, nullptr);

    const uint32_t values[3] = {11, 12, 13};
    // This changes the entries in memory only; the file follows with sqludUpdateBRIFile. The error
    // record is set in between because the update copies it into the header.
    sqludUpdateBriEntries(&agent_, 1798455555, 1, 0x2222, 3, values);
    agent_.errorRecord.ca.sqlcode = 2520;
    ASSERT_EQ(sqludUpdateBRIFile(&agent_), 0);
    bytes = readAll(bri());
    ASSERT_EQ(bytes.size(), 176u + 2 * 52);
    // In memory these links are set, but a pointer means nothing to the next process, so the file
    // holds zero in their place.
    for (int e = 0; e < 2; ++e) EXPECT_EQ(u32At(bytes, 176 + 52 * e + 0x10), 0u) << "link word on disk";
    // The sqlca starts at 0x24, and its sqlcode follows an 8-byte eye-catcher and a 4-byte length,
    // which puts it at +12, byte 48 of the file.
    EXPECT_EQ(u32At(bytes, 0x24 + 12), 2520u) << "the last sqlca";
    EXPECT_EQ(u32At(bytes, 176 + 0x14), 1798455555u);
    EXPECT_EQ(u32At(bytes, 176 + 0x28), 11u);

    // A second control block does the reading, so the values compared come from the file and not
    // from the agent that wrote it.
    SQLU_BAGT_CB reader;
    std::strcpy(reader.dbPath, agent_.dbPath);
    ASSERT_EQ(sqludReadBRIFile(&reader), 0);
    EXPECT_EQ(reader.rst.found, 1);
    ASSERT_EQ(reader.rst.briCount, 2u);
    EXPECT_EQ(reader.rst.briHeader.restoreTime, 1798460000u);
    EXPECT_EQ(reader.rst.briHeader.lastCa.sqlcode, 2520);
    EXPECT_EQ(reader.rst.briEntries[1].poolId, 1);
    // Table space 1 was listed with 7 + 1 as its high part.
    EXPECT_EQ(reader.rst.briEntries[1].lsnHigh, 8);
    EXPECT_EQ(reader.rst.briEntries[0].imageLsnLow, 0x2222u);
    EXPECT_EQ(reader.rst.briEntries[0].agentValues[2], 13u);
    EXPECT_EQ(reader.rst.briEntries[0].link, nullptr);
    (void)sqludCloseBRIFile(&reader);
    // TearDown looks after agent_ only, so this reader's handle and entries are released here.
    sqludFreeBRI(&reader);

    ASSERT_EQ(sqludDeleteBRIFile(&agent_), 0);
    EXPECT_FALSE(fs::exists(bri()));
    EXPECT_EQ(sqludDeleteBRIFile(&agent_), 2521);
}

TEST_F(RestoreStateFiles, BriWhoseCountPassesItsSizeIsAReadFailure) {
    // A count n needs 176 + 52 * n bytes: one entry needs 228 where 176 are there, two need 280
    // where 248 are there. For 0xFFFFFFFF the sum taken in 32 bits wraps round to 124, which would
    // seem to fit the 228-byte file, so the size check must not be done in 32 bits.
    struct Case {
        const char* what;
        size_t size;
        uint32_t count;
    } cases[] = {
        {"one entry promised, none there", 176, 1},
        {"a torn last entry", 176 + 52 + 20, 2},
        {"a count near 2^32", 176 + 52, 0xFFFFFFFFu},
        {"shorter than the header", 100, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a new agent, so neither a kept handle nor the error state of the case
        // before can affect the result.
        SQLU_BAGT_CB agent;
        std::strcpy(agent.dbPath, db_.c_str());
        std::vector<uint8_t> bytes(c.size);
        // The 100-byte file ends before the count at 0xAC, so there is nowhere to store one.
        if (c.size >= 176)
            for (int i = 0; i < 4; ++i) bytes[0xAC + i] = uint8_t(c.count >> (8 * i));
        writeAll(bri(), bytes);
        EXPECT_EQ(sqludReadBRIFile(&agent), -2024) << c.what;
        EXPECT_EQ(agent.state, 2) << c.what;
        EXPECT_NE(tokens(agent.errorRecord.ca).find(".BRI"), std::string::npos) << c.what;
        EXPECT_EQ(agent.rst.briEntries, nullptr) << c.what;
        (void)sqludCloseBRIFile(&agent);
    }
}

// Stands in for the engine's lookup of a table space's identifiers. The context is a table of full
// id, last id and state, indexed by pool id without a range check, so it needs a row for each
// chain entry.
int fixedIds(void* context, uint16_t poolId, uint32_t* fullId, uint32_t* lastId, uint32_t* state) {
    const auto* table = static_cast<const std::vector<std::array<uint32_t, 3>>*>(context);
    *fullId = (*table)[poolId][0];
    *lastId = (*table)[poolId][1];
    *state = (*table)[poolId][2];
    return 0;
}

TEST_F(RestoreStateFiles, ChainIsCompleteOnlyWhenEveryEntryHasItsIdentifiers) {
    // The entries live on the stack and the agent only borrows them, which is why the pointer and
    // count are cleared at the end, before TearDown frees the chain.
    SQLUD_BRI_ENTRY entries[2];
    entries[0].poolId = 0, entries[0].fullBackupId = 100, entries[0].lastBackupId = 110;
    entries[1].poolId = 1, entries[1].fullBackupId = 200, entries[1].lastBackupId = 220;
    agent_.rst.found = 1;
    agent_.rst.briEntries = entries;
    agent_.rst.briCount = 2;
    std::memcpy(agent_.rst.briHeader.timestamp, "20261228104500", 14);
    struct Case {
        const char* what;
        const char* image;
        std::vector<std::array<uint32_t, 3>> ids;
        int complete;
    } cases[] = {
        {"all match", "20261228104500", {{100, 110, 0}, {200, 220, 0}}, 1},
        {"one mismatch", "20261228104500", {{100, 110, 0}, {200, 221, 0}}, 0},
        {"mismatch in a table space of state 0x40", "20261228104500", {{100, 110, 0}, {1, 2, 0x40}}, 1},
        {"another image", "20261228110000", {{100, 110, 0}, {200, 220, 0}}, 0},
    };
    // One differing identifier, 221 against 220, is enough to make the chain incomplete, unless
    // the table space is in state 0x40. An image with another timestamp gives 0 even though all
    // identifiers match. The answer is both returned and kept in agent_.rst.complete.
    for (const Case& c : cases) {
        EXPECT_EQ(sqludChainComplete(&agent_, c.image, fixedIds, const_cast<void*>(static_cast<const void*>(&c.ids))),
                  c.complete)
            << c.what;
        EXPECT_EQ(agent_.rst.complete, c.complete) << c.what;
    }
    // While the chain is being created the answer is 0 even with the identifiers that matched
    // before.
    agent_.rst.creating = 1;
    EXPECT_EQ(sqludChainComplete(&agent_, "20261228104500", fixedIds, &cases[0].ids), 0) << "the first image";
    // With no chain found there is nothing to compare, so even the mismatching set gives 1.
    agent_.rst.creating = agent_.rst.found = 0;
    EXPECT_EQ(sqludChainComplete(&agent_, "20261228104500", fixedIds, &cases[1].ids), 1) << "no chain";
    agent_.rst.briEntries = nullptr;
    agent_.rst.briCount = 0;
}

TEST_F(RestoreStateFiles, KilledAfterTheBrgSyncLeavesTheFlagForTheNextRun) {
    const std::vector<int> ended = zqtest::inChildren({[&] {
        // The kill point is set inside the child, so only that process ends there. The parent sees
        // nothing of the child's memory and judges by the file alone.
        kvtKillPointSet("restore.brg", 1);
        sqlca ca{};
        (void)sqludCreateBRGFile(db_.c_str(), "SAMPLE", &ca);
        return 0;  // not reached
    }});
    // This status shows that the kill point was reached; a child that ran to its end would report
    // 0.
    ASSERT_EQ(ended.at(0), KVT_KILLPOINT_STATUS);
    uint32_t flag = 0;
    ASSERT_EQ(sqlubrfg(nullptr, db_.c_str(), &flag), 0);
    EXPECT_EQ(flag & SQLUD_BRG_IN_PROGRESS, uint32_t(SQLUD_BRG_IN_PROGRESS));
}

TEST_F(RestoreStateFiles, KilledDuringABriUpdateLeavesTheLastWholeFile) {
    threePools();
    agent_.restore.incrementalBits = 1;
    ASSERT_EQ(sqludCreateBRIFile(&agent_), 0);
    const std::vector<uint8_t> before = readAll(bri());
    const std::vector<int> ended = zqtest::inChildren({[&] {
        kvtKillPointSet("restore.bri", 1);
        // The child changes its own copy of the agent. Had its update reached the file, the header
        // read back below would hold -2025 and not 0.
        agent_.errorRecord.ca.sqlcode = -2025;
        (void)sqludUpdateBRIFile(&agent_);
        return 0;
    }});
    ASSERT_EQ(ended.at(0), KVT_KILLPOINT_STATUS);
    // The whole content is compared, so a partly written update would be noticed as well as a
    // finished one.
    EXPECT_EQ(readAll(bri()), before);
    SQLU_BAGT_CB next;
    std::strcpy(next.dbPath, db_.c_str());
    ASSERT_EQ(sqludReadBRIFile(&next), 0);
    EXPECT_EQ(next.rst.found, 1);
    EXPECT_EQ(next.rst.briCount, 2u);
    EXPECT_EQ(next.rst.briHeader.lastCa.sqlcode, 0);
    (void)sqludCloseBRIFile(&next);
    sqludFreeBRI(&next);
}

TEST(RestoreStateSqlca, FillSqlcaPutsReasonSeparatorAndText) {
    sqlca ca{};
    sqludFillSqlca(&ca, -2024, int32_t(SQLO_NOT_FOUND), ".BRI", 2311);
    EXPECT_EQ(ca.sqlcode, -2024);
    // The reason appears as decimal text, so 0x0A gives the characters 10, followed by the 0xFF
    // byte and the suffix.
    EXPECT_EQ(tokens(ca), std::to_string(0x0A) + '\xFF' + ".BRI");
}

}  // namespace
