// The steps of a load on its table: its pages written and dropped from the
// buffer pool, its element of the load list, its temporary-file record.
#include <cstring>
#include <string>
#include <vector>

#include "kvtrecord.h"
#include "sqlomem.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqluldat.C";
constexpr uint32_t kSavepoint = 2;
constexpr uint32_t kRecordA = 1;
constexpr uint32_t kRecordK = 2;
constexpr uint16_t kMinSchema = 8;
constexpr kvtRecordField kLocPool = {0, 2}, kLocTable = {2, 2};
constexpr uint32_t kLocBodySize = 4;
// The option the load's page purge passes: dirty pages written first.
constexpr uint32_t kPurgeRangeOption = 2;

struct Object {
    const SQLB_OBJECT_DESC* desc;
    const char* flushError;
    const char* purgeError;
};

// The table's objects in the order they are written: data first.
std::vector<Object> objectsOf(const SQLD_TCB* tcb, const SQLB_OBJECT_DESC& data) {
    std::vector<Object> objects{{&data, "Error flushing data object", "Error purging data object"}};
    if (tcb->indexObject) objects.push_back({tcb->indexObject, "Error flushing index object", "Error purging index object"});
    if (tcb->longObject) objects.push_back({tcb->longObject, "Error flushing LF object", "Error purging LF object"});
    if (tcb->lobAllocObject)
        objects.push_back({tcb->lobAllocObject, "Error flushing LOBA object", "Error purging LOBA object"});
    return objects;
}

SQLB_OBJECT_DESC dataObjectOf(const SQLD_TCB* tcb) {
    SQLB_OBJECT_DESC d{};
    d.poolId = uint16_t(tcb->poolId);
    d.objectId = uint16_t(tcb->tableId);
    d.tablePoolId = d.poolId;
    d.tableObjectId = d.objectId;
    d.kind = SQLB_OBJ_DATA;
    return d;
}

// Between two objects: an interrupted agent stops the step.
int interrupted(sqle_agent_privatecb* agent) {
    if (!agent || !sqleqint2(agent)) return 0;
    (void)sqluReportErrToDiag("The load was interrupted between two objects", SQLU_RC_INTERRUPTED,
                              agent->forced, __LINE__, kModule);
    return SQLU_RC_INTERRUPTED;
}

// A copy of a name as the load list keeps it, with room to pad.
int nameBlock(const char* text, uint16_t length, uint16_t padTo, SQLU_NAME_BLOCK** out) {
    const uint16_t total = length < padTo ? padTo : length;
    void* block = nullptr;
    if (int rc = sqlogmblk(nullptr, sizeof(SQLU_NAME_BLOCK) + total, 0, &block)) return rc;
    *out = static_cast<SQLU_NAME_BLOCK*>(block);
    (*out)->length = total;
    if (length) std::memcpy((*out)->text, text, length);
    std::memset((*out)->text + length, ' ', size_t(total - length));
    return 0;
}

}  // namespace

extern "C" int sqluFlushPurgeTable(sqle_agent_privatecb* agent, const SQLD_TCB* tcb, int32_t flushOnly) {
    if (!agent || !agent->database || !tcb) return SQLO_CALL_FAILED;
    SQLB_GLOBALS* globals = agent->database->globals;
    const SQLB_OBJECT_DESC data = dataObjectOf(tcb);
    bool first = true;
    for (const Object& o : objectsOf(tcb, data)) {
        if (!first)
            if (int rc = interrupted(agent)) return rc;
        first = false;
        if (int rc = sqlbFlushObject(o.desc, SQLB_FLUSH_WRITE, globals)) {
            (void)sqluReportErrToDiag(o.flushError, rc, o.desc->objectId, __LINE__, kModule);
            return rc;
        }
        if (flushOnly) continue;
        if (int rc = sqlbPurgeObject(o.desc, SQLB_PURGE_LOAD, globals)) {
            (void)sqluReportErrToDiag(o.purgeError, rc, o.desc->objectId, __LINE__, kModule);
            return rc;
        }
    }
    return 0;
}

extern "C" int sqluPurgeTablePages(sqle_agent_privatecb* agent, const SQLD_TCB* tcb) {
    if (!agent || !agent->database || !tcb) return SQLO_CALL_FAILED;
    SQLB_GLOBALS* globals = agent->database->globals;
    const SQLB_OBJECT_DESC data = dataObjectOf(tcb);
    for (const Object& o : objectsOf(tcb, data)) {
        SQLB_OBJECT_DESC object = *o.desc;
        uint32_t pages = 0;
        int rc = sqlbSetupObjDesc(&object, globals);
        if (rc == 0) rc = sqlbGetObjSize(globals, &object, object.pageSize, &pages);
        if (rc == SQLO_NOT_FOUND) continue;  // nothing of it on disk or in the cache
        if (rc == 0) rc = sqlbPurgeAllPagesInRange(globals, &object, 0, pages, SQLB_ADDR_OBJECT, kPurgeRangeOption);
        if (rc < 0) return rc;
    }
    return 0;
}

extern "C" int sqluCreateLoadListElement(sqle_agent_privatecb* agent, const char* schema, uint16_t schemaLength,
                                         const char* table, uint16_t tableLength, uint16_t poolId, uint16_t tableId) {
    if (!agent || !agent->database || !agent->application) return SQLO_CALL_FAILED;
    SQLU_NAME_BLOCK *s = nullptr, *t = nullptr;
    if (nameBlock(schema, schemaLength, kMinSchema, &s) || nameBlock(table, tableLength, 0, &t)) {
        if (s) (void)sqlofmblkEx(s);
        return SQLU_SQLCODE_JOB_EXISTS;
    }
    SQLU_LOAD_LIST_ELEM* element = nullptr;
    const int rc = sqlullstCreate(agent->database, poolId, tableId, s, t, agent->application->handle, &element);
    (void)sqlofmblkEx(s);
    (void)sqlofmblkEx(t);
    if (rc) {
        (void)sqluReportErrToDiag("Creating load list element", rc, 0, __LINE__, kModule);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    return 0;
}

extern "C" int sqluWriteLoadLocLogRecord(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId) {
    uint8_t body[kLocBodySize] = {};
    kvtPut16(body, sizeof body, kLocPool, poolId);
    kvtPut16(body, sizeof body, kLocTable, tableId);
    int rc = sqlpSpReq(agent, kSavepoint);
    if (rc == 0) {
        const SQLP_LR_PART part{0, 0, kLocBodySize, body};
        rc = sqlpWriteLR(agent, kRecordA, 0, SQLU_LR_LOAD_LOC, kRecordK, kLocBodySize, &part, 0, nullptr);
        const int end = sqlpSpEnd(agent, kSavepoint, 0);
        if (rc == 0) rc = end;
    }
    if (rc) {
        (void)sqluReportErrToDiag("Failed to write LOADLOC log record", rc, 0, __LINE__, kModule);
        return rc;
    }
    return 0;
}
