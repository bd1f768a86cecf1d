// sqluvqdp: QUIESCE TABLESPACES FOR TABLE. Puts the table spaces of one
// table into share, intent-to-update or exclusive quiesce (or takes the
// quiesce off), makes it durable with a quiesce log record and a commit,
// and records it in the recovery history. The load calls it exclusive
// before it takes a table, the unload share, the route-in with the
// caller's mode.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqlr.h"
#include "sqlt.h"
#include "sqluhist.h"
#include "sqluint.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

namespace {

constexpr const char* kProbe = "SQLUVQDP";
constexpr const char* kNameProbe = "SQLUQDFT";
constexpr const char* kTableProbe = "SQLURTLD";
constexpr uint32_t kFunction = 540;
constexpr uint32_t kNoHistory = SQLU_QUIESCE_NO_HISTORY;
constexpr uint32_t kAuthorityRequest = 0x200C3;
constexpr uint32_t kStatusError = 0x40;
constexpr uint16_t kEndOfList = 0xFFFE;
constexpr size_t kNameSlot = 19;
constexpr size_t kElementSize = 12;
constexpr size_t kMessageMax = 304;
constexpr int32_t kNameNotMapped = static_cast<int32_t>(0x87020076);
constexpr uint32_t kLockKindPool = 0x70;
constexpr uint32_t kAuditEvent = 71;
constexpr uint32_t kAuditFlags = 0x80000000u;

// One row of the mode table.
struct ModeParms {
    uint32_t lockMode, setBit, clearBits, operation;
    char letter;
};

bool modeParms(uint32_t mode, ModeParms* p) {
    switch (mode) {
    case 0: *p = {SQLP_MODE_S, SQLB_POOL_QUIESCED_SHARE, 0, SQLB_STATE_SET, 'S'}; return true;
    case 1: *p = {SQLP_MODE_U, SQLB_POOL_QUIESCED_UPDATE, 0, SQLB_STATE_SET, 'U'}; return true;
    case 2: *p = {SQLP_MODE_X, SQLB_POOL_QUIESCED_EXCLUSIVE, 0, SQLB_STATE_SET, 'X'}; return true;
    case 9: *p = {0, 0, 7, SQLB_STATE_QUIESCE_RESET, 'Z'}; return true;
    case 10: *p = {0, 0, 7, SQLB_STATE_QUIESCE_RESET_ALL, 'Z'}; return true;
    default: return false;
    }
}

bool isReset(uint32_t mode) { return mode == 9 || mode == 10; }

// The state of one request, from the first step to the ending.
struct Quiesce {
    const char* schema;
    const char* table;
    uint32_t mode = 0;
    bool noHistory = false;
    sqle_agent_privatecb* agent;
    SQLB_GLOBALS* globals;
    sqlca* ca;
    ModeParms parms{};
    uint32_t poolId = 0;
    uint16_t tableId = 0;
    SQLU_TABLE_POOLS tablePools{};  // the table spaces of its objects, as the catalog lists them
    std::vector<SQLB_POOL_STATE> before;  // the quiescers before the state change
    bool statesChanged = false;
    bool commitDone = false;
    uint16_t poolIds[SQLU_LOAD_OBJECT_SLOTS + 1] = {};
    uint32_t count = 0;
    char* elements = nullptr;  // count x 12 bytes
    char* names = nullptr;     // count x 19 bytes
    char entryTime[15] = {};
    uint32_t status = 0;
    // The step that failed: its probe, reason code and message (null: none).
    uint32_t probe = 0;
    int32_t rc = 0;
    const char* message = nullptr;
    bool dumpLog = false;
    // The UC interface's pointers while request 44 borrows it.
    bool ucBorrowed = false;
    sqlca* savedCa = nullptr;
    unsigned char savedRequest[sizeof(SQLE_UC_INTERFACE::request)] = {};
    uint32_t savedType = 0;

