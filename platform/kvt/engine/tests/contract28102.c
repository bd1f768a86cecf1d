/* The engine's data services as the load pipeline calls them: agents and
   errors, pages and table spaces, the data manager, the index manager, the
   log, the sort and the conversions, and the linked-file, inter-partition
   and structured-type services, each called with arguments of the types its
   callers pass. The file is compiled (C11) against the headers, so a
   service that changes its declaration fails the build; ExportList.kvteng
   checks that the engine exports each of them. Nothing here runs. */
#include <stddef.h>
#include <stdint.h>

#include "sqlb.h"
#include "sqld.h"
#include "sqldbmap.h"
#include "sqldlob.h"
#include "sqldz.h"
#include "sqleagent.h"
#include "sqli.h"
#include "sqlk.h"
#include "sqlp.h"
#include "sqlr.h"
#include "sqls.h"
#include "sqlz.h"

/* Bundles the pointers that the four call groups below hand on, so that each group takes one
   parameter. Its member types are what the compile compares with the headers. When a service
   changes a parameter, change the member only together with the callers that pass that type. */
struct kvtContract28102Args {
    sqle_agent_privatecb* agent;
    struct sqlca* ca;
    SQLB_GLOBALS* globals;
    SQLB_OBJECT_DESC* object;
    SQLB_PAGE* page;
    SQLB_FIX_REQUEST* fix;
    SQLB_DIRECT_IO_CB* io;
    SQLB_POOL_INFO* pool;
    SQLD_DATABASE* db;
    SQLD_TCB* table;
    /* An array of pointers that the callee may not redirect, though the values behind them stay
       writable. Formatting, insert, update and the sort's insert all take it; where a count goes
       with it, that count is 1. */
    SQLD_VALUE* const* values;
    SQLD_SCAN* scan;
    SQLD_ROW* row;
    SQLD_LF_WORKAREA* longFields;
    SQLDX_LOB_WORKAREA* lobs;
    SQLDB_WORK* blockMap;
    KVT_INDEX_SCAN* indexScan;
    SQLI_IXCB* index;
    SQLI_CRIDX_CB* build;
    const SQLI_CRIDX_REQUEST* buildRequest;
    SQLI_STATS* indexStats;
    const SQLP_LR_PART* logPart;
    const SQLS_FIELD* fields;
    const SQLS_KEY_DEF* keyDef;
    SQLS_FETCH_COLUMN* fetchArea;
    SQLD_CCB* cursor;
    const SQLRXNLS* nls;
};

/* Declared ahead of its definition because the function has external linkage and no header here
   gives its prototype. */
int kvtContract28102(struct kvtContract28102Args* a);

static int agentsAndPages(struct kvtContract28102Args* a) {
    /* One length for each token: "T1.C" has 4 characters and is passed with its length, so the two
       arrays and the count 1 must change together. */
    const uint16_t lengths[1] = {4};
    const char* tokens[1] = {"T1.C"};
    sqlegsca(-2001, 1, lengths, tokens, a->ca);
    /* The bitwise OR, unlike a logical one, does not stop at the first nonzero answer, so no call
       in the chain depends on the result of another. */
    int rc = sqleqint2(a->agent) | sqleqfrc(a->agent);
    rc |= sqlbInitEDU(a->globals);
    rc |= sqldInitAgent(a->agent, a->db);
    rc |= sqlpInitAgent(a->agent);
    rc |= sqlrr_agent_init(a->agent, 0);
    rc |= sqleAgentUCSetup(a->agent);
    rc |= sqly_agent_init(a->agent);
    rc |= sqly_agent_term(a->agent);
    uint32_t poolPage = 0, size = 0;
    /* Takes the address of poolPage, which sqlbpini further down takes by value as the pool page
       of the same object page, 2. */
    rc |= sqlbLoadGetExtent(a->globals, a->object, 2, &poolPage, NULL);
    rc |= sqlbDirectWrite(a->io);
    rc |= sqlbDirectRead(a->io);
    sqlbSetChkSum(a->page, 4096);
    sqlbUnSetChkSum(a->page, 4096);
    rc |= sqlbcres(a->page, a->object, 0, a->globals);
    rc |= sqlbpini(a->page, a->object, 2, poolPage);
    rc |= sqlbfix(a->fix);
    rc |= sqlbufix(a->fix, 1, 1);
    rc |= sqlbFlushObject(a->object, 0, a->globals);
    rc |= sqlbPurgeObject(a->object, 0, a->globals);
    rc |= sqlbPurgeAllPagesInRange(a->globals, a->object, 0, 7, 0, 0);
    rc |= sqlbTruncateObject(a->object, 0, a->globals, 0);
    rc |= sqlbDMSTruncateObject(a->object, 0, a->globals);
    rc |= sqlbSMSTruncateObject(a->object, 0, a->globals);
    rc |= sqlbGetObjSize(a->globals, a->object, 4096, &size);
    rc |= sqlbQryPool(a->globals, 2, a->pool);
    return rc;
}

