// The load's and the unload's history entries on an engine agent of a
// page-store database: keys, locations per media type, the entry id record
// and its commit (`ctest -R LoadHistory`).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "historysupport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlu.h"
#include "sqluhist.h"
#include "sqluvhf.h"

using namespace historytest;

namespace {

// A media list of `type` over locations.
class Media {
public:
    // Fills the target member that belongs to the media letter. The list points into this object's
    // own vectors and strings, so the object must outlive each use of get(), and a copy would
    // still point into the one it was made from.
    Media(char type, const std::vector<std::string>& locations) {
        list_.media_type = type;
        // Types 'A' and 'I' are built from no locations and so carry 0 sessions; the load still
        // writes one entry for them.
        list_.sessions = int32_t(locations.size());
        if (type == 'C' || type == 'S') {
            long_.resize(locations.size());
            for (size_t i = 0; i < locations.size(); ++i)
                std::snprintf(long_[i].location_entry, sizeof long_[i].location_entry, "%s", locations[i].c_str());
            list_.target.location = long_.data();
        } else if (type == 'O') {
            // The vendor entry is laid out by hand: the library text starts at byte 4 and the
            // options at byte 264, each with at most 255 characters and a terminator. The bytes in
            // between stay zero. Both locations must be given, as at() throws otherwise.
            vendor_.assign(528, 0);
            std::snprintf(vendor_.data() + 4, 256, "%s", locations.at(0).c_str());
            std::snprintf(vendor_.data() + 264, 256, "%s", locations.at(1).c_str());
            list_.target.other = vendor_.data();
        } else if (type == 'Q') {
            // The text is stored first, because the statement entry keeps a pointer to it. Its
            // length leaves out the terminator.
            statementText_ = locations.at(0);
            statement_ = {uint32_t(statementText_.size()), statementText_.data()};
            list_.target.statement = &statement_;
        } else {
            // Unknown letters such as 'X' land here too, so a refused list still carries a
            // well-formed location.
            short_.resize(locations.size());
            for (size_t i = 0; i < locations.size(); ++i)
                std::snprintf(short_[i].media_entry, sizeof short_[i].media_entry, "%s", locations[i].c_str());
            list_.target.media = short_.data();
        }
    }
    const sqlu_media_list* get() const { return &list_; }

private:
    sqlu_media_list list_{};
    std::vector<sqlu_location_entry> long_;
    std::vector<sqlu_media_entry> short_;
    std::vector<char> vendor_;
    std::string statementText_;
    sqlu_statement_entry statement_{};
};

// An entry id record with room for `ids` ids.
struct EidRecord {
    // Each id takes eight bytes, so the default of 16 ids adds 128 bytes after the fixed part. All
    // bytes start as zero, which makes the count 0.
    explicit EidRecord(size_t ids = 16) : bytes(SQLUVHF_EID_FIRST_AT + 8 * ids, 0) {}
    uint32_t count() const {
        uint32_t n;
        // Copied bytewise, so the offset needs no particular alignment.
        std::memcpy(&n, bytes.data() + SQLUVHF_EID_COUNT_AT, 4);
        return n;
    }
    uint32_t sequence(size_t i) const {
        uint32_t n;
        // The sequence is the second half of an id. For i = 2 it lies 20 bytes after the first
        // id's start.
        std::memcpy(&n, bytes.data() + SQLUVHF_EID_FIRST_AT + 8 * i + 4, 4);
        return n;
    }
    // Overwrites the count and the ids from the front. There is no check against the room, so the
    // list must not be longer than the record was made for.
    void set(const std::vector<uint32_t>& sequences) {
        const uint32_t n = uint32_t(sequences.size());
        std::memcpy(bytes.data() + SQLUVHF_EID_COUNT_AT, &n, 4);
        for (size_t i = 0; i < sequences.size(); ++i) {
            std::memset(bytes.data() + SQLUVHF_EID_FIRST_AT + 8 * i, 0, 4);
            std::memcpy(bytes.data() + SQLUVHF_EID_FIRST_AT + 8 * i + 4, &sequences[i], 4);
        }
    }
    std::vector<uint8_t> bytes;
};

class LoadHistory : public ::testing::Test {
protected:
    zqtest::ScratchFolder scratch{"load-history"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness;
    std::string folder, file;
    // Tables spaces 0 and 2, then the end mark. Loads pass a count of 2 by default, so the mark is
    // not reached there.
    const uint16_t tablespaces[3] = {0, 2, 0xFFFE};

    void SetUp() override {
        // Done before the harness starts, so that a fault left armed elsewhere cannot hit the
        // engine's start.
        kvtFaultReset();
        harness = std::make_unique<zqtest::KvtEngineHarness>(scratch.folder("engine"));
        folder = std::string(harness->database().path) + "/";
        file = folder + SQLUH_FILE_NAME;
    }
    void TearDown() override { kvtFaultReset(); }
    // A load through sqluvhfLoad on the agent: its result and sqlca.
    int load(const Media* source, const Media* copy, EidRecord* record, sqlca& ca, const uint16_t* ids = nullptr,
             uint32_t idCount = 2) {
        int rc = 0;
        harness->run([&](sqle_agent_privatecb* agent) {
            // The start time given below forms the first 14 digits of every key the load writes. A
            // copy list also switches on the copy flag.
            rc = sqluvhfLoad("KVTUSER ", "ORDERS", copy ? copy->get() : nullptr, "S0000001.LOG", "S0000002.LOG", 'I',
                             source ? source->get() : nullptr, copy != nullptr, ids ? ids : tablespaces, idCount,
                             "20261228101112", "20261228101500", agent, agent->database->globals,
                             record ? record->bytes.data() : nullptr, &ca, nullptr);
        });
        return rc;
    }
    void commit(const EidRecord& record) {
        // The commit gets nothing but the record to find the load's entries by. It is expected to
        // return 0 even in the test where an id is missing.
        harness->run([&](sqle_agent_privatecb* agent) { EXPECT_EQ(sqluvhfCommitLoadEntries(agent, record.bytes.data()), 0); });
    }
};

TEST_F(LoadHistory, EachLocationGetsAnEntryAndItsIdInTheRecord) {
    Media files('L', {"/data/a.del", "/data/b.del", "/data/c.del"});
    Media tape('T', {"/dev/tape0", "/dev/tape1"});
    EidRecord record;
    sqlca ca{};
    ASSERT_EQ(load(&files, &tape, &record, ca), 0);
    const auto entries = entriesOfFile(file);
    ASSERT_EQ(entries.size(), 5u);
    // The last three digits count on through both lists: the files get 001 to 003 and the tapes
    // 004 and 005.
    const char* keys[] = {"20261228101112001", "20261228101112002", "20261228101112003", "20261228101112004",
                          "20261228101112005"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(entries[i].objectPart, keys[i]);
        EXPECT_EQ(entries[i].status, 'N');
        EXPECT_EQ(entries[i].operation, i < 3 ? 'L' : 'C');
        EXPECT_EQ(entries[i].deviceType, i < 3 ? 'L' : 'T');
        EXPECT_EQ(entries[i].comment, "KVT");
        EXPECT_EQ(entries[i].tableName, "ORDERS");
        EXPECT_EQ(entries[i].tablespaces.size(), 2u);
    }
    EXPECT_EQ(entries[1].location, "/data/b.del");
    EXPECT_EQ(entries[4].location, "/dev/tape1");
    ASSERT_EQ(record.count(), 5u);
    // The ids stand in the order in which the entries were written, so index i means the same
    // entry on both sides.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(record.sequence(i), entries[i].sequence);
    // Until this call the entries are 'N', a status that scans skip; the commit makes them 'A'.
    commit(record);
    for (const Read& r : entriesOfFile(file)) EXPECT_EQ(r.status, 'A');
}

TEST_F(LoadHistory, MediaTypesGiveTheirLocations) {
    // Most types number their locations one by one. A vendor list gives two entries under the same
    // key, one for the library and one for the options, and 'A' gives one entry with an empty
    // location.
    struct Case {
        char type;
        std::vector<std::string> locations;
        std::vector<std::string> expected;
        std::vector<std::string> keys;
    } cases[] = {
        {'S', {"/s/one", "/s/two"}, {"/s/one", "/s/two"}, {"001", "002"}},
        {'O', {"libvendor.so", "options"}, {"libvendor.so", "options"}, {"001", "001"}},
        {'A', {}, {""}, {"001"}},
        {'Q', {"SELECT * FROM KVTUSER.SOURCE"}, {"SELECT * FROM KVTUSER.SOURCE"}, {"001"}},
        {'I', {}, {"KVT Zovovadezi. Data was partitioned on 0 node(s), and loaded on node 0."}, {"001"}},
    };
    for (const Case& c : cases) {
        // The history file and its copy are both removed, so a row sees no entries of the row
        // before it.
        std::filesystem::remove(file);
        std::filesystem::remove(folder + SQLUH_COPY_NAME);
        Media media(c.type, c.locations);
        sqlca ca{};
        ASSERT_EQ(load(&media, nullptr, nullptr, ca), 0) << c.type;
        const auto entries = entriesOfFile(file);
        ASSERT_EQ(entries.size(), c.expected.size()) << c.type;
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].location, c.expected[i]) << c.type;
            // Skips the 14 digits of the start time and leaves the three-digit number.
            EXPECT_EQ(entries[i].objectPart.substr(14), c.keys[i]) << c.type;
            EXPECT_EQ(entries[i].deviceType, c.type) << c.type;
        }
    }
}