    // Poolids in list order, as many as `count` (or up to the end mark).
    uint32_t listed() const {
        uint32_t n = 0;
        while (n < count && n < SQLU_LOAD_OBJECT_SLOTS && poolIds[n] != kEndOfList) ++n;
        return n;
    }
    int fail(uint32_t p, int32_t code, const char* text = nullptr) {
        probe = p;
        rc = code;
        if (text && !message) message = text;
        return -1;
    }
    // A reason code into the sqlca (no tokens) when it holds no error yet.
    int failCode(uint32_t p, int32_t code, const char* text = nullptr) {
        if (ca->sqlcode >= 0) sqluv_update_sqlca(code, kProbe, 0, nullptr, ca);
        return fail(p, code, text);
    }
};

void setProbe(sqlca* ca, const char* probe) { std::memcpy(ca->sqlerrp, probe, std::min<size_t>(8, strlen(probe))); }

// An SQL code with its tokens (joined by the engine's separator) and the probe.
void textError(sqlca* ca, int32_t code, const char* probe, std::initializer_list<std::string> tokens) {
    std::vector<uint16_t> lengths;
    std::vector<const char*> texts;
    for (const std::string& s : tokens) {
        lengths.push_back(uint16_t(s.size()));
        texts.push_back(s.c_str());
    }
    sqlegsca(code, int32_t(texts.size()), lengths.data(), texts.data(), ca);
    setProbe(ca, probe);
}

void intError(sqlca* ca, int32_t code, std::initializer_list<int32_t> values) {
    std::vector<std::string> texts;
    for (int32_t v : values) texts.push_back(std::to_string(v));
    std::vector<uint16_t> lengths;
    std::vector<const char*> pointers;
    for (const std::string& s : texts) {
        lengths.push_back(uint16_t(s.size()));
        pointers.push_back(s.c_str());
    }
    sqlegsca(code, int32_t(pointers.size()), lengths.data(), pointers.data(), ca);
    setProbe(ca, kProbe);
}

std::string fullName(const char* schema, const char* table) {
    char buffer[300];
    uint16_t length = 0;
    (void)sqlrl_get_full_name(schema, uint16_t(strnlen(schema, 128)), table, uint16_t(strnlen(table, 128)), buffer,
                              sizeof buffer, &length);
    return std::string(buffer, length);
}

// Steps 2 to 5: authority, names, the table and its kind.
int checkTable(Quiesce& q) {
    sqlca scratch{};
    const int32_t answer = sqlex_get_user_authinfo(q.agent, 0, 1, 1, kAuthorityRequest, 0, q.ca, &scratch);
    if (uint32_t(answer) & SQLEX_AUTH_REFUSED) return q.fail(3, 0);
    const size_t tableLength = strnlen(q.table, 129), schemaLength = strnlen(q.schema, 31);
    if (tableLength < 1 || tableLength > 128) {
        textError(q.ca, -2032, kNameProbe, {"table_name"});
        return -1;
    }
    if (schemaLength < 1 || schemaLength > 30) {
        textError(q.ca, -2032, kNameProbe, {"schema_name"});
        return -1;
    }
    uint32_t poolCount = 0;
    uint16_t kind = 0, list[4] = {};
    int32_t found = 0, kindU = 0;
    const int rc = sqluvQuiesceTableInfo(q.schema, q.table, &q.poolId, &q.tableId, &poolCount, &kind, &found, &kindU,
                                         list, q.ca);
    if (rc || q.ca->sqlcode) return q.fail(5, rc);
    for (uint32_t i = 0; i < poolCount && i < 4 && list[i] != kEndOfList; ++i)
        q.tablePools.poolIds[q.tablePools.count++] = list[i];
    if (!found) {
        textError(q.ca, -2048, kTableProbe, {fullName(q.schema, q.table), "8"});
        return -1;
    }
    if (kind == 'H') {
        textError(q.ca, -20078, kNameProbe, {q.table, "HIERARCHY TABLE", "QUIESCE TABLESPACES"});
        return -1;
    }
    if (kind == 'U' && !kindU) {
        textError(q.ca, -20029, kNameProbe, {"QUIESCE TABLESPACES"});
        return -1;
    }
    if (q.poolId == 0) {
        intError(q.ca, -3805, {0, 5});
        return q.fail(10, 0);
    }
    return 0;
}

// Steps 6 to 9: the table's lock and table spaces, the history's memory,
// the entry time stamp and the mode.
int prepare(Quiesce& q) {
    SQLB_OBJECT_DESC objects[SQLU_LOAD_OBJECT_SLOTS] = {};
    // The table spaces from the catalog's list: the engine's object
    // descriptors do not mark the index and long objects kept elsewhere.
    const int rc = sqluvLockTable(q.agent, uint16_t(q.poolId), q.tableId, q.poolIds, objects, &q.count, 1, 0, 0,
                                  q.tablePools.count ? &q.tablePools : nullptr);
    if (rc == kNameNotMapped && sqlz_krcbp && sqlz_krcbp->nameMappingSwitch) {
        textError(q.ca, -2048, kTableProbe, {q.table, "8"});
        return -1;
    }
    if (rc) {
        sqluv_update_sqlca(rc, kProbe, 0, nullptr, q.ca);
        return q.fail(15, rc, q.ca->sqlcode == SQLU_SQLCODE_SYSTEM_ERROR ? "Failed to get object list for table." : nullptr);
    }
    q.count = std::min<uint32_t>(q.count, SQLU_LOAD_OBJECT_SLOTS);
    if (q.count > 0) {
        void* block = nullptr;
        if (int m = sqlogmblk(nullptr, q.count * kElementSize, 0, &block))
            return q.failCode(27, m, "Failed to get memory for history entry.");
        q.elements = static_cast<char*>(block);
        std::memset(q.elements, 0, q.count * kElementSize);
        if (int m = sqlogmblk(nullptr, q.count * kNameSlot, 0, &block))
            return q.failCode(28, m, "Failed to get memory for history entry.");
        q.names = static_cast<char*>(block);
        std::memset(q.names, 0, q.count * kNameSlot);
    }
    sqluv_gen_timestamp(q.entryTime, nullptr, nullptr);
    if (!modeParms(q.mode, &q.parms)) {
        intError(q.ca, -3802, {int32_t(q.mode)});
        return q.fail(16, 0);
    }
    return 0;
}

// Element i points at name slot i (its first word; the rest stays zero).
void pointElement(Quiesce& q, uint32_t i) {
    char* name = q.names + i * kNameSlot;
    std::memcpy(q.elements + i * kElementSize, &name, std::min(sizeof name, kElementSize));
}

int poolName(Quiesce& q, uint32_t i, uint32_t probe) {
    if (int rc = sqlbGetPoolName(q.poolIds[i], q.names + i * kNameSlot, q.globals))
        return q.failCode(probe, rc, "Failed to get tablespace name for history entry.");
    pointElement(q, i);
    return 0;
}

// The states of the table spaces under their latches, in list order.
int readStates(Quiesce& q) {
    const uint32_t n = q.listed();
    q.before.assign(n, SQLB_POOL_STATE{});
    sqluvLatchPools(q.globals, q.poolIds, n);
    const int rc = n ? sqlbGetDatapoolState(q.globals, q.poolIds, n, q.before.data()) : 0;
    sqluvUnlatchPools(q.globals, q.poolIds, n);
    return rc;
}

// Steps 10 to 12 of a reset: the state read under the latches, the unit
// check when the table's own exclusive quiesce is lifted, the names. The
// contents locks the quiesce held across units end their hold here, so
// the commit releases them.
int prepareReset(Quiesce& q) {
    const uint32_t n = q.listed();
    if (int rc = readStates(q)) return q.failCode(20, rc);
    const bool ownExclusive = std::any_of(q.before.begin(), q.before.end(), [&](const SQLB_POOL_STATE& s) {
        return (s.state & SQLB_POOL_QUIESCED_EXCLUSIVE) && s.quiescerPool == q.poolId && s.quiescerTable == q.tableId;
    });
    if (ownExclusive && sqluvLogStarted(q.agent)) {
        intError(q.ca, -3805, {int32_t(q.mode), 2});
        return q.fail(25, 0);
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (poolName(q, i, 38)) return -1;
        sqlr_tid* tables = nullptr;
        int32_t found = 0;
        sqlca scratch{};
        if (sqlrl_get_ts_contents(q.agent, nullptr, 0, q.poolIds[i], &tables, &found, &scratch) == 0) {
            for (int32_t t = 0; t < found; ++t) {
                SQLP_LOCK_REQUEST lock{};
                lock.poolId = tables[t].poolId;
                lock.objectId = tables[t].tableId;
                lock.kind = uint8_t(SQLP_KIND_TABLE);
                lock.mark = SQLP_REQUEST_MARK;
                (void)sqlpluhd(q.agent, &lock);  // not held by this application: nothing to end
            }
            sqlrl_free_ts_contents(tables);
        }
    }
    return 0;
}

// Sets the entry of `kind` in the request area of request 44 (added when absent).
void setParameter(SQLE_UC_INTERFACE& uc, uint32_t kind, uint32_t length, const void* data) {
    SQLR_UC_NAMED_REQUEST r;
    std::memcpy(&r, uc.request, sizeof r);
    uint32_t i = 0;
    while (i < r.entryCount && i < SQLR_UC_ENTRIES && r.entries[i].kind != kind) ++i;
    if (i >= SQLR_UC_ENTRIES) return;
    r.entries[i] = {length, kind, data};
    if (i == r.entryCount) ++r.entryCount;
    std::memcpy(uc.request, &r, sizeof r);
}

// Step 13: the table spaces locked and their contents locked through
// request 44 on the agent's UC interface.
int lockPools(Quiesce& q) {
    SQLE_UC_INTERFACE& uc = q.agent->uc;
    q.savedCa = uc.ca;
    std::memcpy(q.savedRequest, uc.request, sizeof uc.request);
    q.savedType = uc.requestType;
    q.ucBorrowed = true;
    std::memset(uc.request, 0, sizeof uc.request);
    uc.ca = q.ca;
    sqle_appcb* app = q.agent->application;
    const char* appId = app ? app->applicationId : "";
    uint32_t appIdLength = uint32_t(strnlen(appId, sizeof app->applicationId));
    uint32_t lockMode = q.parms.lockMode, duration = SQLP_DURATION_HELD, zero = 0;
    if (sqlu_build_UCintfc(q.agent, nullptr, nullptr, 44, const_cast<char*>(appId), &appIdLength, nullptr, nullptr,
                           nullptr, q.ca, &uc, nullptr, nullptr, &lockMode, &duration, &zero) < 0)
        return q.fail(27, 0);
    const uint32_t n = q.listed();
    for (uint32_t i = 0; i < n; ++i) {
        SQLP_LOCK_REQUEST lock{};
        lock.poolId = q.poolIds[i];
        lock.kind = uint8_t(kLockKindPool);
        lock.mode = q.parms.lockMode;
        lock.duration = SQLP_DURATION_HELD;
        lock.timeout = SQLP_WAIT_LOCKTIMEOUT;
        lock.mark = SQLP_REQUEST_MARK;
        if (int rc = sqldLockPool(q.agent, &lock, 1); rc < 0) return q.failCode(30, rc);
        if (poolName(q, i, 32)) return -1;
        char* name = q.names + i * kNameSlot;
        setParameter(uc, SQLE_KVTRA_TEXT_IN, uint32_t(strlen(name)), name);
        setParameter(uc, SQLE_KVTRA_U16_IN, 2, &q.poolIds[i]);
        const uint32_t appStatus = app ? app->status : 0;
        const int rc = sqlrr_lock_ts_contents(&uc);
        if (app) app->status = appStatus;
        sqluStampUnitOfWork(q.agent);
        if (q.ca->sqlcode < 0) return q.fail(35, q.ca->sqlcode);
        if (rc) return q.failCode(35, rc);
    }
    return 0;
}

SQLB_STATE_ENTRY stateEntry(uint16_t pool, uint32_t clear, uint32_t set, uint32_t operation, uint16_t quiescerPool,
                            uint16_t quiescerTable, uint32_t application = 0) {
    SQLB_STATE_ENTRY e{};
    e.quiescerApplication = application;
    e.poolId = pool;
    e.clearStates = clear;
    e.setStates = set;
    e.operation = operation;
    e.quiescerPool = uint32_t(quiescerPool) << 16;
    e.quiescerTable = quiescerTable;
    return e;
}

// A step after the state change failed: the quiescers go back to what
// they were, so that a request reported as failed has changed nothing.
void restoreStates(Quiesce& q) {
    if (!q.statesChanged) return;
    std::vector<SQLB_STATE_ENTRY> entries;
    for (uint32_t i = 0; i < q.before.size(); ++i) {
        const uint16_t pool = q.poolIds[i];
        entries.push_back(stateEntry(pool, 7, 0, SQLB_STATE_QUIESCE_RESET_ALL, 0, 0));
        const SQLB_POOL_STATE& s = q.before[i];
        for (uint32_t k = 0; k < s.quiescerCount && k < SQLB_MAX_QUIESCERS; ++k)
            entries.push_back(stateEntry(pool, 0, s.quiescers[k].state, SQLB_STATE_SET, s.quiescers[k].poolId,
                                         s.quiescers[k].tableId, s.quiescers[k].application));
    }
    entries.push_back(stateEntry(kEndOfList, 0, 0, 0, 0, 0));
    if (int rc = sqlbTestSetDatapoolState(q.globals, entries.data(), uint32_t(entries.size())))
        (void)sqluReportErrToDiag("The table space states could not be put back", rc, q.tableId, __LINE__, "sqluvqdp");
}

// Step 14: one state request for every table space and the end entry.
int setStates(Quiesce& q) {
    if (!isReset(q.mode))
        if (int rc = readStates(q)) return q.failCode(40, rc);
    std::vector<SQLB_STATE_ENTRY> entries;
    for (uint32_t i = 0; i < q.count; ++i) {
        SQLB_STATE_ENTRY e{};
        e.poolId = q.poolIds[i];
        e.clearStates = q.parms.clearBits;
        e.setStates = q.parms.setBit;
        e.operation = q.parms.operation;
        e.quiescerPool = q.poolId << 16;
        e.quiescerTable = q.tableId;
        e.quiescerApplication = q.agent->application ? q.agent->application->handle : 0;
        entries.push_back(e);
    }
    SQLB_STATE_ENTRY end{};
    end.poolId = kEndOfList;
    entries.push_back(end);
    if (int rc = sqlbTestSetDatapoolState(q.globals, entries.data(), q.count)) {
        if (q.ca->sqlcode >= 0) {
            sqluvMapZrcToSqlca(int32_t(q.mode), rc, q.ca);
            setProbe(q.ca, kProbe);
        }
        return q.fail(40, rc);
    }
    q.statesChanged = true;
    KVT_KILLPOINT("quiesce.state");
    return 0;
}

// The body of the quiesce record: the table, the mode, the count and the
// first four table spaces, little-endian.
void recordBody(const Quiesce& q, uint8_t* body) {
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) body[at + i] = uint8_t(v >> (8 * i));
    };
    std::memset(body, 0, 20);
    put32(0, q.tableId);
    put32(4, q.mode);
    put32(8, q.count);
    for (uint32_t i = 0; i < 4 && i < q.count; ++i) {
        body[12 + 2 * i] = uint8_t(q.poolIds[i]);
        body[13 + 2 * i] = uint8_t(q.poolIds[i] >> 8);
    }
}

