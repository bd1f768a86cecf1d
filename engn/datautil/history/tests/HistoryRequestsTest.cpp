// The history requests' route-ins over a catalogued database's history file
// on one engine agent (`ctest -R HistoryRequests`): open, next entry with
// and without the extended record, entry data (also for a requester of
// the other byte order), close, prune, update; refusals that write nothing.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <string>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "TestDataSources.h"
#include "historysupport.h"
#include "kvtSqldaBuilder.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqlu.h"
#include "sqluhist.h"
#include "sqluhops.h"

using namespace historytest;

namespace {

// A request block of `count` triplets (0 the reply sqlca) whose inputs and
// outputs live in the record.
class Request {
public:
    // The block is allocated in 8-byte units, rounded up, so that the header and the pointers in
    // its triplets are aligned.
    explicit Request(uint16_t count) : memory_((sizeof(sqle_kvtra) + count * sizeof(sqle_kvtra_triplet) + 7) / 8),
                                       bytes_(count) {
        r_ = reinterpret_cast<sqle_kvtra*>(memory_.data());
        kvtRequestInit(r_, 27, count);
        r_->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
        // A triplet that is not filled later keeps length 0 and a null pointer, which is how a
        // test leaves an argument out.
        for (uint16_t k = 1; k < count; ++k) r_->triplet[k] = {0, SQLE_KVTRA_TEXT_IN, nullptr};
    }
    // The bytes are stored first and the triplet is then pointed at the stored vector, so the data
    // lives as long as the request. A second call for the same triplet replaces both, and a
    // route-in's output lands in the same storage, where out finds it.
    Request& bytes(uint16_t k, std::vector<uint8_t> b) {
        bytes_[k] = std::move(b);
        r_->triplet[k] = {uint32_t(bytes_[k].size()), SQLE_KVTRA_INPUT, bytes_[k].data()};
        return *this;
    }
    // The terminator counts towards the length: "SAMPLE" makes a triplet of 7 bytes.
    Request& text(uint16_t k, const std::string& s) {
        std::vector<uint8_t> b(s.begin(), s.end());
        b.push_back(0);
        return bytes(k, b);
    }
    // The low byte goes first, so 0x0102 is stored as 02 01; the reading half puts the value
    // together in the same order.
    Request& half(uint16_t k, uint16_t v) { return bytes(k, {uint8_t(v), uint8_t(v >> 8)}); }
    Request& word(uint16_t k, uint32_t v) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return bytes(k, b);
    }
    std::vector<uint8_t>& out(uint16_t k) { return bytes_[k]; }
    uint16_t half(uint16_t k) const { return uint16_t(bytes_[k][0] | bytes_[k][1] << 8); }
    sqle_kvtra* get() { return r_; }
    // The message text has no terminator and is measured by its length field; a negative length is
    // taken as 0.
    std::string token() const { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(ca.sqlerrml, 0))); }
    sqlca ca{};

private:
    std::vector<uint64_t> memory_;
    // One vector per triplet, sized once in the constructor and never resized, because the
    // triplets point into these buffers.
    std::vector<std::vector<uint8_t>> bytes_;
    sqle_kvtra* r_ = nullptr;
};

// Creates a catalogued database for each test and writes entries straight into its history file
// through db, without an agent. The requests themselves run inside onAgent, which shows the agent
// the same folder.
class HistoryRequests : public ::testing::Test {
protected:
    zqtest::KvtTestInstall install{1, {}, {}};
    zqtest::ScratchFolder scratch{"history-requests"};
    std::string folder;
    sqle_dbcb db{};