TEST_F(LoadHistory, AnUnexpectedMediaTypeFailsWithItsLetterAndWritesNothing) {
    Media odd('X', {"/x"});
    sqlca ca{};
    EXPECT_EQ(load(&odd, nullptr, nullptr, ca), SQLUH_RC_UNEXPECTED);
    EXPECT_EQ(ca.sqlcode, SQLUH_RC_UNEXPECTED);
    EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), "X");
    EXPECT_TRUE(entriesOfFile(file).empty());
    // A copy list takes no 'C'.
    Media files('L', {"/data/a.del"}), lobs('C', {"/lobs"});
    sqlca copyCa{};
    // The source list is fine by itself, yet its entry is not written either: a refused copy list
    // stops the whole call.
    EXPECT_EQ(load(&files, &lobs, nullptr, copyCa), SQLUH_RC_UNEXPECTED);
    EXPECT_TRUE(entriesOfFile(file).empty());
}

TEST_F(LoadHistory, TheTableSpaceListEndsAtTheEndMark) {
    // The mark wins over the count of 3. Just id 2, USERSPACE1, is taken, and the 0 behind the
    // mark is not read.
    const uint16_t ids[] = {2, 0xFFFE, 0};
    sqlca ca{};
    ASSERT_EQ(load(nullptr, nullptr, nullptr, ca, ids, 3), 0);
    const auto entries = entriesOfFile(file);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].tablespaces, (std::vector<std::string>{"USERSPACE1"}));
    // Without any media list the load still leaves one entry, numbered 001.
    EXPECT_EQ(entries[0].objectPart, "20261228101112001");
}