// Steps 15 and 16: the record and the commit.
int logAndCommit(Quiesce& q, bool& committed) {
    uint8_t body[20];
    recordBody(q, body);
    const SQLP_LR_PART part{0, 0, sizeof body, body};
    SQLP_LSN lsn{};
    if (int rc = sqlpWriteLR(q.agent, 0, 0, SQLP_LR_QUIESCE, 2, sizeof body, &part, 0, &lsn)) {
        q.dumpLog = true;
        return q.failCode(43, rc, "Failed to write quiesce log record.");
    }
    KVT_KILLPOINT("quiesce.record");
    const int rc = sqluv_commit(q.agent, &q.status, q.ca, 0);
    if (rc || q.ca->sqlcode < 0) {
        q.dumpLog = true;
        committed = true;  // a failed commit is not rolled back
        if (rc && q.ca->sqlcode >= 0) sqluv_update_sqlca(rc, kProbe, 0, nullptr, q.ca);
        return q.fail(45, rc, "Failed to commit.");
    }
    committed = q.commitDone = true;
    KVT_KILLPOINT("quiesce.commit");
    return 0;
}

// Step 18: the history entry; a failure keeps the quiesce and turns the
// sqlca into the history warning.
void recordHistory(Quiesce& q) {
    char endTime[15] = {}, gmt[15] = {}, logPath[SQLUH_NAME_SIZE] = {};
    sqluv_gen_timestamp(endTime, gmt, nullptr);
    if (int rc = sqlp_get_log_filepath_for_lsn(q.agent, 1, logPath)) {
        q.failCode(50, rc, "Failed to get log file path for lsn.");
        sqluh_build_warning(q.ca);
        return;
    }
    std::string stamp(q.entryTime), end(endTime), first(logPath), last(logPath), schema(q.schema), table(q.table);
    std::string comment = std::string(gmt, strnlen(gmt, 14)) + "GMT";
    std::vector<std::string> names;
    std::vector<SQLUH_TEXT> pools;
    for (uint32_t i = 0; i < q.listed(); ++i) names.emplace_back(q.names + i * kNameSlot);
    auto text = [](std::string& s) { return SQLUH_TEXT{s.data(), uint32_t(s.size() + 1), 0}; };
    for (std::string& n : names) pools.push_back(text(n));
    SQLUH_ENTRY_DATA data{};
    data.objectPart = text(stamp);
    data.endTime = text(end);
    data.firstLog = text(first);
    data.lastLog = text(last);
    data.tableQualifier = text(schema);
    data.tableName = text(table);
    data.comment = text(comment);
    data.errorSqlca = q.ca;
    data.tablespaces = pools.data();
    data.tablespaceCapacity = data.tablespaceCount = uint32_t(pools.size());
    data.operation = 'Q';
    data.object = 'T';
    data.operationType = q.parms.letter;
    SQLUH_ENTRY entry{};
    entry.data = &data;
    if (int rc = sqluhInsertSingle(q.agent->database, &entry)) {
        q.fail(55, rc, "Failed to write history entry.");
        if (q.ca->sqlcode >= 0) sqluv_update_sqlca(rc, kProbe, 0, nullptr, q.ca);
        sqluh_build_warning(q.ca);
    }
}

