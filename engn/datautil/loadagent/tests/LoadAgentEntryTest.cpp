// sqluvload on a real agent of a harness database: the test plays load
// control's phase driver (the load request, the phase request, the table's
// load list element, the control file at the load's path, the load-control
// area) and reads the message file back. Invalid actions allocate nothing;
// a second attach, TERMINATE with and without DATALINK columns, the delete
// phase's names, the registry's frequency, an unopenable dump file, a load
// through its checks into the pipeline, and a set-up failing at each of
// its allocations, which leaves the common area detached and nothing behind.
// A set-up failure that reaches the common end without an interrupt of the
// application ends the call with 2 (the end result keeps 5 only for an
// interrupted one).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "PipelineTestSupport.h"
#include "ScratchFolder.h"
#include "kvtfault.h"
#include "sqloenv.h"
#include "sqluFileTMod.h"
#include "sqlulCtrlFileMgr.h"
#include "sqluvld.h"

namespace {

using zqtest::KvtEngineHarness;

// One pair serves the request, the TCB with its data object, the load list element and the control
// file, so that all of them name the same table.
constexpr uint16_t kPool = 2;
constexpr uint16_t kTable = 9;

// The length comes from sqlerrml: sqlerrmc is a fixed field of tokens set apart by 0xFF bytes, and
// no null byte ends it.
std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(ca.sqlerrml)); }
// sqlerrp is eight characters wide and blank-padded, so a seven-letter name compares with its
// trailing blank, as in "SQLUVLD ".
std::string probeOf(const sqlca& ca) { return std::string(ca.sqlerrp, 8); }

// The message file is a plain run of sqlca records without a header. A file that can't be opened
// gives an empty vector, and a partial record at the end is dropped because the short read fails
// the stream; hence the tests check for emptiness before they use back().
std::vector<sqlca> readMessages(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<sqlca> out;
    sqlca r;
    while (in.read(reinterpret_cast<char*>(&r), sizeof r)) out.push_back(r);
    return out;
}

