// The restore's entry points (`ctest -R 'RestoreEntry|BackupRestoreCold'`):
// a real backup of an SMS and DMS database restored into a fresh database
// of its name through the request block (as a node's UTILITY frame runs it)
// and through a requester's descriptor area gives back the cold copy's
// files; the unpacking of both forms as tables of cases; requests that lie
// are refused with -2032 naming the argument.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "kvtSqldaBuilder.h"
#include "readerrig.h"
#include "restoreentry.h"
#include "restorerun.h"
#include "sqlu.h"
#include "sqludaut.h"
#include "sqlubrun.h"

namespace {

namespace fs = std::filesystem;
using zqtest::KvtTriplet;

constexpr const char* kDatabase =
    "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
    "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1a' 160, FILE 'dms1b' 160);\n"
    "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n"
    "CREATE INDEX APP.TA ON APP.T (A);\n"
    "CREATE TABLE APP.D (A INTEGER NOT NULL, B VARCHAR(200)) IN DMS1;\n";

std::vector<uint8_t> word(uint32_t v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}
std::vector<uint8_t> text(const std::string& s) {
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    return b;
}
std::vector<uint8_t> localEntries(const std::vector<std::string>& folders) {
    std::vector<uint8_t> b(folders.size() * sizeof(sqlu_media_entry));
    for (size_t i = 0; i < folders.size(); ++i)
        std::memcpy(b.data() + i * sizeof(sqlu_media_entry) + 4, folders[i].data(), folders[i].size());
    return b;
}

// The triplets of a full restore request (1 to 33; index k - 1 is triplet k).
struct RestoreRequest {
    std::vector<KvtTriplet> t = std::vector<KvtTriplet>(33, KvtTriplet{SQLE_KVTRA_TEXT_IN, {}});
    RestoreRequest(uint32_t action, const std::string& timestamp, const std::vector<std::string>& folders) {
        set(1, SQLE_KVTRA_U32_IN, word(3));
        set(4, SQLE_KVTRA_TEXT_IN, text("SAMPLE"));
        set(7, SQLE_KVTRA_U32_IN, word(action));
        set(8, SQLE_KVTRA_TEXT_IN, text("SAMPLE"));
        set(10, SQLE_KVTRA_U32_IN, word(16));
        set(11, SQLE_KVTRA_U32_IN, word(4));
        set(12, SQLE_KVTRA_U32_IN, word(0));
        set(13, SQLE_KVTRA_TEXT_IN, text(timestamp));
        set(14, SQLE_KVTRA_OUTPUT | 1, std::vector<uint8_t>(33));
        set(15, SQLE_KVTRA_U32_INOUT, word(0));
        const char type = 'L';
        set(19, SQLE_KVTRA_INPUT, {uint8_t(type)});
        set(20, SQLE_KVTRA_U32_IN, word(uint32_t(folders.size())));
        set(21, SQLE_KVTRA_INPUT, localEntries(folders));
        set(23, SQLE_KVTRA_U32_OUT, word(0));
        set(25, SQLE_KVTRA_TEXT_IN, text("SAMPLE"));
        set(26, SQLE_KVTRA_U32_IN, word(uint32_t(folders.size())));
        set(28, SQLE_KVTRA_U32_IN, word(0));
        set(32, SQLE_KVTRA_U32_IN, word(0));
    }
    void set(uint32_t k, uint32_t kind, std::vector<uint8_t> bytes) { t[k - 1] = {kind, std::move(bytes)}; }
    int32_t status() const {
        int32_t s = 0;
        std::memcpy(&s, t[22].bytes.data(), 4);
        return s;
    }
};

class RestoreEntryBackupRestoreCold : public readtest::Database {
protected:
    using Files = std::map<std::string, std::vector<uint8_t>>;
    void SetUp() override {
        Database::SetUp();
        ddl(kDatabase);
        rows("APP.T", 300);
        rows("APP.D", 200);
    }
    Files manifest() {
        Files all;
        for (const auto& e : fs::recursive_directory_iterator(folder_ + "/sms1"))
            if (e.is_regular_file() && fs::file_size(e.path()) > 0 && e.path().extension() != ".lck")
                all["sms1/" + e.path().filename().string()] = readtest::fileBytes(e.path().string());
        for (const char* c : {"dms1a", "dms1b"}) all[c] = readtest::fileBytes(folder_ + "/" + c);
        return all;
    }
    void freshDatabase() {
        harness_.reset();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ASSERT_EQ(kvtCatalogCreateDatabase(folder_.c_str(), "KVTOWNER"), 0);
        ASSERT_EQ(kvt::inst::writeDefaultConfig(install_->layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database), 0);
        configure(kLogRetain, 1);
        configure(kTrackMod, 1);
        open();
    }
    std::vector<std::string> folders(const std::string& root, int sessions) {
        std::vector<std::string> out;
        for (int i = 0; i < sessions; ++i) {
            out.push_back(root + "/target" + std::to_string(i));
            fs::create_directories(out.back());
        }
        return out;
    }
    std::string backUp(const std::vector<std::string>& to) {
        std::vector<sqlu_media_entry> local(to.size());
        for (size_t i = 0; i < to.size(); ++i)
            std::snprintf(local[i].media_entry, sizeof local[i].media_entry, "%s", to[i].c_str());
        sqlu_media_list media{'L', int32_t(to.size()), {}};
        media.target.media = local.data();
        SQLU_BAPP_CB r;
        std::memcpy(r.eyecatcher, "SQLUBACB", 8);
        std::snprintf(r.dbAlias, sizeof r.dbAlias, "SAMPLE");
        r.bufferPages = 16;
        r.bufferCount = uint32_t(4 * to.size());
        char timestamp[15] = {}, agentId[33] = {};
        uint32_t size = 0;
        int32_t status = 0;
        sqlca ca{};
        harness_->run([&](sqle_agent_privatecb*) {
            (void)sqlubcka(0, timestamp, agentId, int32_t(to.size()), &size, &status, &r, nullptr, &media, 1, &ca);
        });
        EXPECT_EQ(status, 1) << ca.sqlcode << " " << diagLog();
        return timestamp;
    }
    // The route-in as a node's hook table holds it (the harness's end drops the table).
    void hooks() {
        hooks_.sqludrsa_route_in = reinterpret_cast<void*>(sqludrsa_route_in);
        kvtDatautilRegister(&hooks_);
    }
    // Through the request block; a waiting restore is told to go on.
    int32_t restoreByRequest(const std::string& timestamp, const std::vector<std::string>& from, sqlca* ca) {
        hooks();
        RestoreRequest q(SQLUD_ACTION_NOPROMPT, timestamp, from);
        *ca = harness_->utility(SQLE_REQUEST_RESTORE, q.t);
        if (q.status() != SQLUD_STATE_WAITING) return q.status();
        RestoreRequest next(SQLUD_ACTION_CONTINUE, timestamp, from);
        *ca = harness_->utility(SQLE_REQUEST_RESTORE, next.t);
        return next.status();
    }
    zqtest::kvtSqldaBuilder descriptor(uint32_t action, const std::string& timestamp,
                                       const std::vector<std::string>& from) {
        zqtest::kvtSqldaBuilder b(23);
        b.word(0, action).word(1, 0).bytes(2, std::vector<uint8_t>(33)).word(3, 0).text(4, timestamp);
        b.text(5, "SAMPLE").text(6, "SAMPLE").text(7, "SAMPLE").word(8, 0).word(9, 16).word(10, 4);
        b.word(11, uint32_t(from.size()));
        for (int i : {12, 13, 14, 15, 16, 20, 21, 22}) b.null(i);
        b.bytes(17, {uint8_t('L')}).word(18, uint32_t(from.size())).bytes(19, localEntries(from));
        return b;
    }
    int32_t restoreByDescriptor(const std::string& timestamp, const std::vector<std::string>& from, sqlca* ca) {
        int32_t status = 0;
        for (uint32_t action : {uint32_t(SQLUD_ACTION_NOPROMPT), uint32_t(SQLUD_ACTION_CONTINUE)}) {
            zqtest::kvtSqldaBuilder b = descriptor(action, timestamp, from);
            harness_->run([&](sqle_agent_privatecb*) { (void)sqludrsa_route_in_DA(b.area(), nullptr, ca); });
            std::memcpy(&status, b.data(1).data(), 4);
            if (status != SQLUD_STATE_WAITING) break;
        }
        return status;
    }
    KVT_DATAUTIL_HOOKS hooks_{};
};

TEST_F(RestoreEntryBackupRestoreCold, BothEntryFormsRestoreTheColdCopyIntoAFreshDatabase) {
    const Files cold = manifest();
    open();
    const std::vector<std::string> to = folders(scratch_.folder("images"), 2);
    const std::string timestamp = backUp(to);
    ASSERT_EQ(timestamp.size(), 14u);
    for (const char* form : {"request block", "descriptor area"}) {
        freshDatabase();
        sqlca ca{};
        const int32_t status = std::string(form) == "request block" ? restoreByRequest(timestamp, to, &ca)
                                                                    : restoreByDescriptor(timestamp, to, &ca);
        ASSERT_EQ(status, SQLUD_STATE_COMPLETE) << form << ": " << ca.sqlcode << " " << diagLog();
        EXPECT_TRUE(manifest() == cold) << form;
        harness_.reset();
        const auto check = kvteng({"check", folder_});
        EXPECT_EQ(check.status, 0) << form << ": " << check.out << check.err;
    }
}

TEST_F(RestoreEntryBackupRestoreCold, ARequestThatLiesIsRefusedNamingItsArgument) {
    open();
    hooks();
    const std::vector<std::string> from{scratch_.folder("none")};
    struct Case {
        const char* what;
        uint32_t k;
        uint32_t kind;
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
        if (c.k == 17) q.set(18, SQLE_KVTRA_INPUT, std::vector<uint8_t>(24));
        const std::vector<uint8_t> agentId = q.t[13].bytes;
        uint32_t reply = 0;
        const sqlca ca = harness_->utility(SQLE_REQUEST_RESTORE, q.t, 0, &reply);
        EXPECT_EQ(ca.sqlcode, SQLUD_SQLCODE_BAD_PARM) << c.what;
        EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), c.token) << c.what;
        EXPECT_EQ(reply, SQLUD_RESULT_ERROR | SQLUD_RESULT_ENDED) << c.what;
        EXPECT_EQ(q.t[13].bytes, agentId) << c.what << ": nothing written back";
    }
}

