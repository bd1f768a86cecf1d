// RECONCILE of a table's DATALINK values, with linked-file support off:
// the table, authority and state checks, the report files, DRP set and
// committed before the table is read, the read (no table of this engine
// has a DATALINK column, so no file manager is involved), DRP reset when
// every manager (none) completed. The report files are created by this
// run only: an existing file is refused and never removed.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqlofile.h"
#include "sqlr.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

constexpr const char* kModule = "sqlurcon";
constexpr const char* kProbe = "SQLURECONCILETABLE";
constexpr const char* kDoProbe = "SQLUDORECONCILE";
constexpr uint32_t kAdminFunction = 646;
constexpr int kAdminStart = 1010, kAdminComplete = 1011, kAdminMissing = 1012, kAdminPending = 1013,
              kAdminOther = 1014;
constexpr int32_t kRefused = -2554, kNoMemory = -2009, kNoAuthority = -1092, kNotFound = -204;
constexpr int32_t kMetadataMissing = 1161, kPending = 2077;
constexpr uint32_t kReconcileUtility = 0x10400;
constexpr uint16_t kDatalinkType = 270;
constexpr uint16_t kNoLinkControl = 0x1000;
constexpr size_t kServerTable = 16 * 3352;
constexpr size_t kMaxColumns = 1012;
constexpr const char* kVerifyOnly = "VERIFY_ONLY";

void setCode(sqlca* ca, int32_t code, std::initializer_list<std::string> tokens, const char* probe = kProbe) {
    std::vector<uint16_t> lengths;
    std::vector<const char*> texts;
    for (const std::string& t : tokens) {
        lengths.push_back(uint16_t(t.size()));
        texts.push_back(t.c_str());
    }
    sqlegsca(code, int32_t(texts.size()), lengths.data(), texts.data(), ca);
    std::memcpy(ca->sqlerrp, probe, sizeof ca->sqlerrp);
}

int32_t diag(const char* text, int32_t code, int line) {
    (void)sqluReportErrToDiag(text, code, 0, line, kModule);
    return code;
}

void adminLog(int message, const char* table) {
    char token[160];
    std::snprintf(token, sizeof token, "%s%c%c", table, 0xFF, 0xFF);
    (void)sqlt_logadmin(SQLU_COMPONENT, kAdminFunction, message, token, SQLT_LEVEL_INFO);
}