    void SetUp() override {
        zqtest::odbcFolder();
        // Must be set before the database is created, and it stays set until the database has been
        // dropped.
        setenv("KVT_DEFAULT_STORE", "sqlite", 1);
        sqlca ca{};
        ASSERT_EQ(sqlecrea("SAMPLE", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca), 0);
        ASSERT_EQ(ca.sqlcode, 0);
        // The closing slash lets file names be appended directly.
        folder = install.layout().databaseFolder(0, 1) + "/";
        std::strcpy(db.path, folder.c_str());
    }
    void TearDown() override {
        sqlca ca{};
        (void)sqledrpd_api("SAMPLE", "", &ca);
        unsetenv("KVT_DEFAULT_STORE");
    }
    void insert(const Values& v) {
        Entry e(v);
        ASSERT_EQ(sqluhInsertSingle(&db, e.get()), 0);
    }
    // Runs the body on one engine agent whose database is the history's.
    void onAgent(const std::function<void(sqle_agent_privatecb*)>& body, uint32_t infoFlags = 0) {
        zqtest::KvtEngineHarness harness(scratch.folder("engine"));
        // Set before the agent starts, since the byte order of the requester is taken from the
        // application.
        harness.application().infoFlags = infoFlags;
        harness.run([&](sqle_agent_privatecb* agent) {
            sqle_dbcb* own = agent->database;
            // A copy takes the new path and code page, so the harness's own database block stays
            // as it was.
            sqle_dbcb history = *own;
            std::strcpy(history.path, folder.c_str());
            history.codepage = history.codepageCache = 1208;  // the catalogued database's
            agent->database = &history;
            body(agent);
            // The copy ends with this function, so the agent gets its own block back before the
            // harness shuts down. A failed assertion in the body returns only from the body, and
            // this line is still reached.
            agent->database = own;
        });
    }
    // An open request of `count` triplets: its handle (the reply's code in ca).
    static Request open(uint16_t count, uint16_t kind) {
        Request q(count);
        // Alias and scan kind go in; triplets 6 and 7 start at zero and receive the number of
        // entries and the scan handle.
        q.text(2, "SAMPLE").half(8, kind).half(6, 0).half(7, 0);
        // Ten triplets end at index 9, so this one exists only in the longer form.
        if (count > 10) q.word(10, 0);
        return q;
    }
};

// Filled with 0xEE so that a byte left alone can be told from one set to zero. The capacity at
// offset 12 normally matches the space for names behind the fixed part; a separate room makes the
// two disagree.
std::vector<uint8_t> record(uint16_t capacity, size_t room = 0) {
    std::vector<uint8_t> r(SQLUH_INFO_SIZE + (room ? room : size_t(capacity) * SQLU_TABLESPACE_NAME_SIZE), 0xEE);
    std::memcpy(r.data() + 12, &capacity, 2);
    return r;
}
// Reads up to the terminator or the full width, whichever comes first, so the record must reach at
// least to the end of the field.
std::string field(const std::vector<uint8_t>& r, size_t at, size_t width) {
    const char* p = reinterpret_cast<const char*>(r.data() + at);
    return std::string(p, strnlen(p, width));
}

TEST_F(HistoryRequests, OlderRequestersNumberTheScanKindsOtherwise) {
    for (char op : {'B', 'R', 'F', 'L'}) insert({.operation = op});
    onAgent([&](sqle_agent_privatecb*) {
        // The number of triplets tells the two numberings apart. Kind 2 finds two of the four
        // entries with ten triplets but one with eleven, and kind 1 finds four against two. Kind 9
        // with ten triplets also finds all four.
        struct Case {
            uint16_t triplets, kind, count;
        } const cases[] = {{10, 2, 2}, {11, 2, 1}, {10, 0, 2}, {10, 1, 4}, {11, 1, 2}, {10, 9, 4}};
        for (const Case& c : cases) {
            Request q = open(c.triplets, c.kind);
            EXPECT_EQ(sqluhops_route_in(q.get()), 0u) << c.triplets << "/" << c.kind;
            EXPECT_EQ(q.ca.sqlcode, 0) << q.token();
            EXPECT_EQ(q.half(6), c.count) << c.triplets << " triplets, kind " << c.kind;
            Request close(5);
            // The handle comes from the open's reply, and each round closes its scan before the
            // next opens one.
            close.half(4, q.half(7));
            EXPECT_EQ(sqluhcls_route_in(close.get()), 0u);
        }
    });
}

