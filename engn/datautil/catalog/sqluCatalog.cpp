// The load catalog step: the table resolved and the load's authority
// checked, the request's modifier, code-page and data-control objects set
// up, the table put into check-pending state when it must be, the rest of
// the catalog information read here or, in a partitioned instance, by the
// catalog sub-agent (a node failure recovered by a rollback and another
// attempt), the options checked, the special registers and the loaded
// columns fixed, the cursor's column map and the partitioning key's
// positions; the node masks and errors published on every exit.
#include <string.h>

#include <string>

#include "LdReqDesc.h"
#include "sqlnls.h"
#include "sqluCGenColSection.h"
#include "sqluCatalog.h"
#include "sqluCodePageSection.h"
#include "sqluCrossSection.h"
#include "sqluDataControlInfo.h"
#include "sqluLoadParms.h"
#include "sqluModifierSection.h"
#include "sqluMppLoad.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqlucatutil.h"
#include "sqlucodepage.h"
#include "sqluint.h"
#include "sqlulxmpp.h"
#include "sqlutext.h"
#include "sqlzkrcb.h"

namespace {

constexpr const char* kProbe = SQLU_CATINFO_PROBE;

// Logs the code and hands it back so a caller can return in one statement. It does not touch the
// sqlca.
int fail(const char* text, int rc, int line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, SQLU_CATALOG_SOURCE);
    return rc;
}

// A request object that cannot be had: -3011 in the sqlca too.
int noMemory(const char* text, sqlca* ca, int line) {
    // An error already in the sqlca is kept; a warning or zero is replaced by -3011. The function
    // returns -3011 in either case.
    if (ca->sqlcode >= 0) (void)sqluCatSqlca(ca, -3011, kProbe, {});
    return fail(text, -3011, line);
}

// What the step reads of the request.
struct Request {
    LdReqDesc* d;
    sqluLoadParms* parms;
    sqluMppLoadInput* mpp;
    int32_t operation;
    bool partitioned;
    int mode;
    int32_t clientWord;
};

Request viewOf(LdReqDesc* d) {
    Request r{d, d->loadParms, nullptr, int32_t(d->requestWordA), false, 0, 0};
    r.mpp = r.parms ? r.parms->mppInput : nullptr;
    r.partitioned = r.mpp && (r.mpp->optionBits & SQLU_MPP_OPTIONS_GIVEN);
    // Only the low four bits are the mode; the rest of the word holds flags. 0x482 gives mode 2.
    r.mode = r.mpp ? r.mpp->mode & 0xF : 0;
    // The section info's presence is the client's generated-column word.
    r.clientWord = r.parms && r.parms->sectionInfo ? 1 : 0;
    return r;
}

int16_t ownNode() { return sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0; }

// With nonzero true it looks for a node that reported a code, with false for one that reported
// none. Nodes without a detail count for neither, and a null or empty list gives false both ways.
bool anyResult(const sqluNodeArray* list, bool nonzero) {
    for (int32_t i = 0; list && i < list->count(); ++i)
        if (const sqluNodeDetail* d = list->detail(list->nodeAt(i)); d && ((d->ca.sqlcode != 0) == nonzero))
            return true;
    return false;
}

