// The data manager's reports and object calls: the refusal of a table's
// state with the table's names as message token, an object marked in
// error, an object's life LSN; and the pool, table and row locks it takes
// through the lock manager.
#include <cstring>
#include <string>

#include "dmlog.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlz.h"
#include "table.h"

using namespace kvt::dm;

// Exported entry points that report on a table, mark or restamp one of its storage objects, and
// request or release locks. The pool and table lock calls check only the request's kind and pass
// the caller's own struct on to the lock manager. The access check and the write lock instead
// build a request from the table descriptor and decide by the heldMode they find in it after the
// call. Nonzero codes from the calls underneath go back to the caller unchanged.
extern "C" KVT_EXPORT int sqldSetupSQLCA(int32_t code, int16_t poolId, int16_t tableId, uint32_t tableKind,
                                         const char* name1, uint16_t length1, const char* name2, uint16_t length2,
                                         const char* routine, int32_t probe) {
    const std::string first = name1 ? std::string(name1, length1) : std::string();
    const std::string second = name2 ? std::string(name2, length2) : std::string();
    // The dot appears only when both names are present: "A" and "B" give "A.B", while "A" alone
    // gives "A". Two missing names give an empty token.
    const std::string full = first.empty() ? second : second.empty() ? first : first + "." + second;
    const uint16_t lengths[1] = {uint16_t(full.size())};
    const char* tokens[1] = {full.c_str()};
    sqlzesmt(nullptr, 1, lengths, tokens);
    char where[64];
    // The precision reads at most eight characters of routine, so a longer name is cut.
    std::snprintf(where, sizeof where, "%.8s, probe %d", routine ? routine : "", probe);
    logError(kErrors, uint32_t(probe),
             "The state of table " + std::to_string(poolId) + "." + std::to_string(tableId) + " (kind " +
                 std::to_string(tableKind) + ", \"" + full + "\") refuses the change (" + where + ")");
    // The code comes back unchanged, so a caller can report and return in one statement.
    return code;
}

extern "C" KVT_EXPORT int sqldMarkObjInErr(struct sqle_agent_privatecb*, SQLD_TCB* table, uint32_t kind,
                                           uint32_t reason, uint32_t component, uint32_t function, uint32_t probe) {
    if (!table || !table->state || kind > SQLB_OBJ_KIND_MASK) return SQLB_REQUEST_NOT_VALID;
    // Each kind has its own bit: kind 3 sets the value 8. The atomic OR keeps marks set earlier,
    // and marking a kind twice changes nothing.
    table->state->errors.fetch_or(1u << kind);
    logError(kErrors, 20,
             "Object kind " + std::to_string(kind) + " of table " + std::to_string(table->poolId) + "." +
                 std::to_string(table->tableId) + " is marked in error (reason " + std::to_string(reason) +
                 ", component " + std::to_string(component) + ", function " + std::to_string(function) +
                 ", probe " + std::to_string(probe) + ")");
    return 0;
}

extern "C" KVT_EXPORT int sqldChangeLifeLSN(struct sqle_agent_privatecb*, SQLD_TCB* table, uint32_t kind,
                                            const SQLP_LSN* lsn, uint32_t) {
    if (!table || !lsn) return SQLB_REQUEST_NOT_VALID;
    // An object the table does not have ends as null here and is refused below; the block map
    // counts as present only with a nonzero objectId.
    SQLB_OBJECT_DESC* object = kind == SQLB_OBJ_DATA         ? &table->dataObject
                               : kind == SQLB_OBJ_INDEX      ? table->indexObject
                               : kind == SQLB_OBJ_LONG       ? table->longObject
                               : kind == SQLB_OBJ_LOB_ALLOC  ? table->lobAllocObject
                               : kind == SQLB_OBJ_BLOCK_MAP && table->blockMapDesc.objectId ? &table->blockMapDesc
                                                             : nullptr;
    // The LOB data object lives and dies with its allocation object.
    if (!object && kind == SQLB_OBJ_LOB && table->lobAllocObject) object = &table->lobDesc;
    if (!object) return SQLB_REQUEST_NOT_VALID;
    SQLB_GLOBALS* globals = table->state ? table->state->globals : nullptr;
    SQLD_OTR record{};
    // The current record is read first, so the full update below changes objectLSN and writes the
    // other fields back as they were read.
    if (int rc = sqldoftc(globals, object, &record, SQLD_OTR_OBJECT, SQLD_OTR_CURRENT)) return rc;
    record.objectLSN = *lsn;
    if (int rc = sqldoupd(globals, object, &record, SQLD_OTR_UPDATE_ALL)) return rc;
    // The descriptor follows only after the record's update succeeded; on an earlier failure it
    // keeps its old LSN.
    object->lifeLSN = *lsn;
    return 0;
}

