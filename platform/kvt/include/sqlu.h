// The data movement utilities (libkvtapp.so): import of a delimited (DEL)
// file into a table and export of a query's rows into one, on the calling
// thread's current CLI connection (kvtsqlcli.h).
//
// DEL: a row per line (LF or CR LF), fields split by the column delimiter
// (','), character fields in the character delimiter ('"') with the
// delimiter doubled inside and line ends kept, an empty unquoted field
// NULL; the modifiers "coldel<c>", "chardel<c>" and "decpt<c>" (decimal
// point), separated by blanks, change the three characters.
//
// Import: the action "INSERT INTO <table> [(<columns>)]" or "REPLACE INTO
// ..." (REPLACE deletes the table's rows first, in the same unit of work);
// names pass the identifier check and values are bound, never pasted. A
// row the store refuses is rejected (line, SQLCODE and SQLSTATE in the
// message file) and the import goes on, ending with SQLU_RC_ROWS_REJECTED.
// Export: the action is the SELECT whose rows are written.
//
// Refusals: SQLU_RC_FILE_TYPE (another file type), SQLU_RC_MODIFIER (an
// unknown modifier), SQLU_RC_NOT_SUPPORTED (INSERT_UPDATE, CREATE, LOB
// columns, column methods other than 'D' and 'P', a caller action other
// than 0), SQLU_RC_FILE_OPEN (a data or message file that cannot be
// opened), SQLU_RC_NO_CONNECTION (no current connection). Data files are
// created 0640 and message files replaced, never through a link.
#pragma once
#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>  // static_assert in C11
#endif
#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

// The authorities of the calling process's user (sqluadau): 16-bit flags,
// 1 when held. The user holds system administration when it owns the
// instance (its folder), and an authority through a group when one of its
// groups (getgrouplist) is the SYSADM_GROUP, SYSCTRL_GROUP or
// SYSMAINT_GROUP of the attached, else the current instance's dbm.cfg
// (names compared without case). The database authorities come from a
// connected database's grants: 0 without a connection.
struct sql_authorizations {
    int16_t sql_authorizations_len;  //  0  the caller sets it: 58
    int16_t sql_sysadm_auth;         //  2
    int16_t sql_dbadm_auth;          //  4
    int16_t sql_reserved6[3];        //  6  further database authorities
    int16_t sql_sysadm_grp_auth;     // 12
    int16_t sql_dbadm_grp_auth;      // 14
    int16_t sql_reserved16[3];       // 16  further database authorities through a group
    int16_t sql_sysctrl_auth;        // 22
    int16_t sql_sysctrl_grp_auth;    // 24
    int16_t sql_sysmaint_auth;       // 26
    int16_t sql_sysmaint_grp_auth;   // 28
    int16_t sql_reserved30[14];      // 30  further database authorities
};
#define SQL_AUTHORIZATIONS_SIZE 58
static_assert(sizeof(struct sql_authorizations) == SQL_AUTHORIZATIONS_SIZE, "the authority record is 58 bytes");
static_assert(offsetof(struct sql_authorizations, sql_sysmaint_grp_auth) == 28, "sql_sysmaint_grp_auth");
// A record whose length is not 58 answers SQLE_RC_PARAMETER_NOT_VALID naming
// "sql_authorizations_len"; no instance, SQLE_RC_NO_INSTANCE.
int sqluadau(struct sql_authorizations* authorizations, struct sqlca* ca);

