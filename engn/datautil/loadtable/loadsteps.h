// What load start and load end share: the failure of a step (its code,
// message and probe, reported once at the routine's exit), the source name
// of a media list, and the control file's key commit LSN.
#pragma once

#include <string>

#include "sqlulCtrlFileMgr.h"
#include "sqluvtl.h"

namespace sqluvtl {

inline constexpr const char* kStartProbeName = "SQLUVTL2";
inline constexpr const char* kPendingProbeName = "SQLUVTL3";
// The "Load Error: " line holds at most this many characters.
inline constexpr size_t kLoadErrorLine = 304;

struct StepFailure {
    int32_t rc = 0;
    const char* message = nullptr;  // null: no "Load Error: " text
    uint32_t probe = 0;
    bool failed = false;
};

// Records the first failure of a routine: its result, message and probe.
inline int fail(StepFailure& f, int32_t rc, const char* message, uint32_t probe) {
    if (!f.failed) {
        f.rc = rc;
        f.message = message;
        f.probe = probe;
        f.failed = true;
    }
    return rc;
}

// The exit's report: "Load Error: " and the message to the trace and the
// diagnostic log (component 21, the function, the probe) and the lifeboat
// dumped under the same function and probe.
void reportLoadError(const StepFailure& f, uint32_t function, const sqlu_loadapi_load_cb* lifeboat);
// The control file's source name of a load: the first entry's text, or a
// query's text ('Q').
std::string sourceNameOf(const sqlu_media_list* source);
// The key commit LSN of the phase record: high part at 662, low part at
// 666, bytes 659 and 660 cleared.
void setKeyCommitLsn(uint8_t* image, const SQLP_LSN& lsn);
// The sqlca set from a code (sqluv_update_sqlca), with no tokens.
void setFromCode(struct sqlca* ca, int32_t code, const char* probe);
// An sqlcode of the load's own (-3012, -3011) with no tokens, unless the
// sqlca holds an error already.
void setSqlcode(struct sqlca* ca, int32_t sqlcode, const char* probe);
bool recoverable(sqle_agent_privatecb* agent);
// Whether the table has an index object (the descriptor's object, or its flag).
inline bool hasIndexObject(const SQLD_TCB* t) {
    return t->indexObject != nullptr || (t->objectFlags & SQLD_TCB_OBJ_INDEX) != 0;
}

// Which step of lockLoadTable failed, and the message its callers log.
struct TableLockFailure {
    bool loadObject = false;        // the online load object's lock
    const char* message = nullptr;
};
// The table of a load's start or restart taken: for an online load the
// load object's S lock first (a negative result fails), then the table
// locked in `mode` (held across commits, `attributes`) and its descriptor
// fixed with `fixFlags`. The life boat then holds the fixed descriptor,
// the table's objects and its ids. 0, or the engine's code with *failure
// saying which step, the life boat's descriptor null.
int lockLoadTable(sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lb, const char* schema, const char* table,
                  uint16_t pool, uint16_t tableId, bool online, uint32_t mode, uint32_t attributes, uint32_t fixFlags,
                  TableLockFailure* failure);
// The load's second table, when it has one: IS lock held, its fix given
// back at once. 0 or the engine's code.
int lockSecondTable(sqle_agent_privatecb* agent, const SQLU_LOAD_TABLE_OPTIONS& o);
}  // namespace sqluvtl