// Step 3: the request's objects, made once and reused by a later attempt.
int setUpObjects(sqle_agent_privatecb* agent, const Request& r, sqluTableInfo* info, sqlca* ca) {
    LdReqDesc* d = r.d;
    const SQLO_MEM_POOL pool = d->pool();
    // Each object is created only when missing, but its contents are set again on every call,
    // since a retry after a node failure comes through here once more.
    if (!d->modifiers && d->createModifiers() != 0) return noMemory("Error allocating filetmod object.", ca, __LINE__);
    uint32_t appPage = 0;
    const int32_t kind = sqluGetCodePageKind(&appPage);
    const char fileType = r.parms ? r.parms->fileType : 0;
    const uint32_t pageSize = info->tableDesc ? info->tableDesc->pageSize : 0;
    sqluModText* text = r.parms ? reinterpret_cast<sqluModText*>(r.parms->modifierText) : nullptr;
    if (int rc = sqluParseModifiers(d->modifiers, pool, text, 0, 1, fileType, appPage, kind, ca, pageSize))
        return fail("Error initializing filetmod object.", rc, __LINE__);
    // Without a database code page the application's page stands in for it.
    const uint32_t dbPage = agent && agent->database && agent->database->codepage ? agent->database->codepage : appPage;
    if ((!d->codePages && d->createCodePages() != 0) || d->codePages->setFromCodepages(pool, dbPage, 0) != 0)
        return noMemory("Error setting  up codepage object.", ca, __LINE__);
    d->codePages->setMember(SQLU_CP_REQUEST, int32_t(appPage));
    if (!d->sort && d->createSort() != 0) return noMemory("Error allocating data control info object.", ca, __LINE__);
    SQLD_TCB* tcb = nullptr;
    // The TCB is optional: if it cannot be fixed, the code-page check runs with null rather than
    // failing the load.
    if (agent && sqldFixTCB(agent, uint16_t(info->poolId), uint16_t(info->objectId), 0, 0, &tcb) != 0) tcb = nullptr;
    const int applied = d->codePages->checkFileCodepage(fileType, &d->modifiers->options, tcb, ca);
    // The result is held in applied so that the TCB is unfixed before an error can return.
    if (tcb) (void)sqldUnfixTCB(agent, tcb);
    if (applied != 0) return fail("Error applying codepage to objects.", applied, __LINE__);
    if (int rc = d->sort->applyOptions(text, d->codePages, nullptr)) return rc;
    (void)d->modifiers->checkCodepage(d->codePages);
    if (r.partitioned)
        if (int rc = sqluCheckPartitionedLoad(d, ca)) return rc;
    return 0;
}

// The partitioned checks after the catalog information is complete.
int partitionedChecks(const Request& r, sqluTableInfo* info, sqlca* ca) {
    if (r.partitioned) return sqluCheckPartitionedMode(info, r.d, ca);
    // Outside a partitioned load, the table must have a partition on this node; a missing node
    // list is refused with -6024 as well.
    const int16_t node = ownNode();
    if (!info->tableNodes || !info->tableNodes->contains(node))
        return sqluCatSqlca(ca, -6024, kProbe, {r.d->table ? r.d->table : "", std::to_string(node).c_str()});
    return 0;
}

// The rest of step 11: the partitioning key mapped onto the input.
int mapKeys(const Request& r, sqluTableInfo* info, sqlca* ca) {
    const bool onePartition = r.mode == 2 && !r.d->requestWordD;
    // A cursor load (cross set) gets past this in any mode. Without one, mode 3 and mode 2 with
    // requestWordD zero have nothing to map, nor has a table without key columns; action 'T' never
    // maps.
    if (!(r.d->action != 'T' && ((!onePartition && r.mode != 3 && info->numPartKeyColumns > 0) || r.d->cross)))
        return 0;
    if (info->numPartKeyColumns > 0 && info->partKeyColumns)
        if (int rc = info->mapPartKeysToSource(r.d, info->partKeyColumns, info->numPartKeyColumns, ca))
            return fail("Error mapping part keys to source cols.", rc, __LINE__);
    // The columns that generated key columns are computed from must be located in the input too,
    // so the reference list goes through the same mapping as the key columns.
    if (sqluCGenColSection* g = info->partGenColDefs; g && g->defs.refCount > 0)
        if (int rc = info->mapPartKeysToSource(r.d, reinterpret_cast<uint8_t*>(g->defs.refs), g->defs.refCount, ca))
            return fail("Error mapping gencol part keys to source cols.", rc, __LINE__);
    // A cursor's rows carry the key columns first.
    if (r.d->cross)
        if (int rc = sqluxrfc(nullptr, r.d, ca)) return fail("", rc, __LINE__);
    return 0;
}