// One call of the phase driver with its records.
struct Driver {
    // The request and the TCB hold pointers to members of this same object (options, mods, index,
    // datalink), so a Driver must stay where it was built: a copy or a move would still point into
    // the old one.
    SQLU_LOAD_OPTIONS options{};
    SQLU_LOAD_REQUEST req{};
    SQLU_REQ_STATE state{};
    sqluFileTModOptions mods{};
    SQLD_TCB tcb{};
    SQLD_IDEF index{};
    // call() hangs this area into the static data for the length of one sqluvload. After it the
    // tests look at commonArea: null means that the load detached its common area again.
    sqlu_loadapi_load_cb lca{};
    uint16_t datalink = 0;
    uint8_t callerBlock[512] = {};
    uint8_t logPosition[6] = {1, 2, 3, 4, 5, 6};
    // sqluvload gets the addresses of these two pointers and may leave blocks in them; the
    // destructor then releases them.
    void* inStats = nullptr;
    void* copyStats = nullptr;
    // Each Driver has a pool to itself, so a use of 0 after a call speaks for that one load and
    // not for an earlier one.
    SQLO_MEM_POOL dbPool = nullptr;
    std::string loadPath;
    Driver() {
        EXPECT_EQ(sqlogmpol2(nullptr, 61, SQLO_POOL_NO_LIMIT, 0, 0, 0, &dbPool), 0);
        options.fileType = '1';
        options.media.mediaType = 'S';
        options.media.count = 1;
        options.dataBufferPages = 200;
        // Static storage keeps the pointer in options.media valid after the constructor has
        // returned.
        static char path[520] = "/data/staff.del";
        options.media.entries = path;
        req.schema = "KVTOWNER";
        req.schemaLength = 8;
        req.table = "STAFF";
        req.tableLength = 5;
        req.options = &options;
        req.modifiers = &mods;
        req.poolId = kPool;
        req.tableId = kTable;
        // The load takes its transfer buffers from the Driver's own pool, so buffers it kept would
        // show in dbPoolUsed().
        req.tbufPool = dbPool;
        // Client and database share a code page here; the test of the checks' messages sets
        // differing ones to get its code page warning.
        req.client = {.level = 1, .clientCodePage = 1208, .dbCodePage = 1208, .codePageMode = 0};
        // With -1 the load works out the free space from the TCB and writes the result back into
        // this field: 10 percent of a 4096-byte page becomes 409.
        mods.pageFreeSpace = -1;
        mods.nullIndChar = 'Y';
        mods.rowWarnings = 1;
        tcb.poolId = kPool;
        tcb.tableId = kTable;
        tcb.pageSize = 4096;
        tcb.percentFree = 10;
        tcb.maxRecordLength = 100;
        tcb.columnCount = 1;
        tcb.highWaterPages = 1;
        tcb.dataObject.poolId = kPool;
        tcb.dataObject.objectId = kTable;
        tcb.dataObject.poolType = SQLB_POOL_SMS;
        tcb.dataObject.pageSize = 4096;
    }
    // The statistics blocks go back first and the pool they may have been counted against goes
    // last.
    ~Driver() {
        if (inStats) (void)sqlofmblkEx(inStats);
        if (copyStats) (void)sqlofmblkEx(copyStats);
        (void)sqlofpol(dbPool);
    }
    // The list has a single entry, the member datalink, whose value is 0. The terminate and the
    // exclusive-options tests use it to get the refusals for tables with DATALINK columns.
    void withDatalink() {
        tcb.datalinkColumnCount = 1;
        tcb.datalinkColumnList = &datalink;
    }
    // One index is enough for the index mode checks. The flags stay 0 for a usable index;
    // SQLU_IDEF_INVALID makes it an unusable one.
    void withIndex(uint32_t flags = 0) {
        index.flags = flags;
        tcb.indexCount = 1;
        tcb.indexDefs = &index;
    }
    uint64_t dbPoolUsed() const {
        uint64_t size = 0, used = 0;
        (void)sqloGetPoolInfo(dbPool, &size, &used);
        return used;
    }
    // The load list element and the control file that load control makes
    // before its first call.
    void prepare(sqle_agent_privatecb* agent) {
        // name() hands out malloc blocks that belong to the caller, so both are freed as soon as
        // the element has been created.
        SQLU_NAME_BLOCK* s = name("KVTOWNER");
        SQLU_NAME_BLOCK* t = name("STAFF");
        SQLU_LOAD_LIST_ELEM* e = nullptr;
        // The element is keyed by kPool and kTable. A test that prepares a second Driver first
        // clears the list, so that the new element does not meet the old one. A failing ASSERT
        // leaves prepare() alone, not the test that called it.
        ASSERT_EQ(sqlullstCreate(agent->database, kPool, kTable, s, t, agent->application->handle, &e), 0);
        std::free(s);
        std::free(t);
        const char* user = nullptr;
        int32_t created = 0;
        char path[SQLU_TEMP_PATH_SIZE];
        // The path has to be known first: the location file and the control file are both made at
        // it, and messages() later adds ".msg" to it.
        ASSERT_EQ(sqluGetLoadTempPath(&user, 1, &created, agent, path, kPool, kTable, 0), 0);
        loadPath = path;
        sqlca ca;
        sqloinca(&ca);
        ASSERT_EQ(sqluWriteLocFile(path, kPool, kTable, agent, &ca), 0);
        char minName[SQLU_NAME_SIZE] = {};
        sqluGetMinFileName(minName, kPool, kTable, agent);
        sqlulCtrlFileMgr mgr;
        // The manager works from the Driver's pool. It is closed and ended before the load starts,
        // because the tests expect that pool to be at 0 after the call and anything the manager
        // still held would be taken for a leftover of the load.
        ASSERT_EQ(mgr.init(dbPool, nullptr, path, 0, minName), 0);
        ASSERT_EQ(mgr.create(SQLUL_CTL_CREATE_NEW, kPool, kTable, 'I', 4096, 4096, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(mgr.close(), 0);
        ASSERT_EQ(mgr.term(), 0);
    }
    // The text follows the length in the same allocation, without a null byte: "STAFF" gives
    // length 5 and five bytes of text. The caller releases the block with std::free.
    static SQLU_NAME_BLOCK* name(const char* text) {
        const size_t n = std::strlen(text);
        auto* b = static_cast<SQLU_NAME_BLOCK*>(std::malloc(sizeof(SQLU_NAME_BLOCK) + n));
        b->length = uint16_t(n);
        std::memcpy(b->text, text, n);
        return b;
    }
    // Runs one sqluvload and returns the load's own return code; the function's direct result is
    // dropped. The tests call it inside harness_->run, so that it runs on an agent. All paths but
    // the invalid actions and the second attach expect prepare() to have run before.
    int32_t call(int32_t action, sqlca* ca, char mode = 'I') {
        state.action = action;
        SQLO_STATIC_DATA* sd = sqlo_get_static_data();
        // The former pointer is kept and put back after the call, since lca dies with the Driver
        // and the agent's static data does not.
        void* saved = sd->loadControl;
        sd->loadControl = &lca;
        // The preset -1 shows through if sqluvload returns without setting the code.
        int32_t loadRc = -1;
        (void)sqluvload("KVTOWNER", "STAFF", logPosition, callerBlock, &inStats, &copyStats, &tcb, mode, &req, &state,
                        ca, &loadRc);
        sd->loadControl = saved;
        return loadRc;
    }
    std::vector<sqlca> messages() const { return readMessages(loadPath + ".msg"); }
};

// The harness and its folder are made once for the whole suite, while injected faults, EDU
// entries, the registry variable and the load list are put back around each test. A test therefore
// starts from the same state whichever ran before it.
class LoadAgentEntry : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The harness is built on the folder's path, so the folder comes first here and is deleted
        // last in the teardown.
        folder_ = new zqtest::ScratchFolder("loadagent");
        harness_ = new KvtEngineHarness(folder_->path());
    }
    static void TearDownTestSuite() {
        delete harness_;
        delete folder_;
    }
    void SetUp() override {
        ASSERT_EQ(harness_->openCode(), 0);
        kvtFaultReset();
        sqlulResetEduEntries();
        // Counted after openCode(), so EDUs that already run for the open database belong to the
        // baseline and only those a test leaves behind make a difference.
        baseline_ = kvtEduCount();
    }
    void TearDown() override {
        // Faults are switched off first; one still armed could otherwise strike the clean-up
        // below.
        kvtFaultReset();
        (void)sqloputenv2(SQLU_ENV_VERIFY_FREQUENCY, nullptr);
        (void)harness_->run([](sqle_agent_privatecb* agent) { (void)sqlullstClear(agent->database); });
        EXPECT_EQ(kvtEduCount(), baseline_) << "a thread of the load still runs";
    }
    static zqtest::ScratchFolder* folder_;
    static KvtEngineHarness* harness_;
    int baseline_ = 0;
};
zqtest::ScratchFolder* LoadAgentEntry::folder_ = nullptr;
KvtEngineHarness* LoadAgentEntry::harness_ = nullptr;

