// The recovery history file of a database: "kvtrhist.asc" in its folder, a
// 1028-byte self-checking text header and fixed-width text entries, with
// the byte copy "kvtrhist.bak" that every committing close refreshes. Every
// reader and writer of the library goes through these routines; the file is
// changed only between sqluhOpen and sqluhClose, under the named lock of the
// file (its lock file lies beside it and stays).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlca.h"
#include "sqlofile.h"
#include "sqlonlck.h"

struct sqle_dbcb;
struct sqle_agent_privatecb;
struct SQLP_DBCB;

#ifdef __cplusplus
extern "C" {
#endif

// ------------------------------------------------------------- numbers

#define SQLUH_FILE_NAME "kvtrhist.asc"
#define SQLUH_COPY_NAME "kvtrhist.bak"
#define SQLUH_FILE_QUARANTINE "kvtrhist.a"
#define SQLUH_COPY_QUARANTINE "kvtrhist.b"
#define SQLUH_MIGRATION_NAME "kvtrhist.mg6"
#define SQLUH_NAME_SIZE 261            // a full name's buffer

#define SQLUH_HEADER_SIZE 1028         // four lines of 255 characters and "\r\n"
#define SQLUH_HEADER_IMAGE_SIZE 96     // the binary image the header checksum covers
#define SQLUH_FIRST_ENTRY 1028         // where the first entry starts
#define SQLUH_VERSION 8010500
#define SQLUH_LINE 257                 // a full line: 255 characters and "\r\n"
#define SQLUH_ENTRY_FIXED 771          // lines 1, 2 and the comment line
#define SQLUH_ERROR_LINE 195
#define SQLUH_READ_BUFFER_START 68362
#define SQLUH_NO_TIME "00000101000000"
#define SQLUH_EYECATCHER "SQLUHINF"

// Field limits of an entry.
#define SQLUH_MAX_COMMENT 30
#define SQLUH_MAX_LOCATION 255
#define SQLUH_MAX_QUALIFIER 30
#define SQLUH_MAX_TABLE_NAME 128
#define SQLUH_TS_NAME_SIZE 19          // a table-space name's buffer

// Capacities of the library's own entry records (with the terminator).
#define SQLUH_OBJECT_PART_SIZE 18
#define SQLUH_END_TIME_SIZE 15
#define SQLUH_LOG_NAME_SIZE 13
#define SQLUH_IDENTIFIER_SIZE 25
#define SQLUH_QUALIFIER_SIZE 31
#define SQLUH_TABLE_NAME_SIZE 129
#define SQLUH_LOCATION_SIZE 256
#define SQLUH_COMMENT_SIZE 31

// File status characters.
#define SQLUH_STATUS_CONSISTENT ' '
#define SQLUH_STATUS_PENDING 'P'
#define SQLUH_STATUS_COMMITTED 'C'

// Match flags of sqluhReadEntry.
#define SQLUH_MATCH_QUALIFIER 1
#define SQLUH_MATCH_TABLE_NAME 2
#define SQLUH_MATCH_TABLESPACE 4
#define SQLUH_MATCH_OLDER 8            // the filter time is later than the entry's
#define SQLUH_MATCH_SAME_TIME 16
#define SQLUH_MATCH_NEWER 32           // the entry's time is later than the filter
#define SQLUH_MATCH_FAILED 64          // the entry carries an error sqlca

// Results (SQL codes) of the history routines.
#define SQLUH_RC_FILE_CHANGED 2155     // the file changed since the scan last read it
#define SQLUH_RC_TOO_MANY_SCANS (-2157)
#define SQLUH_RC_NEW_FILE 2160         // an unusable file was replaced by a new one
#define SQLUH_RC_FILE_UNUSABLE (-2161) // damaged header or entry
#define SQLUH_RC_TS_TRUNCATED 2165     // more table spaces than the record has room for
#define SQLUH_RC_NOT_FOUND (-2171)
#define SQLUH_RC_WARNING 2172
#define SQLUH_RC_NO_MORE 1014          // a scan's end
#define SQLUH_RC_BAD_PARAMETER (-2032)
#define SQLUH_RC_DB_NOT_FOUND (-1013)
#define SQLUH_RC_DISK_FULL (-1004)
#define SQLUH_RC_NO_MEMORY (-930)
#define SQLUH_RC_UNEXPECTED (-2038)

// Administration-log messages.
#define SQLUH_MSG_READ_FAILED 8500
#define SQLUH_MSG_WRITE_FAILED 8501
#define SQLUH_MSG_INSERT_FAILED 8503

// The engine's trace component word of the history routines.
#define SQLUH_COMPONENT 157

// ------------------------------------------------------------- records

// The header as the library holds it; its 96-byte binary image (member
// offsets in sqluhformat.cpp) is what the header checksum covers.
typedef struct SQLUH_FILE_HEADER {
    uint32_t checksum;
    uint64_t lastEntryOffset;
    uint64_t seqZeroOffset;            // the entry whose sequence number is 0; 0 none
    uint64_t backupOffset;             // the newest full database backup; 0 none
    uint32_t version;
    uint32_t entryCount;
    uint32_t firstSeq;
    uint32_t lastSeq;
    uint32_t nextSeq;
    uint32_t maxTablespaces;
    uint32_t insertCount;
    uint32_t updateCount;
    uint32_t reorgCount;
    int16_t partition;
    char status;
    char backupTime[14];               // not terminated
    uint32_t maxCommandLength;
} SQLUH_FILE_HEADER;

// An entry's id: the partition and sequence number the insert gave it.
typedef struct kvtHistoryEID {
    int16_t partition;
    uint32_t sequence;
} kvtHistoryEID;

// A text of an entry: the caller's buffer, its capacity (terminator
// included) and the full length of the value read (may exceed the room).
typedef struct SQLUH_TEXT {
    char* buffer;
    uint32_t capacity;
    uint32_t length;
} SQLUH_TEXT;

typedef struct SQLUH_ENTRY_DATA {
    char eyeCatcher[8];
    SQLUH_TEXT objectPart;             // 14-digit time stamp and 3-digit sequence
    SQLUH_TEXT endTime;
    SQLUH_TEXT firstLog;
    SQLUH_TEXT lastLog;
    SQLUH_TEXT identifier;
    SQLUH_TEXT tableQualifier;
    SQLUH_TEXT tableName;
    SQLUH_TEXT location;
    SQLUH_TEXT comment;
    SQLUH_TEXT commandText;
    uint8_t lsn[6];                    // in storage order
    kvtHistoryEID eid;
    struct sqlca* errorSqlca;          // may be null
    SQLUH_TEXT* tablespaces;
    uint32_t tablespaceCapacity;       // elements of the array
    uint32_t tablespaceCount;          // table spaces of the entry
    char operation;
    char object;
    char operationType;
    char status;
    char deviceType;
} SQLUH_ENTRY_DATA;

// An entry descriptor: the numeric fields of the entry's first line.
typedef struct SQLUH_ENTRY {
    uint32_t checksum;
    uint32_t size;
    uint32_t version;
    uint32_t commentLength;
    uint32_t locationLength;
    uint32_t qualifierLength;
    uint32_t tableNameLength;
    uint32_t errorLineLength;
    uint32_t commandLength;
    SQLUH_ENTRY_DATA* data;
} SQLUH_ENTRY;

// The buffer an entry is read into, grown to a larger entry's size.
typedef struct SQLUH_READ_BUFFER {
    char* bytes;
    uint32_t capacity;
} SQLUH_READ_BUFFER;

// An open history file, one per opener.
typedef struct SQLUH_HANDLE {
    SQLO_FHANDLE file;                 // -1 when closed
    SQLUH_FILE_HEADER header;          // the working copy
    SQLUH_READ_BUFFER read;
    int lockHeld;
    int newFile;                       // the open replaced an unusable file by a new one
    SQLO_NLCK lock;
    char folder[SQLUH_NAME_SIZE];
    char fileName[SQLUH_NAME_SIZE];
    char copyName[SQLUH_NAME_SIZE];
} SQLUH_HANDLE;

// ------------------------------------------------------------- the format

uint32_t sqluhChecksum(const void* bytes, size_t length);
int sqluhWriteHeader(SQLO_FHANDLE file, SQLUH_FILE_HEADER* header);
int sqluhReadHeader(SQLO_FHANDLE file, SQLUH_FILE_HEADER* header);
int sqluhWriteEntry(SQLO_FHANDLE file, SQLUH_ENTRY* entry);
// Reads the entry at the file position into `entry` (its data and
// buffers the caller's). Filters may be null. 0, 2165, SQLO_END_OF_FILE,
// -2161, or the layer's code.
int sqluhReadEntry(SQLO_FHANDLE file, SQLUH_ENTRY* entry, SQLUH_READ_BUFFER* buffer, const char* timeFilter,
                   const char* qualifierFilter, const char* nameFilter, const char* tablespaceFilter,
                   uint32_t* matchFlags);
int sqluhAllocEntryData(SQLUH_ENTRY_DATA** data, void* pool, uint32_t tablespaces, int withCommand,
                        uint32_t commandLength);
void sqluhFreeEntryData(SQLUH_ENTRY_DATA** data);
void sqluhFreeReadBuffer(SQLUH_READ_BUFFER* buffer);

// ------------------------------------------------------------- open, close, change

int sqluhLockFile(SQLUH_HANDLE* handle);
int sqluhUnlockFile(SQLUH_HANDLE* handle);
// Open for reading (mode 4) or for update (sqluhOpen): 0 with the handle
// open and locked, its newFile set when an unusable file was replaced by a
// new one (the 2160 case); any other answer leaves no handle.
int sqluhOpenFile(SQLUH_HANDLE** handle, const char* folder, int mode);
int sqluhOpen(SQLUH_HANDLE** handle, const char* folder);
int sqluhClose(SQLUH_HANDLE** handle, int commit);
int sqluhCloseFile(SQLUH_HANDLE** handle);
int sqluhSetFileStatus(const char* fileName, char status);
int sqluhInsert(SQLUH_HANDLE* handle, SQLUH_ENTRY* entry);
int sqluhInsertSingle(struct sqle_dbcb* db, SQLUH_ENTRY* entry);
int sqluhUpdate(SQLUH_HANDLE* handle, SQLUH_ENTRY* readEntry, struct sqlca* ca, kvtHistoryEID eid,
                const char* objectPart, const char* location, const char* comment, const char* firstLog,
                const char* lastLog, const char* endTime, char deviceType, char status, const uint8_t* lsn);
int sqluhUpdateSingle(struct sqle_dbcb* db, struct sqlca* ca, kvtHistoryEID eid, const char* objectPart,
                      const char* location, const char* comment, const char* firstLog, const char* lastLog,
                      char deviceType, char status);
int sqluhUpdateBackupStatus(struct sqle_dbcb* db, struct sqlca* ca, SQLUH_ENTRY* entry, kvtHistoryEID eid,
                            char* comment, const char* alias, char operationType, char status, int server);
int sqluhFindEntry(SQLUH_HANDLE* handle, kvtHistoryEID eid, const char* objectPart, SQLUH_ENTRY* entry);
int sqluhNextRecoveryEntry(SQLUH_HANDLE* handle, SQLUH_ENTRY* entry);
void sqluh_build_warning(struct sqlca* ca);
void sqluh_gen_timestamp(char* buffer, uint32_t time);
int sqluhct2(const char* folder);

// Raw access, for the restore of a history file from a backup image.
int sqluhReadAt(SQLUH_HANDLE* handle, uint64_t offset, uint32_t length, void* buffer, uint32_t* got);
int sqluhWriteAt(SQLUH_HANDLE* handle, uint64_t offset, const void* buffer, uint32_t length);
int sqluhGetFileEnd(SQLUH_HANDLE* handle, uint32_t* size);
int sqluhGetFileSize(const char* folder, uint64_t* size);
int sqluhRewind(SQLO_FHANDLE file);
int sqluhValidateEntries(SQLUH_HANDLE* handle);

// ------------------------------------------------------------- scans

#define SQLUH_SCAN_SLOTS 8

// A scan of one engine agent: free while its resume offset is 0. The scan
// handle is the slot's index.
typedef struct SQLUH_SCAN_SLOT {
    uint64_t resumeOffset;             // the next entry to read; 1028 after the open
    uint32_t firstSeq;
    uint32_t insertCount, updateCount, reorgCount;  // the header's, seen last
    uint16_t kind;                     // which operations it returns
    int16_t partition;
    char folder[256];                  // where the history file lies
    char timeFilter[15];               // empty: none
    char qualifierFilter[31];
    char nameFilter[129];              // the table name and, unqualified, the table-space name
    int tablespaceFilter;
    char* command;                     // the command text of the entry returned last
    uint32_t commandLength, commandCapacity;
} SQLUH_SCAN_SLOT;

int sqluhOpenScan(const char* alias, const char* timeStamp, const char* object, uint32_t* maxTablespaces,
                  uint16_t* count, uint16_t* handle, uint16_t kind, struct sqlca* ca);
// Mode 1: the command text of the entry returned last; 0: the next entry
// without its command text; others: the next entry with it. 0, 1014 (the
// end), 2165, 2155 (the file changed), -2032 (a bad handle) or a read's code.
int sqluhScanNext(uint16_t handle, int mode, SQLUH_ENTRY_DATA* data, struct sqlca* ca, int skipFailed,
                  int stepBack);
int sqluhCloseScan(uint16_t handle, struct sqlca* ca);
void sqluhClearEntryData(SQLUH_ENTRY_DATA* data);
// Whether every non-empty text and table-space name of the entry converts
// for the client (the caller's agent's code pages): 0, or the first failure
// (also in the sqlca).
int sqluhXlateEntry(SQLUH_ENTRY_DATA* data, struct sqlca* ca);

// ------------------------------------------------------------- adjustments

// The restore entry appended after the later backups of the restored
// image's chain were made inactive; committed only when all succeeded.
int sqluhInsertRestore(SQLUH_ENTRY* restore, const char* folder, const struct SQLP_DBCB* log);
// The rollforward entry appended after the backups were made inactive or
// active again by the rollforward's end times; the two outputs are the
// linked-file servers', which are off.
int sqluhins_rfwd(SQLUH_ENTRY* rollforward, struct sqle_agent_privatecb* agent, const struct SQLP_DBCB* log,
                  void* linkedFileOutput1, void* linkedFileOutput2);

// ------------------------------------------------------------- prune and expiry

// Removes the entries up to the time stamp (null: the retention time
// stamp, then the expiry): with `force` also the newest full backup's.
int sqluhPrune(const char* timeStamp, int force, struct sqlca* ca, struct sqle_dbcb* db);
int sqluhExpireBackups(struct sqle_agent_privatecb* agent, SQLUH_HANDLE* handle);
void sqluhRetentionTimestamp(char* buffer, struct sqle_dbcb* db);

#ifdef __cplusplus
}  // extern "C"
#endif
