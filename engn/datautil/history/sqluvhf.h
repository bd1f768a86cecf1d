// The history entries of a load and an unload: one entry per location of
// the media the data came from or went to. A load writes its entries with
// status 'N' and records their ids in its entry id record; the commit of
// the load's pending history step turns them 'A'. A failure to write the
// history is logged (with the entry's key) and fails neither.
#pragma once

#include <stdint.h>

#include "sqlca.h"

struct sqle_agent_privatecb;
struct sqlu_media_list;
struct SQLB_GLOBALS;

#ifdef __cplusplus
extern "C" {
#endif

// The entry id record of a load: a 444-byte head of the caller's, the
// number of ids (u32 at 444), then the ids (u32 partition, u32 sequence)
// from 448, little-endian.
#define SQLUVHF_EID_COUNT_AT 444
#define SQLUVHF_EID_FIRST_AT 448
#define SQLUVHF_EID_SIZE 8
#define SQLUVHF_EID_BASE 456

// What the load's history takes of a partitioned load.
typedef struct SQLUV_PDL_INFO {
    int32_t partitions;  // the partitions the data was split over
} SQLUV_PDL_INFO;

int sqluvhfLoad(const char* schema, const char* table, const struct sqlu_media_list* copyMedia, const char* firstLog,
                const char* lastLog, char action, const struct sqlu_media_list* sourceMedia, int copyFlag,
                const uint16_t* tablespaceIds, uint32_t tablespaceCount, const char* startTime, const char* endTime,
                struct sqle_agent_privatecb* agent, struct SQLB_GLOBALS* globals, void* eidRecord, struct sqlca* ca,
                const SQLUV_PDL_INFO* pdl);
int sqluvhf(const char* schema, const char* table, const struct sqlu_media_list* media, const char* firstLog,
            const char* lastLog, const uint16_t* tablespaceIds, uint32_t tablespaceCount, const char* startTime,
            const char* endTime, struct sqle_agent_privatecb* agent, struct SQLB_GLOBALS* globals, struct sqlca* ca);
// The entry id record's size: 456 and 8 per entry the lists give; -1 and
// "Unexpected media_type" for a copy list of another type.
int sqluvhfEidRecordSize(const struct sqlu_media_list* sourceMedia, const struct sqlu_media_list* copyMedia,
                         int copyFlag, uint32_t* size);
// Every entry of the record to status 'A', committed only when all were
// found and changed. Always 0.
int sqluvhfCommitLoadEntries(struct sqle_agent_privatecb* agent, const void* eidRecord);
// The same for the history file of the database in `folder` (restart
// recovery's agent has no database block to name it).
int sqluvhfCommitLoadEntriesAt(const char* folder, const void* eidRecord);

#ifdef __cplusplus
}  // extern "C"
#endif