TEST_F(LoadAgentEntry, InvalidActionsAllocateNothing) {
    harness_->run([&](sqle_agent_privatecb*) {
        // No prepare() here: these actions must be refused before the load looks for a list
        // element or a control file.
        for (int32_t action : {7, 8, 10, 11, 12, 14, 99}) {
            Driver d;
            sqlca ca;
            sqloinca(&ca);
            // The first reading is taken once the Driver exists, so that the memory its
            // constructor takes does not count as the call's.
            uint64_t size = 0, before = 0, after = 0;
            (void)sqloGetPoolInfo(nullptr, &size, &before);
            EXPECT_EQ(d.call(action, &ca), SQLU_LOADRC_FAILED) << action;
            (void)sqloGetPoolInfo(nullptr, &size, &after);
            EXPECT_EQ(after, before) << action;
            EXPECT_EQ(d.dbPoolUsed(), 0u);
            EXPECT_EQ(ca.sqlcode, -2008) << action;
            EXPECT_EQ(d.lca.commonArea, nullptr);
        }
    });
}

TEST_F(LoadAgentEntry, ASecondAttachGives2008And5) {
    harness_->run([&](sqle_agent_privatecb*) {
        Driver d;
        // Stands for the common area of a load that is already attached. It must still hang there
        // afterwards: the refused call may not detach what it did not attach.
        sqlucacb other{};
        d.lca.commonArea = &other;
        sqlca ca;
        sqloinca(&ca);
        // The refusal comes with a return code of its own, SQLU_LOADRC_FAILED_EARLY, where the
        // invalid actions give SQLU_LOADRC_FAILED with the same sqlcode.
        EXPECT_EQ(d.call(SQLU_ACTION_LOAD, &ca), SQLU_LOADRC_FAILED_EARLY);
        EXPECT_EQ(ca.sqlcode, -2008);
        EXPECT_EQ(d.lca.commonArea, &other);
        EXPECT_EQ(d.dbPoolUsed(), 0u);
    });
}

