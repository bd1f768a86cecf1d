// The read-file sub-agent ("kvtlrdfl", sub-request 8): on one node it reads
// back a piece of a file a load left there (the load's message file or one
// of its temporary files) for a load query on another node. The file is
// always named from the table's ids on this node (the load's location file
// or its temporary path); the path the request carries is never opened.
#pragma once

#include <stdint.h>

#include "sqluCSection.h"
#include "sqluint.h"
#include "sqlusSubAgent.h"

struct sqlusSubAgentKind;

#define SQLUS_SUB_RESTART_STATE 2
#define SQLUS_SUB_READ_FILE 8
#define SQLUS_SUB_LQ_CLEANUP 9
#define SQLUS_RF_PATH_SIZE 260
// A read of more is cut to this; the requester reads a file in pieces.
#define SQLUS_RF_MAX_READ (1u << 20)
#define SQLUS_RF_INFO_WORDS (SQLU_LOAD_PROGRESS_SIZE / 4)
// The read-file kinds.
#define SQLUS_RF_COORD 1
#define SQLUS_RF_PREP 2
#define SQLUS_RF_PART 3
#define SQLUS_RF_MSG 4
#define SQLUS_RF_LOAD 5
// The number a load query passes with its requests.
#define SQLUS_RF_QUERY_NUMBER 27200

class sqlusReadFileRequest final : public sqluCSection {
public:
    int init(SQLO_MEM_POOL pool) override;
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    // The read length this node serves: the requested one, at most 1 MiB.
    uint32_t servedLength() const { return length < SQLUS_RF_MAX_READ ? length : SQLUS_RF_MAX_READ; }

    SQLO_MEM_POOL memoryPool = nullptr;
    int32_t marker = 0;
    char path[SQLUS_RF_PATH_SIZE] = {};
    uint64_t offset = 0;
    uint32_t length = 0;
    uint16_t number = 0;
    uint32_t poolId = 0;
    uint32_t objectId = 0;
    uint32_t fileKind = 0;
};

// Part 1: the bytes read, the load query information (eighteen words, each
// its own member), the table state; part 2: the bytes. A receiver takes at
// most 1 MiB, into the buffer given with useBuffer when it is large enough.
class sqlusReadFileReply final : public sqluCTwoPartSection {
public:
    int init(SQLO_MEM_POOL pool) override;
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int iPreparePart2(uint32_t flags) override;
    int iAddPart2(sqluSectionEntryList* list) override;
    void useBuffer(uint8_t* buffer, uint32_t capacity) {
        data = buffer;
        dataCapacity = capacity;
    }

    SQLO_MEM_POOL memoryPool = nullptr;
    int32_t marker = 0;
    uint32_t bytesRead = 0;
    uint32_t info[SQLUS_RF_INFO_WORDS] = {};
    uint32_t tableState = 0;
    uint8_t* data = nullptr;
    uint32_t dataCapacity = 0;
};

class sqlusReadFileSA final : public sqlusSubAgent {
public:
    // The start: thread name, channel, reply blocks, the object in the
    // thread's load control block, the request, the reply's buffer of the
    // served length. 0 or the first failure.
    int start(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const char* name);
    int run() override;
    int finish() override;

    sqlusReadFileRequest request;
    sqlusReadFileReply reply;

private:
    // The file's name for the request's kind: 0, 1 when there is nothing
    // to read (no load on the table here), or a code.
    int fileName(char* name);
    int readAt(const char* name);
    uint8_t* m_buffer = nullptr;
};

int sqlusReadFileSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                           sqlusSubAgent** subAgent);
