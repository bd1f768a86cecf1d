// Rollforward on a database agent: the request entry points (a request
// block or a requester's descriptor areas, versions 5, 6 and 7), their node
// list, catalog and table-space name checks, the worker that drives the
// engine's forward recovery on one partition (sqlufrol) and the sqlca
// tokens of a rollforward error (sqluRfwdLogError).
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqle.h"
#include "sqlp.h"
#include "sqlu.h"

struct sqle_agent_privatecb;

// Engine codes the rollforward meets (the engine's forward recovery and
// this library's own failures).
enum sqluRfwdCode : int32_t {
    SQLU_RFWD_RC_NEXT_LOAD_COPY = int32_t(0x801000AA),   // the load copy step moved on: reply and wait
    SQLU_RFWD_RC_STOPPED_EARLY = int32_t(0x801000AB),    // recovered to a point before the stop time
    SQLU_RFWD_RC_NO_TIME = int32_t(0x801000BA),          // no time was reached
    SQLU_RFWD_RC_CANCELLED = int32_t(0x801000C0),        // a cancel dropped the tables' descriptors
    SQLU_RFWD_RC_BAD_TS_NAME = int32_t(0x801000C3),      // a table-space name cannot be converted
    SQLU_RFWD_RC_DEFERRED = int32_t(0x801000C4),
    SQLU_RFWD_RC_CATALOGS = int32_t(0x801000C7),         // the catalogs must go to the end of the logs
    SQLU_RFWD_RC_COMPLETE_WARNING = int32_t(0x801000D0),
    SQLU_RFWD_RC_INTERRUPTED = int32_t(0x801000D5),
    SQLU_RFWD_RC_GENERIC = int32_t(0x8710001D),
};

// SQL codes of the rollforward.
enum sqluRfwdSqlcode : int32_t {
    SQLU_RFWD_SQL_BAD_TIME = -125,
    SQLU_RFWD_SQL_SYSTEM = -1042,
    SQLU_RFWD_SQL_BAD_STOP_TIME = -1275,
    SQLU_RFWD_SQL_BAD_OVERFLOW = -1431,
    SQLU_RFWD_SQL_INTERNAL = -2038,
    SQLU_RFWD_SQL_COPY_FAILED = -3785,
    SQLU_RFWD_SQL_COPY_WAITING = 3799,
    SQLU_RFWD_SQL_NODE_LIST = -4905,
    SQLU_RFWD_SQL_OTHER_NODE = -4976,
};

// Caller actions as the entry points and the worker treat them.
enum sqluRfwdAction : uint16_t {
    SQLU_RFWD_ROLL = 1,
    SQLU_RFWD_STOP = 2,
    SQLU_RFWD_ROLL_AND_STOP = 3,
    SQLU_RFWD_QUERY = 4,
    SQLU_RFWD_CANCEL = 8,
    SQLU_RFWD_LOAD_QUERY = 10,
    SQLU_RFWD_STATUS = 33,
    SQLU_RFWD_NOTHING = 34,
    SQLU_RFWD_CONTINUE_TS = 36,
};

#define SQLU_RFWD_END_OF_LOGS_TEXT "9999-12-31-23.59.59.999999"
#define SQLU_RFWD_NODE_BITMAP 125
#define SQLU_RFWD_REPLY_KEPT 0x40u
#define SQLU_RFWD_REPLY_ENDED 0x20040u
#define SQLU_RFWD_REPLY_SETUP 0x20000u

// The worker's request. The load-copy position of a request is -1 (none)
// or 0 and above: the next request continues the rollforward the database
// holds (the engine keeps where its replay stands).
typedef struct SQLU_RFWD_ARGS {
    struct sqle_agent_privatecb* agent;
    uint16_t action;
    uint16_t tableSpaceFlag;
    const char* stopText;
    struct sqlurf_info* nodeInfo;
    uint16_t online;
    int32_t* loadCopyPosition;  // in/out, may be null
    const char* overflowPath;
    const SQLB_POOL_ID_LIST* pools;
    int64_t stopTime;           // -1: the end of the logs
    const char* droppedTable;
    const char* exportFolder;
    const char* filter;
    struct sqlca* ca;
} SQLU_RFWD_ARGS;