TEST_F(LoadAgentEntry, TerminateWithAndWithoutDatalinkColumns) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        {
            Driver d;
            d.withDatalink();
            d.prepare(agent);
            sqlca ca;
            sqloinca(&ca);
            EXPECT_EQ(d.call(SQLU_ACTION_TERMINATE, &ca), SQLU_LOADRC_FAILED);
            EXPECT_EQ(ca.sqlcode, -3525);
            // The literal is split after \xFF because a hex escape takes in every hex digit that
            // follows: the D and A of DATALINK would become part of the escape. The same holds for
            // the split before "1" and "COPY" in other tokens.
            EXPECT_EQ(tokensOf(ca), "TERMINATE\xFF" "DATALINK COLUMNS\xFF");
            const auto m = d.messages();
            ASSERT_FALSE(m.empty());
            // The error goes both to the caller's sqlca and to the message file, where it is the
            // last record.
            EXPECT_EQ(m.back().sqlcode, -3525);
            EXPECT_EQ(d.lca.commonArea, nullptr);
            EXPECT_EQ(d.dbPoolUsed(), 0u);
            (void)sqlullstClear(agent->database);
        }
        {
            Driver d;
            d.prepare(agent);
            sqlca ca;
            sqloinca(&ca);
            // Taken right before the call: a TERMINATE has no pipeline, so the number of EDUs must
            // be the same after it.
            const int edus = kvtEduCount();
            EXPECT_EQ(d.call(SQLU_ACTION_TERMINATE, &ca), SQLU_LOADRC_DONE);
            // Zero or a positive code will do, since a warning does not make the terminate a
            // failure.
            EXPECT_GE(ca.sqlcode, 0);
            EXPECT_EQ(kvtEduCount(), edus);
            const auto m = d.messages();
            ASSERT_FALSE(m.empty());
            EXPECT_EQ(m.back().sqlcode, 3110);
            EXPECT_EQ(tokensOf(m.back()), "0");
            EXPECT_EQ(d.lca.commonArea, nullptr);
        }
    });
}

TEST_F(LoadAgentEntry, TheDeletePhaseGetsThePaddedAndCutSchema) {
    // The hook is a plain function pointer, so the lambda below can't capture; it reaches this
    // vector because it is static. Being static it also outlives the test, hence the clear() for a
    // repeated run.
    static std::vector<std::pair<std::string, std::string>> seen;
    seen.clear();
    SQLU_DELETE_PHASE_ENTRY saved = sqlulDeletePhaseEntry;
    sqlulDeletePhaseEntry = [](SQLU_REQ_STATE*, SQLD_TCB*, const SQLU_NAME_BLOCK* s, const SQLU_NAME_BLOCK* t,
                               sqle_agent_privatecb*, sqlca*) -> int32_t {
        // The names are copied into strings at once, as the blocks are the caller's and are looked
        // at only during this call.
        seen.emplace_back(std::string(s->text, s->length), std::string(t->text, t->length));
        EXPECT_EQ(s->text[s->length], '\0');
        return SQLU_LOADRC_DELETE_DONE;
    };
    harness_->run([&](sqle_agent_privatecb*) {
        // Two schemas cover both sides of the rule: "ABC" is padded with five blanks to 8
        // characters, and 40 characters are cut to 30.
        const std::string forty(40, 'S');
        for (const char* schema : {"ABC", forty.c_str()}) {
            Driver d;
            d.lca.loadFlags = SQLU_LCA_DELETE_PENDING;
            sqlca ca;
            sqloinca(&ca);
            d.state.action = SQLU_ACTION_DELETE;
            SQLO_STATIC_DATA* sd = sqlo_get_static_data();
            // The area is hung in by hand because Driver::call() passes a fixed schema and real
            // pointers, while this call varies the schema and gives null for the log position, the
            // caller's block and both statistics.
            sd->loadControl = &d.lca;
            int32_t loadRc = -1;
            (void)sqluvload(schema, "STAFF", nullptr, nullptr, nullptr, nullptr, &d.tcb, 'I', &d.req, &d.state, &ca,
                            &loadRc);
            sd->loadControl = nullptr;
            EXPECT_EQ(loadRc, SQLU_LOADRC_DELETE_DONE);
            // The pending flag set above must be gone once the delete phase has reported that it
            // is done.
            EXPECT_EQ(d.lca.loadFlags & SQLU_LCA_DELETE_PENDING, 0u);
        }
    });
    // Put back before the ASSERT, which would leave the test and let later tests run with this
    // test's hook.
    sqlulDeletePhaseEntry = saved;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "ABC     ");
    EXPECT_EQ(seen[1].first, std::string(30, 'S'));
    EXPECT_EQ(seen[0].second, "STAFF");
}