TEST_F(HistoryRequests, TheNextEntryFillsTheFixedRecordAndOnlyTheExtendedOneCarriesTheCommand) {
    insert({.operation = 'B', .objectPart = "20260102030405001", .identifier = "20260102030405",
            .location = "/images/x", .comment = "FULL", .command = "BACKUP DB SAMPLE",
            .tablespaces = {"SYSCATSPACE", "USERSPACE1"}});
    onAgent([&](sqle_agent_privatecb*) {
        for (bool extended : {false, true}) {
            Request q = open(11, 0);
            ASSERT_EQ(sqluhops_route_in(q.get()), 0u) << q.token();
            // Two more triplets ask for the extended record: the buffer in 6 and a number in 7.
            Request next(extended ? 8 : 6);
            next.half(4, q.half(7)).bytes(5, record(4));
            // The first 15 + 25 bytes and the 136 of the sqlca put the command's room at offset
            // 176 and its text at 178, with 64 bytes for it at the end.
            std::vector<uint8_t> ext(15 + 25 + sizeof(sqlca) + 2 + 64, 0);
            const uint16_t room = 64;
            std::memcpy(ext.data() + 176, &room, 2);
            if (extended) next.bytes(6, ext).half(7, 2);
            EXPECT_EQ(sqluhgne_route_in(next.get()), 0u) << next.token();
            const std::vector<uint8_t>& r = next.out(5);
            EXPECT_EQ(field(r, 0, 8), "SQLUHINF");
            // Two names are reported although the record has room for four.
            EXPECT_EQ(r[14], 2);
            EXPECT_EQ(field(r, 16, 2), "B");
            EXPECT_EQ(field(r, 20, 18), "20260102030405001");
            EXPECT_EQ(field(r, 111, 6), "2    ");
            EXPECT_EQ(field(r, 117, 256), "/images/x");
            EXPECT_EQ(field(r, 373, 31), "FULL");
            // The names follow the fixed part 20 bytes apart, so the second begins here.
            EXPECT_EQ(field(r, SQLUH_INFO_SIZE + 20, 20), "USERSPACE1");
            if (extended) {
                const std::vector<uint8_t>& e = next.out(6);
                EXPECT_EQ(field(e, 178, 64), "BACKUP DB SAMPLE");
                EXPECT_EQ(field(r, 68, 14), "20260102030405");
            } else {
                EXPECT_EQ(r[68], 0xEE) << "no identifier without the extended record";
            }
            Request close(5);
            close.half(4, q.half(7));
            EXPECT_EQ(sqluhcls_route_in(close.get()), 0u);
        }
    });
}

TEST_F(HistoryRequests, LyingRequestsAndBadHandlesAnswerTheirCodeWritingNothing) {
    insert({.operation = 'B'});
    onAgent([&](sqle_agent_privatecb*) {
        // No scan has been opened yet, so no handle can be valid, whatever its number.
        Request never(5);
        never.half(4, 5);
        EXPECT_EQ(sqluhcls_route_in(never.get()), 64u);
        EXPECT_EQ(never.ca.sqlcode, SQLUH_RC_BAD_PARAMETER);
        EXPECT_EQ(never.token(), "handle");

        Request q = open(11, 0);
        ASSERT_EQ(sqluhops_route_in(q.get()), 0u);
        // A capacity its triplet cannot hold.
        Request next(6);
        // The record claims eight names, but only 20 bytes follow its fixed part.
        next.half(4, q.half(7)).bytes(5, record(8, 20));
        // Copied after the record is filled in; equality afterwards shows that the refusal came
        // before any output was written.
        const std::vector<uint8_t> before = next.out(5);
        EXPECT_EQ(sqluhgne_route_in(next.get()), 64u);
        EXPECT_EQ(next.token(), "sqluhinfo");
        EXPECT_EQ(next.out(5), before);
        // A command room past its triplet.
        Request ext(8);
        // The triplet ends right behind the length field, so there is no room at all for the 500
        // bytes it claims.
        std::vector<uint8_t> small(15 + 25 + sizeof(sqlca) + 2, 0);
        const uint16_t room = 500;
        std::memcpy(small.data() + 176, &room, 2);
        ext.half(4, q.half(7)).bytes(5, record(1)).bytes(6, small).half(7, 2);
        EXPECT_EQ(sqluhgne_route_in(ext.get()), 64u);
        EXPECT_EQ(ext.token(), "command_length");
        // Texts longer than their fields.
        Request alias = open(11, 0);
        // Replaces the valid alias in the same triplet; the rest of the request stays correct, so
        // the refusal can only concern the alias.
        alias.text(2, "TENLETTERS");
        EXPECT_EQ(sqluhops_route_in(alias.get()), 64u);
        EXPECT_EQ(alias.token(), "alias");
        Request stamp(6);
        stamp.text(4, "2026x").half(5, 0);
        EXPECT_EQ(sqluhprn_route_in(stamp.get()), 64u);
        EXPECT_EQ(stamp.token(), "timestamp");
        // Eight scans open, a ninth is refused.
        for (int i = 1; i < 8; ++i) {
            // The first scan is still open, so seven more make eight. They stay open when the
            // request object goes, as it closes nothing itself. The open refused for its alias has
            // taken no place, or the last of these would fail.
            Request more = open(11, 0);
            EXPECT_EQ(sqluhops_route_in(more.get()), 0u) << i;
        }
        Request ninth = open(11, 0);
        EXPECT_EQ(sqluhops_route_in(ninth.get()), 64u);
        EXPECT_EQ(ninth.ca.sqlcode, SQLUH_RC_TOO_MANY_SCANS);
    });
}

