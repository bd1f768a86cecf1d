// RECONCILE of a table's DATALINK values: the table, authority and state
// checks, the report files, DRP set and committed before the table is
// read, the read against the DATALINK file managers, the rows whose files
// are missing copied into the exception table, and the ending by the
// managers' states: DRP reset when all completed, DRDP and 2077 when some
// are pending, DRNP and 1161 when a manager lacks the columns' metadata.
// Linked-file support is off in this engine: no table has a DATALINK
// column and no support is installed, so a reconcile reads nothing and
// ends complete; a column of the type without the support is refused as a
// missing manager. The report files are created by this run only: an
// existing file is refused and never removed.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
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
#include "sqluldel.h"
#include "sqlz.h"

namespace {

constexpr const char* kModule = "sqlurcon";
constexpr const char* kProbe = "SQLURECONCILETABLE";
constexpr const char* kDoProbe = "SQLUDORECONCILE";
constexpr uint32_t kAdminFunction = 646;
constexpr int kAdminStart = 1010, kAdminComplete = 1011, kAdminMissing = 1012, kAdminPending = 1013,
              kAdminOther = 1014, kAdminNoMetadata = 1022, kAdminManagerPending = 1023, kAdminManagerComplete = 1024;
constexpr int32_t kRefused = -2554, kNoMemory = -2009, kNoAuthority = -1092, kNotFound = -204;
constexpr int32_t kMetadataMissing = 1161, kManagersDown = 1162, kPending = 2077;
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

// The managers met in one reconcile: their ids, kinds, names and states,
// at most SQLU_DL_MAX_MANAGERS (the server table's room).
struct Manager {
    int32_t id = -1, kind = 0;
    std::string name;
    uint32_t reason = 0;
    uint32_t state = 0;
};

// A manager of kind 3 takes no part in the final steps.
constexpr int32_t kPassiveKind = 3;

std::atomic<const SQLU_DATALINK_SUPPORT*> installedSupport{nullptr};

struct Reconcile {
    sqle_agent_privatecb* agent;
    const char* schema;
    const char* table;
    const char* exceptionSchema;
    const char* exceptionTable;
    std::string base;
    sqlca* ca;
    uint16_t poolId = 0, tableId = 0;
    uint16_t exceptionPoolId = 0, exceptionTableId = 0;
    bool verify = false;
    uint8_t stamp[10] = {};
    SQLD_TCB* tcb = nullptr;
    ReportFile files[3];
    std::vector<uint8_t> servers;
    std::vector<Manager> managers;
    bool exceptionsFound = false, metadataMissing = false;
    size_t lacking = 0;  // the manager that lacks the metadata
    int32_t result = 0;