TEST_F(LoadAgentEntry, TheVerificationFrequencyFromTheRegistry) {
    datautiltest::DiagCapture diag;
    // A null value unsets the variable and gives the default of 100 silently. Text, a negative
    // number and a number beyond 32 bits also give 100, but each writes a line to the diagnostic
    // log.
    const struct {
        const char* value;
        int32_t expected;
        bool bad;
    } cases[] = {{nullptr, 100, false}, {"250", 250, false}, {"abc", 100, true}, {"-5", 100, true},
                 {"99999999999", 100, true}};
    for (const auto& c : cases) {
        ASSERT_EQ(sqloputenv2(SQLU_ENV_VERIFY_FREQUENCY, c.value), 0);
        EXPECT_EQ(sqlulGetVerifyFreq(), c.expected) << (c.value ? c.value : "unset");
    }
    int bad = 0;
    for (const auto& e : diag.entries())
        if (e.body.find("Bad argument to KVT_LOAD_VERIFY_PARTITION_FREQUENCY (") != std::string::npos) ++bad;
    // One line each for "abc", "-5" and "99999999999"; the unset variable and "250" write none.
    EXPECT_EQ(bad, 3);
}

TEST_F(LoadAgentEntry, AnUnopenableDumpFileGives3508) {
    zqtest::ScratchFolder scratch("dumpfile");
    // The target exists and can be written, so the refusal of the link comes from its being a
    // link. The other path fails because its parent folders do not exist.
    const std::string target = (scratch.path() / "target").string();
    std::ofstream(target) << "x";
    const std::string link = (scratch.path() / "link").string();
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const std::string missing = (scratch.path() / "no" / "such" / "dump").string();
    harness_->run([&](sqle_agent_privatecb* agent) {
        for (const std::string& path : {missing, link}) {
            Driver d;
            d.prepare(agent);
            std::snprintf(d.mods.dumpFile, sizeof d.mods.dumpFile, "%s", path.c_str());
            sqlca ca;
            sqloinca(&ca);
            EXPECT_EQ(d.call(SQLU_ACTION_LOAD, &ca), SQLU_LOADRC_FAILED) << path;
            EXPECT_EQ(ca.sqlcode, -3508) << path;
            // The third token is the path as the user gave it: for the link its own name and not
            // the target's.
            EXPECT_EQ(tokensOf(ca), "DUMPFILE\xFF" "1\xFF" + path + "\xFF");
            EXPECT_EQ(d.lca.commonArea, nullptr);
            (void)sqlullstClear(agent->database);
        }
    });
    // A dump file among the database's own files is refused the same way.
    harness_->run([&](sqle_agent_privatecb* agent) {
        Driver d;
        d.prepare(agent);
        const std::string inside = std::string(agent->database->path) + "/rows.dump";
        std::snprintf(d.mods.dumpFile, sizeof d.mods.dumpFile, "%s", inside.c_str());
        sqlca ca;
        sqloinca(&ca);
        EXPECT_EQ(d.call(SQLU_ACTION_LOAD, &ca), SQLU_LOADRC_FAILED);
        EXPECT_EQ(tokensOf(ca), "DUMPFILE\xFF" "1\xFF" + inside + "\xFF");
        // The refusal must come before the open, which would have created the file.
        EXPECT_FALSE(std::filesystem::exists(inside));
    });
    // The link was not followed: its target is as it was.
    std::ifstream in(target);
    // The target held just "x": an open that truncated it would leave this string empty, and rows
    // written to it would change it.
    std::string content;
    in >> content;
    EXPECT_EQ(content, "x");
}