// The step's work; the caller publishes the result.
int catalogSteps(sqle_agent_privatecb* agent, const Request& r, sqluCatalogContext* context,
                 sqluCatalogSubAgent subAgent, void* subAgentContext, sqluTableInfo* info, sqlca* constraintCa,
                 sqlca* ca) {
    LdReqDesc* d = r.d;
    const bool partitionedInstance = sqluCatPartitionedInstance();
    // Copied once before the loop, so each attempt passes getBasicInfo the same starting values
    // even if the context changes in between.
    const sqluLoadContext given{context->engineTable, context->poolId, context->objectId, context->loadWord};
    // Handed to the sub-agent, and also guards setUpObjects. It drops to 0 for a retry after some
    // nodes reported errors and returns to 1 after a node failure.
    int32_t first = 1;
    // One pass is one attempt. The loop is left once the catalog information has been read here,
    // supplied through the coordinator's context, or fetched by the sub-agent; only recovery
    // reaches the bottom and goes round again.
    for (;;) {
        if (int rc = info->getBasicInfo(agent, d->table, d->schema, context->engineTable, &given, ca))
            return fail("Error retrieving basic catalog info.", rc, __LINE__);
        if (int rc = info->checkLoadAuthority(agent, info->poolId, info->objectId, d->action, r.partitioned, r.parms,
                                              ca))
            return fail("Error checking load authority.", rc, __LINE__);
        if (first && r.operation == SQLU_OPERATION_LOAD && !context->engineTable)
            if (int rc = setUpObjects(agent, r, info, ca)) return rc;
        // Must be set before sqluTurnOffConstraints, which reads it. Without the client's section
        // info it is 1; otherwise the modifiers decide, or 0 when there are none.
        info->noGenColProcessing = r.clientWord == 0 ? 1 : (d->modifiers ? d->modifiers->generatedOverride() : 0);
        if (!(r.partitioned && (r.mode == 1 || r.mode == 4))) {
            int32_t turnedOff = 0;
            const int rc = sqluTurnOffConstraints(agent, d->table, info, r.parms, r.operation, d->action, &turnedOff,
                                                  constraintCa, ca);
            // The constraint call reports through two channels, so a negative sqlcode counts as
            // failure even when rc is 0.
            if (rc != 0 || constraintCa->sqlcode < 0)
                return fail("Error dealing with constraints.", rc ? rc : constraintCa->sqlcode, __LINE__);
            // Turning the constraints off changes the table's state, so the table information is
            // acquired again before the rest of the catalog is read.
            if (turnedOff) {
                info->constraintsTurnedOff = 1;
                if (int re = info->reacquireTableInfo(agent, ca))
                    return fail("Error re-acquiring table info.", re, __LINE__);
            }
        }
        if (!partitionedInstance || r.operation != SQLU_OPERATION_LOAD) {
            const char* useTs = r.parms && r.parms->options ? r.parms->options->h.useTablespace : nullptr;
            if (int rc = sqluGetCatalogInfo(info, agent, d->table, context->engineTable, r.partitioned, useTs, d, ca))
                return fail("Error retrieving remaining catalog info.", rc, __LINE__);
            break;
        }
        // Under the coordinator no sub-agent is started; only the checks remain.
        if (context->flags & SQLU_CONTEXT_FROM_COORDINATOR) {
            if (int rc = partitionedChecks(r, info, ca)) return rc;
            break;
        }
        int code = subAgent ? subAgent(first, info, subAgentContext) : sqlusCoordCatalogSA(first, info, nullptr);
        const int32_t st = info->failedNodeStatus;
        bool recover = false;
        // Status 2 ends the step without a retry, whatever the node lists say.
        if (st == 2) {
            (void)sqluReportErrToDiag("Unrecoverable error detected", code, st, __LINE__, SQLU_CATALOG_SOURCE);
            return code;
        }
        // A node failure makes the next attempt start afresh, request objects included, because
        // first goes back to 1.
        if (st == 1 && code != 0) {
            (void)sqluReportErrToDiag("Recovering from node failure", code, 0, __LINE__, SQLU_CATALOG_SOURCE);
            context->retry = 0;
            first = 1;
            recover = true;
        } else if (code != 0) {
            (void)sqluReportErrToDiag("Unrecoverable error detected", code, st, __LINE__, SQLU_CATALOG_SOURCE);
            return code;
        } else {
            // Status 3 lets sqluPublishNodeMasks rebuild the target mask from the node lists, as
            // status 0 does; with 1 or 2 it keeps the mask.
            if (st != 0) info->failedNodeStatus = 3;
            if (anyResult(info->loadNodes, true) || anyResult(info->partitioningNodes, true)) {
                // A retry makes sense only if something is left to run on: at least one load node
                // without an error and, where there are partitioning nodes, one of those too. If
                // load nodes 0 and 1 succeed and 2 fails, the step recovers; if all three fail, it
                // ends with the request's own error or -6555.
                if (anyResult(info->loadNodes, false) &&
                    (!info->partitioningNodes || anyResult(info->partitioningNodes, false))) {
                    first = 0;
                    recover = true;
                } else {
                    const int rc = d->requestSqlca.sqlcode < 0 ? d->requestSqlca.sqlcode : -6555;
                    return fail("Error during processing of catalog sub-agent.", rc, __LINE__);
                }
            }
        }
        // Only failureHandling 0 and 2 allow a retry. With other values a node failure ends the
        // step through its code just below, while after partial errors code is 0 and ca->sqlcode
        // decides.
        if (recover && r.mpp && r.mpp->failureHandling != 0 && r.mpp->failureHandling != 2) recover = false;
        if (!recover) {
            if (code != 0 || ca->sqlcode < 0)
                return fail("Error during processing of catalog sub-agent.", code ? code : ca->sqlcode, __LINE__);
            if (int rc = partitionedChecks(r, info, ca)) return rc;
            break;
        }
        // Recovery: publish, roll back (a node failure there is none), take
        // the failed nodes out of the target and try again.
        (void)sqluPublishCatalogResult(agent, d, info, r.mpp, context, ca);
        sqlca rollback{};
        code = sqluPublishNodeMasks(agent, d, info, context);
        uint32_t out = 0;
        const int reason = sqluv_rollback(agent, &out, &rollback, 0);
        // -1229 is what a rollback reports when a node has failed, which is expected at this
        // point, so the attempt goes on.
        if (rollback.sqlcode == -1229) {
            code = 0;
        } else if (rollback.sqlcode < 0 || code != 0) {
            (void)sqluReportErrToDiag("Rollback err", code, reason, __LINE__, SQLU_CATALOG_SOURCE);
            (void)sqluLogErrData("Rollback sqlca", &rollback, sizeof rollback, 2);
            if (code == 0) code = rollback.sqlcode;
        }
        // Cleared only after the publishing above, which copies node errors only while ca holds a
        // nonzero code.
        sqloinca(ca);
        sqloinca(&d->requestSqlca);
        const int left = info->removeFailedFromMask(context->targetNodes, 1);
        // A rollback error takes precedence over what removing the failed nodes returned.
        if (code != 0) return code;
        if (left != 0) return left;
        context->retry = 0;
        // The rollback ended the unit of work, so the next attempt needs a new number.
        if (partitionedInstance && agent && agent->application) sqluNextUnitOfWork(agent);
    }
    if (int rc = sqluCheckLoadOptions(info, d, ca)) return rc;
    // The same two conditions guard setUpObjects, whose first pass has run by now, so codePages
    // and modifiers exist below this line.
    if (r.operation != SQLU_OPERATION_LOAD || context->engineTable) return 0;
    if (int rc = info->setSpecialRegisters(agent, d->codePages, ca))
        return fail("Error setting up special register vals.", rc, __LINE__);
    const struct sqlchar* columns = r.parms ? r.parms->insertColumnList : nullptr;
    if (int rc = info->buildLoadColumnList(agent, columns, d->modifiers, ca))
        return fail("Error parsing tcolstrg.", rc, __LINE__);
    const char fileType = r.parms ? r.parms->fileType : 0;
    // These two file types read from a cursor. The cross object made here is what mapKeys later
    // tests, so this must come before it.
    if ((fileType == '5' || fileType == '6') && d->action != 'T') {
        if (!d->cross && d->createCross() != 0) return noMemory("Error allocating crossloader object.", ca, __LINE__);
        const int rc = d->cross->init(d->pool(), d, agent, ca);
        if (rc != 0 || ca->sqlcode < 0)
            return fail("Error initializing crossloader object.", rc ? rc : ca->sqlcode, __LINE__);
        const bool onePartition = r.mode == 2 && !d->requestWordD;
        // Locator columns add flag 0x200 when 0x80 or 0x400 is set: 0x82 becomes 0x282. The low
        // four bits do not change, so r.mode stays valid.
        if (r.partitioned && !onePartition && (r.mpp->mode & (0x80 | 0x400)) && d->cross->locatorColumns > 0)
            r.mpp->mode |= 0x200;
    }
    if (!r.partitioned) return 0;
    return mapKeys(r, info, ca);
}

}  // namespace

