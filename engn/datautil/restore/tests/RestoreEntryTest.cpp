// The restore's entry points (`ctest -R 'RestoreEntry|BackupRestoreCold'`):
// a real backup of an SMS and DMS database restored into a fresh database
// of its name through the request block (as a node's UTILITY frame runs it)
// and through a requester's descriptor area gives back the cold copy's
// files; the unpacking of both forms as tables of cases; requests that lie
// are refused with -2032 naming the argument.
#include "restoreentryrig.h"
#include "sqluhops.h"

namespace {

using namespace restoretest;
using zqtest::KvtTriplet;

// Adds nothing to the rig; it gives the test a suite name that both parts of the ctest filter
// match.
class RestoreEntryBackupRestoreCold : public RestoreRig {};

TEST_F(RestoreEntryBackupRestoreCold, BothEntryFormsRestoreTheColdCopyIntoAFreshDatabase) {
    // Taken before open(), so it describes the files at rest. Both restores are compared with this
    // one copy.
    const Files cold = manifest();
    open();
    const std::vector<std::string> to = folders(scratch_.folder("images"), 2);
    const std::string timestamp = backUp(to);
    ASSERT_EQ(timestamp.size(), 14u);
    for (const char* form : {"request block", "descriptor area"}) {
        // Each form starts from a fresh database, so the second cannot pass on files that the
        // first one restored.
        freshDatabase();
        sqlca ca{};
        const int32_t status = std::string(form) == "request block" ? restoreByRequest(timestamp, to, &ca)
                                                                    : restoreByDescriptor(timestamp, to, &ca);
        ASSERT_EQ(status, SQLUD_STATE_COMPLETE) << form << ": " << ca.sqlcode << " " << diagLog();
        // Compared as a plain truth value: a failure names the entry form but does not list the
        // files that differ.
        EXPECT_TRUE(manifest() == cold) << form;
        // The harness is let go before the command line tool checks the same folder, and the next
        // pass begins without it.
        harness_.reset();
        const auto check = kvteng({"check", folder_});
        EXPECT_EQ(check.status, 0) << form << ": " << check.out << check.err;
    }
}

TEST_F(RestoreEntryBackupRestoreCold, ARequestThatLiesIsRefusedNamingItsArgument) {
    open();
    hooks();
    // No backup is taken in this test, so each request has to be refused for its argument before
    // an image is needed.
    const std::vector<std::string> from{scratch_.folder("none")};
    struct Case {
        const char* what;
        uint32_t k;
        uint32_t kind;
        // Each row breaks one rule and keeps the rest plausible. NINECHARS is one character over
        // an alias of eight; the first time stamp has the right 14 characters but ends in a
        // letter, the second is all digits but has 15; three sessions are claimed for a media list
        // of one entry; the status gets two bytes where a 32-bit word is due.
        std::vector<uint8_t> bytes;
        const char* token;
    } const cases[] = {
        {"long alias", 4, SQLE_KVTRA_TEXT_IN, text("NINECHARS"), "target_alias"},
        {"letters in the time stamp", 13, SQLE_KVTRA_TEXT_IN, text("2026010100000x"), "timestamp"},
        {"a long time stamp", 13, SQLE_KVTRA_TEXT_IN, text("202601010000001"), "timestamp"},
        {"more sessions than entries", 20, SQLE_KVTRA_U32_IN, word(3), "media_list"},
        {"a list longer than its triplet", 17, SQLE_KVTRA_U32_IN, word(2), "tablespace_list"},
        {"a short status", 23, SQLE_KVTRA_U32_OUT, std::vector<uint8_t>(2), "output"},
        {"a long log target", 30, SQLE_KVTRA_TEXT_IN, text(std::string(255, 'l')), "log_target"},
    };
    for (const Case& c : cases) {
        RestoreRequest q(SQLUD_ACTION_START, "", from);
        q.set(c.k, c.kind, c.bytes);
        // The count in triplet 17 says two table spaces, but triplet 18 holds 24 bytes, which is
        // one entry. Without this triplet the row would not test the list's length.
        if (c.k == 17) q.set(18, SQLE_KVTRA_INPUT, std::vector<uint8_t>(24));
        // Copied before the call, because the check after it needs the earlier bytes. q.t leaves
        // out the SQLCA's triplet 0, as Block below maps it, so q.t[13] is triplet 14 of the
        // request.
        const std::vector<uint8_t> agentId = q.t[13].bytes;
        uint32_t reply = 0;
        const sqlca ca = harness_->utility(SQLE_REQUEST_RESTORE, q.t, 0, &reply);
        EXPECT_EQ(ca.sqlcode, SQLUD_SQLCODE_BAD_PARM) << c.what;
        EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), c.token) << c.what;
        // A refusal has to report the error and the end of the restore in one reply, so that the
        // requester does not go on calling.
        EXPECT_EQ(reply, SQLUD_RESULT_ERROR | SQLUD_RESULT_ENDED) << c.what;
        EXPECT_EQ(q.t[13].bytes, agentId) << c.what << ": nothing written back";
    }
}