#ifdef __cplusplus
}  // extern "C"
#endif
#ifdef __cplusplus
extern "C" {
#endif
#define SQLU_RC_NO_CONNECTION (-1024)
#define SQLU_RC_FILE_TYPE (-3012)       // %1: the file type
#define SQLU_RC_NOT_SUPPORTED (-3018)   // %1: what
#define SQLU_RC_FILE_OPEN (-3025)       // %1: the file
#define SQLU_RC_MODIFIER (-3047)        // %1: the modifier
#define SQLU_RC_ROWS_REJECTED 3107
// A delimited name that is not one: no quotes around it, a lone quote
// inside, a character cut by the closing quote, or no room for it.
#define SQLU_RC_DELIMITED (-10)
// The column methods of a column descriptor.
#define SQL_METH_N 'N'   // names
#define SQL_METH_P 'P'   // positions (from 1) of the file's fields
#define SQL_METH_L 'L'   // locations
#define SQL_METH_D 'D'   // the default: the fields in order
// A counted text: its length in bytes, then the text (not terminated).
struct sqlchar {
    uint16_t length;
    char data[1];
};
// A LOB path (media type 'L') or LOB file (media type 'C') list.
struct sqlu_media_entry {
    uint32_t reserve_len;
    char media_entry[216];
};
struct sqlu_location_entry {
    uint32_t reserve_len;
    char location_entry[256];
};
// The statement of a load from a query (media type 'Q'): its text and length.
struct sqlu_statement_entry {
    uint32_t length;
    char* pEntry;
};
struct sqlu_media_list {
    char media_type;
    int32_t sessions;
    union {
        struct sqlu_media_entry* media;
        struct sqlu_location_entry* location;
        struct sqlu_statement_entry* statement;
        void* other;
    } target;
};
// A column descriptor: for method 'P' each entry's length is a position.
struct sqldcoln {
    int16_t dcolnlen;
    char* dcolnptr;
};
struct sqldcol {
    int16_t dcolmeth;
    int16_t dcolnum;
    struct sqldcoln dcolname[1];
};
// The import's input (12 bytes) and output (28 bytes), the export's output
// (8 bytes); sizeOfStruct is the record's size.
struct sqluimpt_in {
    uint32_t sizeOfStruct;
    uint32_t commitcnt;
    uint32_t restartcnt;
};
struct sqluimpt_out {
    uint32_t sizeOfStruct;
    uint32_t rowsRead;
    uint32_t rowsSkipped;
    uint32_t rowsInserted;
    uint32_t rowsUpdated;
    uint32_t rowsRejected;
    uint32_t rowsCommitted;
};
struct sqluexpt_out {
    uint32_t sizeOfStruct;
    uint32_t rowsExported;
};
// Imports `dataFile`. The restart count skips that many rows, the commit
// count commits after every that many rows; the end of the file commits.
int sqluimpr_api(const char* dataFile, struct sqlu_media_list* lobPaths, struct sqldcol* columns,
                 struct sqlchar* action, const char* fileType, struct sqlchar* modifiers, const char* messageFile,
                 int16_t callerAction, struct sqluimpt_in* input, struct sqluimpt_out* output,
                 int32_t* nullIndicators, void* reserved, struct sqlca* ca);
// The application's code page, for the utilities' text rules: 0, or the
// code-page service's reason code. (The utility library's `sqlurgds` and
// `sqlurdel` are other functions with other arguments; these two carry
// names of their own so that no caller binds to the wrong one.)
int sqlurgds_app(uint32_t* codepage);
// A delimited name without its double quotes, doubled quotes inside made
// one, into `out` of `size` bytes (terminated), read in `codepage`: 0, or
// SQLU_RC_DELIMITED.
int sqlurdel_app(const char* delimited, size_t length, char* out, size_t size, uint32_t codepage);
// Exports the rows of the SELECT in `action` into `dataFile`.
int sqluexpr_api(const char* dataFile, struct sqlu_media_list* lobPaths, struct sqlu_media_list* lobFiles,
                 struct sqldcol* columns, struct sqlchar* action, const char* fileType, struct sqlchar* modifiers,
                 const char* messageFile, int16_t callerAction, struct sqluexpt_out* output, void* reserved,
                 struct sqlca* ca);
#ifdef __cplusplus
}  // extern "C"
#endif
static_assert(sizeof(struct sqlu_media_entry) == 220, "LOB path entry");
static_assert(sizeof(struct sqlu_location_entry) == 260, "LOB file entry");
static_assert(sizeof(struct sqluimpt_in) == 12, "import input");
static_assert(sizeof(struct sqluimpt_out) == 28, "import output");
static_assert(sizeof(struct sqluexpt_out) == 8, "export output");

