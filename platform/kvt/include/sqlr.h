// The relational services' conversions of text to numbers (kvt_values): a
// field of `length` bytes (no terminator needed; blanks around it do not
// count) read in the C locale's form, whatever the process locale. Each
// answers 0 and writes the value, or a code and leaves the value as it was:
// SQLR_EMPTY_FIELD for a field of blanks only (or none), SQLR_NOT_A_NUMBER
// for text that is not a number of the form asked for, SQLR_NUMBER_OVERFLOW
// for a number beyond the range of the value.
//
// Also the conversion of a value into another type (sqlrxciu, sqlrxcon2),
// the text of a packed decimal, and the load's catalog services.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqld.h"
#include "sqlz.h"

#ifdef __cplusplus
extern "C" {
#endif

// An integer: an optional '+' or '-', then decimal digits only.
int sqlrxa2l(const char* text, uint32_t length, int32_t* value);
int sqlrxa2ll(const char* text, uint32_t length, int64_t* value);

// A floating-point number into `size` bytes: 4 (a float) or 8 (a double);
// an optional sign, digits with at most one '.', at least one digit, then
// an optional exponent ('E' or 'e', an optional sign, digits). A number too
// small for the value becomes 0 or the nearest value that it can hold.
// SQLR_NOT_A_NUMBER also for another size.
int sqlrxa2f(const char* text, uint32_t length, void* value, uint32_t size);

// The longest packed decimal: 31 digits and the sign, in 16 bytes.
#define SQLR_MAX_DECIMAL_DIGITS 31
#define SQLR_MAX_DECIMAL_BYTES 16

// A decimal number (the form of sqlrxa2f) into packed decimal with the
// precision and scale that its text has: two digits a byte, the tens in the
// high four bits, the sign in the low four bits of the last byte (0xC plus,
// 0xD minus; zero is plus), (precision + 2) / 2 bytes into `packed` (room for
// SQLR_MAX_DECIMAL_BYTES). Leading zeros of the whole part do not count; the
// digits after the point do, as the scale ("1.50" is precision 3, scale 2);
// an exponent moves the point ("1.5E2" is 150, "15E-3" 0.015). More than
// SQLR_MAX_DECIMAL_DIGITS digits is SQLR_NUMBER_OVERFLOW.
int sqlrxa2d(const char* text, uint32_t length, uint8_t* packed, int32_t* precision, int32_t* scale);

// The text of a packed decimal of `precision` and `scale`: its sign ('+' or
// '-'), its precision - scale whole digits (leading zeros kept), the
// `delimiter`, its scale fraction digits and a terminating zero, precision + 3
// bytes in all ("-012.50" for -12.5 as DECIMAL(5,2)). Answers 0, or
// SQLR_NOT_A_NUMBER for a digit nibble above 9 and SQLO_CALL_FAILED for a
// precision outside 1 to 31 or a scale outside 0 to the precision, and
// writes nothing.
int sqlrxDecToCharWithDelimiter(const uint8_t* packed, char* text, int32_t precision, int32_t scale,
                                char delimiter);

// The collation context of sqlv.h.
struct SQLRXNLS;

// Converts `value` into the type, declared length and code page of `target`:
// writes the converted bytes at target->data, never more than the target's
// declared length (DECIMAL: its packed length), and sets target->length to
// the stored length of a VARCHAR or VARGRAPHIC target; no other field of the
// target changes. `nls` (may be null) is the database's national-language
// block. A null value sets the target's null flag and indicator bits from
// the value's and writes no bytes. Numbers convert between the numeric
// types as sqlvcnum does; text reads as a number, date, time or timestamp by
// the readers of sqlr.h and sqlv.h; numbers, dates and times become their
// text; character data moves between CHAR and VARCHAR (a CHAR target is
// padded with blanks; trailing blanks that find no room are dropped) and
// into graphic data through sqlocpcv when the code pages differ. Answers 0
// or a code: SQLR_STRING_TRUNCATED (SQL code -302) when characters other
// than blanks find no room, SQLR_NUMBER_OVERFLOW, the text readers' codes,
// the code-page layer's codes (SQLO_CP_NO_CONVERSION -332, SQLO_CP_TRUNCATED
// -334), SQLR_NOT_CONVERTIBLE for a pair of types that does not convert, and
// SQLO_CALL_FAILED for a descriptor that is not valid.
int sqlrxciu(const struct SQLRXNLS* nls, const sqlz_value* value, sqlz_value* target);

// The same conversion under a collation context, as the sort's value
// conversion calls it.
int sqlrxcon2(const struct SQLRXNLS* nls, const sqlz_value* source, sqlz_value* target);


// ------------------------------------------------------------------------
// The load's catalog services (libkvteng.so), over the catalog of the
// agent's database (kvtcatalog.h). Each answers 0 or a reason code and, on
// a refusal, sets the sqlca (-204 for a table or table space that does not
// exist, -911 for a catalog row locked past the lock time-out).

// A name record: a counted text (a 16-bit length and the name's bytes, the
// form of sqlu.h's sqlchar) with room for 130 bytes, 132 in all; its own
// type, so that both headers can be included together.
typedef struct sqlr_name {
    uint16_t length;
    char data[130];
} sqlr_name;

// The lock name of a catalog row (16 bytes): kind 'R' (SQLP_KIND_ROW), the
// catalog's pool and TABLES' table id, the row's id.
typedef struct SQLP_LOCKNAME {
    uint16_t poolId;
    uint16_t objectId;
    uint32_t rowId;
    uint8_t kind;
    uint8_t reserved[7];
} SQLP_LOCKNAME;

// The packed table descriptor of the load's catalog step: its fields, then
// `columnCount` column descriptors (SQLD_COLUMN) at byte 28. Freed by
// sqlrLoadFreeTableInfo.
typedef struct sqlrg_pd {
    uint32_t size;              // 0: the descriptor's bytes, the columns included
    uint16_t poolId;            // 4
    uint16_t tableId;           // 6
    uint16_t columnCount;       // 8
    uint16_t indexCount;        // 10
    uint16_t indexPoolId;       // 12: the table space of its indexes
    uint16_t longPoolId;        // 14: of its long data
    uint32_t flags;             // 16: the table descriptor's flag word (SQLD_TCB_*)
    uint32_t pageSize;          // 20
    uint32_t maxRecordLength;   // 24
} sqlrg_pd;
#define SQLRG_PD_COLUMNS 28

// The table-space names of a table (172 bytes): a 16-bit length and a
// 20-byte name at 0, 22 and 44 (data, index, long; an index or long name of
// length 0 when its data lives in the data table space), their ids at 66,
// 68 and 70.
typedef struct sqlrl_table_parms {
    uint16_t dataLength;
    char dataName[20];
    uint16_t indexLength;
    char indexName[20];
    uint16_t longLength;
    char longName[20];
    uint16_t dataPoolId;
    uint16_t indexPoolId;
    uint16_t longPoolId;
    uint8_t reserved[100];
} sqlrl_table_parms;

// A column's flags as the load reads them.
#define SQLR_COLUMN_IDENTITY 0x8000
#define SQLR_COLUMN_ALWAYS 0x4000
#define SQLR_COLUMN_GENERATED 0x2000
#define SQLR_COLUMN_NULLABLE 0x80
// The constraint status word: generated columns are present.
#define SQLR_CONSTRAINT_GENERATED 0x4

// The table of `schema`.`table` as the page store knows it (it has no
// aliases: the real names are the names given, when the table exists).
int sqlrLoadResolveTableAlias(struct sqle_agent_privatecb* agent, const char* table, int32_t tableLength,
                              const char* schema, int16_t schemaLength, sqlr_name* realTable, sqlr_name* realSchema,
                              struct sqlca* ca);
// The table's packed descriptor, pool and object id. A catalog row that
// DDL holds locked is waited for as the lock manager waits (the request's
// time-out: the database's LOCKTIMEOUT of engine time), then answers
// SQLP_LOCK_TIMEOUT (0x80100044) with -911 in the sqlca. `option1` and
// `option2` are taken as the load passes them (9 and 3).
int sqlrLoadGetTableInfo(struct sqle_agent_privatecb* agent, const sqlr_name* table, const sqlr_name* schema,
                         int32_t option1, int32_t option2, sqlrg_pd** descriptor, int32_t* descriptorLength,
                         int32_t* poolId, int32_t* objectId, char* tableKind, char* tableKind2, struct sqlca* ca);
void sqlrLoadFreeTableInfo(sqlrg_pd* descriptor);
// The lock name of the table's catalog row, which DDL of the table holds X.
int sqlrLoadGetSysTablesLockName(struct sqle_agent_privatecb* agent, const sqlr_name* table, const sqlr_name* schema,
                                 SQLP_LOCKNAME* name);
int sqlrl_get_tspace_name(struct sqle_agent_privatecb* agent, const sqlr_name* schema, const sqlr_name* table,
                          sqlrl_table_parms* parms, struct sqlca* ca);
// The constraint status word of the table (SQLR_CONSTRAINT_*).
int sqlrlgcpld(struct sqle_agent_privatecb* agent, const sqlr_name* schema, const sqlr_name* table, char tableKind,
               const sqlrg_pd* descriptor, int32_t* constraintStatus, struct sqlca* ca);
// The columns of a descriptor's table into arrays of descriptor->columnCount
// entries: the names (sqlr_name records), types, declared lengths (DECIMAL:
// the precision in the low byte, the scale in the high one), flags
// (SQLR_COLUMN_*); attrA is the column's number, attrB its slot offset,
// attrC its stored width (0 for a varying column); identityRef gets the
// sequence id of its identity column, 0 when it has none.
int sqlrLoadGetColumnInfo(struct sqle_agent_privatecb* agent, const sqlrg_pd* descriptor, int32_t* attrA,
                          int32_t* attrB, int32_t* flags, sqlr_name* names, int16_t* types, uint16_t* lengths,
                          int32_t* attrC, int32_t* numColumns, int32_t* numGenColumns, int32_t* identityRef,
                          struct sqlca* ca);
// The index definitions of a descriptor's table into `capacity` entries
// (SQLD_IDEF, 200 bytes each) and a word each (1: the load's generated-key
// check examines the index); `numIndexes` gets their count.
int sqlrLoadGetIndexInfo(struct sqle_agent_privatecb* agent, const sqlrg_pd* descriptor, SQLD_IDEF* indexDefs,
                         int32_t* indexAttr, uint32_t capacity, int32_t* numIndexes, struct sqlca* ca);
// The catalog's free space (PCTFREE) and MINPCTUSED of index `indexId` of
// the descriptor's table, and the free space of its interior pages: -1,
// as its leaves' (the catalog keeps none apart). SQLI_INDEX_NOT_FOUND.
// A block index of a table with dimensions answers -1, 0 and -1.
int sqlrl_find_index_pd(struct sqle_agent_privatecb* agent, const sqlrg_pd* descriptor, uint16_t indexId,
                        int32_t* pctFree, int32_t* level2PctFree, int32_t* minPctUsed);
// The id of a table space; SQL code 100 in the sqlca (and SQLB_POOL_NOT_FOUND)
// when there is none.
int sqlrLoadTablespaceNameToID(struct sqle_agent_privatecb* agent, const char* name, int32_t length, uint16_t* id,
                               struct sqlca* ca);

struct sqlo_mem_pool;

// The generated columns of a table as the load's generated-column section
// keeps them. A reference (188 bytes) is a column that an expression reads;
// a column entry (204 bytes) is a generated column. The records keep the
// offsets the load reads; on this 64-bit platform the entry's two pointers
// are 8 bytes wide: the expression text at 0 and the list of reference
// pairs at 16 (a 32-bit layout had the list at 4).
typedef struct sqluGenColInfoRef {
    uint32_t mayBeAbsent;  // 0: non-zero for a partitioning key's column the input may leave out
    uint32_t flags;        // 4: SQLR_COLUMN_IDENTITY when the column is the identity column
    int32_t maxLength;     // 8: the declared length (DECIMAL: the precision)
    int32_t attrA;         // 12: the column's number, as sqlrLoadGetColumnInfo's attrA
    int32_t scale;         // 16
    int32_t reserved20;
    int32_t type;          // 24: valuetypes.def
    int32_t attrB;         // 28: the column's slot offset, as sqlrLoadGetColumnInfo's attrB
    uint8_t reserved32[16];
    int32_t position;      // 48: its place in the partitioning key from 1; 0 none
    int32_t columnIndex;   // 52: the table column's index
    char name[132];        // 56: NUL-terminated
} sqluGenColInfoRef;

// Entries follow each other every 204 bytes: 4-byte packing keeps the size.
#pragma pack(push, 4)
typedef struct sqluGenColInfoCol {
    char* expression;          // 0: the expression's text (not NUL-terminated), from the call's pool
    int32_t expressionLength;  // 8
    int32_t pairCount;         // 12
    int32_t* pairs;            // 16: pairCount pairs {table column index, index in the references}, from the pool
    int32_t outputLength;      // 24: the column's declared length
    int32_t reserved28;
    uint8_t outputScale;       // 32
    uint8_t reserved33[7];
    int32_t outputType;        // 40: valuetypes.def
    uint8_t reserved44[20];
    int32_t partitioningKey;   // 64: > 0 when the partitioning key needs the column
    int32_t columnIndex;       // 68
    char name[132];            // 72: NUL-terminated
} sqluGenColInfoCol;
#pragma pack(pop)

typedef struct sqluCGenColDefs {
    sqluGenColInfoRef* refs;
    sqluGenColInfoCol* columns;
    int32_t refCount;     // in: the entries `refs` has room for; out: the references made
    int32_t columnCount;  // in: the entries of `columns`; out: the generated columns filled
} sqluCGenColDefs;

// Fills `defs` with the generated (not identity) columns of a descriptor's
// table, in column order, at most `count`: each column's expression as the
// catalog keeps it (its parsed tree's canonical text), the columns it reads
// as references (each once, in the order first read) and its pairs. The
// expression texts and pair lists are blocks of `pool` (sqlofmblkEx frees
// them). SQLO_AREA_TOO_SMALL when the references outgrow `defs->refCount`;
// -204 in the sqlca for a table the catalog lacks.
int sqlrLoadGetGenColInfo(struct sqle_agent_privatecb* agent, const sqlr_name* table, const sqlr_name* schema,
                          int32_t count, struct sqlo_mem_pool* pool, const sqlrg_pd* tableDesc,
                          sqluCGenColDefs* defs, struct sqlca* ca);
// The authorization-id information of the agent's application (64 bytes):
// the authorization id (upper-cased) and a buffer of the caller's with its
// length, which the load carries with it.
typedef struct sqlr_aainfo2 {
    uint16_t authidLength;
    char authid[30];
    char* buffer;
    uint16_t bufferLength;
    uint8_t reserved[22];
} sqlr_aainfo2;

// The load's authority: LOAD (or DBADM) of the database's grants
// (kvtGrantHeld), for a REPLACE ('R') CONTROL too; the instance owner holds
// every one. `result` gets 0 when it holds, else -551 (also in the sqlca,
// with the user, "LOAD" and the table). The other arguments are taken as
// the load passes them.
int sqlr_check_load_auth(struct sqle_agent_privatecb* agent, const sqlr_name* schema, const sqlr_name* table,
                         int32_t word1, int32_t word2, char action, char state, int32_t option, int32_t* result,
                         struct sqlca* ca);
// The authority check of the engine's utilities (quiesce, restore, log
// reads, ...): the request word names the operation and, like the other
// words, is taken as the callers pass it; every operation needs DBADM of
// the database's grants, which the instance owner holds. Answers 0, or
// SQLEX_AUTH_REFUSED with -1092 and the authorization id in `ca` (the
// second sqlca is the callers' scratch and is left alone).
#define SQLEX_AUTH_REFUSED 0x40000000
int32_t sqlex_get_user_authinfo(struct sqle_agent_privatecb* agent, int32_t word1, int32_t word2, int32_t word3,
                                uint32_t request, int32_t word5, struct sqlca* ca, struct sqlca* scratch);
// The agent's authorization-id information (`kind` is taken, 2 for the load).
int sqlra_get_authid_info(struct sqle_agent_privatecb* agent, int32_t kind, sqlr_aainfo2* info, struct sqlca* ca);

// Puts the table into check-pending state (TABLES.STATUS 'C'; its next
// descriptor carries SQLD_TCB_LOAD_MARK): the kinds of constraint the load
// leaves unchecked are marked so in TABLES.CONST_CHECKED (the page store's
// tables hold no foreign key or check constraints: the generated columns,
// when the table has any). `userName` as the user gave it, the action, and
// the load options' two constraint words are taken as the load passes
// them. -204 in the sqlca for a table that does not exist. The change is
// part of the agent's unit of work (its rollback undoes it, its commit
// makes it durable).
int sqlr_turnoff_constr(struct sqle_agent_privatecb* agent, const sqlr_name* userName, const sqlr_name* schema,
                        const sqlr_name* table, char action, uint16_t word1, uint16_t word2, struct sqlca* ca);
// Marks the table's generated columns checked in TABLES.CONST_CHECKED, in
// the agent's unit of work as well.
int sqlrLoadSetConstCheckedGen(struct sqle_agent_privatecb* agent, const sqlr_name* table, const sqlr_name* schema,
                               char tableKind2);

// The partitioning of a table, from the catalog: the map of
// SQLR_PARTITION_MAP_ENTRIES node numbers of its table space's partition
// group and the map's id; the nodes that map names, ascending (more than
// `capacity`: SQLO_AREA_TOO_SMALL with the count set); the number of its
// partitioning key's columns.
#define SQLR_PARTITION_MAP_ENTRIES 4096
int sqlrLoadGetPartitionMap(struct sqle_agent_privatecb* agent, const sqlr_name* table, const sqlr_name* schema,
                            const sqlrg_pd* descriptor, int16_t* map, int16_t* mapId, int32_t* mapBytes,
                            struct sqlca* ca);
int sqlrLoadGetNodeInfo(struct sqle_agent_privatecb* agent, const sqlrg_pd* descriptor, int16_t mapId,
                        int16_t* nodes, uint32_t capacity, int32_t* count, struct sqlca* ca);
int sqlrLoadGetPartColInfo(struct sqle_agent_privatecb* agent, const sqlr_name* table, const sqlr_name* schema,
                           const sqlrg_pd* descriptor, uint16_t* count, struct sqlca* ca);

// The partitioning key's columns of a table in key order, each as a 188-byte
// column descriptor (sqluGenColInfoRef, above): its type at 24
// with the length at 8 and the scale at 16 that sqlkbcan takes, its number
// at 52 and its name; word 0 non-zero when the input may leave the column
// out (a default, generated or identity column), flags at 4, the input
// positions at 40 and 44 (the column's own number), the nullability bits
// 0x4 and 0x8 at 48. *count gets the key's column count; more than
// `capacity`: SQLO_AREA_TOO_SMALL, nothing filled past it.
int sqlrLoadGetPartKeyColumns(struct sqle_agent_privatecb* agent, const sqlr_name* table, const sqlr_name* schema,
                              const sqlrg_pd* descriptor, struct sqluGenColInfoRef* columns, uint16_t capacity,
                              uint16_t* count, struct sqlca* ca);

// A table id of a table space's contents.
typedef struct sqlr_tid {
    uint16_t poolId;
    uint16_t tableId;
} sqlr_tid;
// The tables that have an object (data, index or long data) in the table
// space `tableSpaceId` (`name`, `length` bytes, names it for messages), in
// pool and table order, into a new list (sqlrl_free_ts_contents; null for
// none) and its count. -204 in the sqlca for a table space that does not
// exist.
int sqlrl_get_ts_contents(struct sqle_agent_privatecb* agent, const char* name, int32_t length,
                          uint16_t tableSpaceId, sqlr_tid** list, int32_t* count, struct sqlca* ca);
void sqlrl_free_ts_contents(sqlr_tid* list);
// A table's full name for a message token: "schema.table", the schema's
// trailing blanks dropped, cut to `size` - 1 bytes; its length into `length`.
int sqlrl_get_full_name(const char* schema, uint16_t schemaLength, const char* table, uint16_t tableLength,
                        char* buffer, uint32_t size, uint16_t* length);

// The partitions of the agent's application that have failed: their count
// and a 125-byte mask (node n is bit 0x80 >> (n % 8) of byte n / 8): the
// nodes that failed a transport call of the application (sqlk.h), and the
// nodes of the mask kvtSetNodeFailureInfo gives (a test's; null: none
// again; the count is the mask's).
int sqleGetNodeFailureInfo(struct sqle_agent_privatecb* agent, int32_t* count, uint8_t* mask);
void kvtSetNodeFailureInfo(int32_t count, const uint8_t* mask);

// ------------------------------------------------------------------------
// Internal SQL through the UC interface (libkvteng.so, over kvtsql.h): the
// engine's utilities run a statement on their agent through the agent's
// UC interface block (SQLE_UC_INTERFACE, sqleagent.h). The request is set
// in the block (kvtUCSetRequest: its type, the statement text, the
// callbacks); each call answers 0 or a reason code and leaves the
// statement's SQL code in the sqlca the block points to. A lock time-out
// or deadlock inside a call rolls the agent's unit of work back: the call
// answers 0 and sets SQLE_UC_STATE_RDS_ROLLBACK in the block's state word,
// and writes a diagnostic entry; the caller tests the mark.
struct SQLE_UC_INTERFACE;

// The callbacks of a request, called on the agent's thread during a call:
// the row callback with the row's values (a plain column of a page-store
// table in its column's type; clearing SQLR_CURSOR_MORE_ROWS in the
// cursor flags ends the fetch after this row), the error callback with the
// sqlca of a failed statement, the describe callback with the describe
// output (valid during the call only). Each answers 0.
typedef struct SQLR_UC_CALLBACKS {
    int (*row)(void* context, const sqlz_value* values, uint32_t count, uint32_t* cursorFlags);
    int (*noop)(void* context);
    int (*error)(void* context, const struct sqlca* ca);
    int (*describe)(void* context, const void* output, uint32_t length);
    void* context;
} SQLR_UC_CALLBACKS;

// The cursor information block of an open cursor (64 bytes), zeroed by the
// caller before its open.
#define SQLR_CURSOR_MORE_ROWS 0x8
typedef struct SQLR_CURSOR_INFO {
    uint32_t request;   // 0: 1, set by the caller
    uint32_t flags;     // 4: SQLR_CURSOR_* during a fetch
    void* cursor;       // 8: the engine's, from the open to the close
    uint32_t rows;      // 16: rows fetched
    uint32_t slot;      // 20: the application's SQL slot it holds, + 1 (0: none)
    uint32_t direct;    // 24: result columns the fetch reads from the table's rows as they are
                        //     (a query of one table's columns), not through SQLite's values
    uint8_t reserved[36];
} SQLR_CURSOR_INFO;

// The describe output: a header of SQLR_DESCRIBE_HEADER bytes (the
// attribute area's address at byte 8, the result columns at 16 and the
// columns with attribute records at 20), then one entry of
// SQLR_DESCRIBE_ENTRY bytes per column {u32 length (DECIMAL: precision and
// scale << 8; a type of fixed width its stored width), u16 type
// (valuetypes.def), u16 code page}, then the
// attribute area: SQLR_ATTRIBUTE_HEADER bytes of 32-bit words (the record
// area's address at byte 8, kind 1 at word 6, capacity and used bytes at
// words 10 and 11, the bytes of the names at word 14), a 32-bit record
// offset per column, and the records: {u32 flags 0x1, u16 length, the
// column's name padded to an even length}, each on a 4-byte boundary.
#define SQLR_DESCRIBE_HEADER 56
#define SQLR_DESCRIBE_ENTRY 16
#define SQLR_ATTRIBUTE_HEADER 76
// The flags word bits that ask the prepare for the describe output.
#define SQLR_UC_WANT_DESCRIBE (0x20 | 0x1000000)
// The request of the block: its type (sqlrr_request), the statement text
// (kept by the caller until the call returns) and the callbacks (null: none).
int kvtUCSetRequest(struct SQLE_UC_INTERFACE* uc, uint32_t requestType, const char* statement, uint32_t length,
                    const SQLR_UC_CALLBACKS* callbacks);
int sqlrr_prepare(struct SQLE_UC_INTERFACE* uc);
// An open cursor holds one of the application's SQL slots (sqleagent.h)
// from its open to its close, while one is free.
int sqlrr_open(struct SQLE_UC_INTERFACE* uc, SQLR_CURSOR_INFO* cursor);
// Fetches rows into the row callback until it clears SQLR_CURSOR_MORE_ROWS
// (0 after that row), or to the end: SQLD_NO_MORE_ROWS with SQL code 100.
int sqlrr_fetch(struct SQLE_UC_INTERFACE* uc, SQLR_CURSOR_INFO* cursor);
int sqlrr_close(struct SQLE_UC_INTERFACE* uc, SQLR_CURSOR_INFO* cursor);

// The request area of the utilities' internal requests that name an object
// (the data utilities build it: sqlu_build_UCintfc): the first name (a
// schema) inline when shorter than SQLR_UC_INLINE_NAME bytes, else by its
// address; the second name; an 8-byte and a 2-byte value; a statement and
// its value; then the request's entries {length, kind, data} by index.
#define SQLR_UC_INLINE_NAME 19
#define SQLR_UC_ENTRIES 6
typedef struct SQLR_UC_NAMED_REQUEST {
    uint16_t name1Length;
    char name1Inline[SQLR_UC_INLINE_NAME];
    const char* name1Long;
    uint16_t name2Length;
    const char* name2;
    uint8_t value8[8];
    uint16_t value2;
    const char* statement;
    uint32_t statementValue;
    uint32_t entryCount;
    struct SQLR_UC_ENTRY {
        uint32_t length;
        uint32_t kind;
        const void* data;
    } entries[SQLR_UC_ENTRIES];
} SQLR_UC_NAMED_REQUEST;
// The file id of a table (request type 35): the first name the schema;
// entry 0 the table's name (text), then its outputs: 1 the table's object
// id (its file id, 2 bytes), 2 its table space (2), 3 its descriptor's
// flag word (SQLD_TCB_*, 4), 4 the table space of its indexes (2). A table
// the agent's catalog does not know is SQL code -204 in the sqlca, the
// call answering 0; a reason code only when the lookup itself failed.
int sqlrr_getfid(struct SQLE_UC_INTERFACE* uc);
// The contents lock of a table space (request 44 on the agent's UC
// interface, sqlu_build_UCintfc): every table with an object in the table
// space that entry kind SQLE_KVTRA_U16_IN names (its name, SQLE_KVTRA_TEXT_IN,
// for messages) is locked in the lock mode of the request's first lock
// entry (kind 0x40000007), held across the ends of units of work: a
// quiesce outlives the unit that made it, and its reset ends the hold.
// The outcome is the SQL code in the sqlca the block points to (-911 for a
// lock that timed out); the answer 0, or a reason code when the request
// itself is not valid.
int sqlrr_lock_ts_contents(struct SQLE_UC_INTERFACE* uc);
// The quiesce information of a table for the calling thread's agent (its
// static data's): `found` 1 and its table space, object id, kind (`kind`
// gets the text "T": the page store keeps ordinary tables only, so the
// kind-U flag is 0) and its table spaces (the data one first, then those of
// its indexes and long data when other, each once: at most 3 ids in the 4
// entries of `poolList`, closed by 0xFFFE, their number in `poolCount`). A table that
// is not there is `found` 0 with nothing else set and no error; a lookup
// that fails answers its code with the sqlca set. The node is taken as the
// callers pass it (one partition).
int sqlr_quiesce_table_info(const char* schema, uint16_t schemaLength, const char* table, uint16_t tableLength,
                            int16_t node, uint32_t* poolId, uint16_t* tableId, uint8_t* kind, uint16_t* poolList,
                            uint32_t* poolCount, int32_t* found, int32_t* kindU, struct sqlca* ca);
// Waits while the agent's application is quiesced (SQLE_APP_QUIESCED),
// ended early by an interrupt or a force (SQLE_INTERRUPTED).
int sqleQPWaitUntilResumed(struct sqle_agent_privatecb* agent);
// Ends the agent's SQL session (its cursors, its connection).
void kvtSqlAgentEnd(struct sqle_agent_privatecb* agent);

// LOB locators, per relational block (one an agent): at most
// KVT_MAX_LOCATORS (registry variable, default 32768) at once. Create gives
// a handle for a copy of a value's bytes (kind: the LOB type; a value with
// SQLZ_VALUE_PIECE_LIST gives its pieces' bytes, whatever their length), Return gives
// the value (its bytes valid until the handle is freed) and its length,
// Free frees it; a handle is never reused while the block lives. Codes:
// SQLR_LOCATOR_LIMIT (-429), SQLR_LOCATOR_NOT_VALID (-423).
int sqlrh_create_handle(void* relational, const sqlz_value* value, uint32_t* handle, uint32_t kind);
int sqlrh_return_value(void* relational, uint32_t handle, sqlz_value* value, uint32_t* length, void* scratch,
                       uint32_t zero);
int sqlrh_free_handle(void* relational, uint32_t handle, uint32_t zero, void* scratch, uint32_t zero2);
// Appends a value's bytes (its pieces' with SQLZ_VALUE_PIECE_LIST) to the
// value a handle holds.
int sqlrh_append_handle(void* relational, uint32_t handle, const sqlz_value* value);
// The handles a relational block holds (tests: none left after a load).
uint32_t kvtLocatorsHeld(const void* relational);
// The handles a relational block was ever given, freed or not (tests: the
// values that travelled as locators).
uint32_t kvtLocatorsMade(const void* relational);

// LOB materialisation: copies `*length` bytes (out: the bytes copied; fewer
// when the value ends first) of the value that the piece list `cso` stands
// for, from byte `offset` of the value on, into `buffer`; `mode` (2), the
// column type and the last word (0) are taken as the callers pass them.
// This engine keeps every piece a load hands it in memory (kinds
// SQLLF_CSO_MEMORY, SQLLF_CSO_INLINE, SQLLF_CSO_MEMORY7, SQLLF_CSO_MEMORY8):
// SQLO_CALL_FAILED answers a piece of another kind or a null argument.
// `*position` is the caller's read position (null at first): it remembers
// where the last call ended, so that a value read in order is walked once;
// sqlriFreeMatPos frees it, also after a failure, and sets it to null.
struct sqllf_cso;
int sqlrimso(void* relational, const struct sqllf_cso* cso, void* buffer, uint32_t* length, uint64_t offset,
             uint32_t mode, uint16_t columnType, void** position, uint32_t reserved);
int sqlriFreeMatPos(void* relational, void** position);

// The generated-column section of a load: the expressions of the table's
// generated columns `columns` (their numbers, from 0), as the catalog keeps
// them, compiled once over all the table's columns as inputs, for the
// calling thread. SQLD_TCB_NOT_FOUND for a table the catalog lacks,
// SQLR_NOT_CONVERTIBLE for a column without an expression or one that does
// not compile. A run takes one row: `values` has one value per table column
// (any type; converted into the column's; a null as NULL; LOB columns are
// not read), `outputs` gets one value per generated column in the column's
// type, its bytes the section's until the next run; a failure is its
// reason code, with its SQLCODE in `ca` when given.
typedef struct SQLR_GENCOL_SECTION SQLR_GENCOL_SECTION;
int sqlriGenColOpen(struct sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId, const int32_t* columns,
                    int32_t count, SQLR_GENCOL_SECTION** section);
int sqlriSectInvoke(SQLR_GENCOL_SECTION* section, const sqlz_value* values, sqlz_value* outputs, struct sqlca* ca);
void sqlriGenColClose(SQLR_GENCOL_SECTION* section);

// A column's default value (column number from 0) as a row that lacks the
// column gets it (sqldGetMissingZValue): 0, or SQLD_INTERNAL_ERROR for a
// column past the table's.
int sqlrGetDefault(struct sqle_agent_privatecb* agent, const SQLD_TCB* table, uint32_t column, sqlz_value* value);

#ifdef __cplusplus
}  // extern "C"
#endif