    int32_t refuse(const std::string& reason, const std::string& text, const char* message, int line) {
        setCode(ca, kRefused, {reason, text});
        return result = diag(message, kRefused, line);
    }
    int32_t alter(uint32_t bits, uint32_t values, const char* message) {
        const int rc = sqldTableAlter(agent, poolId, tableId, 0, SQLD_ALTER_RECONCILE_STATE, values, bits, tcb, schema,
                                      uint16_t(strlen(schema)), table, uint16_t(strlen(table)));
        return rc ? refuse("8", "Table Alter", message, __LINE__) : 0;
    }
    // The four changes: DRP set (DRDP off), DRNP set (DRP and DRDP off),
    // DRDP set, DRP reset (DRDP with it).
    int32_t setDrp() {
        return alter(SQLD_TCB_RECONCILE_PENDING | SQLD_TCB_RECONCILE_DEFERRED, SQLD_TCB_RECONCILE_PENDING,
                     "sqldTableAlter: Setting DRP failed");
    }
    int32_t setDrnp() {
        return alter(SQLD_TCB_RECONCILE_NOT_POSSIBLE | SQLD_TCB_RECONCILE_PENDING | SQLD_TCB_RECONCILE_DEFERRED,
                     SQLD_TCB_RECONCILE_NOT_POSSIBLE, "sqldTableAlter: Setting DRNP failed");
    }
    int32_t setDrdp() {
        return alter(SQLD_TCB_RECONCILE_DEFERRED, SQLD_TCB_RECONCILE_DEFERRED, "sqldTableAlter: Setting DRDP failed");
    }
    int32_t resetDrp() {
        return alter(SQLD_TCB_RECONCILE_PENDING | SQLD_TCB_RECONCILE_DEFERRED, 0,
                     "sqldTableAlter: Resetting DRP failed");
    }
    // The manager of a value, entered in the server table on first sight;
    // null when the table is full.
    Manager* manager(int32_t id, int32_t kind, const char* name) {
        for (Manager& m : managers)
            if (m.id == id) return &m;
        if (managers.size() >= SQLU_DL_MAX_MANAGERS) return nullptr;
        Manager m;
        m.id = id;
        m.kind = kind;
        m.name.assign(name, strnlen(name, SQLU_DL_NAME_SIZE - 1));
        managers.push_back(m);
        return &managers.back();
    }
};

// Steps 2 to 5: the server table, the exception table, the time stamp,
// the report files.
int32_t prepare(Reconcile& r) {
    r.servers.assign(kServerTable, 0);
    for (size_t e = 0; e < 16; ++e) {
        const int32_t none = -1;
        std::memcpy(r.servers.data() + e * 3352, &none, 4);
        std::memcpy(r.servers.data() + e * 3352 + 22 * 4, &none, 4);
    }
    r.verify = verifyOnly(r.exceptionTable);
    if (r.exceptionTable && *r.exceptionTable && !r.verify) {
        if (sqluvGetTableFid(r.agent, r.exceptionSchema, r.exceptionTable, &r.exceptionTableId, &r.exceptionPoolId,
                             nullptr, nullptr, r.ca))
            return r.result = diag("sqlu_get_table_id failed", r.ca->sqlcode, __LINE__);
    }
    sqlulDeleteTimestamp(r.stamp);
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
        if (int32_t rc = r.setDrp()) return rc;
    sqlca scratch{};
    uint32_t out = 0;
    if (sqluv_commit(r.agent, &out, &scratch, 0) != 0 || scratch.sqlcode < 0) {
        setCode(r.ca, SQLU_SQLCODE_SYSTEM_ERROR, {"Error during initial reconcile commit."}, kDoProbe);
        return r.result = diag("Error during initial reconcile commit.", SQLU_SQLCODE_SYSTEM_ERROR, __LINE__);
    }
    return 0;
}

// The table's DATALINK columns that are under file link control.
std::vector<uint16_t> datalinkColumns(const SQLD_TCB* tcb) {
    std::vector<uint16_t> out;
    for (uint16_t i = 0; i < tcb->columnCount; ++i)
        if (tcb->columns[i].type == kDatalinkType && !(tcb->columns[i].flags & kNoLinkControl)) out.push_back(i);
    return out;
}

// Step 14: the whole table read, every DATALINK value asked of its
// manager; a value whose file is missing goes into the ".rid" file. The
// read's result: SQLD_NO_MORE_ROWS at its end, -2554 when a manager lacks
// the metadata, another code when it failed.
int32_t readTable(Reconcile& r, const SQLU_DATALINK_SUPPORT& s, const std::vector<uint16_t>& columns) {
    SQLD_SCAN* scan = nullptr;
    if (sqldScanOpen(r.agent, r.tcb, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan))  // the table is locked X
        return r.refuse("4", r.table, "sqldScanOpen failed ", __LINE__);
    std::vector<sqlz_value> values(r.tcb->columnCount);
    int32_t result = int32_t(SQLD_NO_MORE_ROWS);
    for (bool reading = true; reading;) {
        SQLD_ROW row{};
        int rc = sqldRowFetch(scan, &row);
        if (rc == int(SQLD_NO_MORE_ROWS)) break;
        if (rc == 0) rc = sqldRowToValues(r.tcb, row.record, row.length, values.data(), r.tcb->columnCount);
        if (rc) {
            result = rc;
            break;
        }
        for (uint16_t c : columns) {
            const sqlz_value& v = values[c];
            if ((v.flags & SQLZ_VALUE_NULL) || v.length <= 0) continue;
            int32_t id = -1, kind = 0;
            char name[SQLU_DL_NAME_SIZE] = {};
            uint32_t reason = 0;
            const int32_t answer =
                s.check(s.context, c, static_cast<const uint8_t*>(v.data), uint32_t(v.length), &id, &kind, name, &reason);
            Manager* m = answer < 0 ? nullptr : r.manager(id, kind, name);
            if (answer < 0 || !m) {
                result = answer < 0 ? answer : int32_t(SQLU_SQLCODE_INTERNAL);
                reading = false;
                break;
            }
            if (answer == SQLU_DL_NO_METADATA) {
                m->reason = reason;
                r.metadataMissing = true;
                r.lacking = size_t(m - r.managers.data());
                result = kRefused;
                reading = false;
                break;
            }
            if (answer != SQLU_DL_FILE_MISSING) continue;
            const uint32_t record[3] = {row.rid, c, reason};
            size_t written = 0;
            if (sqlowrite(r.files[2].handle, record, sizeof record, &written) || written != sizeof record) {
                result = int32_t(SQLO_CALL_FAILED);
                reading = false;
                break;
            }
            r.exceptionsFound = true;
        }
    }
    (void)sqldmclo(scan);
    if (result != int32_t(SQLD_NO_MORE_ROWS)) return result;
    // The end of the read on every manager met: its state, complete or pending.
    for (Manager& m : r.managers) {
        uint32_t state = 0;
        if (int32_t rc = s.finish(s.context, m.id, &state)) return rc;
        m.state = state;
    }
    return result;
}

// Step 15: the read's result.
int32_t afterRead(Reconcile& r, const SQLU_DATALINK_SUPPORT& s, int32_t read) {
    if (read == int32_t(SQLD_NO_MORE_ROWS)) {
        if (r.files[2].close()) return r.refuse("4", r.files[2].name, "file close failed ", __LINE__);
        if (!r.exceptionsFound || r.verify) return 0;
        SQLD_TCB* exception = nullptr;
        if (r.exceptionTableId) {
            if (sqldFixTCB(r.agent, r.exceptionPoolId, r.exceptionTableId, 0, 0, &exception) != 0)
                return r.refuse("4", r.files[2].name, "sqldFixTCB() failed", __LINE__);
        }
        const int32_t rc = sqluSortAndProcessExceptions(r.agent, &s, r.tcb, exception, r.files[2].name.c_str(), r.stamp);
        if (exception) (void)sqldUnfixTCB(r.agent, exception);
        if (rc && rc != SQLU_DL_MANAGERS_DOWN)
            return r.refuse("4", r.files[2].name, "sqluSortAndProcessExceptions failed ", __LINE__);
        // The exception rows are the agent's work since the first commit:
        // committed here, or the end of the request would take them back.
        sqlca scratch{};
        uint32_t out = 0;
        if (r.exceptionTableId && (sqluv_commit(r.agent, &out, &scratch, 0) != 0 || scratch.sqlcode < 0)) {
            setCode(r.ca, SQLU_SQLCODE_SYSTEM_ERROR, {"Error during reconcile exception commit."}, kDoProbe);
            return r.result = diag("Error during reconcile exception commit.", SQLU_SQLCODE_SYSTEM_ERROR, __LINE__);
        }
        if (rc == SQLU_DL_MANAGERS_DOWN) {
            if (int32_t failed = r.setDrp()) return failed;
            setCode(r.ca, kManagersDown, {});
            (void)diag("One or more KVT DataLinks Managers were down during reconcile exception processing",
                       kManagersDown, __LINE__);
            return r.result = kManagersDown;
        }
        return 0;
    }
    if (read == kRefused && r.metadataMissing) {
        // Named: the manager that lacks the metadata (the first one met may have it).
        const std::string name = r.managers[r.lacking].name;
        adminLog(kAdminNoMetadata, name.c_str());
        setCode(r.ca, kMetadataMissing, {name});
        char text[256];
        std::snprintf(text, sizeof text, "Metadata information for DataLink column(s) missing on KVT DataLinks Manager %s",
                      name.c_str());
        (void)diag(text, kMetadataMissing, __LINE__);
    } else if (read == kRefused && !r.managers.empty()) {
        setCode(r.ca, kRefused, {std::to_string(r.managers.front().reason), r.managers.front().name});
        r.result = kRefused;
    } else {
        setCode(r.ca, kRefused, {"1", "VUKL File Manager"});
        r.result = kRefused;
    }
    if (r.metadataMissing) {
        (void)r.setDrnp();
        r.result = kMetadataMissing;
    }
    (void)diag("sqldmfrd failed ", read, __LINE__);
    return r.result;
}

// Steps 16, 17 and 19: complete when every manager met completed (DRP
// reset, each manager's entry set complete and cleaned up), else pending
// (DRDP, 2077, each manager's state in the logs).
int32_t complete(Reconcile& r, const SQLU_DATALINK_SUPPORT* s) {
    size_t done = 0;
    for (const Manager& m : r.managers) done += m.state == SQLU_DL_STATE_COMPLETE;
    if (done == r.managers.size()) {
        if (int32_t rc = r.resetDrp()) return rc;
        for (const Manager& m : r.managers) {
            if (m.kind == kPassiveKind || m.state != SQLU_DL_STATE_COMPLETE) continue;
            uint32_t state = 0;
            if (s->entry(s->context, m.id, SQLU_DL_ENTRY_GET, &state))
                return r.result = diag("sqldzGetSetReconcileEntry(GET_ENTRY) failed", kRefused, __LINE__);
            if (state != SQLU_DL_STATE_COMPLETE) {
                state = SQLU_DL_STATE_COMPLETE;
                if (s->entry(s->context, m.id, SQLU_DL_ENTRY_SET, &state))
                    return r.result = diag("sqldzGetSetReconcileEntry(SET_ENTRY) failed", kRefused, __LINE__);
            }
            if (s->entry(s->context, m.id, SQLU_DL_ENTRY_CLEANUP, &state))
                return r.result = diag("sqldzGetSetReconcileEntry(CLEANUP) failed", kRefused, __LINE__);
        }
        return 0;
    }
    if (!(__atomic_load_n(&r.tcb->flags, __ATOMIC_ACQUIRE) & SQLD_TCB_RECONCILE_DEFERRED)) {
        for (const Manager& m : r.managers) {
            uint32_t state = SQLU_DL_STATE_PENDING;
            if (m.state == SQLU_DL_STATE_PENDING && s->entry(s->context, m.id, SQLU_DL_ENTRY_SET, &state))
                return r.result = diag("sqldzGetSetReconcileEntry(SET_ENTRY) failed", kRefused, __LINE__);
        }
        if (int32_t rc = r.setDrdp()) return rc;
    }
    return r.result = kPending;
}

// Step 19: the managers' states of a pending reconcile in the logs.
void reportPending(Reconcile& r) {
    for (const Manager& m : r.managers) {
        if (m.kind == kPassiveKind) continue;
        const bool pending = m.state == SQLU_DL_STATE_PENDING;
        adminLog(pending ? kAdminManagerPending : kAdminManagerComplete, m.name.c_str());
        char text[256];
        std::snprintf(text, sizeof text, pending ? "Reconcile processing PENDING on DataLinks Manager %s"
                                                 : "Reconcile processing COMPLETE on DataLinks Manager %s",
                      m.name.c_str());
        (void)sqluLogLoadInfo(SQLU_COMPONENT, kAdminFunction, 0, text, nullptr, 0, SQLT_LEVEL_INFO);
    }
    setCode(r.ca, kPending, {});
}

// Steps 13 to 16: the DATALINK columns read against their managers. A
// table without them, or without rows, has nothing to read and ends
// complete (DRP reset). Without linked-file support a column of the type
// is refused as a missing manager.
int32_t readAndComplete(Reconcile& r) {
    const std::vector<uint16_t> columns = datalinkColumns(r.tcb);
    if (columns.size() > kMaxColumns) {
        setCode(r.ca, kNoMemory, {});
        return r.result = diag("Memory allocaltion problem", kNoMemory, __LINE__);
    }
    if (columns.empty()) return r.resetDrp();
    const SQLU_DATALINK_SUPPORT* s = installedSupport.load(std::memory_order_acquire);
    if (!s) return r.refuse("1", "VUKL File Manager", "sqldmfrd failed ", __LINE__);
    if (afterRead(r, *s, readTable(r, *s, columns))) return r.result;
    if (complete(r, s) == kPending) reportPending(r);
    return r.result;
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

extern "C" void sqluSetDatalinkSupport(const SQLU_DATALINK_SUPPORT* support) {
    installedSupport.store(support, std::memory_order_release);
}

extern "C" const SQLU_DATALINK_SUPPORT* sqluDatalinkSupport(void) {
    return installedSupport.load(std::memory_order_acquire);
}

extern "C" int32_t sqluReconcileRidRecords(const uint8_t* data, size_t size, SQLU_DL_RID_ENTRY* out, size_t room,
                                           size_t* count) {
    *count = 0;
    if (size % SQLU_DL_RID_RECORD || size / SQLU_DL_RID_RECORD > room || (size && !data)) return SQLU_DL_RID_CUT;
    for (size_t i = 0; i < size / SQLU_DL_RID_RECORD; ++i) {
        const uint8_t* r = data + i * SQLU_DL_RID_RECORD;
        uint32_t w[3];
        std::memcpy(w, r, sizeof w);  // little-endian, as the read wrote them
        out[i] = {w[0], w[1], w[2]};
    }
    *count = size / SQLU_DL_RID_RECORD;
    return 0;
}

extern "C" int32_t sqluSortAndProcessExceptions(sqle_agent_privatecb* agent, const SQLU_DATALINK_SUPPORT* support,
                                                SQLD_TCB* table, SQLD_TCB* exception, const char* ridName,
                                                const uint8_t* timestamp) {
    SQLO_FHANDLE file = -1;
    if (int rc = sqloopenp(ridName, SQLO_OPEN_READ, 0, &file)) return diag("Rid file open failed ", rc, __LINE__);
    std::vector<uint8_t> bytes;
    int32_t result = 0;
    for (;;) {
        uint8_t chunk[65536];
        size_t got = 0;
        const int rc = sqloread(file, chunk, sizeof chunk, &got);
        if (rc == int(SQLO_END_OF_FILE)) break;
        if (rc) {
            result = diag("Error reading RID file", rc, __LINE__);
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk) break;
    }
    if (sqloclose(file) && result == 0) result = diag("rid file close failed", SQLO_CALL_FAILED, __LINE__);
    if (result) return result;
    std::vector<SQLU_DL_RID_ENTRY> records(bytes.size() / SQLU_DL_RID_RECORD);
    size_t count = 0;
    if (sqluReconcileRidRecords(bytes.data(), bytes.size(), records.data(), records.size(), &count))
        return diag("Error reading RID file", SQLU_DL_RID_CUT, __LINE__);
    std::vector<sqlulDelEntry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) entries.push_back({records[i].rid, records[i].column, records[i].reason});
    // The rows in row-id order, each once with its columns in file order.
    const std::vector<sqlulDelRow> rows = sqlulMergeDeleteRows({}, std::move(entries));
    bool down = false;
    std::vector<uint8_t> record(size_t(table->maxRecordLength) + 64);
    sqlulExceptionRow copy;
    for (const sqlulDelRow& row : rows) {
        for (const sqlulDelEntry& e : row.links)
            if (support && support->exception(support->context, row.rid, e.value) == SQLU_DL_MANAGERS_DOWN) down = true;
        if (!exception) continue;
        uint32_t length = 0;
        int rc = sqldFetchDirect(agent, table, row.rid, record.data(), uint32_t(record.size()), &length);
        if (rc) return diag("sqldFetchDirect() failed", rc, __LINE__);
        if ((rc = sqlulBuildExceptionRow(agent, table, exception, record.data(), length, timestamp,
                                         sqlulViolationText(row), &copy)))
            return diag("sqluProcessExceptions failed ", rc, __LINE__);
        uint32_t placed = 0;
        if ((rc = sqldRowInsert(agent, exception, copy.pointers.data(), uint32_t(copy.pointers.size()), &placed)))
            return diag("sqluProcessExceptions failed ", rc, __LINE__);
    }
    return down ? SQLU_DL_MANAGERS_DOWN : 0;
}

extern "C" int32_t sqluDoReconcile(sqle_agent_privatecb* agent, const char* schema, const char* table,
                                   const char* exceptionSchema, const char* exceptionTable, const void*,
                                   const char* reportBase, uint16_t poolId, uint16_t tableId, sqlca* ca) {
    const uint32_t savedUtility = agent->utilityState;
    agent->utilityState = kReconcileUtility;
    Reconcile r{};
    r.agent = agent;
    r.schema = schema;
    r.table = table;
    r.exceptionSchema = exceptionSchema;
    r.exceptionTable = exceptionTable;
    r.base = reportBase ? reportBase : "";
    r.ca = ca;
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
