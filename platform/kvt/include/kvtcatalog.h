// The catalog of a page-store database (libkvteng.so): its tables,
// columns, indexes, table spaces and buffer pools, kept as ordinary tables
// of the data manager in pool 0 and read at activation into one immutable
// snapshot. Engine-dialect DDL runs against it (kvtCatalogExecute); the
// table descriptors of sqld.h (sqldFixTCB) are built from it.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqld.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_dbcb;
typedef struct KVT_CATALOG KVT_CATALOG;
// A snapshot a reader holds: it keeps seeing the catalog as it was taken.
typedef struct KVT_CATALOG_SNAPSHOT KVT_CATALOG_SNAPSHOT;

// Makes the catalog of a new database whose pools exist (pool 0 the
// catalog's own): its tables, a row per pool and buffer pool, the built-in
// types. `owner` is the instance owner, whom the database's grants give
// DBADM when the name is an ordinary identifier.
int kvtCatalogCreate(SQLD_DATABASE* db, const char* owner);
// Makes a page-store database in an empty folder: its page store (one
// buffer pool of 4 KB pages sized by BUFFPAGE), pool 0 SYSCATSPACE (SMS),
// TEMPSPACE1 (SMS, system temporary) and USERSPACE1 (SMS), and its catalog.
int kvtCatalogCreateDatabase(const char* folder, const char* owner);
// Opens the catalog of an open database (one per database and process);
// SQLD_CATALOG_NOT_VALID with a diagnostic entry when its pages or rows do
// not read whole: the database is then not usable.
int kvtCatalogOpen(SQLD_DATABASE* db, KVT_CATALOG** catalog);
int kvtCatalogClose(KVT_CATALOG* catalog);

// Runs one statement of the engine's DDL dialect for `authid` (the default
// schema is it upper-cased); the sqlca gets the outcome: 0, or the SQL code
// with its tokens. Answers the SQL code.
// The statement is a unit of work of its own (with the database's log open:
// committed, or on failure rolled back, before the call returns).
int kvtCatalogExecute(KVT_CATALOG* catalog, const char* authid, const char* statement, struct sqlca* ca);
// The statement as part of `agent`'s unit of work (the log open): the
// catalog's lock is the unit's until it ends, the unit's own descriptor
// fixes see its tables at once, every other agent from its commit on
// (sqlrr_commit); sqlrr_rollback, or a restart after a crash, takes back
// its rows, objects and table spaces. A refused statement changes nothing
// and leaves the unit going. Without a log as kvtCatalogExecute.
int kvtCatalogExecuteInUnit(KVT_CATALOG* catalog, struct sqle_agent_privatecb* agent, const char* authid,
                            const char* statement, struct sqlca* ca);
// Installs `count` node numbers as the partitioning map of partition group
// `group` (kvteng set-map), a unit of the catalog's own: the map stays as it
// was unless they are 4096 nodes of the group and no table of the group
// holds a row (-2090 with the group and why; -204 for no such group).
int kvtCatalogSetMap(KVT_CATALOG* catalog, const char* authid, const char* group, const uint16_t* map,
                     uint32_t count, struct sqlca* ca);

// A node of a database over several nodes applies the DDL that the catalog
// node recorded after the last it applied (each statement a unit of its
// own, with the catalog node's ids): 0 (also on the catalog node and for a
// database of one node), or the code of the first that failed, or of the
// transport (SQLKD_NODE_FAILURE when the catalog node cannot be reached).
int kvtCatalogCatchUp(struct sqle_dbcb* db);

// Checks a database offline: every page of the catalog's tables and of
// every table it names through the page store's checked reads (checksum,
// page numbers), the slot directory and records of each data page, page 0's
// records and page count, the free-space control records; and every object
// of a table space against the catalog's rows. `catalog` null: the catalog
// did not open, its own tables are checked alone. Each fault goes to
// `report` as one line; answers the number of faults.
typedef void (*KVT_CHECK_REPORT)(void* context, const char* fault);
int kvtCatalogCheck(SQLD_DATABASE* db, KVT_CATALOG* catalog, KVT_CHECK_REPORT report, void* context);

