// The user exit sub-agent ("kvtlurex", sub-request 11): on the
// coordinator's node it runs the user's file transfer command, which writes
// the load's input into the pipes the pre-partitioning sub-agents read,
// waits for it, and publishes its course in the load's user exit status
// block. Its final reply's sqlca carries -2038 for a command that failed
// or could not start, -3005 for one the load's interrupt ended.
#pragma once

#include <stdint.h>

#include "sqluCSection.h"
#include "sqluMediaSection.h"
#include "sqlusSmallSections.h"
#include "sqlusSubAgent.h"
#include "sqlusUserExitStatus.h"

struct sqlusSubAgentKind;

// The longest argument text a request may announce.
#define SQLUS_USEREXIT_MAX_TEXT 32768

// The request: the argument text's length, a value, the text (allocated
// and zeroed on receipt), the command as a child section (a one-entry
// list whose entry holds its path at byte 4); after these, the reference
// (sqlusCoordRefs.h) of the status block to publish in, 0 for the
// sub-agent's own.
class sqlusUserExitReq final : public sqluCTwoPartSection {
public:
    int init(SQLO_MEM_POOL pool) override;
    int iInitMembers(SQLO_MEM_POOL pool) override;
    int iTermMembers() override;
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int iPreparePart2(uint32_t flags) override;
    int iAddPart2(sqluSectionEntryList* list) override;

    // The sender's side: the text copied in, its length set; the command
    // made with `path`. 0 or a code.
    int setText(const char* text);
    int setCommand(const char* path);
    // The command's path, or null when the request holds none.
    const char* commandPath() const;

    int32_t textLength = 0;
    int32_t value = 0;
    int32_t statusRef = 0;
    char* text = nullptr;
    sqluMediaSection* command = nullptr;
    sqluCSectionLink* commandLink = nullptr;
};

class sqlusUserExitSA final : public sqlusSubAgent {
public:
    int run() override;
    int finish() override;

    sqlusUserExitReq request;
    sqlusWordSection reply;
    // Used when the request names no block of the coordinator's.
    sqlusUserExitStatus ownStatus{};
    sqlusUserExitStatus* status = nullptr;
};

// The kind's factory in the router's kind table.
int sqlusUserExitSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                           sqlusSubAgent** subAgent);
