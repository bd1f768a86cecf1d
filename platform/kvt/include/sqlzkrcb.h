// The kernel control block (libkvtsys.so): what kind of instance a thread
// serves and which partition. `sqlz_krcbp` reaches the block of the calling
// thread's node: a plain process sees the block of a single-partition client;
// the process that runs an instance fills its block at start from the
// instance's settings and node file; a thread may serve another node's block
// (kvtKrcbServe), so that several nodes run as threads of one process.
#pragma once

#include <stdint.h>

#include "sqlolatch.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SQLZ_INSTANCE_CLIENT 1       // a client: no instance runs here
#define SQLZ_INSTANCE_SERVER 2       // a single-partition instance
#define SQLZ_INSTANCE_PARTITIONED 4  // a partitioned instance
#define SQLZ_MAX_NODES 1000          // node numbers 0 to 999
#define SQLZ_NODE_FOLDER_SIZE 16     // "NODE0000" and its zero
#define SQLZ_AUDIT_WORD_OFFSET 0x3330

// The EDU start values of the TCP/IP listener's managers, in a table the block points to.
typedef struct SQLZ_EDU_START_TABLE {
    int32_t connectionManager;   // the start value of a connection manager
    int32_t discoveryResponder;  // the start value of the discovery responder
} SQLZ_EDU_START_TABLE;

// The timing switch: with SQLZ_TIMING_ON a utility's call into the
// relational layer leaves the application's unit-of-work time stamped
// (SQLZ_TIMING_STAMP as well) or cleared.
#define SQLZ_TIMING_ON 0x1
#define SQLZ_TIMING_STAMP 0x2

typedef struct SQLZ_KRCB {
    int32_t instanceType;       // SQLZ_INSTANCE_*
    int16_t nodeNumber;         // the own partition
    uint16_t nodeCount;         // the partitions of the instance
    uint16_t maxNodeNumber;     // the highest node number: bit masks of nodes take maxNodeNumber / 8 + 1 bytes
    int16_t nodeList[SQLZ_MAX_NODES + 1];  // the node numbers, ended by -1
    int32_t interruptTestCount; // not 0: the interrupt test is enabled
    int32_t useSqlcode6555;     // not 0: -6555 is reported instead of -1652
    char nodeFolder[SQLZ_NODE_FOLDER_SIZE];  // the node's folder name in the instance ("NODE0000")
    uint32_t traceSwitch;       // the engine's trace is on
    uint32_t timingSwitch;      // SQLZ_TIMING_*: utilities keep the unit-of-work time of their steps
    uint32_t nameMappingSwitch; // object names are mapped
    uint32_t intraPartitionSwitch;  // intra-partition parallelism is on
    SQLO_LATCH latch;           // guards stateWord
    uint32_t stateWord;         // bit 0: new connections are refused
    uint32_t lastTimeStamp;     // the last time stamp issued (seconds), under timeStampLatch
    SQLO_LATCH timeStampLatch;
    SQLZ_EDU_START_TABLE* eduStartTable;  // points to eduStartValues
    SQLZ_EDU_START_TABLE eduStartValues;
    uint8_t reserved[11008];    // keeps the audit word at its offset
    uint32_t auditWord;         // at SQLZ_AUDIT_WORD_OFFSET: bit 0 auditing, 1 failures, 2 successes, 31 set
} SQLZ_KRCB;

// The calling thread's block.
extern __thread SQLZ_KRCB* sqlz_krcbp;

// The platform indicator of the engine: 1 would say that socket reads cannot be
// interrupted; here they can (0).
extern int32_t sqlz_platform;

// The process's own block, which the instance's start fills.
SQLZ_KRCB* kvtKrcbOfProcess(void);

// Fills `block` as a single-partition client's: node 0 of one, folder
// "NODE0000", every switch off.
void kvtKrcbInit(SQLZ_KRCB* block);

// Makes `node` (0 to 999) the block's own partition and names its folder;
// answers 0 or SQLO_CALL_FAILED.
int kvtKrcbSetNode(SQLZ_KRCB* block, int node);

// The calling thread serves `block` from now on (null: the process's own).
void kvtKrcbServe(SQLZ_KRCB* block);

#ifdef __cplusplus
static_assert(__builtin_offsetof(SQLZ_KRCB, auditWord) == SQLZ_AUDIT_WORD_OFFSET,
              "the audit word lies where its readers look");
}  // extern "C"
#endif
