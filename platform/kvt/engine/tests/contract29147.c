/* The engine's data and relational services as the load's callers use
   them: each called with arguments of the types its callers pass. The file
   is compiled (C11) against the headers and linked with the engine, so a
   service that changes its declaration or leaves the export list fails the
   build. Nothing here runs. */
#include <stddef.h>
#include <stdint.h>

#include "sqld.h"
#include "sqleagent.h"
#include "sqlr.h"
#include "sqlz.h"

int kvtContract29147(sqle_agent_privatecb* agent, struct sqlca* ca, SQLD_TCB* table, SQLE_UC_INTERFACE* uc,
                     SQLR_CURSOR_INFO* cursor, void* relational, struct SQLD_CCB* ccb);

int kvtContract29147(sqle_agent_privatecb* agent, struct sqlca* ca, SQLD_TCB* table, SQLE_UC_INTERFACE* uc,
                     SQLR_CURSOR_INFO* cursor, void* relational, struct SQLD_CCB* ccb) {
    const uint16_t lengths[1] = {4};
    const char* tokens[1] = {"T1.C"};
    sqlegsca(-204, 1, lengths, tokens, ca);
    int rc = sqleqint2(agent);
    rc |= kvtUCSetRequest(uc, 9, "SELECT 1", 8, NULL);
    rc |= sqlrr_prepare(uc);
    rc |= sqlrr_open(uc, cursor);
    rc |= sqlrr_fetch(uc, cursor);
    rc |= sqlrr_close(uc, cursor);
    rc |= sqleQPWaitUntilResumed(agent);
    uint32_t handle = 0, length = 0;
    char scratch[64];
    sqlz_value value = {SQLV_TYPE_CLOB, 0, 0, 1208, scratch};
    rc |= sqlrh_create_handle(relational, &value, &handle, SQLV_TYPE_CLOB);
    rc |= sqlrh_return_value(relational, handle, &value, &length, scratch, 0);
    rc |= sqlrh_free_handle(relational, handle, 0, scratch, 0);
    sqlz_value target = {SQLV_TYPE_INTEGER, 4, 0, 0, scratch};
    rc |= sqlrxciu(agent->nls, &value, &target);
    rc |= sqlrGetDefault(agent, table, 0, &value);
    rc |= sqldGetMissingZValue(table, NULL, &table->columns[0], &value, 0);
    rc |= sqldDumpTCB(table, 1);
    rc |= sqldDumpCCB(ccb, 1);
    rc |= sqldDumpContext(scratch, sizeof scratch);
    if (rc < -1000000) sqle_panic("the contract's calls answered what no call answers");
    return rc;
}