// The caller must make sure that the agent has an application, as nothing is tested here. The
// application's number is advanced first and then copied to the agent, so the two agree.
void sqluNextUnitOfWork(sqle_agent_privatecb* agent) {
    // The numbers name the units of every partition: one that wrapped would
    // name an earlier unit.
    if (++agent->application->unitOfWorkNumber == 0) sqle_panic("unit of work number wrapped");
    agent->unitOfWorkNumber = agent->application->unitOfWorkNumber;
    agent->flags &= ~0x4u;
}

// The result is published after success and failure alike, provided the load nodes are known. A
// publishing error is returned only when the step itself succeeded, so it never hides the step's
// error.
int sqluCatalog(sqle_agent_privatecb* agent, LdReqDesc* request, sqluCatalogContext* context,
                sqluCatalogSubAgent subAgent, void* subAgentContext, sqluTableInfo* info, sqlca* constraintCa,
                sqlca* ca) {
    const Request r = viewOf(request);
    if (sqluCatPartitionedInstance() && r.operation == SQLU_OPERATION_LOAD &&
        !(context->flags & SQLU_CONTEXT_FROM_COORDINATOR)) {
        memset(context->targetNodes, 0, sizeof context->targetNodes);
        // The list ends at its first negative entry: {0, 1, 5, -1} sets three nodes. When the
        // coordinator supplied the context, its mask is left as it came.
        for (int i = 0; sqlz_krcbp && i <= SQLZ_MAX_NODES && sqlz_krcbp->nodeList[i] >= 0; ++i)
            sqluNodeSetInMask(context->targetNodes, sqlz_krcbp->nodeList[i]);
    }
    int rc = catalogSteps(agent, r, context, subAgent, subAgentContext, info, constraintCa, ca);
    if (info->loadNodes) {
        const int published = sqluPublishCatalogResult(agent, request, info, r.mpp, context, ca);
        if (rc == 0) rc = published;
    }
    return rc;
}

