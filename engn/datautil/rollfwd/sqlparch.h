// ARCHIVE LOG and the log reads of applications: the request entries, the
// archive record with its retries, the history entry of the archived file,
// and the inter-partition seam of a partitioned instance's ARCHIVE LOG.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqle.h"
#include "sqlp.h"

struct sqle_agent_privatecb;
struct sqlda;

enum sqlpArchCode : int32_t {
    SQLP_ARCH_RC_NOT_RECOVERABLE = int32_t(0x8010006D),
    SQLP_ARCH_RC_GENERIC = int32_t(0x8710001D),
    SQLP_ARCH_SQL_NOT_RECOVERABLE = -2417,
    SQLP_ARCH_SQL_LOG_BUSY = -1259,
    SQLP_ARCH_SQL_LOG_FULL = -964,
    SQLP_ARCH_SQL_SYSTEM = -1042,
    SQLP_ARCH_SQL_NO_MEMORY = -930,
    SQLP_RLOG_SQL_ERROR = -2650,
};

#define SQLP_ARCH_REPLY_SIZE 192u
#define SQLP_ARCH_ATTEMPTS 7
#define SQLP_ARCH_PAUSE_MS 5000u

// The partitioned instance's exchange: the request ('S') to the nodes of
// the bitmap, one 192-byte reply each into `replies` {u16 node, 2 bytes,
// i32 code, 0, 0, 1, the node's sqlca}. Tests give a double; without one a
// partitioned ARCHIVE LOG answers -1042.
typedef struct SQLP_ARCHIVE_TRANSPORT {
    int (*exchange)(struct sqle_agent_privatecb* agent, const uint8_t* bitmap, uint32_t count, char payload,
                    uint8_t* replies, struct sqlca* ca);
} SQLP_ARCHIVE_TRANSPORT;
void sqlpArchiveSetTransport(const SQLP_ARCHIVE_TRANSPORT* transport);

#ifdef __cplusplus
extern "C" {
#endif
uint32_t sqlpkvtarchivelog_route_in(sqle_kvtra* request);
int32_t sqlpPdbArchiveLog(struct sqle_agent_privatecb* agent, uint8_t* reply);
uint32_t sqlpReadLogTriplet(sqle_kvtra* request);
int32_t sqlpReadLogDRDA(struct sqlda* in, struct sqlda* out, struct sqle_agent_privatecb* agent, struct sqlca* ca);
#ifdef __cplusplus
}
#endif

// Writes the archive record (the truncate flag set around it, retried while
// the writer is busy) and records the archived file in the history: 0 or
// the sqlcode set in `ca`. `node` goes into the busy error's tokens.
int32_t sqlpArchiveAndRecord(struct sqle_agent_privatecb* agent, int16_t node, bool partition, struct sqlca* ca);
// The history entry 'X' 'D' 'N' of the log file that holds `lsn`.
int32_t sqlpRecordArchiveLogEntry(struct sqle_agent_privatecb* agent, const SQLP_LSN* lsn, struct sqlca* ca);
// The number of the log file that holds `lsn`, walking from where the log
// stands; -1042 for an LSN before the first file.
int32_t sqlpArchiveFileOfLsn(const SQLP_LOG_FILE_INFO& info, uint64_t lsn, uint32_t* file);
int32_t sqlpReadLogCommon(struct sqle_agent_privatecb* agent, uint32_t action, const SQLP_LSN* start,
                          const SQLP_LSN* end, void* buffer, uint32_t size, SQLP_RLOG_INFO* info, uint32_t options,
                          struct sqlca* ca);