// ------------------------------------------------------------- unpacking

struct Block {
    std::vector<uint64_t> memory;
    sqle_kvtra* r;
    std::vector<std::vector<uint8_t>> data;
    sqlca ca{};
    Block(uint16_t release, RestoreRequest& q, uint16_t count = 34)
        : memory((sizeof(sqle_kvtra) + count * sizeof(sqle_kvtra_triplet) + 7) / 8),
          r(reinterpret_cast<sqle_kvtra*>(memory.data())) {
        kvtRequestInit(r, SQLE_REQUEST_RESTORE, count);
        r->releaseLevel = release;
        r->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
        for (uint16_t k = 1; k < count; ++k)
            r->triplet[k] = {uint32_t(q.t[k - 1].bytes.size()), q.t[k - 1].kind,
                             q.t[k - 1].bytes.empty() ? nullptr : q.t[k - 1].bytes.data()};
    }
};

TEST(RestoreEntryUnpack, TheRequestBlockFormAsTheAgentGetsIt) {
    const std::vector<std::string> from{"/images/a"};
    struct Case {
        const char* what;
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
            std::vector<uint8_t> entry(24);
            std::memcpy(entry.data() + 4, "SMS1", 4);
            q.set(18, SQLE_KVTRA_INPUT, entry);
        }
        Block b(c.release, q);
        SQLUD_ENTRY_ARGS args;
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
    zqtest::kvtSqldaBuilder b(21);
    b.word(0, 0).word(1, 0).bytes(2, std::vector<uint8_t>(33)).word(3, 0).text(4, "20260101000000");
    b.text(5, "SAMPLE").text(6, "SAMPLE").text(7, "SAMPLE").word(8, 0x100 | 0x30 | 0x40).word(9, 16).word(10, 4);
    b.word(11, 1).null(12).text(13, "/logs").null(14).word(15, 1);
    std::vector<uint8_t> entry(24);
    std::memcpy(entry.data() + 4, "SMS1", 4);
    b.bytes(16, entry).bytes(17, {uint8_t('L')}).word(18, 1).bytes(19, localEntries({"/images/a"})).null(20);
    SQLUD_ENTRY_ARGS args;
    ASSERT_EQ(sqludUnpackDescriptor(b.area(), args), nullptr);
    EXPECT_EQ(args.request.backupType, 0u) << "type 0 with a list stays 0";
    EXPECT_EQ(args.tablespaces.num_entry, 1u);
    EXPECT_EQ(args.request.incremental, 0x30u);
    EXPECT_TRUE(args.automatic);
    EXPECT_EQ(args.request.online, 1u);
    EXPECT_STREQ(args.request.logTarget, "/logs/");
    EXPECT_STREQ(args.request.comprLibrary, "") << "fewer than 22 variables: no library";
    EXPECT_EQ(std::memcmp(args.request.eyecatcher, "SQLURACB", 8), 0);
    EXPECT_EQ(args.request.size, 1172u);
    for (int i : {0, 3, 8, 13, 15, 17, 18}) EXPECT_EQ(b.indicator(i), -1) << i;

    // Types 5 and 6 pass no incremental bits whatever the word says.
    zqtest::kvtSqldaBuilder h(21);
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
    l.bytes(21, std::vector<uint8_t>(300, 'c'), true);
    SQLUD_ENTRY_ARGS refused;
    EXPECT_STREQ(sqludUnpackDescriptor(l.area(), refused), "compr_library");
}

}  // namespace