extern "C" KVT_EXPORT int sqldLockPool(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request, int32_t) {
    if (!request || request->kind != SQLP_KIND_POOL) return SQLP_LOCK_NOT_VALID;
    return sqlplrq(agent, request);
}

extern "C" KVT_EXPORT int sqldLockTable(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request, int32_t) {
    if (!request || request->kind != SQLP_KIND_TABLE) return SQLP_LOCK_NOT_VALID;
    return sqlplrq(agent, request);
}

extern "C" KVT_EXPORT int sqldUnlockTable(struct sqle_agent_privatecb* agent, SQLP_LOCK_REQUEST* request) {
    if (!request || request->kind != SQLP_KIND_TABLE) return SQLP_LOCK_NOT_VALID;
    return sqlplrl(agent, request);
}

namespace {

// A request for the table's own lock in the given mode and duration.
SQLP_LOCK_REQUEST tableLockRequest(const SQLD_TCB* table, uint32_t mode, uint32_t duration) {
    SQLP_LOCK_REQUEST r{};
    // The casts keep the low 16 bits, so an id of -1 becomes 65535.
    r.poolId = uint16_t(table->poolId);
    r.objectId = uint16_t(table->tableId);
    r.kind = SQLP_KIND_TABLE;
    r.mode = mode;
    r.duration = duration;
    r.mark = SQLP_REQUEST_MARK;
    return r;
}

}  // namespace

extern "C" KVT_EXPORT int sqldCheckTableAccess(struct sqle_agent_privatecb* agent, const SQLD_TCB* table,
                                               uint32_t kind, uint32_t, uint32_t) {
    if (!table || kind != SQLD_ACCESS_DELETE) return SQLB_REQUEST_NOT_VALID;
    // Without a load flag, or on a temporary table, the delete is allowed and no lock is
    // requested.
    if (!(table->flags & (SQLD_TCB_LOAD_PENDING | SQLD_TCB_ONLINE_LOAD)) || (table->flags & SQLD_TCB_TEMPORARY))
        return 0;
    SQLP_LOCK_REQUEST held = tableLockRequest(table, SQLP_MODE_SIX, SQLP_DURATION_INSTANT);
    if (int rc = sqlplrq(agent, &held)) return rc;
    // A granted request is not enough: the mode held decides. IX, for example, falls to the
    // default and is refused.
    switch (held.heldMode) {
        case SQLP_MODE_U:
        case SQLP_MODE_SIX:
        case SQLP_MODE_X:
        case SQLP_MODE_Z: return 0;
        default: return SQLD_TABLE_STATE_REFUSED;
    }
}

extern "C" KVT_EXPORT int sqldLockForWrite(struct sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t rid,
                                           SQLP_LOCK_REQUEST* info) {
    if (!table) return SQLB_REQUEST_NOT_VALID;
    if (table->flags & SQLD_TCB_TEMPORARY) return 0;
    // The intent lock on the table comes before the row lock.
    SQLP_LOCK_REQUEST t = tableLockRequest(table, SQLP_MODE_IX, SQLP_DURATION_UNIT);
    if (int rc = sqlplrq(agent, &t)) return rc;
    // X or Z on the table already covers its rows, so no row lock is requested and info describes
    // the table lock.
    if (t.heldMode == SQLP_MODE_X || t.heldMode == SQLP_MODE_Z) {
        if (info) *info = t;
        return 0;
    }
    // The copy carries over the pool, table, duration and mark; only kind, row and mode differ.
    SQLP_LOCK_REQUEST r = t;
    r.kind = SQLP_KIND_ROW;
    r.rowId = rid;
    r.mode = SQLP_MODE_X;
    if (int rc = sqlplrq(agent, &r)) return rc;
    // info is written only on success, and stays untouched for a temporary table.
    if (info) *info = r;
    return 0;
}