std::string trimmed(const char* schema) {
    std::string s = schema ? schema : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool verifyOnly(const char* name) {
    return name && (std::strncmp(name, kVerifyOnly, 11) == 0 || std::strncmp(name, "verify_only", 11) == 0);
}

// The report base's folder must exist and not be a link: the files are
// made with the engine's rights at a path the requester names.
bool folderUsable(const std::string& base) {
    const size_t slash = base.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : base.substr(0, slash);
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One report file, made by this run (a file there already is refused).
struct ReportFile {
    std::string name;
    SQLO_FHANDLE handle = -1;
    dev_t device = 0;
    ino_t inode = 0;

    int open() {
        SQLO_FHANDLE h = -1;
        const int rc = sqloopenp(name.c_str(), SQLO_OPEN_CREATE | SQLO_OPEN_WRITE, 0600, &h);
        if (rc == SQLO_FILE_EXISTED) {
            (void)sqloclose(h);  // not ours: left as it is
            return rc;
        }
        if (rc) return rc;
        handle = h;
        struct stat st {};
        if (::fstat(h, &st) == 0) {
            device = st.st_dev;
            inode = st.st_ino;
        }
        return 0;
    }
    int close() {
        const int rc = handle >= 0 ? sqloclose(handle) : 0;
        handle = -1;
        return rc;
    }
    // Deleted only when it is still the file this run made.
    int removeOwn() {
        if (!inode) return 0;
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 || st.st_dev != device || st.st_ino != inode) return 0;
        inode = 0;
        return sqlodelete(name.c_str(), 0);
    }
};

struct Reconcile {
    sqle_agent_privatecb* agent;
    const char* schema;
    const char* table;
    const char* exceptionSchema;
    const char* exceptionTable;
    std::string base;
    sqlca* ca;
    uint16_t poolId = 0, tableId = 0;
    SQLD_TCB* tcb = nullptr;
    ReportFile files[3];
    std::vector<uint8_t> servers;
    int32_t result = 0;

    int32_t refuse(const std::string& reason, const std::string& text, const char* message, int line) {
        setCode(ca, kRefused, {reason, text});
        return result = diag(message, kRefused, line);
    }
    int32_t alter(uint32_t bits, uint32_t values) {
        const int rc = sqldTableAlter(agent, poolId, tableId, 0, SQLD_ALTER_RECONCILE_STATE, values, bits, tcb, schema,
                                      uint16_t(strlen(schema)), table, uint16_t(strlen(table)));
        return rc ? refuse("8", "Table Alter", "sqldTableAlter: Setting DRP failed", __LINE__) : 0;
    }
};

// Steps 2 to 5: the server table, the exception table, the report files.
int32_t prepare(Reconcile& r) {
    r.servers.assign(kServerTable, 0);
    for (size_t e = 0; e < 16; ++e) {
        const int32_t none = -1;
        std::memcpy(r.servers.data() + e * 3352, &none, 4);
        std::memcpy(r.servers.data() + e * 3352 + 22 * 4, &none, 4);
    }
    if (r.exceptionTable && *r.exceptionTable && !verifyOnly(r.exceptionTable)) {
        uint16_t fid = 0, pool = 0;
        if (sqluvGetTableFid(r.agent, r.exceptionSchema, r.exceptionTable, &fid, &pool, nullptr, nullptr, r.ca))
            return r.result = diag("sqlu_get_table_id failed", r.ca->sqlcode, __LINE__);
    }
    if (!folderUsable(r.base))
        return r.refuse("4", r.base, "File open 1 failed", __LINE__);
    const char* kinds[] = {".ulk", ".exp", ".rid"};
    const char* messages[] = {"File open 1 failed", "File open 2 failed", "File open 3 failed"};
    for (int i = 0; i < 3; ++i) {
        r.files[i].name = r.base + kinds[i];
        if (r.files[i].open()) return r.refuse("4", r.files[i].name, messages[i], __LINE__);
    }
    return 0;
}

// Steps 9 to 12: the table locked and fixed, its states checked, DRP set
// and committed.
int32_t lockAndMark(Reconcile& r) {
    SQLP_LOCK_REQUEST lock{};
    lock.mode = SQLP_MODE_X;
    lock.duration = SQLP_DURATION_UNIT;
    lock.timeout = SQLP_WAIT_LOCKTIMEOUT;
    lock.mark = SQLP_REQUEST_MARK;
    if (sqldLockTableFixTCB(r.agent, r.poolId, r.tableId, 0, 5, 2, 4, 17, 0xF000, 0, 0x1011, r.schema,
                            uint16_t(strlen(r.schema)), r.table, uint16_t(strlen(r.table)), &lock, &r.tcb) < 0)
        return r.refuse("4", r.table, "Lock Table and Fix TCB failed", __LINE__);
    const uint32_t flags = __atomic_load_n(&r.tcb->flags, __ATOMIC_ACQUIRE);
    if (flags & SQLD_TCB_RECONCILE_NOT_POSSIBLE)
        return r.refuse("6", "Table in DRNP state", "Table in RNP state ... quit", __LINE__);
    if (flags & SQLD_TCB_LOAD_MARK)
        return r.refuse("10", "Table in check pending state", "Table in Check pending state ... quit", __LINE__);
    if (!(flags & SQLD_TCB_RECONCILE_PENDING))
        if (int32_t rc = r.alter(SQLD_TCB_RECONCILE_PENDING, SQLD_TCB_RECONCILE_PENDING)) return rc;
    sqlca scratch{};
    uint32_t out = 0;
    if (sqluv_commit(r.agent, &out, &scratch, 0) != 0 || scratch.sqlcode < 0) {
        setCode(r.ca, SQLU_SQLCODE_SYSTEM_ERROR, {"Error during initial reconcile commit."}, kDoProbe);
        return r.result = diag("Error during initial reconcile commit.", SQLU_SQLCODE_SYSTEM_ERROR, __LINE__);
    }
    return 0;
}

// Steps 13 to 16: the DATALINK columns read against their managers. With
// linked-file support off there are none to read and no manager to wait
// for: DRP is reset. A column of the type would need the support: the
// read is refused as a missing manager.
int32_t readAndComplete(Reconcile& r) {
    size_t datalinks = 0;
    for (uint16_t i = 0; i < r.tcb->columnCount; ++i)
        if (r.tcb->columns[i].type == kDatalinkType && !(r.tcb->columns[i].flags & kNoLinkControl)) ++datalinks;
    if (datalinks > kMaxColumns) {
        setCode(r.ca, kNoMemory, {});
        return r.result = diag("Memory allocaltion problem", kNoMemory, __LINE__);
    }
    if (datalinks > 0) return r.refuse("1", "VUKL File Manager", "sqldmfrd failed ", __LINE__);
    return r.alter(SQLD_TCB_RECONCILE_PENDING, 0);
}

// Step 18: the files closed, the row-identifier file this run made
// deleted, the fix released; the first failure when there was none.
void finish(Reconcile& r) {
    for (ReportFile& f : r.files)
        if (f.close() && r.result == 0) r.result = diag("sqloclose failed", SQLO_CALL_FAILED, __LINE__);
    if (r.files[2].removeOwn() && r.result == 0) r.result = diag("sqlodelete failed", SQLO_CALL_FAILED, __LINE__);
    if (r.tcb) (void)sqldUnfixTCB(r.agent, r.tcb);
    r.tcb = nullptr;
}

}  // namespace