// ------------------------------------------------------------ constraints

int sqluTurnOffConstraints(sqle_agent_privatecb* agent, const char* table, const sqluTableInfo* info,
                           const sqluLoadParms* parms, int32_t operation, char action, int32_t* turnedOff,
                           sqlca* constraintCa, sqlca* ca) {
    *turnedOff = 0;
    const int32_t s = info->constraintStatus;
    // The low 12 bits say which constraints there are; higher bits qualify them. 0x2000004 gives k
    // = 4, while 0x2000000 alone gives 0 and returns with nothing done.
    const int32_t k = s & 0xFFF;
    const bool loading = agent ? agent->utilityState == 0 : true;
    // Also left alone: an agent whose utilityState is not 0, operations other than a load, action
    // code 4 and action 'A'.
    if (k == 0 || !loading || operation != SQLU_OPERATION_LOAD || !parms || parms->actionCode == 4 || action == 'A')
        return 0;
    const uint16_t w1 = parms->options ? parms->options->h.constraint1 : 0;
    const uint16_t w2 = parms->options ? parms->options->h.constraint2 : 0;
    int rc = 0;
    // This combination is refused before any catalog change; the shared error exit below fills the
    // sqlca.
    if ((s & 0x2000000) && w1 == 1) {
        rc = -3340;
    } else {
        // Three cases need no change: an insert where 0x20 is the only constraint, certain option
        // and status pairs when constraint2 is 0, and a table whose only constraint is 4 while
        // generated columns are processed. With s = 0x24 and action 'I', k matches neither 0x20
        // nor 4, so the constraints are turned off.
        const bool skip = (action == 'I' && k == 0x20) ||
                          (w2 == 0 && !(s & 0xFFF000) &&
                           (((s & 0x2000000) && w1 == 0) || ((s & 0x1000000) && w1 == 1))) ||
                          (k == 4 && info->noGenColProcessing == 0);
        if (!skip) {
            sqlr_name user{}, schema{}, name{};
            // The length is capped at the buffer size and stored beside the data, so no terminator
            // is needed.
            const size_t ul = table ? strnlen(table, sizeof user.data) : 0;
            user.length = uint16_t(ul);
            memcpy(user.data, table, ul);
            schema.length = uint16_t(info->realSchemaLen);
            memcpy(schema.data, info->realSchema, size_t(info->realSchemaLen));
            name.length = uint16_t(info->realTableNameLen);
            memcpy(name.data, info->realTableName, size_t(info->realTableNameLen));
            rc = sqlr_turnoff_constr(agent, &user, &schema, &name, action, w1, w2, constraintCa);
            if (rc != 0) {
                (void)sqluReportErrToDiag("Unable to put table into check pending", rc, constraintCa->sqlcode,
                                          __LINE__, SQLU_CATALOG_SOURCE);
            } else {
                *turnedOff = 1;
                // Reached when bit 0x4 comes with other constraints or was not skipped above; the
                // generated-column check state then has to be recorded separately.
                if ((s & 0x4) && info->noGenColProcessing == 0) {
                    const int gen = sqlrLoadSetConstCheckedGen(agent, &name, &schema, info->tableKind2);
                    if (gen != 0)
                        rc = sqluCatRule(agent, ca, "SQLUCONS", gen, "Error updating CONST_CHECKED[gen].",
                                         SQLU_CATALOG_SOURCE, __LINE__);
                }
            }
        }
    }
    // Common exit for errors. The sqlca gets -3340 or -3219, while the return value is the
    // original rc, so the two can differ; -3219 is returned only when rc is 0 and constraintCa
    // alone shows the error.
    if (rc != 0 || constraintCa->sqlcode < 0) {
        if (rc == -3340)
            (void)sqluCatSqlca(ca, -3340, "SQLUDWCO", {"3"});
        else
            ca->sqlcode = -3219;
        (void)sqluReportErrToDiag("Failed to turn off constraints.", rc, ca->sqlcode, __LINE__, SQLU_CATALOG_SOURCE);
        return rc ? rc : -3219;
    }
    return 0;
}