TEST_F(LoadAgentEntry, ALoadThroughItsChecksWritesItsMessagesInOrder) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        Driver d;
        d.prepare(agent);
        // The index mode matters to a table with an index, so without this line there would be no
        // 3217.
        d.withIndex();
        d.options.indexMode = 2;          // incremental asked, REPLACE: rebuilt with 3217
        d.mods.identityOverride = 1;      // 3551
        d.mods.nullIndChar = char(0xC1);  // a converted character not below 128: 3528
        d.req.client = {.level = 1, .clientCodePage = 1252, .dbCodePage = 1208, .codePageMode = 1};
        sqlca ca;
        sqloinca(&ca);
        EXPECT_EQ(d.call(SQLU_ACTION_LOAD, &ca, 'R'), SQLU_LOADRC_FAILED);
        const auto m = d.messages();
        std::vector<int32_t> codes;
        for (const sqlca& r : m) codes.push_back(r.sqlcode);
        // The checks' messages in their order; the EDUs have no bodies yet
        // and each reports -901, which ends the loop.
        std::vector<int32_t> checks;
        // The file also holds messages of the pipeline, so the three codes of the checks are
        // picked out and compared in the order in which they were written.
        for (const sqlca& r : m)
            if (r.sqlcode == 3551 || r.sqlcode == 3217 || r.sqlcode == 3528) checks.push_back(r.sqlcode);
        EXPECT_EQ(checks, (std::vector<int32_t>{3551, 3217, 3528}));
        // These tokens have a separator between them but none at the end, unlike those of 3525 and
        // 3508.
        for (const sqlca& r : m)
            if (r.sqlcode == 3217) EXPECT_EQ(tokensOf(r), "REPLACE\xFF" "REBUILD");
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(ca.sqlcode, -901);
        // sqlcabc holds the sqlca's own length, 136 bytes. Finding it in each record also shows
        // that the records lie whole, one after the other.
        for (const sqlca& r : m) EXPECT_EQ(r.sqlcabc, 136);
        // The load writes the mode it settled on back into the caller's options: 2 was asked and 1
        // is left.
        EXPECT_EQ(d.options.indexMode, 1);
        EXPECT_EQ(d.mods.pageFreeSpace, 409);  // 4096 x 10 x 0.01
        EXPECT_EQ(d.lca.commonArea, nullptr);
        EXPECT_EQ(d.inStats, nullptr);  // a failed load keeps no statistics
        EXPECT_EQ(d.dbPoolUsed(), 0u);
    });
}

TEST_F(LoadAgentEntry, SaveCountOfACliInputIsCountedAsAWarning) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        Driver d;
        d.prepare(agent);
        d.options.fileType = '6';
        d.options.optionFlags = 0x2;  // no client file to read
        d.options.saveCount = 1000;
        // The 1128 for the save count is the first warning and already reaches a limit of 1, so
        // the load stops with -3502, whose token is that limit.
        d.options.warningLimit = 1;
        d.state.restartPhase = 'B';  // a restart in the build phase needs no cursor
        sqlca ca;
        sqloinca(&ca);
        EXPECT_EQ(d.call(SQLU_ACTION_RESTART, &ca), SQLU_LOADRC_FAILED);
        EXPECT_EQ(ca.sqlcode, -3502);
        EXPECT_EQ(tokensOf(ca), "1");
        const auto m = d.messages();
        // The size is checked before m.size() - 2 is used as an index, which would wrap round on a
        // shorter vector.
        ASSERT_GE(m.size(), 2u);
        EXPECT_EQ(m[m.size() - 2].sqlcode, 1128);
        EXPECT_EQ(tokensOf(m[m.size() - 2]), "2");
        EXPECT_EQ(m.back().sqlcode, -3502);
    });
}

