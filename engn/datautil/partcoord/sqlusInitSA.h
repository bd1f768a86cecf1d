// The init sub-agent ("kvtlinit", request 0x8000003A sub-request 6): on
// each node of a partitioned load, before the load starts, it checks that
// the load may run there: the load authority over a table left waiting
// for a restart, the input files, the lock that keeps a second load of the
// table from partitioning or pre-partitioning on the same node, the dump
// file; its reply says which resources it obtained.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlca.h"
#include "sqlomem.h"
#include "sqluCSection.h"
#include "sqlusReplyDescs.h"
#include "sqlusSubAgent.h"

class LdReqDesc;
class sqluCSectionLink;
struct sqle_agent_privatecb;
struct sqlusSubAgentKind;

#define SQLUS_SUB_INIT 6
// The resources one init request asks for (exactly one of them).
#define SQLUS_RESOURCE_LOADING 0x1u
#define SQLUS_RESOURCE_PARTITIONING 0x2u
#define SQLUS_RESOURCE_PREPART 0x4u
#define SQLUS_RC_LOAD_RUNNING (-2038)
#define SQLUS_RC_NO_LOAD_AUTHORITY (-551)

#define SQLUS_RC_INPUT_FILE (-3025)
#define SQLUS_INIT_PROBE "SQLUSINI"
#define SQLUS_NODE_SUFFIX_BYTES 5  // ".%03d"

// Every input name checked: its attributes read (a name that cannot be
// looked at: "Error Opening data file"), a folder refused ("Input media is
// a directory"), a regular file opened for reading, never created nor
// followed through a link, and closed again ("Error Opening data file",
// "Error Accessing data file"); pipes and devices are not opened. 0, or
// -3025 with the name as the token in `ca`. The names are taken as they
// are: no shell, no pattern.
int sqlusAllFilesOpenable(const char* const* names, int32_t count, struct sqlca* ca);

// Whether the input names get the node's suffix: a load that neither
// partitions nor reads its input itself (no phase 0x40, 0x80, 0x400), is
// not single-stream and whose action code is not 4, 6 or 8 (nor 5 while
// the options' status character is not 'L').
bool sqlusNeedsPartitionSuffix(uint16_t flagsWord, bool singleStream, int32_t actionCode, char optionsStatus);
// `name` with "." and the node in three digits ("%s.%03d") into `out`: 0,
// or -3025 when it does not fit `room`.
int sqlusAddPartitionSuffix(const char* name, int32_t node, char* out, size_t room);

// The init request: the load request (a child created on receipt), the
// resource bits and the node the load was issued on (the load request's
// own record of it does not travel).
class sqlusInitReqDesc final : public sqluCSection {
public:
    int iInitMembers(SQLO_MEM_POOL pool) override;
    void iResetMembers() override { resources = 0, homeNode = 0; }
    int iAddPart1(sqluSectionEntryList* list) override {
        if (int rc = addEntry(list, 4, &resources)) return rc;
        return addEntry(list, 4, &homeNode);
    }
    LdReqDesc* loadRequest = nullptr;
    uint32_t resources = 0;
    int32_t homeNode = 0;

private:
    sqluCSectionLink* m_link = nullptr;
};

class sqlusInitSA final : public sqlusSubAgent {
public:
    int run() override;
    int finish() override;
    sqlusInitReqDesc request;
    sqlusInitReplyDesc reply;
    // The lock of the partitioning (2) or pre-partitioning (4) resource this
    // run holds, so that a later step that fails gives it back.
    uint32_t heldResource = 0;
};

// The kind's factory in the router's kind table.
int sqlusInitSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                       sqlusSubAgent** subAgent);

// Locks the table's partitioning (2, lock kind 'n') or pre-partitioning (4,
// 'N') resource on the agent's node and holds it: 0, -3012 for another
// type, or -2038 (the lock result as its token in `ca`) when another load
// of the table has it here. Such a load is refused at once, never waited
// for.
int sqlusLockLoadResource(sqle_agent_privatecb* agent, const LdReqDesc* request, uint32_t type, struct sqlca* ca);
// Gives the lock of sqlusLockLoadResource back: 0 or the engine's code.
int sqlusReleaseLoadResource(sqle_agent_privatecb* agent, const LdReqDesc* request, uint32_t type);