// ------------------------------------------------------------- unpacking

struct Block {
    // Held as 64-bit words so that the request laid over it is aligned for its pointers; the size
    // is rounded up to whole words. It must be declared before r, which is initialised from its
    // address.
    std::vector<uint64_t> memory;
    sqle_kvtra* r;
    std::vector<std::vector<uint8_t>> data;
    sqlca ca{};
    // Lays out the request with triplet 0 for the SQLCA and 33 more from q. The triplets point
    // into q and into this object's own ca, so q must outlive the block and stay unchanged, and a
    // copied block would still point at the first one's ca.
    Block(uint16_t release, RestoreRequest& q, uint16_t count = 34)
        : memory((sizeof(sqle_kvtra) + count * sizeof(sqle_kvtra_triplet) + 7) / 8),
          r(reinterpret_cast<sqle_kvtra*>(memory.data())) {
        kvtRequestInit(r, SQLE_REQUEST_RESTORE, count);
        r->releaseLevel = release;
        r->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
        // Shifted by one: triplet 1 takes q.t[0] and triplet 33 takes q.t[32]. An empty argument
        // becomes length 0 with a null pointer.
        for (uint16_t k = 1; k < count; ++k)
            r->triplet[k] = {uint32_t(q.t[k - 1].bytes.size()), q.t[k - 1].kind,
                             q.t[k - 1].bytes.empty() ? nullptr : q.t[k - 1].bytes.data()};
    }
};

TEST(RestoreEntryUnpack, TheRequestBlockFormAsTheAgentGetsIt) {
    const std::vector<std::string> from{"/images/a"};
    struct Case {
        const char* what;
        // The release level decides how the type is read. At 258, type 3 comes out as type 4 with
        // online 1, and flag A is 1 in both rows; at 262, flag A stays 0.
        uint16_t release;
        uint32_t type;
        std::string logTarget;
        bool list;
        uint32_t wantType, wantOnline, wantFlagA;
        std::string wantLog;
    } const cases[] = {
        {"a log target gets a separator", 262, 0, "/logs", false, 0, 0, 0, "/logs/"},
        {"one that has one keeps it", 262, 0, "/logs/", false, 0, 0, 0, "/logs/"},
        {"a backslash ends it too", 262, 0, "/logs\\", false, 0, 0, 0, "/logs\\"},
        {"a list makes type 0 type 4", 262, 0, "", true, 4, 0, 0, ""},
        {"release 258 type 3 is 4 online", 258, 3, "", false, 4, 1, 1, ""},
        {"release 258 type 0 is offline, flag A 1", 258, 0, "", false, 0, 0, 1, ""},
    };
    for (const Case& c : cases) {
        RestoreRequest q(SQLUD_ACTION_START, "20260101000000", from);
        q.set(12, SQLE_KVTRA_U32_IN, word(c.type));
        if (!c.logTarget.empty()) q.set(30, SQLE_KVTRA_TEXT_IN, text(c.logTarget));
        if (c.list) {
            q.set(17, SQLE_KVTRA_U32_IN, word(1));
            // A table space entry is 24 bytes with the name at offset 4; the bytes around the name
            // stay zero.
            std::vector<uint8_t> entry(24);
            std::memcpy(entry.data() + 4, "SMS1", 4);
            q.set(18, SQLE_KVTRA_INPUT, entry);
        }
        Block b(c.release, q);
        SQLUD_ENTRY_ARGS args;
        // The unpacking returns null on success and the name of the refused argument otherwise.
        ASSERT_EQ(sqludUnpackRequest(b.r, args), nullptr) << c.what;
        EXPECT_EQ(args.request.backupType, c.wantType) << c.what;
        EXPECT_EQ(args.request.online, c.wantOnline) << c.what;
        EXPECT_EQ(args.request.optionFlagA, c.wantFlagA) << c.what;
        EXPECT_EQ(std::string(args.request.logTarget), c.wantLog) << c.what;
        EXPECT_STREQ(args.timestamp, "20260101000000") << c.what;
        EXPECT_TRUE(args.translate) << c.what;
    }
}