// ------------------------------------------------------------- publishing

namespace {

constexpr int kCatalogRegion = 0, kPartitioningRegion = 2, kLoadRegion = 3;
constexpr uint32_t kErrorPresent = 0x20;

// The caller's array must have room for the whole list, as no bound is checked. A null list gives
// 0.
uint32_t listOf(const sqluNodeArray* list, int16_t* out) {
    uint32_t n = 0;
    for (int32_t i = 0; list && i < list->count(); ++i) out[n++] = int16_t(list->nodeAt(i));
    return n;
}

}  // namespace

int sqluPublishNodeMasks(sqle_agent_privatecb* agent, LdReqDesc* request, sqluTableInfo* info,
                         sqluCatalogContext* context) {
    // After a node failure or an unrecoverable error (status 1 or 2) the node lists may be
    // incomplete, so the mask is not rebuilt from them.
    if (info->failedNodeStatus == 0 || info->failedNodeStatus == 3) {
        memset(context->targetNodes, 0, sizeof context->targetNodes);
        // This node and the request's home node are targets even if they hold no part of the
        // table.
        sqluNodeSetInMask(context->targetNodes, ownNode());
        sqluNodeSetInMask(context->targetNodes, request->homeNode);
        if (info->loadNodes) info->loadNodes->toMask(context->targetNodes);
        if (info->partitioningNodes) info->partitioningNodes->toMask(context->targetNodes);
    }
    SQLU_PARTITION_AREA* area = nullptr;
    if (int rc = sqluGetCatalogWorkArea(&area)) return rc;
    // The roles point into these arrays, so lists has to live until sqluCatalogSetEntry returns.
    sqluPartitionRoleLists lists;
    const SQLU_PARTITION_ROLES roles = sqluPartitionRolesOf(request, info, &lists);
    // Errors of the area call stay out of the caller's sqlca; only the return code gets through.
    sqlca scratch{};
    return sqluCatalogSetEntry(area, &roles, agent, &scratch);
}