TEST_F(HistoryRequests, AnUpdateWithoutDeviceTypePassesABlankAndPruneRemovesOlderEntries) {
    insert({.operation = 'B', .deviceType = 'K', .objectPart = "20250101000000001", .location = "/a"});
    insert({.operation = 'L', .objectPart = "20260101000000001"});
    onAgent([&](sqle_agent_privatecb*) {
        Request update(9);
        // The object part in triplet 4 picks the entry, 5 brings the new location and 7 the new
        // comment. The triplets not named here stay empty, the device type among them.
        update.text(4, "20250101000000001").text(5, "/moved").text(7, "MOVED");
        EXPECT_EQ(sqluhupd_route_in(update.get()), 0u) << update.ca.sqlcode << " [" << update.token() << "]";
        Request q = open(11, 0);
        ASSERT_EQ(sqluhops_route_in(q.get()), 0u);
        Request next(6);
        // With no capacity for names the record is just its fixed part, which is enough for an
        // entry without table spaces.
        next.half(4, q.half(7)).bytes(5, record(0));
        ASSERT_EQ(sqluhgne_route_in(next.get()), 0u) << next.token();
        EXPECT_EQ(field(next.out(5), 117, 256), "/moved");
        EXPECT_EQ(field(next.out(5), 373, 31), "MOVED");
        EXPECT_EQ(field(next.out(5), 40, 2), "K") << "no device type: a blank, which leaves the entry's";
        Request close(5);
        close.half(4, q.half(7));
        EXPECT_EQ(sqluhcls_route_in(close.get()), 0u);

        Request prune(7);
        // The limit lies between the two entries, so the backup of January 2025 is due and the
        // load of January 2026 is not.
        prune.text(4, "20251231000000").word(5, 1).word(6, 1);
        EXPECT_EQ(sqlukvtprn_route_in(prune.get()), 0u) << prune.ca.sqlcode << " " << prune.token();
        Request after = open(11, 0);
        ASSERT_EQ(sqluhops_route_in(after.get()), 0u);
        EXPECT_EQ(after.half(6), 1u) << "the backup of 2025 is pruned";
    });
}