#ifdef __cplusplus
extern "C" {
#endif
// ------------------------------------------------- backup, restore, recovery
//
// The utilities of a database by its alias (libkvtapp.so): a page-store
// database's request runs in node 0 (the instance started, else
// SQLE_RC_NOT_STARTED), on a connection of the caller to the database; an
// SQL-store database keeps no image, log or history of ours, so these
// answer SQLU_RC_STORE_REFUSES with the call's name and change nothing.
// Each answers 0 with its outcome in the sqlca, or -1 without one. Outputs
// come back bounded by the caller's buffers.
#define SQLU_RC_STORE_REFUSES (-270)       // %1: the call, %2: the store
#define SQLU_RC_REPLY_NOT_VALID (-902)     // %1: the reply's field that does not fit
#define SQLU_APPLICATION_ID_SIZE 36        // sqlubkp, sqlurestore: the application id's buffer
#define SQLU_TIME_STAMP_SIZE 16            // sqlubkp: the image's time stamp (14 digits, NUL)
#define SQLU_TABLESPACE_NAME_SIZE 20
#define SQLU_MAX_NODE_INFO 1000            // sqluroll_api: the reply slots
#define SQLU_RFWD_VERSION 5
// Backup types and modes.
#define SQLUB_FULL 0
#define SQLUB_TABLESPACE 3
#define SQLUB_OFFLINE 0
#define SQLUB_ONLINE 1
// Restore types.
#define SQLUD_FULL 0
#define SQLUD_ONLINE_TABLESPACE 3
#define SQLUD_TABLESPACE 4
// Media types: local folders or files, and the others the node may take.
#define SQLU_LOCAL_MEDIA 'L'
#define SQLU_VENDOR_MEDIA 'O'  // a vendor library, entries of 520 bytes
#define SQLU_CLIENT_LOCATION 'C'
#define SQLU_SERVER_LOCATION 'S'
// Caller actions.
#define SQLU_CALLER_START 0
#define SQLU_CALLER_CONTINUE 1
#define SQLU_CALLER_TERMINATE 2
#define SQLU_CALLER_NOINTERRUPT 3
#define SQLU_CALLER_DEVICE_TERMINATE 9
// Roll-forward caller actions.
#define SQLUM_ROLLFWD 1
#define SQLUM_STOP 2
#define SQLUM_ROLLFWD_STOP 3
#define SQLUM_QUERY 4
#define SQLUM_CANCEL 8
#define SQLU_RFWD_END_OF_LOGS "9999-12-31-23.59.59.999999"

// A table-space list: `count` entries of 4 reserved bytes (0) and a
// terminated name.
struct sqlu_tablespace_entry {
    uint32_t reserve_len;
    char tablespace_entry[SQLU_TABLESPACE_NAME_SIZE];
};
struct sqlu_tablespace_bkrst_list {
    uint32_t num_entry;
    struct sqlu_tablespace_entry* tablespace;
};

// Backs up the database: into the folders of media type 'L' (each an
// absolute path of the instance owner's), `timestamp` and `backupSize` (MB)
// out. Arguments 13 to 15, 18 and 19 are reserved (0).
int sqlubkp(const char* alias, uint32_t bufferSize, uint32_t backupMode, uint32_t backupType, uint32_t callerAction,
            char* applicationId, char* timestamp, uint32_t numBuffers, struct sqlu_tablespace_bkrst_list* tablespaces,
            struct sqlu_media_list* media, const char* user, const char* password, void* reserved13,
            void* reserved14, void* reserved15, uint32_t parallelism, uint32_t* backupSize, void* reserved18,
            void* reserved19, struct sqlca* ca);

// Restores `sourceAlias`'s image (time stamp `timestamp` or the latest) from
// the media into `targetAlias` (null: the source). Arguments 18 to 20 and
// 22 to 24 are reserved (0).
int sqlurestore(const char* sourceAlias, const char* targetAlias, uint32_t bufferSize, uint32_t rollforwardMode,
                uint32_t datalinkMode, uint32_t restoreType, uint32_t restoreMode, uint32_t callerAction,
                char* applicationId, const char* timestamp, const char* targetPath, uint32_t numBuffers,
                const char* reportFile, struct sqlu_tablespace_bkrst_list* tablespaces, struct sqlu_media_list* media,
                const char* user, const char* password, void* reserved18, void* reserved19, void* reserved20,
                uint32_t parallelism, void* reserved22, void* reserved23, void* reserved24, struct sqlca* ca);

// A new log path of a node (path length 0: none).
struct sqlurf_newlogpath {
    int16_t nodenum;
    uint16_t pathlen;
    char logpath[256];
};
// A node's roll-forward reply.
struct sqlurf_info {
    int16_t nodenum;
    int32_t state;
    char nextarclog[13];
    char firstarcdel[13];
    char lastarcdel[13];
    char lastcommit[27];
};
// The roll-forward's input (version SQLU_RFWD_VERSION, zero-filled before
// use). `tablespaces` follows the fields of version 5: a list there rolls
// forward those table spaces only; null, the database.
struct sqlurf_input {
    uint32_t version;
    const char* dbAlias;
    uint16_t callerAction;
    char* stopTime;  // 27 bytes: the stop time, SQLU_RFWD_END_OF_LOGS for the end of the logs
    const char* userName;
    const char* password;
    const char* overflowLogPath;
    uint16_t numChngLgOvrflw;
    struct sqlurf_newlogpath* chngLogOvrflw;
    uint16_t connectMode;
    void* reserved1;
    uint16_t allNodeFlag;  // 1, or 0 with a node list
    uint16_t numNodes;
    int16_t* nodeList;
    uint16_t numNodeInfo;  // the reply slots the output provides, at most SQLU_MAX_NODE_INFO
    void* reserved2;
    const char* droppedTblId;
    const char* exportDir;
    struct sqlu_tablespace_bkrst_list* tablespaces;
};
struct sqlurf_output {
    char* applicationId;  // 33 bytes
    int32_t* numReplies;
    struct sqlurf_info* nodeInfo;  // numNodeInfo entries
};
int sqluroll_api(struct sqlurf_input* input, struct sqlurf_output* output, struct sqlca* ca);
// The archive of a database's current log file (user and password may be
// null: the caller's own account). `allNodeFlag` 1 archives on every node;
// 0 on the `numNodes` nodes of `nodeList`.
int sqluarchlog_api(const char* alias, const char* user, const char* password, uint16_t allNodeFlag,
                    uint16_t numNodes, const int16_t* nodeList, struct sqlca* ca);

// ------------------------------------------------------------ load, maintenance

// The load's input (40 bytes) and output (28 bytes).
struct sqluload_in {
    uint32_t sizeOfStruct;
    uint32_t savecnt;
    uint32_t restartcnt;
    uint32_t rowcnt;
    uint32_t warningcnt;
    uint32_t data_buffer_size;
    uint32_t sort_buffer_size;
    uint16_t hold_quiesce;
    char restartphase;
    char statsopt;
    uint16_t cpu_parallelism;
    uint16_t disk_parallelism;
    uint16_t non_recoverable;
    uint16_t indexing_mode;
};
struct sqluload_out {
    uint32_t sizeOfStruct;
    uint32_t rowsRead;
    uint32_t rowsSkipped;
    uint32_t rowsLoaded;
    uint32_t rowsRejected;
    uint32_t rowsDeleted;
    uint32_t rowsCommitted;
};
// Loads the files of the source media (type 'L': the caller's files, which
// this process reads and streams to the node) into the table the action
// names ("INSERT INTO", "REPLACE INTO", "RESTART INTO", "TERMINATE INTO").
int sqluload_api(struct sqlu_media_list* source, struct sqlu_media_list* lobPaths, struct sqldcol* columns,
                 struct sqlchar* action, const char* fileType, struct sqlchar* modifiers, const char* localMessageFile,
                 const char* remoteMessagePath, int16_t callerAction, struct sqluload_in* input,
                 struct sqluload_out* output, struct sqlu_media_list* workDirectories, struct sqlu_media_list* copyTarget,
                 int32_t* nullIndicators, void* reserved, struct sqlca* ca);

// LOAD QUERY: the progress of a table's load (`kind` 0: "schema.name", no
// schema: the user's) or of the load under a temporary-files path (1), on
// the current connection's database. `messageMode` 0 gives the load's
// messages from the start of its message file, 2 those since the last query
// on this connection, 1 none; each reaches `message` in file order (null: not
// wanted). The counters and the table state land in `output`.
#define SQLU_LOADQUERY_TABLE 0
#define SQLU_LOADQUERY_PATH 1
#define SQLU_LOADQUERY_ALL_MESSAGES 0
#define SQLU_LOADQUERY_NO_MESSAGES 1
#define SQLU_LOADQUERY_NEW_MESSAGES 2
struct sqluloadqry_out {
    uint32_t sizeOfStruct;
    uint32_t rowsRead;
    uint32_t rowsSkipped;
    uint32_t rowsCommitted;
    uint32_t rowsLoaded;
    uint32_t rowsRejected;
    uint32_t rowsDeleted;
    uint32_t currentIndex;
    uint32_t totalIndexes;
    uint32_t rowsPartitioned;
    uint32_t restarted;
    uint32_t phase;  // 1 LOAD, 2 BUILD, 3 DELETE, 4 INDEX COPY
    uint32_t warnings;
    uint32_t tableState;  // 0x40: load pending
};
typedef void (*SQLU_LOADQUERY_MESSAGE)(void* context, const struct sqlca* message);
int sqluqload_api(const char* name, int32_t kind, int32_t messageMode, SQLU_LOADQUERY_MESSAGE message,
                  void* context, struct sqluloadqry_out* output, struct sqlca* ca);

// Quiesce modes of the table spaces of a table.
#define SQLU_QUIESCEMODE_SHARE 0
#define SQLU_QUIESCEMODE_INTENT_UPDATE 1
#define SQLU_QUIESCEMODE_EXCLUSIVE 2
#define SQLU_QUIESCEMODE_RESET 9
#define SQLU_QUIESCEMODE_RESET_OWNED 10
// Quiesces the table spaces of `table` ("schema.table", or a table of the
// user's schema) on the current connection's database. The engine's own
// quiesce routine, which the node runs, is libdatautil.so's sqluvqdp: the
// interface's call has a name of its own, so that a process holding both
// libraries never reaches one for the other.
int sqluvqdp_api(const char* table, int32_t mode, void* reserved, struct sqlca* ca);

// Reorganises `table` (index and table space may be null) on the current
// connection's database.
int sqlureot_api(const char* table, const char* index, const char* tablespace, struct sqlca* ca);

// Statistics of `table` and of `count` of its indexes (`indexList`: entries
// of SQLU_INDEX_NAME_SIZE bytes, each terminated; at most
// SQLU_MAX_INDEX_NAMES), on the current connection's database.
#define SQLU_INDEX_NAME_SIZE 129
#define SQLU_MAX_INDEX_NAMES 32
#define SQL_STATS_TABLE 'T'
#define SQL_STATS_INDEX 'I'
#define SQL_STATS_BOTH 'B'
#define SQL_STATS_EXTTABLE_ONLY 'D'
#define SQL_STATS_EXTTABLE_INDEX 'E'
#define SQL_STATS_ALL 'A'
#define SQL_STATS_REF 'R'
#define SQL_STATS_CHG 'C'
int sqlustat_api(const char* table, uint16_t count, const char* indexList, unsigned char statsOption,
                 unsigned char shareLevel, struct sqlca* ca);

// ------------------------------------------------------------ recovery history

// A history entry as sqluhgne fills it ("SQLUHINF" form): `tablespaceCapacity`
// 20-byte name slots follow the record.
#define SQLUH_INFO_SIZE 404
struct sqluhinfo {
    char eyeCatcher[8];  // "SQLUHINF"
    uint32_t reserved8;
    uint16_t tablespaceCapacity;  // in: the name slots after the record
    uint16_t tablespaceCount;     // out
    char operation[2];
    char object[2];
    char objectPart[18];
    char operationType[2];
    char deviceType[2];
    char firstLog[13];
    char lastLog[13];
    char backupId[15];
    char tableQualifier[9];
    char tableName[19];
    char tablespaceCountText[6];
    char location[256];
    char comment[31];
    char tablespace[1][SQLU_TABLESPACE_NAME_SIZE];  // the first of tablespaceCapacity
};
// Scan kinds of sqluhops.
#define SQLUH_LIST_ALL 0
#define SQLUH_LIST_BACKUP 1
#define SQLUH_LIST_HISTORY 2
// Opens a scan of the history of `alias`'s database: entries from
// `timestamp` on (null: all) of `objectName` (null: any), `numEntries` and
// the scan's `handle` out. The scan holds a connection to the database
// until sqluhcls.
int sqluhops(const char* alias, const char* timestamp, const char* objectName, uint16_t* numEntries,
             uint16_t* handle, uint16_t callerAction, void* reserved, struct sqlca* ca);
// The scan's next entry; past the last, the history's end-of-scan code.
int sqluhgne(uint16_t handle, void* reserved, struct sqluhinfo* entry, struct sqlca* ca);
int sqluhcls(uint16_t handle, void* reserved, struct sqlca* ca);
// Updates the entry `objectPart` of `alias`'s history: its location, device
// type and comment (null: unchanged).
int sqluhupd(const char* alias, const char* objectPart, const char* location, const char* deviceType,
             const char* comment, struct sqlca* ca);
// Removes `alias`'s history entries up to `timestamp` (`force`: those of the
// latest backup's chain too).
int sqluhprn(const char* alias, const char* timestamp, uint16_t force, struct sqlca* ca);

#ifdef __cplusplus
}  // extern "C"
#endif
static_assert(sizeof(struct sqlu_tablespace_entry) == 24, "table-space entry");
static_assert(sizeof(struct sqlurf_newlogpath) == 260, "new log path");
static_assert(sizeof(struct sqlurf_info) == 76 && offsetof(struct sqlurf_info, state) == 4 &&
                  offsetof(struct sqlurf_info, nextarclog) == 8 && offsetof(struct sqlurf_info, firstarcdel) == 21 &&
                  offsetof(struct sqlurf_info, lastarcdel) == 34 && offsetof(struct sqlurf_info, lastcommit) == 47,
              "roll-forward reply");
static_assert(sizeof(struct sqluload_in) == 40 && offsetof(struct sqluload_in, hold_quiesce) == 28 &&
                  offsetof(struct sqluload_in, statsopt) == 31 && offsetof(struct sqluload_in, indexing_mode) == 38,
              "load input");
static_assert(sizeof(struct sqluload_out) == 28, "load output");
static_assert(sizeof(struct sqluloadqry_out) == 56, "load query output");
static_assert(offsetof(struct sqluhinfo, objectPart) == 20 && offsetof(struct sqluhinfo, firstLog) == 42 &&
                  offsetof(struct sqluhinfo, backupId) == 68 && offsetof(struct sqluhinfo, tableQualifier) == 83 &&
                  offsetof(struct sqluhinfo, tablespaceCountText) == 111 &&
                  offsetof(struct sqluhinfo, location) == 117 && offsetof(struct sqluhinfo, comment) == 373 &&
                  offsetof(struct sqluhinfo, tablespace) == SQLUH_INFO_SIZE,
              "history entry");