// The result borrows from its arguments: the list pointers refer to lists, the table name to the
// request. Both must outlive it.
SQLU_PARTITION_ROLES sqluPartitionRolesOf(const LdReqDesc* request, const sqluTableInfo* info,
                                          sqluPartitionRoleLists* lists) {
    SQLU_PARTITION_ROLES roles{};
    roles.partition = ownNode();
    roles.firstList = lists->partitioning;
    roles.firstCount = listOf(info->partitioningNodes, lists->partitioning);
    roles.secondList = lists->loads;
    roles.secondCount = listOf(info->loadNodes, lists->loads);
    roles.tableName = request->table;
    return roles;
}

void sqluCopyNodeErrors(SQLU_AREA_SECTION* region, const sqluNodeArray* list) {
    // Also covers a null list, for which anyResult is false, so the loop can use list directly.
    // Without a failing node the region is not touched.
    if (!anyResult(list, true)) return;
    for (int32_t i = 0; i < list->count(); ++i) {
        const int32_t node = list->nodeAt(i);
        const sqluNodeDetail* d = list->detail(node);
        // The node number indexes the region's entries, so numbers outside the area are passed
        // over.
        if (!d || node < 0 || node >= SQLU_AREA_PARTITIONS) continue;
        region->entries[node].ca = d->ca;
        region->entries[node].flags |= kErrorPresent;
    }
}

int sqluPublishCatalogResult(sqle_agent_privatecb* agent, LdReqDesc* request, sqluTableInfo* info,
                             const sqluMppLoadInput* input, sqluCatalogContext* context, sqlca* ca) {
    const int rc = sqluPublishNodeMasks(agent, request, info, context);
    SQLU_PARTITION_AREA* area = nullptr;
    const int got = sqluGetCatalogWorkArea(&area);
    // Without the area there is nowhere to write. The mask error is returned first, then a
    // negative code from this call; a positive one counts as success.
    if (got != 0) return rc ? rc : (got < 0 ? got : 0);
    // Any nonzero code, warnings included, causes the nodes' results to be copied. With 0 in ca
    // they are not, even if a node list holds errors.
    if (ca->sqlcode != 0) {
        if (info->loadNodes) sqluCopyNodeErrors(&area->sections[kLoadRegion], info->loadNodes);
        if (info->partitioningNodes) sqluCopyNodeErrors(&area->sections[kPartitioningRegion], info->partitioningNodes);
    }
    // The catalog node's error does not depend on ca: it needs mode flag 0x80, a nonzero code and
    // a node number within the area.
    if (input && (input->mode & 0x80) && info->catalogSqlca.sqlcode != 0 && info->catalogNode >= 0 &&
        info->catalogNode < SQLU_AREA_PARTITIONS) {
        SQLU_PARTITION_ENTRY& e = area->sections[kCatalogRegion].entries[info->catalogNode];
        e.ca = info->catalogSqlca;
        e.flags |= kErrorPresent;
    }
    return rc;
}