TEST_F(HistoryRequests, ARequesterOfTheOtherByteOrderGetsItsCountsAndSqlcaReversed) {
    insert({.operation = 'B', .objectPart = "20260102030405001", .location = "/images/y",
            .tablespaces = {"SYSCATSPACE"}, .failed = true});
    // The same checks run in both byte orders, so the plain round shows what the reversed one has
    // to match.
    for (bool reversed : {false, true}) {
        onAgent(
            [&](sqle_agent_privatecb*) {
                Request q = open(11, 0);
                ASSERT_EQ(sqluhops_route_in(q.get()), 0u) << q.token();
                // Swapping twice gives the value back, so one function serves both to prepare the
                // capacities and to read the results.
                const auto order = [&](uint32_t v) { return reversed ? __builtin_bswap32(v) : v; };
                SQLUH_ENTRY_DATA d{};
                // The order must match the triplets from 7 on, since the buffers below are
                // attached by the same index: location is number 7 here and so travels in triplet
                // 14.
                SQLUH_TEXT* texts[] = {&d.objectPart, &d.endTime, &d.firstLog, &d.lastLog, &d.identifier,
                                       &d.tableQualifier, &d.tableName, &d.location, &d.comment, &d.commandText};
                // Each room includes the terminator, such as 17 + 1 for the object part and 14 + 1
                // for the end time.
                const uint32_t rooms[] = {18, 15, 13, 13, 25, 31, 129, 256, 31, 100};
                for (int i = 0; i < 10; ++i) texts[i]->capacity = order(rooms[i]);
                d.tablespaceCapacity = order(1);
                Request e(21);
                // Copied only after the capacities are set. The text pointers in it stay null,
                // because the buffers travel in triplets of their own.
                std::vector<uint8_t> data(sizeof d);
                std::memcpy(data.data(), &d, sizeof d);
                // The handle and the number beside it are not reversed; only the 32-bit fields
                // inside the structures are.
                e.half(4, q.half(7)).half(5, 2).bytes(6, data);
                for (int i = 0; i < 10; ++i) e.bytes(uint16_t(7 + i), std::vector<uint8_t>(rooms[i], 0));
                e.bytes(17, std::vector<uint8_t>(sizeof(sqlca), 0));
                // Describes the one name buffer, 18 characters and a terminator; the buffer itself
                // follows in triplet 20.
                SQLUH_TEXT name{nullptr, order(19), 0};
                std::vector<uint8_t> names(sizeof name);
                std::memcpy(names.data(), &name, sizeof name);
                e.bytes(18, names).half(19, 20).bytes(20, std::vector<uint8_t>(19, 0));
                EXPECT_EQ(sqluhGetEntry_RouteIn(e.get()), 0u) << e.ca.sqlcode << " " << e.token();
                SQLUH_ENTRY_DATA back{};
                std::memcpy(&back, e.out(6).data(), sizeof back);
                EXPECT_EQ(order(back.tablespaceCount), 1u) << reversed;
                // "/images/y" has nine characters; the returned length leaves out the terminator,
                // while the capacity counts it.
                EXPECT_EQ(order(back.location.length), 9u) << reversed;
                EXPECT_EQ(order(back.objectPart.capacity), 18u) << reversed;
                EXPECT_EQ(field(e.out(14), 0, 256), "/images/y");
                EXPECT_EQ(field(e.out(20), 0, 19), "SYSCATSPACE");
                sqlca error{};
                std::memcpy(&error, e.out(17).data(), sizeof error);
                // Reversed, 136 becomes 0x88000000, which is negative as a signed number, so the
                // expected value is cast before the comparison.
                EXPECT_EQ(error.sqlcabc, int32_t(order(136))) << reversed;
            },
            reversed ? SQLE_APPINFO_REVERSED : 0);
    }
}

}  // namespace