TEST(RestoreEntryUnpack, TheDescriptorFormKeepsTypeZeroWithAListAndBoundsItsLibrary) {
    // 21 variables are numbered 0 to 20, so this area ends just before variable 21, the library.
    zqtest::kvtSqldaBuilder b(21);
    b.word(0, 0).word(1, 0).bytes(2, std::vector<uint8_t>(33)).word(3, 0).text(4, "20260101000000");
    // Word 8 packs several options into 0x170: the type in its low bits is 0, 0x30 comes out as
    // the incremental value, and automatic and online both come out set.
    b.text(5, "SAMPLE").text(6, "SAMPLE").text(7, "SAMPLE").word(8, 0x100 | 0x30 | 0x40).word(9, 16).word(10, 4);
    b.word(11, 1).null(12).text(13, "/logs").null(14).word(15, 1);
    std::vector<uint8_t> entry(24);
    std::memcpy(entry.data() + 4, "SMS1", 4);
    b.bytes(16, entry).bytes(17, {uint8_t('L')}).word(18, 1).bytes(19, localEntries({"/images/a"})).null(20);
    SQLUD_ENTRY_ARGS args;
    ASSERT_EQ(sqludUnpackDescriptor(b.area(), args), nullptr);
    // This is where the two forms differ: the request block turns type 0 with a list into type 4.
    EXPECT_EQ(args.request.backupType, 0u) << "type 0 with a list stays 0";
    EXPECT_EQ(args.tablespaces.num_entry, 1u);
    EXPECT_EQ(args.request.incremental, 0x30u);
    EXPECT_TRUE(args.automatic);
    EXPECT_EQ(args.request.online, 1u);
    EXPECT_STREQ(args.request.logTarget, "/logs/");
    EXPECT_STREQ(args.request.comprLibrary, "") << "fewer than 22 variables: no library";
    EXPECT_EQ(std::memcmp(args.request.eyecatcher, "SQLURACB", 8), 0);
    EXPECT_EQ(args.request.size, 1172u);
    // The unpacking also writes to the caller's area: these variables were given values above, and
    // afterwards their indicators say null.
    for (int i : {0, 3, 8, 13, 15, 17, 18}) EXPECT_EQ(b.indicator(i), -1) << i;

    // Types 5 and 6 pass no incremental bits whatever the word says.
    zqtest::kvtSqldaBuilder h(21);
    // Variable 4, the time stamp, is null here and has to arrive as a null pointer, not as an
    // empty string.
    h.word(0, 0).word(1, 0).bytes(2, std::vector<uint8_t>(33)).word(3, 0).null(4).text(5, "SAMPLE").null(6).null(7);
    h.word(8, 0x100 | 0x30 | 5).word(9, 16).word(10, 4).word(11, 1);
    for (int i : {12, 13, 14, 15, 16, 20}) h.null(i);
    h.bytes(17, {uint8_t('L')}).word(18, 1).bytes(19, localEntries({"/images/a"}));
    SQLUD_ENTRY_ARGS history;
    ASSERT_EQ(sqludUnpackDescriptor(h.area(), history), nullptr);
    EXPECT_EQ(history.request.incremental, 0u);
    EXPECT_FALSE(history.automatic);
    EXPECT_EQ(history.timestamp, nullptr);

    // A library longer than its member is refused.
    zqtest::kvtSqldaBuilder l(23);
    l.word(0, 0).word(1, 0).bytes(2, std::vector<uint8_t>(33)).word(3, 0).null(4).text(5, "SAMPLE").null(6).null(7);
    l.word(8, 0).word(9, 16).word(10, 4).word(11, 1);
    for (int i : {12, 13, 14, 15, 16, 20, 22}) l.null(i);
    l.bytes(17, {uint8_t('L')}).word(18, 1).bytes(19, localEntries({"/images/a"}));
    // With 23 variables the library at 21 is within the area and is read; its 300 bytes are what
    // gets refused.
    l.bytes(21, std::vector<uint8_t>(300, 'c'), true);
    SQLUD_ENTRY_ARGS refused;
    EXPECT_STREQ(sqludUnpackDescriptor(l.area(), refused), "compr_library");
}

}  // namespace

