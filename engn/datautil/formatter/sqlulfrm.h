// The load's formatters: the EDUs "kvtlfrm<n>" that turn input records
// into table rows. A formatter takes one record at a time from the reader
// of the input's file type, completes missing values, builds the row in the
// data manager's record format straight into a record-list buffer and hands
// full record lists on to the thread that places them on pages. This
// header holds the formatter block, the record-list entry and every routine
// of the formatter's modules: the column set-up, the row formatting, the
// record lists, the calls into the placing thread, the row loop with the
// dump file and the EDU itself.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqld.h"
#include "sqluint.h"
#include "sqluiiwa.h"
#include "sqlulpipe.h"

#ifdef __cplusplus
extern "C" {
#endif

// ----------------------------------------------------------------- numbers

// Internal results of the formatters besides the pipeline's.
#define SQLU_RC_ROW_REJECTED 3108          // the row is rejected; its error is already reported
#define SQLU_RC_ROWCOUNT_REACHED 3503      // the row-count limit is reached
#define SQLU_RC_END_OF_INPUT 100           // the reader has no more records
#define SQLU_RC_NO_IXF_INFO (-3025)        // no IXF information for this formatter: it ends quietly
// Messages of the formatters.
#define SQLU_SQLCODE_METHOD_TOO_LONG (-3135)
#define SQLU_SQLCODE_NOT_NULL_MISSING (-3048)
#define SQLU_SQLCODE_TOO_MANY_WARNINGS (-3502)
#define SQLU_SQLCODE_RESTART_PAST_END (-3225)
#define SQLU_WARN_FEWER_COLUMNS 3112
#define SQLU_WARN_USER_DEFAULT_SHORT 20114
#define SQLU_WARN_ROW_REJECTED 3185
#define SQLU_WARN_MISSING_NOT_NULL 3116
#define SQLU_WARN_WRONG_PARTITION 27990
// A time or timestamp text shorter than its shortest form after its blanks.
#define SQLU_RC_DATETIME_SHORT ((int32_t)0x80160017)
// The column flag of the load's column information: the column's default
// is the USER special register (default kind 4).
#define SQLU_COLUMN_USER_DEFAULT 0x40
// The file types of the load parameters.
#define SQLU_FILETYPE_DEL '1'
#define SQLU_FILETYPE_IXF '3'
#define SQLU_FILETYPE_ASC '4'
#define SQLU_FILETYPE_CURSOR '5'
#define SQLU_FILETYPE_CURSOR2 '6'
// The format modes of the agent block.
#define SQLU_FORMAT_ENGINE 0
#define SQLU_FORMAT_FASTPARSE 1
#define SQLU_FORMAT_BUILDERS 2   // the load's own builders: long-field and LOB values stored through the managers
// The most columns the conversion list takes.
#define SQLU_CONV_MAX 15
// The agent kinds of a formatter's engine agent.
#define SQLU_FRM_AGENT_KIND SQLU_AGENT_OPTS_LOAD
#define SQLU_FRM_AGENT_KIND_ENGINE SQLU_AGENT_OPTS_ENGINE
// The largest dump record the formatter joins from two buffers without
// growing its pending buffer.
#define SQLU_DUMP_JOIN_LIMIT 32768
// The largest partial record sqlulRecListFlushPartial moves.
#define SQLU_PARTIAL_LIMIT 32768
// Record-list buffers a formatter allocates itself at most.
#define SQLU_FRM_OWN_BUFFERS 5
// The final messages of a formatter and their lengths (the bytes after the length word).
#define SQLU_FRM_WARNING_LENGTH 280
#define SQLU_FRM_END_LENGTH 172
// The end statuses of SQLU_END_OF_LOAD_MSG.
#define SQLU_FRM_STATUS_OK 0
#define SQLU_FRM_STATUS_STOPPED 2
#define SQLU_FRM_STATUS_ABORTED 3
#define SQLU_FRM_STATUS_EARLY_ERROR 6
// The control file's state bit of an early error.
#define SQLU_CTL_BIT_EARLY_ERROR 11
// The engine's empty-queue result that ends the drain of the input queue.
#define SQLU_QUEUE_DRAINED ((int32_t)0x870F00B9)
// The engine registry variable whose true value keeps LOB locators as they are.
#define SQLU_REGVAR_KEEP_LOCATORS 378

// ------------------------------------------------------ record-list entries

// One record of a record list: the header the formatter fills and the
// placing thread completes, then the row at SQLU_RECLIST_ROW_AT. Pointers
// are native, so the header is 64 bytes on 64-bit builds (48 on 32 bits);
// a record takes SQLU_RECLIST_ENTRY(length) bytes of its buffer, rounded
// up to 8 so that the next header is aligned.
typedef struct SQLU_RECLIST_REC {
    int32_t reserved0;
    int32_t length;        // row length + 4 (the on-page record length); 0 for a rejected row
    int32_t pageOffset;    // where the placing thread puts the record on its page
    int32_t rejected;      // 1: kept for its place in the list, never placed
    int32_t generated;     // 1: generated or identity values were computed
    int32_t rowNumber;     // low 32 bits of the input row number (several formatters, after a row warning)
    uint8_t* page;         // the page buffer the placing thread chose
    struct SQLU_TBUF* buffer;  // the record-list buffer holding this record
    struct SQLU_RECLIST_REC* next;
    struct SQLU_RECLIST_REC* listTail;  // in the first record: the list's last record
    int32_t needsIdentity; // 1: the identity value comes from the identity manager after the batch
    int32_t slot;          // the slot the placing thread assigned
} SQLU_RECLIST_REC;
#define SQLU_RECLIST_ROW_AT sizeof(SQLU_RECLIST_REC)
#define SQLU_RECLIST_ENTRY(length) ((SQLU_RECLIST_ROW_AT + 4 + (size_t)(length) + 7) & ~(size_t)7)
// The row of a record.
uint8_t* sqlulRecRow(SQLU_RECLIST_REC* rec);

// ----------------------------------------------------------- column set-up

// One entry of the conversion list (FASTPARSE and decimal columns): target
// type, length, size, the column index and its null flag.
typedef struct SQLU_CONV_ENTRY {
    uint16_t type;
    int16_t length;
    uint16_t size;
    uint16_t nullable;
    int32_t column;
} SQLU_CONV_ENTRY;

// ------------------------------------------------------- the formatter block

// The queues of a formatter, by their place in its block.
enum sqluFrmQueue {
    SQLU_FRMQ_AGENT = 0,
    SQLU_FRMQ_INPUT,
    SQLU_FRMQ_EDU,
    SQLU_FRMQ_MR,
    SQLU_FRMQ_FREE,
    SQLU_FRMQ_BM,
    SQLU_FRMQ_COPY,
    SQLU_FRMQ_RID_SCAN,
    SQLU_FRMQ_RID,
    SQLU_FRMQ_RETURN,
    SQLU_FRMQ_COUNT
};

// The formatter block: one per formatter thread, zeroed at its start. The
// readers' part comes first: the readers get its address.
typedef struct sqlulFRMCB {
    sqluFormatterCB readers;         // input number, queues, supplied flags, joined-record buffer
    struct sqle_agent_privatecb* agent;
    int32_t number;                  // 0 .. N-1
    int32_t rowSequence;             // the current row's list sequence id; -2 not yet known
    int32_t lastSequence;            // the sequence id of the data buffer the last record came from
    int32_t flushRequest;            // 1: hand the list on at the end of the current row
    int32_t rowNumberFlag;           // 1: write the row number into the last record
    SQLU_RECLIST_REC* listHead;
    SQLU_RECLIST_REC* listTail;
    struct SQLU_TBUF* listLastBuffer;  // the list's last record-list buffer
    void* readerBlock;               // the file type's reader state
    char fileType;
    struct sqlca ca;                 // the formatter's own error record
    SQLU_QUEUE_REC queues[SQLU_FRMQ_COUNT];
    int32_t opened[SQLU_FRMQ_COUNT];
    int32_t listBufferCount;         // record-list buffers the current list uses
    int32_t ownBuffers;              // record-list buffers this formatter allocated (at most 5)
    int32_t left[SQLU_SYNC_COUNT];   // the sets this formatter has left
    int32_t defaultValues;           // 1: the input may leave columns without a value
    int32_t setupDone;               // 1: the set-up messages were written by formatter 0
    int32_t endFlag;                 // formatter 0 met an end message before its initiate
    int32_t continueAfterError;      // the row loop asks the end steps to run after its error
    int32_t tableSeen;               // the agent's writes of the EDU table after the spawns are visible
    // The column set-up (sqlulInitColValues): one engine value descriptor per
    // table column, their addresses, and the input-to-table map.
    SQLD_VALUE* valueDescs;
    SQLD_VALUE** valuePtrs;
    SQLD_VALUE** map;
    int32_t inputColumns;            // input fields the map's head serves
    // The work arrays: the readers' values, the supplied flags (two arrays
    // of the larger of the table's and the method's column counts) and the
    // saved values of the default columns.
    struct sqlz_value* values;
    uint8_t* supplied;
    uint8_t* supplied2;
    struct sqlz_value* saved;
    int32_t arraySize;
    int32_t generatedRow;            // 1: the row's generated values replaced the reader's words (saved)
    // FASTPARSE: the conversion-list columns' saved values and their output bytes.
    struct sqlz_value convSaved[SQLU_CONV_MAX];
    uint8_t convBytes[SQLU_CONV_MAX][16];
    uint64_t rowNumber;              // the reader's current row number
    // Rows read since the last hand-on, added to the load's shared count
    // once a list (sqlulPublishRowsRead): an atomic add per row from every
    // formatter at once made the counter's cache line their bottleneck.
    int64_t rowsReadHeld;
    uint8_t* dumpPending;            // a dump record joined from two buffers (load pool)
    struct sqluRowHasher* hasher;    // the placement check of a partitioned table (placement.cpp)
    size_t dumpPendingSize;
    void* cellDir;                   // an MDC load's cell directory (sqlulcelllink.cpp); null: none
    void* ixfHomes;                  // IXF input: where the column matching put each value (ixfreader.cpp)
} sqlulFRMCB;

// An MDC load's record list (loadmdc/sqlulcelllink.cpp): the formatter's
// cell directory made at its first record (none when it cannot be made),
// a record linked next to its cell's records, the directory emptied when
// the list is handed over and freed when the formatter ends.
void sqluMDCFormatterCells(sqlucacb* c, sqlulFRMCB* frm);
void sqluMDCLinkRecord(sqlulFRMCB* frm, SQLU_RECLIST_REC* rec);
void sqluMDCClearCells(sqlulFRMCB* frm);
void sqluMDCFreeCells(sqlulFRMCB* frm);

// --------------------------------------------------- column set-up (INI)

int sqlulInitColValues(sqlucacb* cacb, sqlulFRMCB* frm, SQLD_VALUE** values, SQLD_VALUE*** map, int32_t* count);

// ------------------------------------------- placement (partitioned table)

// Whether the row in `values` belongs to this node: 0 with *elsewhere (a
// 27990 warning written for a row of another node), or a negative code
// ("Problem verifying row."). Nothing to check without a key in the common
// area. The row hasher is set up at the first row and ended by the term.
int sqlulPlacementCheck(sqlucacb* cacb, sqlulFRMCB* frm, const struct sqlz_value* values, int32_t* elsewhere);
void sqlulPlacementTerm(sqlulFRMCB* frm);
int sqlulCheckUserDefault(sqlucacb* cacb, int32_t userNameLength);
int sqlulInitFormatPad(sqlucacb* cacb);
int sqlulInitConvList(sqlucacb* cacb, int32_t* result);
// A column's value for a row that supplies none: null for a nullable column
// without default, else the table's default for it.
int sqluSetColumnDefault(const SQLD_TCB* table, uint32_t column, struct sqlz_value* value);
// 1 when a column is NOT NULL and has no default.
int sqlulColumnNeedsValue(const SQLD_TCB* table, uint32_t column);

// ------------------------------------------------------- row formatting

int sqluLoadFormat(sqlucacb* cacb, sqlulFRMCB* frm, int32_t columns, struct sqlz_value* values, void* reserved,
                   void* cell, int32_t mode);
int sqlulFormatRowConv(sqlucacb* cacb, sqlulFRMCB* frm, void* reserved, uint8_t* record, uint32_t room,
                       uint32_t* length);
int sqlulParseTime(const char* text, int32_t length, uint8_t* out);
int sqlulParseTimestamp(const char* text, int32_t length, uint8_t* out);
// Row-level sqlcodes: the row is rejected and the load goes on.
int sqlulRowLevelCode(int32_t sqlcode);

// ---------------------------------------------------------- record lists

int sqlulRecListGetSlot(SQLU_RECLIST_REC* tail, SQLU_RECLIST_REC** out, sqlucacb* cacb, sqlulFRMCB* frm);
int sqlulRecListNewBuffer(sqlucacb* cacb, sqlulFRMCB* frm, struct SQLU_TBUF** out);
int sqlulRecListSeqId(int16_t* out, sqlulFRMCB* frm, sqlucacb* cacb);
int sqlulReaderHasBuffer(const void* reader, char fileType);
void sqlulRecListInitHeader(struct SQLU_TBUF* source, struct SQLU_TBUF* target, int16_t sequence);
// A saved partial record: its flag, length and bytes.
typedef struct SQLU_PARTIAL_REC {
    int32_t present;
    int32_t length;
    const uint8_t* bytes;
} SQLU_PARTIAL_REC;
int sqlulRecListFlushPartial(SQLU_PARTIAL_REC* partial, struct SQLU_TBUF* buffer);
int sqlulRecListRelease(sqlucacb* cacb, SQLU_RECLIST_REC* list, SQLU_QUEUE_REC* queue);
int sqlulRecListReleaseChain(sqlucacb* cacb, struct SQLU_TBUF* first, SQLU_QUEUE_REC* queue);
int sqlulRecListReleaseOne(sqlucacb* cacb, struct SQLU_TBUF* buffer, SQLU_QUEUE_REC* queue);
int sqlulRecListHasRoom(const struct SQLU_TBUF* buffer, uint32_t rowLength);
int sqlulRecPutOnPage(sqlucacb* cacb, uint8_t* page, int32_t pageOffset, int32_t length, int32_t slot,
                      const uint8_t* row);
// Adds the rows the formatter has read since its last hand-on to the
// load's count (before a list goes on and at the end of the row loop, so a
// consistency point and the end see every row of the lists before them).
void sqlulPublishRowsRead(sqlucacb* cacb, sqlulFRMCB* frm);
// Appends a record to the formatter's list.
void sqlulRecListLink(sqlulFRMCB* frm, SQLU_RECLIST_REC* rec);
// Forgets the formatter's current list (after its hand-over).
void sqlulRecListClear(sqlulFRMCB* frm);
// The longest record (the record length word) the table's rows give.
uint32_t sqlulMaxRecordLength(const sqlucacb* cacb);

// ------------------------------------------- formatter calls into the RIDder

// The placement of a whole record list in the formatter's own thread (one
// formatter): the RIDder module's, through the agent block's hook until it
// comes.
typedef int32_t (*sqluPlaceListFn)(sqlucacb* cacb, sqlulFRMCB* frm, SQLU_RECLIST_REC* head, int32_t final);
int32_t sqluRidderPlaceList(sqlucacb* cacb, sqlulFRMCB* frm, SQLU_RECLIST_REC* head, int32_t final);
int32_t sqluRidderProcessFinalExtent(sqlucacb* cacb, sqlulFRMCB* frm);
int sqluSendRecListToRidder(sqlucacb* cacb, sqlulFRMCB* frm, int32_t final);
int sqluTellRidderNoMore(sqlucacb* cacb, sqlulFRMCB* frm, int32_t kind);
int sqluFlushRidderData(sqlucacb* cacb, sqlulFRMCB* frm);

// ----------------------------------------------------------- the row loop

int sqlulFRMFormatLoop(sqlulacb* acb, sqlucacb* cacb, sqlulFRMCB* frm, int32_t* continueFlag);
int sqlulWriteDumpRecord(sqlulacb* acb, sqlulFRMCB* frm, sqlucacb* cacb);
int sqlulRowWarning(sqlucacb* cacb, sqlulFRMCB* frm, int32_t column, uint64_t row, int32_t sqlcode);
int sqlulReleaseReaderBuffer(sqlulFRMCB* frm);
// The row id of a message: the row number, or "F<formatter>-<row>" with several formatters.
void sqlulRowId(const sqlucacb* cacb, sqlulFRMCB* frm, uint64_t row, char* out, size_t size);
// One more warning, and the warning limit's test: 0, or -3502 written.
int sqlulCountWarning(sqlucacb* cacb, sqlulFRMCB* frm);
// The shared statistics, counted without losses by any number of formatters.
void sqlulStatAdd(volatile int64_t* counter, int64_t n);
// The statistics into the load-list element's live progress record, which
// LOAD QUERY and the read-file sub-agent read while the load runs (the
// agent's loop calls it on every turn and the ridder every 1024 rows
// loaded; the consistency points write the whole record).
void sqlulShowLiveProgress(sqlucacb* c);

// -------------------------------------------------------- the formatter EDU

void sqlulFRMMain(void* parameterBlock, uint32_t parameterSize);
int sqlulFRMWaitInit(sqlulacb* acb, sqlucacb* cacb, sqlulFRMCB* frm);
int sqlulFRMOpenQueues(sqlulacb* acb, sqlucacb* cacb, sqlulFRMCB* frm);
int sqlulFRMCloseQueues(sqlulFRMCB* frm);
int sqlulFRMInitFirst(sqlucacb* cacb, sqlulFRMCB* frm);
int sqlulFRMInitOther(sqlucacb* cacb, sqlulFRMCB* frm);
int sqlulFRMInitReader(sqlucacb* cacb, sqlulFRMCB* frm);
int sqlulFRMSkipRows(sqlucacb* cacb, sqlulFRMCB* frm, uint32_t roundRobinKind);
int sqlulFRMHandOver(sqlucacb* cacb, sqlulFRMCB* frm);
int sqlulFRMEndReader(sqlucacb* cacb, sqlulFRMCB* frm);
int sqlulFRMTerm(sqlucacb* cacb, sqlulFRMCB* frm, int32_t result);
// The table-scan EDU: its block's context is the table scanner's
// parameter block (SQLU_TSC_PARMS) that sqlulTSC filled.
void sqlulTSCMain(void* parameterBlock, uint32_t parameterSize);
// The reader of the formatter's file type: next record, skip, release of its buffer, end.
int sqlulReaderNext(sqlucacb* cacb, sqlulFRMCB* frm);
int sqlulReaderSkip(sqlucacb* cacb, sqlulFRMCB* frm);
int sqlulReaderEnd(sqlucacb* cacb, sqlulFRMCB* frm);
void sqlulReaderFree(sqlulFRMCB* frm);
// A reader's data buffer back to the formatter's data-buffer return queue
// (*buffer cleared); the failure is reported and returned.
int sqlulGiveBackReaderBuffer(sqlucacb* cacb, sqlulFRMCB* frm, struct SQLU_TBUF** buffer);
// The IXF reader of a formatter (ixfreader.cpp): the front and the column
// matching, one row (or a skipped one), the end, its buffer given back, its state freed.
int sqlulIxfReaderInit(sqlucacb* cacb, sqlulFRMCB* frm);
int sqlulIxfReaderRow(sqlucacb* cacb, sqlulFRMCB* frm, int32_t skip);
int sqlulIxfReaderEnd(sqlulFRMCB* frm);
int sqlulIxfReaderRelease(sqlulFRMCB* frm);
void sqlulIxfReaderFree(sqlulFRMCB* frm);
// Formatters 1 .. N-1 of an IXF load: the reader block formatter 0 shadowed
// for this formatter, or -3025 when it made none.
int sqlulFRMTakeIXFInfo(sqlucacb* cacb, sqlulFRMCB* frm);

#ifdef __cplusplus
}  // extern "C"
static_assert(offsetof(sqlulFRMCB, readers) == 0, "the readers' part opens the formatter block");
#endif
