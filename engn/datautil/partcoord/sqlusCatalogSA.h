// The catalog sub-agent ("kvtlcata", request 0x80000038 sub-request 1): on
// the catalog node, before a partitioned load starts, it completes the
// load's catalog information, checks its node lists, decides the phases
// of the load (the flags word), reserves the table's resources on every
// node involved through the init sub-agents and records the load in the
// load list. It answers with the completed load request.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqlomem.h"
#include "sqluCSection.h"
#include "sqlusSubAgent.h"

class LdReqDesc;
class sqluCSectionLink;
struct sqle_agent_privatecb;
struct sqlusSubAgentKind;

#define SQLUS_SUB_CATALOG 1

// The catalog request: the load request (a child created on receipt), the
// check flag the node checks are run with, and the node the load was
// issued on (the load request's own record of it does not travel).
class sqlusCatalogReqDesc final : public sqluCSection {
public:
    int iInitMembers(SQLO_MEM_POOL pool) override;
    void iResetMembers() override { checkFlag = homeNode = 0; }
    int iAddPart1(sqluSectionEntryList* list) override {
        if (int rc = addEntry(list, 4, &checkFlag)) return rc;
        return addEntry(list, 4, &homeNode);
    }
    LdReqDesc* loadRequest = nullptr;
    int32_t checkFlag = 0;
    int32_t homeNode = 0;

private:
    sqluCSectionLink* m_link = nullptr;
};

class sqlusCatalogSA final : public sqlusSubAgent {
public:
    int run() override;
    int finish() override;
    sqlusCatalogReqDesc request;
};

// The kind's factory in the router's kind table.
int sqlusCatalogSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                          sqlusSubAgent** subAgent);

// The resources of `type` (1 loading, 2 partitioning, 4 pre-partitioning)
// reserved on their nodes through one init request; the replies recorded
// in the catalog information's node lists. 0, -3012 for another type, or
// the first failure (the nodes' errors merged into `ca`).
int sqlusAcquireResources(sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, LdReqDesc* request, uint32_t type,
                          struct sqlca* ca);