namespace {

using namespace restoretest;

// PRUNE LOGFILE through its route-in (action 2): the log files before the
// named one go, never the current one, never through a link.
class HistoryRequestsLogPrune : public RestoreRig {
protected:
    void SetUp() override {
        Database::SetUp();
        int32_t pages = 4;  // small log files, so that the rows fill several
        ASSERT_EQ(sqlfIntUpdateDbCfg(folder_.c_str(), 92, &pages, sizeof pages), 0);
        // The configuration is changed before any table or row is written, so the log of this work
        // already goes to small files.
        ddl(kDatabase);
        rows("APP.T", 400);
        // Logged changes: updates of every row, a few times over.
        for (int seed = 1; seed <= 4; ++seed) tool({"touch", folder_, "APP.T", "400", "--seed", std::to_string(seed)});
    }
    std::vector<uint32_t> logFiles() {
        std::vector<uint32_t> out;
        for (const auto& e : fs::directory_iterator(folder_ + "/log")) {
            unsigned n = 0;
            const std::string name = e.path().filename().string();
            // The length test is needed because %7u also takes fewer digits: S12.LOG would read as
            // 12. The entry's type is not looked at, so a link with a log file's name is listed
            // too.
            if (name.size() == 12 && std::sscanf(name.c_str(), "S%7u.LOG", &n) == 1) out.push_back(n);
        }
        // A directory is read in no particular order; the test relies on the oldest number being
        // first and the newest last.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Sends the request with the name in t[3] and action 2 in t[4]; the first three arguments stay
    // empty. The route-in is put into hooks_ before hooks() is called.
    sqlca prune(const std::string& name) {
        hooks_.sqlukvtprn_route_in = reinterpret_cast<void*>(sqlukvtprn_route_in);
        hooks();
        std::vector<KvtTriplet> t(6, KvtTriplet{SQLE_KVTRA_TEXT_IN, {}});
        t[3] = {SQLE_KVTRA_TEXT_IN, text(name)};
        t[4] = {SQLE_KVTRA_U32_IN, word(2)};
        t[5] = {SQLE_KVTRA_U32_IN, word(0)};
        return harness_->utility(SQLE_REQUEST_PRUNE_LOGFILE, t);
    }
    static std::string fileName(uint32_t n) {
        // The usual name takes 12 characters, such as S0000012.LOG for 12. Even the largest 32-bit
        // number, with ten digits, fits exactly with its terminator.
        char name[16];
        std::snprintf(name, sizeof name, "S%07u.LOG", n);
        return name;
    }
};

TEST_F(HistoryRequestsLogPrune, TheFilesBeforeTheNamedOneGoButNeverTheCurrentOrALink) {
    std::vector<uint32_t> files = logFiles();
    // Five is the least that works: the first file becomes the link, the third is the one named
    // later, and the second is left as a regular file that the prune can remove.
    ASSERT_GE(files.size(), 5u) << "the rows fill several log files";
    // The oldest file is a link to a file outside: it stays, and so does its target.
    const std::string outside = scratch_.file("outside.LOG");
    fs::rename(folder_ + "/log/" + fileName(files[0]), outside);
    fs::create_symlink(outside, folder_ + "/log/" + fileName(files[0]));
    open();
    // Read again after open(), because opening the database may add log files that the earlier
    // list lacks.
    const uint32_t newest = logFiles().back();
    const std::vector<uint32_t> before = logFiles();
    // A path, a short name, a number past the newest file and the newest file itself must all be
    // refused.
    for (const std::string& bad : {std::string("../x"), std::string("S12.LOG"), fileName(newest + 5), fileName(newest)}) {
        const sqlca ca = prune(bad);
        EXPECT_EQ(ca.sqlcode, -2032) << bad;
        // The length is signed; a negative one would turn into a huge size_t, so it is held at 0.
        EXPECT_EQ(std::string(ca.sqlerrmc, size_t(std::max<int16_t>(ca.sqlerrml, 0))), "logfile") << bad;
    }
    EXPECT_EQ(logFiles(), before) << "nothing removed by a refusal";
    // The newest file on disk is the one made ready after the current one.
    const uint32_t keep = files[files.size() - 3];
    const sqlca ca = prune(fileName(keep));
    EXPECT_EQ(ca.sqlcode, 0) << ca.sqlcode;
    // Below the named file, the link is the one entry allowed to remain.
    for (uint32_t n : logFiles()) EXPECT_TRUE(n >= keep || n == files[0]) << n;
    EXPECT_TRUE(fs::is_symlink(folder_ + "/log/" + fileName(files[0])));
    EXPECT_TRUE(fs::exists(outside));
    // The named file itself stays: the prune ends just before it.
    EXPECT_TRUE(fs::exists(folder_ + "/log/" + fileName(keep)));
    // As in the restore test, the harness goes first; the check then has to accept the folder with
    // its older log files gone.
    harness_.reset();
    const auto check = kvteng({"check", folder_});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