extern "C" int32_t sqluDoReconcile(sqle_agent_privatecb* agent, const char* schema, const char* table,
                                   const char* exceptionSchema, const char* exceptionTable, const void*,
                                   const char* reportBase, uint16_t poolId, uint16_t tableId, sqlca* ca) {
    const uint32_t savedUtility = agent->utilityState;
    agent->utilityState = kReconcileUtility;
    Reconcile r{agent, schema, table, exceptionSchema, exceptionTable, reportBase ? reportBase : "", ca};
    r.poolId = poolId;
    r.tableId = tableId;
    if (prepare(r) == 0 && lockAndMark(r) == 0) (void)readAndComplete(r);
    finish(r);
    agent->utilityState = savedUtility;
    return r.result;
}

extern "C" KVT_EXPORT int32_t sqlurcon(sqle_agent_privatecb* agent, const char* schema, const char* table,
                                       const char* exceptionSchema, const char* exceptionTable, const void* sixth,
                                       const char* reportBase, SQLO_STATIC_DATA*, sqlca* ca) {
    if (!agent || !schema || !table || !ca) return SQLU_SQLCODE_INTERNAL;
    adminLog(kAdminStart, table);
    sqlca lookup{};
    uint16_t fid = 0, pool = 0;
    (void)sqluvGetTableFid(agent, schema, table, &fid, &pool, nullptr, nullptr, &lookup);
    int32_t result = 0;
    if (lookup.sqlcode == kNotFound) {
        setCode(ca, kNotFound, {trimmed(schema) + "." + table});
        result = diag("sqlrlaka failed ", kNotFound, __LINE__);
    } else if (lookup.sqlcode < 0) {
        setCode(ca, kRefused, {"2", table});
        result = diag("sqlrlgti failed ", kRefused, __LINE__);
    } else {
        sqlca scratch{};
        const int32_t answer = sqlex_get_user_authinfo(agent, 0, 1, 1, 0xC3C3, 0, ca, &scratch);
        if (uint32_t(answer) & SQLEX_AUTH_REFUSED) {
            setCode(ca, kNoAuthority, {trimmed(schema)});
            result = diag("not appropriate authority ", kNoAuthority, __LINE__);
        } else {
            result = sqluDoReconcile(agent, schema, table, exceptionSchema, exceptionTable, sixth, reportBase, pool,
                                     fid, ca);
        }
    }
    adminLog(result == 0 ? kAdminComplete : result == kMetadataMissing ? kAdminMissing
                           : result == kPending ? kAdminPending : kAdminOther, table);
    return result;
}