TEST_F(LoadHistory, AMissingEntryLeavesEveryEntryUncommitted) {
    Media files('L', {"/a", "/b", "/c"});
    EidRecord record;
    sqlca ca{};
    ASSERT_EQ(load(&files, nullptr, &record, ca), 0);
    // The outer two ids exist and 99 does not. The commit is all or nothing, so the entries that
    // could be found keep their 'N' as well.
    record.set({record.sequence(0), 99, record.sequence(2)});
    commit(record);
    for (const Read& r : entriesOfFile(file)) EXPECT_EQ(r.status, 'N');
}

TEST_F(LoadHistory, AFailedHistoryWriteIsLoggedAndTheLoadGoesOn) {
    Media files('L', {"/a", "/b"});
    EidRecord record;
    sqlca ca{};
    ASSERT_EQ(kvtFaultSet("write:3:eio"), 0);  // the 'P' header, the first entry, then the second
    // The load's result stays 0 although its history write failed.
    EXPECT_EQ(load(&files, nullptr, &record, ca), 0);
    kvtFaultReset();
    SQLUH_HANDLE* h = nullptr;
    // Positive results count as a successful open here; a negative one is a failure. The fault is
    // reset beforehand so that it cannot strike these calls.
    ASSERT_GE(sqluhOpenFile(&h, harness->database().path, 4), 0);
    ASSERT_EQ(sqluhCloseFile(&h), 0);
    EXPECT_TRUE(entriesOfFile(file).empty());  // the batch was not committed
}

TEST_F(LoadHistory, AnUnloadWritesActiveEntries) {
    Media files('D', {"/out/a.ixf"});
    sqlca ca{};
    harness->run([&](sqle_agent_privatecb* agent) {
        // An unload takes no entry id record, so there is no later commit: its entry has to be
        // active as soon as the call returns.
        EXPECT_EQ(sqluvhf("KVTUSER ", "ORDERS", files.get(), "", "", tablespaces, 2, "20261228101112",
                          "20261228101500", agent, agent->database->globals, &ca),
                  0);
    });
    const auto entries = entriesOfFile(file);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].operation, 'U');
    EXPECT_EQ(entries[0].status, 'A');
    EXPECT_EQ(entries[0].location, "/out/a.ixf");
}

TEST_F(LoadHistory, TheEntryIdRecordIsSizedByItsLists) {
    Media three('L', {"/a", "/b", "/c"}), two('T', {"/t0", "/t1"}), vendor('O', {"lib", "opt"}), query('Q', {"S"}),
        lobs('C', {"/l"});
    // A location adds eight bytes, the size of one id, so three files and two tapes give 456 + 40.
    // A vendor list counts as two, and a query source adds nothing: query plus vendor gives 456 +
    // 16.
    struct Case {
        const Media* source;
        const Media* copy;
        int rc;
        uint32_t size;
    } cases[] = {
        {nullptr, nullptr, 0, 456}, {&three, nullptr, 0, 456 + 24}, {&three, &two, 0, 456 + 40},
        {&vendor, nullptr, 0, 456 + 16}, {&query, &vendor, 0, 456 + 16}, {&three, &lobs, -1, 0},
    };
    for (const Case& c : cases) {
        uint32_t size = 0;
        EXPECT_EQ(sqluvhfEidRecordSize(c.source ? c.source->get() : nullptr, c.copy ? c.copy->get() : nullptr,
                                       c.copy != nullptr, &size),
                  c.rc);
        // The size is left unchecked when the call refuses a list.
        if (c.rc == 0) {
            EXPECT_EQ(size, c.size);
        }
    }
}

}  // namespace