TEST_F(LoadAgentEntry, SaveCountWithoutALimitIsOneMoreWarningOfTheElement) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        Driver d;
        d.prepare(agent);
        d.options.fileType = '6';
        d.options.optionFlags = 0x2;
        d.options.saveCount = 1000;
        d.state.restartPhase = 'B';
        // With this flag in the request the element is still in the list after the call, so its
        // counters can be read. The request holds a pointer, so the variable has to live as long
        // as the call.
        uint32_t keep = SQLU_PHASE_KEEP_ELEMENT;
        d.req.phaseFlags = &keep;
        sqlca ca;
        sqloinca(&ca);
        (void)d.call(SQLU_ACTION_RESTART, &ca);
        SQLU_LOAD_LIST_ELEM* e = nullptr;
        (void)sqlullstFind(agent->database, kPool, kTable, 0, &e);
        sqlullstRelease(agent->database);
        ASSERT_NE(e, nullptr);
        // No warning limit is set here, so the same 1128 does not end the load and is seen in the
        // element's count instead.
        EXPECT_EQ(e->word3, 1u);    // the 1128 counted as a warning of the load
        EXPECT_EQ(e->counter, 1u);  // and the restart counted
        bool saw = false;
        for (const sqlca& r : d.messages()) saw = saw || (r.sqlcode == 1128 && tokensOf(r) == "2");
        EXPECT_TRUE(saw);
    });
}

TEST_F(LoadAgentEntry, AMessageFileThatCannotBeOpenedGives3508) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        Driver d;
        d.prepare(agent);
        sqlca ca;
        sqloinca(&ca);
        // Armed after prepare(), which opens files of its own and would otherwise use up the
        // failure.
        kvtFaultFailOpen(1, EACCES);  // the first file the load opens is its message file
        EXPECT_EQ(d.call(SQLU_ACTION_LOAD, &ca), SQLU_LOADRC_FAILED);
        kvtFaultReset();
        EXPECT_EQ(ca.sqlcode, -3508);
        // The joined tokens are cut at the sqlca's 70 bytes.
        const std::string whole = "TEMP_FILE\xFF" "1\xFF" + d.loadPath + ".msg\xFF";
        // "TEMP_FILE", "1" and their two separators take 12 bytes, which leaves 58 for the path.
        // If the whole is shorter than 70, substr gives it uncut.
        EXPECT_EQ(tokensOf(ca), whole.substr(0, 70));
        EXPECT_EQ(probeOf(ca), "SQLUVLD ");
        EXPECT_EQ(d.lca.commonArea, nullptr);
        EXPECT_EQ(d.dbPoolUsed(), 0u);
    });
}

TEST_F(LoadAgentEntry, AnAlternateTableSpaceIsReported) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        for (const int32_t action : {SQLU_ACTION_LOAD, SQLU_ACTION_TERMINATE}) {
            Driver d;
            d.prepare(agent);
            d.options.useTablespace = "TEMPSPACE2";
            sqlca ca;
            sqloinca(&ca);
            (void)d.call(action, &ca);
            // The whole file is searched, because the load and the terminate put different
            // messages around this one; its token is 3 for the load and 4 for the terminate.
            bool saw = false;
            for (const sqlca& r : d.messages())
                saw = saw || (r.sqlcode == 3346 && tokensOf(r) == (action == SQLU_ACTION_TERMINATE ? "4" : "3"));
            EXPECT_TRUE(saw) << action;
            (void)sqlullstClear(agent->database);
        }
    });
}