void logDiagnostics(const Quiesce& q) {
    if (!q.message) return;
    std::string text = std::string("Quiesce Error: ") + q.message;
    if (text.size() > kMessageMax) text.resize(kMessageMax);
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFunction, q.probe, text.c_str(), nullptr, 0, SQLT_LEVEL_ERROR);
    char line[128];
    std::snprintf(line, sizeof line, "rc= %d, sqlcode= %d.", q.rc, q.ca->sqlcode);
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFunction, q.probe, line, nullptr, 0, SQLT_LEVEL_ERROR);
    std::snprintf(line, sizeof line, "obj_id= %d, quiescemode= %d, num_of_tablespaces= %d.", int(q.tableId),
                  int(q.mode), int(q.count));
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFunction, q.probe, line, nullptr, 0, SQLT_LEVEL_ERROR);
    (void)sqlt_logerr_data("table_tspid_list", q.poolIds, q.listed() * sizeof(uint16_t), SQLT_LEVEL_ERROR);
    (void)sqlt_logerr_data("ACB", q.agent, sizeof *q.agent, SQLT_LEVEL_ERROR);
}

// Step 19: rollback of a failed unit, the UC interface given back, memory
// freed, diagnostics and the audit record.
void finish(Quiesce& q, bool failed, bool committed) {
    if (failed && !q.commitDone) restoreStates(q);
    if (failed && !committed && (sqluvAnySlotInUse(q.agent) || sqluvLogStarted(q.agent))) {
        sqlca scratch{};
        const int rc = sqluv_rollback(q.agent, &q.status, &scratch, 0);
        if (rc || scratch.sqlcode < 0) {
            q.dumpLog = true;
            if (!q.message) {
                q.probe = 60;
                q.rc = scratch.sqlcode;
                q.message = "Failed to rollback.";
            }
        }
    }
    if (q.ucBorrowed) {
        SQLE_UC_INTERFACE& uc = q.agent->uc;
        uc.ca = q.savedCa;
        std::memcpy(uc.request, q.savedRequest, sizeof uc.request);
        uc.requestType = q.savedType;
    }
    if (q.names) (void)sqlofmblkEx(q.names);
    if (q.elements) (void)sqlofmblkEx(q.elements);
    logDiagnostics(q);
    if (q.dumpLog) (void)sqlpDumpState(q.agent);
    if (sqluAuditWanted(q.ca->sqlcode)) {
        uint32_t scratch = 0;
        (void)sqlex_aud_rec_func(0, q.ca->sqlcode, kAuditFlags, kAuditEvent, nullptr, &scratch, q.ca);
    }
}

