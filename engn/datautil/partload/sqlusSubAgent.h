// The base of every sub-agent of a partitioned load: one per request that
// reaches a node, built in its own pool by the dispatcher, run, replied and
// finished by the router. A kind derives from it, gives its request and
// reply sections and its run, and starts with commonInit.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqlk.h"
#include "sqlofile.h"
#include "sqlomem.h"

struct sqle_agent_privatecb;
struct sqlrr_cb;
struct SQLO_STATIC_DATA;
class sqlusBDSChannel;
class sqluCSection;

// The request codes of the coordinator's requests.
#define SQLUS_REQUEST_CATALOG SQLKD_REQUEST_LOAD_COORDINATED
#define SQLUS_REQUEST_SUBAGENT SQLKD_REQUEST_LOAD_SUBAGENT
#define SQLUS_REQUEST_INIT SQLKD_REQUEST_LOAD_PARTITION
#define SQLUS_THREAD_NAME_SIZE 33

class sqlusSubAgent {
public:
    sqlusSubAgent() = default;
    virtual ~sqlusSubAgent() = default;
    sqlusSubAgent(const sqlusSubAgent&) = delete;
    sqlusSubAgent& operator=(const sqlusSubAgent&) = delete;

    // Slot 1: the kind's work (the base does nothing).
    virtual int run() { return 0; }
    // Slot 2, shared by every kind: the sqlca as the reply header, the reply
    // section in mode 9, the reply completed.
    virtual int sendReply();
    // Slot 3: what init took given back (the base: the channel and the
    // message file).
    virtual int finish();
    // The load running under this sub-agent learned the port its input
    // arrives on: a kind that takes its input that way sends it as its
    // start reply. The base has no such input: -901.
    virtual int portReply(int32_t port);

    // The start every kind shares: the thread name (at most 32 characters),
    // pool, static data and agent; the channel on the agent's transport
    // block with its reply blocks; the object as the thread's current
    // sub-agent; the request section received (mode 6, none when null) and
    // the reply section set up and marked.
    int commonInit(const char* threadName, SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, sqluCSection* request,
                   sqluCSection* reply);
    // Ends the sections and the channel (the first failure, the sections'
    // before the channel's), closes the message file, clears the thread's
    // current sub-agent.
    int commonFinish(sqluCSection* request);

    // Whether init completed: the router's mark of a whole sub-agent.
    bool complete() const { return replySection != nullptr; }

    SQLO_MEM_POOL pool = nullptr;
    int32_t initialised = 0;
    SQLO_STATIC_DATA* staticData = nullptr;
    sqle_agent_privatecb* agent = nullptr;
    sqlusBDSChannel* channel = nullptr;
    int32_t result = 0;
    sqlca ca = {};
    char threadName[SQLUS_THREAD_NAME_SIZE] = {};
    SQLO_FHANDLE messageFile = -1;
    int32_t messageFileOpen = 0;
    sqluCSection* replySection = nullptr;
};

// The error reply of a request for which no complete sub-agent exists: the
// sqlca in the reply header and one 32-bit 0 as its data, so that the
// requester's reply sections take nothing further.
int sqlusSendErrorReply(sqle_agent_privatecb* agent, const sqlca* ca);
// The sub-agent factory: prepares the agent's relational control block,
// receives the sub-request type and the coordinator's load id, and builds
// the kind's sub-agent in `pool`: 0 with *subAgent (null for a pair it
// rejects), or a code.
int sqlusDispatchSubRequest(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, uint32_t requestCode,
                            sqlusSubAgent** subAgent);
// The registry variable `number` of the engine: 0 with its text, or
// 0x070F00B8 when it is not set.
int sqlusGetEnv(int number, const char** text);
// The agent's relational control block set up for work of `kind` (a load
// sub-agent's is 2): its links, the mode of registry variable 248 (1, 2 or
// 5 by its first character, else 0), the small fields, the list object.
int sqlusRefreshRdsCb(sqle_agent_privatecb* agent, sqlrr_cb* cb, sqlca* ca, uint32_t kind);
// The dispatcher's first step: what the previous sub-agent left in the
// agent's relational control block released (procedure pointers, sequence
// state, held blocks, authorisation information, in that order), its
// working part cleared, then sqlusRefreshRdsCb and the globals' refresh.
int sqlusRefreshAgentForLoad(sqle_agent_privatecb* agent, sqlrr_cb* cb, sqlca* ca);
