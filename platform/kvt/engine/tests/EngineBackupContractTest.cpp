// The contract of the engine's backup and restore services
// (tables/backupservices.def): every service is declared by its header
// with the arguments its callers pass (each is taken through the header
// here), is exported by its library (nm -D of the built library), and
// answers a code, never a crash, when called without a database.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "ScratchFolder.h"
#include "programrun.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqldlob.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqlescoord.h"
#include "sqlf.h"
#include "sqlp.h"
#include "sqlr.h"
#include "targetpaths.h"

namespace {

// One row of the service table as the test loop needs it: name and library are the row's own words
// made strings, and declared holds the result of taking the service's address.
struct Service {
    const char* name;
    const char* library;
    bool declared;
};

// One row per service of the table: its address taken through its header.
#define KVT_NUMBER(name, value, meaning)
// Only name and library are used; the other columns are dropped. `&name` must compile, so a row
// whose service none of the headers above declares stops the build here instead of failing a test
// at run time.
#define KVT_BACKUP_SERVICE(name, header, library, arguments, results, callers) {#name, #library, &name != nullptr},
const Service kServices[] = {
#include "backupservices.def"
};
#undef KVT_BACKUP_SERVICE
#undef KVT_NUMBER

// Runs nm over one built library and returns the names it defines for others to link to. A failing
// nm is recorded without ending the test, and the set then holds only what could be parsed from
// its output, so missing names are reported after it.
std::set<std::string> dynamicSymbols(const zqtest::ScratchFolder& scratch, const std::string& library) {
    // --defined-only matters to the parsing below: nm prints an undefined symbol without an
    // address, and such a line would shift the reading in threes by one word.
    const zqtest::ProgramEnd end = zqtest::ProgramRun(scratch, "nm").run({"/usr/bin/nm", "-D", "--defined-only", library}, {});
    EXPECT_EQ(end.status, 0) << end.err;
    std::set<std::string> names;
    std::istringstream in(end.out);
    // Each line gives three words. A versioned name such as `probe@@V1` is cut at the first '@' to
    // `probe`; a name without '@' is kept whole, because find then answers npos.
    std::string address, kind, name;
    while (in >> address >> kind >> name) names.insert(name.substr(0, name.find('@')));
    return names;
}

TEST(EngineBackupServices, Contract) {
    zqtest::ScratchFolder scratch("backupcontract");
    // Both sets are read once, before the loop, so nm runs once for each library and not once for
    // each row.
    const std::set<std::string> engine = dynamicSymbols(scratch, KVTENG_LIBRARY);
    const std::set<std::string> app = dynamicSymbols(scratch, KVTAPP_LIBRARY);
    // Guards the loop below: with an empty or much shortened table it would check little or
    // nothing and still pass.
    ASSERT_GT(sizeof kServices / sizeof kServices[0], 90u);
    for (const Service& s : kServices) {
        // The check of declared prints no name of its own; the trace adds the service to its
        // failure message.
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(s.declared);
        // The std::string makes this a comparison of text; two const char pointers would compare
        // addresses. Any library word other than kvtapp is looked up in the engine's set.
        const std::set<std::string>& exported = std::string(s.library) == "kvtapp" ? app : engine;
        EXPECT_TRUE(exported.count(s.name)) << s.name << " is not exported by lib" << s.library << ".so";
    }
}

// Called without a database, with the arguments in their order, each
// service answers its code.
TEST(EngineBackupServices, ContractCallsWithoutADatabaseAnswerACode) {
    // Real, zeroed storage for the out arguments and buffers of the calls below. The three
    // pointers start null.
    SQLP_LSN lsn{};
    uint32_t word = 0;
    uint8_t block[SQLB_POOL_BLOCK_SIZE] = {};
    SQLB_POOL_STATS stats{};
    SQLB_PTF_HANDLE* ptf = nullptr;
    SQLB_BPF_HANDLE* bpf = nullptr;
    uint8_t* map = nullptr;
    // The code the sqlb services share; the sqlp, sqlf and sqle calls further down are held to
    // codes of their own.
    const int refused = SQLB_REQUEST_NOT_VALID;
    EXPECT_EQ(sqlbGetFullBackupID(nullptr, 0, &lsn, &word), refused);
    EXPECT_EQ(sqlbGetLastBackupID(nullptr, 0, &lsn, &word), refused);
    EXPECT_EQ(sqlbSetFullBackupID(nullptr, 0, &lsn, 1), refused);
    EXPECT_EQ(sqlbSetLastBackupID(nullptr, 0, &lsn, 1), refused);
    EXPECT_EQ(sqlbSetPoolBackupTimes(nullptr, 0, 1, SQLB_BACKUP_ONLINE), refused);
    EXPECT_EQ(sqlbSetPoolsLogAtBkp(nullptr, 0, &lsn, -1, -1, -1), refused);
    EXPECT_EQ(sqlbSetTbspaceFlagsForBackup(nullptr, 0, 256), refused);
    EXPECT_EQ(sqlbGetPoolStats(nullptr, 0, &stats), refused);
    EXPECT_EQ(sqlbWritePool(nullptr, 0), refused);
    EXPECT_EQ(sqlbAcquirePhantomQuiesce(nullptr, 0), refused);
    EXPECT_EQ(sqlbTriggerRebalancer(nullptr, 0, 2), refused);
    EXPECT_EQ(sqlbDestroyRebalancers(nullptr), refused);
    EXPECT_EQ(sqlbUnsetPoolSkipContainerFlag(nullptr), refused);
    EXPECT_EQ(sqlbQuiesceBPS(nullptr), refused);
    EXPECT_EQ(sqlbUnquiesceBPS(nullptr), refused);
    // The database is the third argument here, not the first.
    EXPECT_EQ(sqlbOpenPTF(1, 0, nullptr, &ptf), refused);
    EXPECT_EQ(sqlb_counts(nullptr, &word), refused);
    EXPECT_EQ(sqlbReadPoolAsBlk(nullptr, 0, 16384, block), refused);
    // Closing a null handle is answered with a code too; it does not count as a successful close.
    EXPECT_EQ(sqlbClosePTF(nullptr), refused);
    EXPECT_EQ(sqlbOpenBPF(1, 0, nullptr, &bpf), refused);
    // A folder is given this time, but it does not exist. Only a nonzero answer is required, so
    // the exact code may change without breaking the contract.
    EXPECT_NE(sqlbOpenBPF(1, 0, "/nonexistent/folder", &bpf), 0);
    EXPECT_EQ(sqlbGetBPFSize(nullptr, &word), refused);
    EXPECT_EQ(sqlbReadBPFAsBlk(nullptr, 0, 1, block), refused);
    EXPECT_EQ(sqlbWriteBPFAsBlk(nullptr, 0, 1, block), refused);
    EXPECT_EQ(sqlbCloseBPF(nullptr), refused);
    EXPECT_EQ(sqlbpfParallelDirectIO(nullptr, SQLB_PIO_READ, nullptr, 0, 0), refused);
    EXPECT_EQ(sqlbDirectReadBlock(nullptr, 0, 1, block, nullptr, &word, &word, nullptr), refused);
    EXPECT_EQ(sqlbMapLongObjectExtents(nullptr, 0, &map, &word), refused);
    EXPECT_EQ(sqlbOpenPoolRestore(nullptr, 0, SQLB_RESTORE_DATABASE, 0, 0, 0), refused);
    EXPECT_EQ(sqlbRestorePoolDef(nullptr, 0, block, sizeof block), refused);
    EXPECT_EQ(sqlbClosePoolRestore(nullptr, 0, 0), refused);
    EXPECT_EQ(sqlbStartPoolRestore(nullptr, 0, 1), refused);
    EXPECT_EQ(sqlbEndPoolRestore(nullptr, nullptr, 0, 0), refused);
    // These calls take an agent, and without one there is no open log to answer from; the calls
    // that follow are held to SQLP_LOG_RECORD_NOT_VALID instead.
    EXPECT_EQ(sqlpGetCId(nullptr, &word), SQLP_LOG_NOT_OPEN);
    EXPECT_EQ(sqlpEndDPSbyRestore(nullptr), SQLP_LOG_NOT_OPEN);
    EXPECT_EQ(sqlpRestartDPSbyRestore(nullptr, 0), SQLP_LOG_NOT_OPEN);
    EXPECT_EQ(sqlpValidateBackupCid(nullptr, 1, block), SQLP_LOG_RECORD_NOT_VALID);
    EXPECT_EQ(sqlpglhu(nullptr, SQLP_GLHU_READ, &word), SQLP_LOG_RECORD_NOT_VALID);
    EXPECT_EQ(sqlprchk(nullptr, 8, nullptr), SQLP_LOG_RECORD_NOT_VALID);
    // The code handed in differs from the one expected back, so a service that merely returned its
    // input would fail here.
    EXPECT_EQ(sqlpMapRc(nullptr, SQLP_LOG_DAMAGED, "probe", nullptr), SQLP_LOG_RECORD_NOT_VALID);
    EXPECT_EQ(sqlf_restore(nullptr, block, SQLF_CFG_BLOCK_SIZE), SQLO_CALL_FAILED);
    EXPECT_EQ(sqlfIntUpdateDbCfg(nullptr, 1002, &word, 4), SQLO_CALL_FAILED);
    EXPECT_EQ(sqleInitScoordCB(nullptr, nullptr, nullptr, nullptr), SQLO_CALL_FAILED);
    EXPECT_EQ(sqleAsyncGetScoords(nullptr, 1, SQLE_SCOORD_REQUEST_BACKUP), SQLO_CALL_FAILED);
    EXPECT_EQ(sqleScoordCleanup(nullptr), SQLO_CALL_FAILED);
    EXPECT_EQ(sqleTermScoordCB(nullptr), SQLO_CALL_FAILED);
    EXPECT_EQ(sqldDelTCBsInPool(nullptr, SQLD_ALL_POOLS), refused);
    EXPECT_EQ(sqlbGetPoolState(nullptr, 0, &word), refused);
    EXPECT_EQ(sqlebutm(nullptr, "20261229120000"), SQLO_CALL_FAILED);
    // The directory calls below return 0 even when they refuse, and report the outcome in
    // ca.sqlcode, so both are checked. ca is not cleared between calls: each sqlcode check has to
    // stay directly after its own call.
    sqlca ca{};
    uint16_t handle = 0;
    sqledinfo entry{};
    // The literal 0 is a scan handle that no open in this test has given out.
    EXPECT_EQ(sqledhsh(0, SQLE_DIRENTRY_FETCH, "SALES", &entry, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_BAD_SCAN_HANDLE);
    EXPECT_EQ(sqledecl(0, SQLE_DIRCLOSE_NORMAL, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_BAD_SCAN_HANDLE);
    // A null first argument is refused through sqlcode as well, with the parameter code and not
    // the scan handle one.
    EXPECT_EQ(sqledeop(nullptr, SQLE_DIROPEN_UPDATE, &handle, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_PARAMETER_NOT_VALID);
    EXPECT_EQ(sqlederd(nullptr, SQLE_DIRREAD_SHARED, &handle, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_PARAMETER_NOT_VALID);
    // Here the first argument is given and the second is the null one.
    EXPECT_EQ(sqleUCckdb("SALES", nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_PARAMETER_NOT_VALID);
}

}  // namespace