int run(Quiesce& q, bool& committed) {
    if (checkTable(q) || prepare(q)) return -1;
    if (isReset(q.mode) ? prepareReset(q) : 0) return -1;
    if (!isReset(q.mode) && sqluvLogStarted(q.agent)) {
        intError(q.ca, -3805, {int32_t(q.mode), 2});
        return q.fail(25, 0);
    }
    if (!isReset(q.mode) && lockPools(q)) return -1;
    if (setStates(q) || logAndCommit(q, committed)) return -1;
    if (!q.noHistory) recordHistory(q);
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT uint32_t sqluvqdp(const char* schema, const char* table, uint32_t request,
                                        SQLO_STATIC_DATA* staticData, sqlca* ca) {
    auto* agent = staticData ? static_cast<sqle_agent_privatecb*>(staticData->agent) : nullptr;
    if (!ca) return SQLE_REPLY_FAILED;
    if (!agent || !agent->database || !schema || !table) {
        sqluv_update_sqlca(SQLU_SQLCODE_INTERNAL, kProbe, 0, nullptr, ca);
        return SQLE_REPLY_FAILED;
    }
    Quiesce q{schema, table};
    q.noHistory = (request & kNoHistory) != 0;
    q.mode = request & ~kNoHistory;
    q.agent = agent;
    q.globals = agent->database->globals;
    q.ca = ca;
    bool committed = false;
    const bool failed = run(q, committed) != 0;
    finish(q, failed, committed);
    uint32_t status = q.status & ~uint32_t(SQLU_COMMIT_DONE);
    if (ca->sqlcode != 0) status |= kStatusError;
    return status;
}
