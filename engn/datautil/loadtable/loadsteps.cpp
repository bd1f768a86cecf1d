// The helpers of load start and load end.
#include "loadsteps.h"

#include <cstdio>
#include <cstring>

#include "sqlt.h"
#include "sqlu.h"
#include "sqlz.h"

namespace sqluvtl {

namespace {
constexpr uint32_t kKeyCommitHigh = 662, kKeyCommitLow = 666, kClearedFirst = 659;
}

void reportLoadError(const StepFailure& f, uint32_t function, const sqlu_loadapi_load_cb* lifeboat) {
    char line[kLoadErrorLine + 1];
    std::snprintf(line, sizeof line, "Load Error: %s", f.message ? f.message : "");
    traceLine(function, f.probe, line);
    (void)sqlt_logerr_str(SQLU_COMPONENT, function, f.probe, line, nullptr, 0, SQLT_LEVEL_ERROR);
    if (lifeboat) (void)sqluvDumpLifeboat(lifeboat, function, f.probe);
}

std::string sourceNameOf(const sqlu_media_list* source) {
    if (!source || source->sessions <= 0 || !source->target.other) return {};
    switch (source->media_type) {
        case 'Q': {
            const sqlu_statement_entry* s = source->target.statement;
            return s->pEntry ? std::string(s->pEntry, strnlen(s->pEntry, s->length)) : std::string();
        }
        case 'C':
        case 'S': {
            const char* t = source->target.location->location_entry;
            return std::string(t, strnlen(t, sizeof source->target.location->location_entry));
        }
        default: {
            const char* t = source->target.media->media_entry;
            return std::string(t, strnlen(t, sizeof source->target.media->media_entry));
        }
    }
}

void setKeyCommitLsn(uint8_t* image, const SQLP_LSN& lsn) {
    image[kClearedFirst] = image[kClearedFirst + 1] = 0;
    putLsn(image + kKeyCommitHigh, lsn);
    static_assert(kKeyCommitLow == kKeyCommitHigh + 4, "the low part follows the high part");
}

void setFromCode(struct sqlca* ca, int32_t code, const char* probe) { sqluv_update_sqlca(code, probe, 0, nullptr, ca); }

void setSqlcode(struct sqlca* ca, int32_t sqlcode, const char* probe) {
    if (ca->sqlcode < 0) return;
    sqlegsca(sqlcode, 0, nullptr, nullptr, ca);
    sqluCopyProbe(ca->sqlerrp, probe);
}

bool recoverable(sqle_agent_privatecb* agent) { return sqlpIsRfwRecoverable(agent) == 1; }

int lockLoadTable(sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lb, const char* schema, const char* table,
                  uint16_t pool, uint16_t tableId, bool online, uint32_t mode, uint32_t attributes, uint32_t fixFlags,
                  TableLockFailure* failure) {
    *failure = {};
    if (online) {
        SQLP_LOCK_REQUEST r =
            sqluLockRequest(SQLP_KIND_LOAD_OBJECT, pool, tableId, SQLP_MODE_S, SQLP_DURATION_HELD, attributes);
        if (int rc = sqlplrq(agent, &r); rc < 0) {
            *failure = {true, "Unable to obtain OLB lock"};
            return rc;
        }
    }
    SQLP_LOCK_REQUEST lock = sqluLockRequest(SQLP_KIND_TABLE, pool, tableId, mode, SQLP_DURATION_HELD, attributes);
    if (int rc = sqldLockTableFixTCB(agent, pool, tableId, 0, mode, 2, 4, 0x202, fixFlags, 0, 0x77, schema,
                                     uint16_t(std::strlen(schema)), table, uint16_t(std::strlen(table)), &lock,
                                     &lb->tcb)) {
        const bool lockFailed = rc == int(SQLP_DEADLOCK) || rc == int(SQLP_LOCK_TIMEOUT);
        lb->tcb = nullptr;
        *failure = {false, lockFailed ? "Unable to obtain table lock" : "Attempt to lock table/fix tcb unsuccessful"};
        return rc;
    }
    lb->tcbFixed = 1;
    // The life boat names the table's objects and table spaces from here on.
    if (lb->objects[0].objectId == 0) (void)sqldGetTableObjects(agent, lb->tcb, lb->objects);
    lb->poolId = pool;
    lb->objectId = tableId;
    return 0;
}

int lockSecondTable(sqle_agent_privatecb* agent, const SQLU_LOAD_TABLE_OPTIONS& o) {
    if (!o.secondPresent) return 0;
    SQLD_TCB* second = nullptr;
    SQLP_LOCK_REQUEST r =
        sqluLockRequest(SQLP_KIND_TABLE, o.secondPoolId, o.secondTableId, SQLP_MODE_IS, SQLP_DURATION_HELD, 0);
    if (int rc = sqldLockTableFixTCB(agent, o.secondPoolId, o.secondTableId, 0, 2, 3, 4, 0x42, 0, 0, 0x800, nullptr, 0,
                                     nullptr, 0, &r, &second))
        return rc;
    (void)sqldUnfixTCB(agent, second);  // the fix goes at once, the lock stays
    return 0;
}

}  // namespace sqluvtl