TEST_F(LoadAgentEntry, ExclusiveOptionsAndUnusableIndexes) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        // The first three rows each pair DATALINK columns with something they exclude: REPLACE,
        // ANALYZE and a copy. The last two differ only in the DATALINK column, which turns the
        // code for an unusable index from -3214 into -3228.
        const struct {
            char mode;
            bool datalink;
            bool copy;
            int32_t indexMode;
            uint32_t indexFlags;
            int32_t sqlcode;
            std::string tokens;
        } cases[] = {
            {'R', true, false, 0, 0, -3525, "REPLACE\xFF" "DATALINK COLUMNS\xFF"},
            {'A', true, false, 0, 0, -3525, "ANALYZE\xFF" "DATALINK COLUMNS\xFF"},
            {'I', true, true, 0, 0, -3525, "COPY\xFF" "DATALINK COLUMNS\xFF"},
            {'I', false, false, 3, SQLU_IDEF_INVALID, -3214, ""},
            {'I', true, false, 3, SQLU_IDEF_INVALID, -3228, ""},
        };
        for (const auto& c : cases) {
            Driver d;
            d.prepare(agent);
            if (c.datalink) d.withDatalink();
            // Declared in the loop body and not inside the if, as the options keep its address
            // until the call is over.
            SQLU_COPY_TARGETS copy{};
            copy.type = 'S';
            copy.sessions = 1;
            if (c.copy) d.options.copy = &copy;
            if (c.indexMode) {
                d.withIndex(c.indexFlags);
                d.options.indexMode = c.indexMode;
            }
            sqlca ca;
            sqloinca(&ca);
            EXPECT_EQ(d.call(SQLU_ACTION_LOAD, &ca, c.mode), SQLU_LOADRC_FAILED) << c.mode;
            EXPECT_EQ(ca.sqlcode, c.sqlcode) << c.mode;
            EXPECT_EQ(tokensOf(ca), c.tokens);
            EXPECT_EQ(d.lca.commonArea, nullptr);
            EXPECT_EQ(d.dbPoolUsed(), 0u);
            (void)sqlullstClear(agent->database);
        }
    });
}

TEST_F(LoadAgentEntry, ASetUpFailingAtEachAllocationLeavesNothing) {
    // A TERMINATE (no pipeline) and a load (queues, EDUs, transfer buffers).
    for (const int32_t action : {SQLU_ACTION_TERMINATE, SQLU_ACTION_LOAD}) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            // A first run without faults counts the allocations of the call; then the call is
            // repeated once for each of them, with the k-th one failing. If it counts 5, five runs
            // fail allocations 1 to 5 in turn, so each step of the set-up is the failing one once.
            unsigned long total = 0;
            {
                Driver d;
                d.prepare(agent);
                sqlca ca;
                sqloinca(&ca);
                kvtFaultReset();
                // Read after prepare(), so that total covers the allocations of sqluvload and not
                // those of the test's own preparations.
                const unsigned long before = kvtFaultAllocationCount();
                (void)d.call(action, &ca);
                total = kvtFaultAllocationCount() - before;
                (void)sqlullstClear(agent->database);
            }
            // Guards the loop below, which would pass without testing anything if no allocation
            // had been counted.
            ASSERT_GT(total, 3u);
            for (unsigned long k = 1; k <= total; ++k) {
                Driver d;
                d.prepare(agent);
                sqlca ca;
                sqloinca(&ca);
                const int edus = kvtEduCount();
                kvtFaultReset();
                // Armed last, so that k = 1 is the first allocation of the call itself, in step
                // with how total was counted.
                kvtFaultFailAllocation(unsigned(k), nullptr, 0);
                const int32_t loadRc = d.call(action, &ca);
                kvtFaultReset();
                // A failed allocation that the load can do without may still end in success. Any
                // other return code must come with a negative sqlcode, so that no failure goes
                // unreported.
                if (loadRc != SQLU_LOADRC_DONE) {
                    EXPECT_LT(ca.sqlcode, 0) << action << " " << k;
                }
                EXPECT_EQ(d.lca.commonArea, nullptr) << action << " " << k;
                EXPECT_EQ(d.dbPoolUsed(), 0u) << action << " " << k;
                // Even when the set-up breaks off between two EDUs, those already started must
                // have ended by the time the call returns.
                EXPECT_EQ(kvtEduCount(), edus) << action << " " << k;
                (void)sqlullstClear(agent->database);
            }
        });
    }
}

}  // namespace