static int dataManager(struct kvtContract28102Args* a) {
    /* Starts as a null pointer because sqldFixTCB takes the address of a table pointer, while the
       other services here take the table pointer itself. */
    SQLD_TCB* fixed = NULL;
    SQLP_LSN lsn = {{0}};
    uint8_t record[256];
    uint32_t length = 0, rid = 0, first = 0;
    /* The value's data pointer is the record buffer itself, so sqldGetMissingZValue below gets the
       same 256 bytes as its record and, through the value, as its data room. */
    sqlz_value value = {SQLV_TYPE_INTEGER, 4, 0, 0, record};
    int rc = sqldFixTCB(a->agent, 2, 4, 0, 0, &fixed);
    rc |= sqldChangeLifeLSN(a->agent, a->table, 0, &lsn, 0);
    rc |= sqldFastFormatFixedVar(a->table, a->values, 1, record, sizeof record, &length);
    rc |= sqldFastFormatValCompress(a->table, a->values, 1, record, sizeof record, &length);
    /* The address of columns[0] ties this call to the type of the table's column entries as well
       as to the service's own parameters. */
    rc |= sqldGetMissingZValue(a->table, record, &a->table->columns[0], &value, 0);
    rc |= sqldlFindFreeSpace(a->longFields, 0, 8, &first);
    rc |= sqldxFindFreeSpace(a->lobs, 8, &first);
    rc |= sqldTableCreateTemp(a->agent, a->table);
    rc |= sqldTableDrop(a->agent, a->table);
    /* The open takes the address of the scan pointer; the fetch and the close below take the
       pointer. That difference in level is part of what the compile checks. */
    rc |= sqldScanOpen(a->agent, a->table, 0, 0, &a->scan);
    rc |= sqldmRestartIndexScan(a->indexScan);
    rc |= sqldRowFetch(a->scan, a->row);
    rc |= sqldFetchDirect(a->agent, a->table, rid, record, sizeof record, &length);
    rc |= sqldRowInsert(a->agent, a->table, a->values, 1, &rid);
    rc |= sqldRowUpdate(a->agent, a->table, rid, a->values, 1);
    rc |= sqldmclo(a->scan);
    uint8_t old = 0;
    rc |= sqldb_updateBlkOnPage(record, sizeof record, 0, 0x90, 0, &old);
    rc |= sqldb_updateBitsForBlockNum(a->blockMap, 3, 0x08, 1);
    return rc;
}

static int indexesAndLog(struct kvtContract28102Args* a) {
    sqlz_value key = {SQLV_TYPE_INTEGER, 4, 0, 0, NULL};
    /* The build block is passed by address here and by value to sqlicri and sqliLoadFinishUp, so
       the setup stands before both. */
    int rc = sqliSetupCridxCB(a->agent, 4096, 0, &a->build);
    rc |= sqlicri(a->agent, a->index, a->build, a->buildRequest);
    rc |= sqliaddk(a->agent, a->index, &key, 0x100, 0);
    rc |= sqliLoadFinishUp(a->agent, a->globals, a->object, a->build);
    rc |= sqliInitStatsStruct(a->index, a->indexStats);
    rc |= sqliProcessColStats(a->indexStats, &key, 0x100);
    rc |= sqliPostProcessStats(a->agent, a->index, a->indexStats);
    /* The outer braces open the structure and the inner ones its byte array, which leaves each LSN
       all zero. */
    SQLP_LSN lsn = {{0}}, next = {{0}};
    /* The array turns into a plain character pointer in the call below, so the compile checks the
       parameter's type and not whether 13 bytes are enough. */
    char name[13];
    rc |= sqlpSpReq(a->agent, 2);
    rc |= sqlpSpEnd(a->agent, 2, 0);
    rc |= sqlpSpRb(a->agent, 2);
    rc |= sqlpWriteLR(a->agent, 0, 0, 85, 0, 16, a->logPart, 0, &lsn);
    rc |= sqlpInitBFI(a->agent, &lsn);
    rc |= sqlpEndBFI(a->agent, 0, &lsn);
    /* The result goes to the first argument and the starting LSN is the second; next is then what
       sqlpflog is given. */
    rc |= sqlpalsn(&next, &lsn, 100);
    rc |= sqlpflog(a->agent, &next);
    rc |= sqlp_get_log_filepath_for_lsn(a->agent, 0, name);
    return rc;
}