// The engine calls the entry points reach on a partitioned instance and
// for a status, replaceable by tests (null: the engine's own).
typedef struct SQLU_RFWD_ENGINE {
    int (*coordinator)(struct sqle_agent_privatecb* agent, uint16_t action, int32_t version, uint16_t tableSpaceFlag,
                       int32_t online, int64_t stopTime, const char* overflowPath, uint16_t changedLogPaths,
                       const void* logPaths, int32_t count, const SQLB_POOL_ID_LIST* pools, uint16_t nodeListKind,
                       uint16_t nodeCount, const uint8_t* nodeBitmap, const char* droppedTable,
                       const char* exportFolder, const char* filter, void* loadCopyPosition, int32_t* replies,
                       void* nodeInfo, uint32_t options, struct sqlca* ca);
    int (*query)(struct sqle_agent_privatecb* agent, uint32_t action, const char* statusText, const char* overflowPath,
                 uint32_t poolCount, void* nodeInfo, struct sqlca* ca);
} SQLU_RFWD_ENGINE;
void sqluRfwdSetEngine(const SQLU_RFWD_ENGINE* engine);
const SQLU_RFWD_ENGINE& sqluRfwdEngine();

#ifdef __cplusplus
extern "C" {
#endif

uint32_t kvtRollforwardTripletRouteIn(sqle_kvtra* request);
struct sqlda;
int32_t kvtRollforwardDRDARouteIn(struct sqlda* in, struct sqlda* out, struct sqle_agent_privatecb* agent,
                                  struct sqlca* ca);

#ifdef __cplusplus
}
#endif

uint32_t sqlufrol(SQLU_RFWD_ARGS* args);

// The tokens of a rollforward error into the sqlca, by its sqlcode.
void sqluRfwdLogError(int32_t result, const char* dbName, const char* nodeText, const char* exportFolder,
                      const char* serverName, int64_t longValue, struct sqlca* ca, int32_t intValue,
                      const char* timeToken, int16_t node);
// Appends one token and its separator 0xFF to the sqlca's tokens (within
// the 70 bytes; a token that does not fit is left out).
void sqluRfwdAppendToken(struct sqlca* ca, const char* token);

// The node list of a request (kinds 0-3) against the instance's nodes:
// 0, or the sqlcode set in `ca` (-4905, -4976, -2038). `bitmap` (125
// bytes) becomes the nodes addressed, `count` their number.
int32_t sqluRfwdCheckNodeList(struct sqle_agent_privatecb* agent, uint16_t kind, uint8_t* bitmap, uint16_t capacity,
                              uint16_t* count, struct sqlca* ca);
// The all-nodes bitmap of the instance.
void sqluRfwdAllNodes(uint8_t* bitmap);
inline bool sqluRfwdNodeSet(const uint8_t* bitmap, int node) {
    return node >= 0 && node < SQLU_RFWD_NODE_BITMAP * 8 && (bitmap[node / 8] & (0x80u >> (node % 8)));
}
// 0, or SQLU_RFWD_RC_CATALOGS when table space 0 waits for a roll-forward.
int32_t sqluRfwdCheckCatalogs(struct sqle_agent_privatecb* agent);
// The names (24-byte entries, the name from byte 4) converted and upper-cased in place.
int32_t sqluRfwdUpperTsNames(struct sqle_agent_privatecb* agent, uint8_t* entries, uint32_t count);
// The stop time text as a time value: -1 for the end of the logs, 0, or
// the sqlcode -125 for a text that is not a time.
int32_t sqluRfwdStopTime(const char* text, bool localTime, int64_t* value);