namespace {

// The entry data of a DRDA requester: the texts and their lengths in the
// variables, the letters and counts out; the names in variables of their
// own, or, for an older requester, back to back in one with their
// capacities beside.
TEST_F(HistoryRequests, TheDescriptorFormReturnsTheEntryInItsVariables) {
    insert({.operation = 'B', .objectPart = "20260102030405001", .location = "/images/z",
            .tablespaces = {"SYSCATSPACE", "USERSPACE1"}});
    for (uint32_t release : {0u, 0x2020000u}) {
        zqtest::KvtEngineHarness harness(scratch.folder("engine"));
        // Set before the run, because the release decides how the names are laid out; each release
        // therefore gets a harness of its own.
        harness.application().requesterRelease = release;
        harness.run([&](sqle_agent_privatecb* agent) {
            sqle_dbcb* own = agent->database;
            sqle_dbcb history = *own;
            std::strcpy(history.path, folder.c_str());
            agent->database = &history;
            Request q = open(11, 0);
            ASSERT_EQ(sqluhops_route_in(q.get()), 0u) << q.token();
            const bool own_names = release == 0;
            // Variables 0 to 31 are common to both forms. Two names with a length each add four;
            // the older form adds two, one for all names and one for their capacities.
            zqtest::kvtSqldaBuilder b(own_names ? 36 : 34);
            // The handle goes into the low byte alone, which is enough for the small numbers in
            // use. Variable 2 gives the number of names wanted.
            b.bytes(0, {uint8_t(q.half(7)), 0}).bytes(1, {2, 0}).bytes(2, {2, 0});
            b.bytes(3, std::vector<uint8_t>(64), true).bytes(4, std::vector<uint8_t>(4));
            // Each text takes two variables, the buffer at 5 + 2 * i and its length at 6 + 2 * i.
            // The location, with i = 7, is therefore found in 19 and 20.
            const uint32_t rooms[] = {18, 15, 13, 13, 25, 31, 129, 256, 31};
            for (int i = 0; i < 9; ++i)
                b.bytes(5 + 2 * i, std::vector<uint8_t>(rooms[i]), true).bytes(6 + 2 * i, std::vector<uint8_t>(4));
            b.bytes(23, std::vector<uint8_t>(sizeof(sqlca))).bytes(24, std::vector<uint8_t>(4));
            b.bytes(25, std::vector<uint8_t>(8)).bytes(26, std::vector<uint8_t>(6));
            // The single letters of the entry, with the operation first in 27.
            for (int i = 27; i <= 31; ++i) b.bytes(i, std::vector<uint8_t>(1));
            if (own_names) {
                for (int i = 0; i < 2; ++i)
                    b.bytes(32 + 2 * i, std::vector<uint8_t>(19), true).bytes(33 + 2 * i, std::vector<uint8_t>(4));
            } else {
                // Two 32-bit capacities of 19 stand side by side, matching the 38 bytes that hold
                // both names.
                std::vector<uint8_t> rooms2(8);
                const uint32_t r = 19;
                std::memcpy(rooms2.data(), &r, 4);
                std::memcpy(rooms2.data() + 4, &r, 4);
                b.bytes(32, std::vector<uint8_t>(38), true).bytes(33, rooms2);
            }
            sqlca ca{};
            EXPECT_EQ(sqluhGetEntryDRDA(b.area(), nullptr, &ca), 0u) << ca.sqlcode;
            EXPECT_EQ(field(b.data(5), 0, 18), "20260102030405001") << release;
            uint32_t length = 0;
            std::memcpy(&length, b.data(6).data(), 4);
            // The 17 characters of the object part, without the terminator for which the buffer
            // has an 18th byte.
            EXPECT_EQ(length, 17u);
            EXPECT_EQ(field(b.data(19), 0, 256), "/images/z");
            EXPECT_EQ(char(b.data(27)[0]), 'B');
            uint32_t count = 0;
            std::memcpy(&count, b.data(24).data(), 4);
            EXPECT_EQ(count, 2u);
            EXPECT_EQ(b.indicator(24), 0) << "an output is not null";
            if (own_names) {
                EXPECT_EQ(field(b.data(34), 0, 19), "USERSPACE1");
            } else {
                // The names lie at fixed steps of their capacity, so the second starts at offset
                // 19 however short the first is.
                EXPECT_EQ(field(b.data(32), 19, 19), "USERSPACE1");
            }
            agent->database = own;
        });
    }
}

TEST_F(HistoryRequests, ADescriptorThatLiesIsRefusedWritingNothing) {
    insert({.operation = 'B'});
    onAgent([&](sqle_agent_privatecb*) {
        Request q = open(11, 0);
        ASSERT_EQ(sqluhops_route_in(q.get()), 0u);
        // Three names asked for, room for one.
        zqtest::kvtSqldaBuilder b(34);
        // Variable 2 now asks for three names. The 34 variables leave two behind the common 32,
        // one name and its length, where three would need six.
        b.bytes(0, {uint8_t(q.half(7)), 0}).bytes(1, {2, 0}).bytes(2, {3, 0});
        for (int i = 3; i < 34; ++i) b.bytes(i, std::vector<uint8_t>(4));
        // Variable 5 would receive the object part, the first text of the entry, so it shows
        // whether anything was written before the refusal.
        const std::vector<uint8_t> before = b.data(5);
        sqlca ca{};
        EXPECT_EQ(sqluhGetEntryDRDA(b.area(), nullptr, &ca), 64u);
        EXPECT_EQ(ca.sqlcode, SQLUH_RC_BAD_PARAMETER);
        EXPECT_EQ(b.data(5), before);
        // Ten variables do not even cover the common part, so the descriptor itself is named in
        // the reply and not one of its values.
        zqtest::kvtSqldaBuilder few(10);
        EXPECT_EQ(sqluhGetEntryDRDA(few.area(), nullptr, &ca), 64u);
        EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), "sqlda");
    });
}

}  // namespace