static int sortAndOthers(struct kvtContract28102Args* a) {
    SQLS_SORT* sort = NULL;
    uint32_t count = 0, pageSize = 0;
    /* NULL converts to every pointer type, so those places fix only that a pointer is expected.
       The address of sort is different: it also fixes the type of the handle that the later sort
       calls take. */
    int rc = sqlscrea(a->agent, 2, a->fields, a->keyDef, &sort, NULL, 255, NULL, 0, 0, 0, 0x10000, 4096, 0, a->nls);
    rc |= sqlsinsr(a->agent, sort, NULL, NULL, a->values);
    rc |= sqlsopen(a->agent, 1, 1, NULL, 2, &a->cursor, sort, NULL, NULL, NULL);
    rc |= sqlsfetc(a->agent, a->cursor, 2, NULL, a->fetchArea, &count, sort);
    rc |= sqlsclos(a->agent, &a->cursor, sort);
    rc |= sqlsdrop(a->agent, sort);
    rc |= sqlra_choose_pagesize(&pageSize, 40);
    char bytes[16];
    /* Two values share the 16 bytes: the integer has bytes 0 to 3 and the big integer bytes 8 to
       15, so source and target do not overlap and the second ends exactly at the buffer's end. */
    sqlz_value value = {SQLV_TYPE_INTEGER, 4, 0, 0, bytes}, target = {SQLV_TYPE_BIGINT, 8, 0, 0, bytes + 8};
    rc |= sqlrxciu(a->nls, &value, &target);
    rc |= sqlrxcon2(a->nls, &value, &target);
    rc |= sqldz_init_DLR(a->agent, NULL);
    rc |= sqldzSetRecordIdOfLastItems(a->agent, 0x100);
    rc |= sqldz_at_commit_point_1(a->agent);
    rc |= sqldz_at_commit_point_2(a->agent);
    rc |= sqldz_at_commit_point_3(a->agent);
    uint16_t type = 0, length = 0;
    uint32_t bucket = 0, keyLength = 0;
    /* The shift binds before the OR, so the length is 15 + 512 = 527, or 0x020F: 15 in the low
       byte and 2 in the high one. The type and length written here go into the key column below. */
    rc |= sqlkbcan(SQLV_TYPE_DECIMAL, 15 | 2 << 8, &type, &length);
    const sqlz_value key = {SQLV_TYPE_DECIMAL, 15 | 2 << 8, 0, 0, bytes};
    const SQLK_KEY_COLUMN column = {&key, type, length};
    uint8_t work[16];
    rc |= sqlkbptn(a->agent, 1, &column, work, 0, &bucket, &keyLength);
    rc |= sqlkd_snd_complete(NULL);
    return rc;
}

int kvtContract28102(struct kvtContract28102Args* a) {
    /* The order in which the four groups are called is unspecified in C, so none may rely on
       another. Naming them here also keeps the static functions in use. */
    const int rc = agentsAndPages(a) | dataManager(a) | indexesAndLog(a) | sortAndOthers(a);
    /* In two's complement an OR is never below its smallest operand: -952 | -901 gives -901. A
       result under the limit therefore means that some single answer was under it too. The branch
       also holds sqle_panic to its declaration. */
    if (rc < -1000000) sqle_panic("the contract's calls answered what no call answers");
    return rc;
}