// The grants of a database: <db>/kvtgrants.cfg, one "user authority" a
// line, written by kvteng grant through the safe writer (0640). The
// authorities are the words DBADM, LOAD and CONTROL. Write adds a grant
// (once); Held sets `held` to 1 when the user holds the authority or
// DBADM, or is the instance owner (the owner of the database folder).
// SQLO_CALL_FAILED for a user or authority that is no such word.
int kvtGrantWrite(const char* folder, const char* user, const char* authority);
int kvtGrantHeld(const char* folder, const char* user, const char* authority, int* held);

// The authorization id an agent works for (a connection binds it); an
// agent without one works for the process's user, the instance owner.
int kvtAgentSetAuthid(struct sqle_agent_privatecb* agent, const char* authid);

int kvtCatalogSnapshotTake(KVT_CATALOG* catalog, KVT_CATALOG_SNAPSHOT** snapshot);
// The snapshot the agent sees: its unit's own while the unit runs DDL, else the current one.
int kvtCatalogSnapshotOfAgent(KVT_CATALOG* catalog, struct sqle_agent_privatecb* agent,
                              KVT_CATALOG_SNAPSHOT** snapshot);
void kvtCatalogSnapshotRelease(KVT_CATALOG_SNAPSHOT* snapshot);
// The pool and table id of a table in the snapshot; SQLD_TCB_NOT_FOUND.
int kvtCatalogSnapshotFind(const KVT_CATALOG_SNAPSHOT* snapshot, const char* schema, const char* name,
                           uint16_t* poolId, uint16_t* tableId);
// The id of index `schema.name` of table (poolId, tableId) in the snapshot;
// SQLI_INDEX_NOT_FOUND when the table has no index of the name.
int kvtCatalogSnapshotFindIndex(const KVT_CATALOG_SNAPSHOT* snapshot, uint16_t poolId, uint16_t tableId,
                                const char* schema, const char* name, uint16_t* indexId);

// The tables of a snapshot by their place in name order (from 0), their
// columns and indexes by theirs: SQLD_TCB_NOT_FOUND past the last one.
// Names are at most 128 bytes; an index's columns are "+A-B" (A ascending,
// B descending), cut to their field.
typedef struct KVT_CATALOG_TABLE_INFO {
    char schema[129];
    char name[129];
    uint16_t columns;
    uint16_t indexes;
} KVT_CATALOG_TABLE_INFO;
typedef struct KVT_CATALOG_COLUMN_INFO {
    char name[129];
    uint16_t type;  // valuetypes.def
    int64_t length;
    int16_t scale;
    uint8_t nullable;
    uint16_t partitionKeySeq;  // its place in the partitioning key, from 1; 0 none
} KVT_CATALOG_COLUMN_INFO;
typedef struct KVT_CATALOG_INDEX_INFO {
    char schema[129];
    char name[129];
    char uniqueRule;  // D duplicates allowed, U unique, P primary key
    uint16_t columns;
    char columnNames[1024];
} KVT_CATALOG_INDEX_INFO;
int kvtCatalogSnapshotTableAt(const KVT_CATALOG_SNAPSHOT* snapshot, uint32_t table, KVT_CATALOG_TABLE_INFO* info);
int kvtCatalogSnapshotColumnAt(const KVT_CATALOG_SNAPSHOT* snapshot, uint32_t table, uint16_t column,
                               KVT_CATALOG_COLUMN_INFO* info);
int kvtCatalogSnapshotIndexAt(const KVT_CATALOG_SNAPSHOT* snapshot, uint32_t table, uint16_t index,
                              KVT_CATALOG_INDEX_INFO* info);

#ifdef __cplusplus
}  // extern "C"
#endif
