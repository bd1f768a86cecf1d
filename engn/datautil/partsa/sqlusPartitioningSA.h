// The partitioning sub-agent ("kvtlpart"): takes record after record from
// its record reader, reduces the key fields to their canonical key bytes,
// hashes them to a bucket and through the map to a partition, and appends
// the record unchanged to that partition's output stream; in the analyse
// mode it only counts rows per bucket. Records it cannot place are
// rejected: counted, reported in its message file and copied to the dump
// file. At the end it writes the distribution file and, when analysing, the
// balanced output map.
#pragma once

#include <stdint.h>

#include "sqluRecordFormat.h"
#include "sqluint.h"
#include "sqlusBucketCounts.h"
#include "sqlusKeyForms.h"
#include "sqluSocket.h"
#include "sqlusBufferFormat.h"
#include "sqlusPartSAReq.h"
#include "sqlusRecordReaders.h"
#include "sqlusSubAgent.h"
#include "sqlulxmpp.h"

class sqluCMediaListIO;
class sqlusPartCacheEntry;
class sqlusRecordReader;
class sqlusPartGenCol;
class sqluTableInfo;
class LdReqDesc;
struct sqluFileTModOptions;

#define SQLUS_PARTSA_THREAD "kvtlpart"
#define SQLUS_PARTSA_MODULE "sqlusPartSA"
#define SQLUS_MODE_ANALYZE 4
#define SQLUS_PROGRESS_EVERY 50000
#define SQLUS_COUNT_CAP 4000000000ull
#define SQLUS_PARTSA_STREAM_BYTES 32768

// Rejection reasons (the first token of -27930).
#define SQLUS_REJECT_KEY 1
#define SQLUS_REJECT_INCOMPLETE 2
#define SQLUS_REJECT_EMPTY 3
#define SQLUS_REJECT_LENGTH 4
#define SQLUS_REJECT_PARTIAL 5
#define SQLUS_REJECT_GENCOL 6

#define SQLUS_MSG_REJECTED (-27930)
#define SQLUS_MSG_PROGRESS 27927
#define SQLUS_MSG_RECORD 27928
#define SQLUS_MSG_PARTITION 27929
#define SQLUS_MSG_KEY 27945
#define SQLUS_WARN_REJECTED 3107
#define SQLUS_RC_DUMPFILE (-3508)
#define SQLUS_RC_BAD_FIELD (-6044)
#define SQLUS_DUMP_TOKENS_BYTES 300
#define SQLUS_INPUT_KIND_RECORDS 52  // the input-kind word whose records carry no delimiter

// What the loop reads of the load's options.
struct sqlusPartOptions {
    uint32_t mode = 0;          // low 4 bits of the mode word; 4 analyses
    int32_t traceCount = 0;     // records traced with messages 27928, 27929, 27945
    int32_t messages = 1;       // the load wants messages in the message file
    const char* mapFile = nullptr;
    const char* distFile = nullptr;
    int32_t readableByAll = 0;  // DUMPFILEACCESSALL: the files made are 0644
    int32_t newline = 0;        // records end with a line end whatever the input kind
};

// The input-kind flags of the request.
#define SQLUS_INPUT_POSITIONAL 0x1
#define SQLUS_INPUT_DELIMITED 0x2
#define SQLUS_INPUT_CURSOR 0x40

class sqlusPartSA final : public sqlusSubAgent {
public:
    sqlusPartSA();
    // Slot 1: the handshake, the loop and the end-of-run files.
    int run() override;
    // Slot 3: everything set up given back, the sections and the channel
    // ended: 0 or the first failure.
    int finish() override;

    // The factory's set-up after the request arrived: the options, the key
    // work areas, the incoming sockets, the outgoing ones unless analysing,
    // the record reader by input kind, the output streams, the message file,
    // the dump file and generated columns. 0 or the first failure.
    int setUp();
    // The port of the incoming sockets as the start reply, the
    // coordinator's answer (its sequence names this sub-agent's blocks).
    int handshake();

    // The dump file `name` (already qualified per partition) opened with the
    // options of the dump file access check and emptied: 0, or -3508 with
    // reason 1 (open) or 3 (truncate) in the message file and the sqlca.
    int openDumpFile(const char* name, uint32_t openFlags, uint32_t mode);
    // Counts and reports one rejected record, and dumps it when there is a
    // dump file: 0 or -3508.
    int handleRejectedRow(const uint8_t* record, uint32_t length, int32_t reason);
    // Appends a record, or a piece of one, to the dump file, with the record
    // delimiter when asked and the bytes do not end with it: 0 or -3508.
    int dumpRejectedRow(const uint8_t* record, uint32_t length, bool addDelimiter);
    // The partitioning loop over the reader until the end of the data: its
    // result (4 at the end), the warning 3107 in the sqlca when records were
    // rejected.
    int partitionLoop();
    // Generated-column processing set up before the first record when the
    // table's partitioning key needs it (else genCol stays null and keys are
    // hashed from the key buffer): 0 or a code.
    int initGenCol(sqluTableInfo* info, LdReqDesc* request, const sqluFileTModOptions* modifiers);
    // What initGenCol set up ended and freed: 0 or its term's code.
    int freeGenCol();
    // The end-of-run files by mode: 0 or the files' code.
    int writeResultFiles();
    // The start report, the loop, the end-of-run files and the end report,
    // with the start and end times: 0 or the first failure.
    int runPartitioning();
    void startReport();
    void endReport();
    // The sub-agent's message (its message file when one is open).
    int message(int32_t sqlcode, int32_t count, const char* const* tokens, const char* probe);

    // The loop's inputs.
    sqlusPartOptions options;
    sqlusRecordReader* reader = nullptr;
    sqluCMediaListIO* input = nullptr;
    sqlusPartCacheEntry* keys = nullptr;  // the partitioning columns, key columns first
    uint32_t keyCount = 0;                // key columns among them
    sqlusKeyContext keyContext;
    const int16_t* map = nullptr;
    int32_t mapBytes = 0;
    int16_t node = 0;                    // the partition it runs on
    const sqluNodeArray* outputs = nullptr;  // the output partitions
    sqlusOutputIndex outputIndex;
    FormattedDataBuffer* streams = nullptr;  // one slot per output partition
    sqluCMediaListIO* outputMedia = nullptr;
    uint8_t recordDelimiter = '\n';
    uint16_t inputKindFlags = SQLUS_INPUT_DELIMITED;
    sqluRecordChars delimiters;    // the string and column delimiters of the reports
    uint8_t decimalPoint = '.';
    int32_t codePageFamily = 0;
    const char* const* keyNames = nullptr;  // per partitioning column its name (null: its number)
    int32_t inputKindWord = 0;
    uint32_t recordLength = 0;
    uint8_t* keyBuffer = nullptr;  // 3 bytes per byte of the partitioning columns' lengths
    uint32_t keyBufferBytes = 0;
    sqlusPartGenCol* genCol = nullptr;  // null: no generated columns

    // Counters and tables of the final reply.
    uint64_t recordsRead = 0;
    uint64_t rejected = 0;
    uint64_t partitioned = 0;
    uint64_t startTime = 0;
    uint64_t endTime = 0;
    sqlusBucketCounts buckets;

    SQLU_SUBAGENT_MSGFILE msgFile = {};
    SQLO_FHANDLE dumpFile = -1;
    int32_t dumpFileOpen = 0;
    char dumpName[SQLU_NAME_SIZE] = {};
    int32_t lastDumped = -1;  // the last byte written to the dump file

    // What the kind owns.
    sqlusPartSAReq request;
    sqlusPartSARep reply;
    sqluSocket sockets;     // incoming
    sqluSocket outSockets;  // to the output partitions
    FormattedDataBuffer ownStreams;

private:
    int keyBytes(uint32_t* keyLength, int32_t* refused);
    int placeRecord(const uint8_t* record, uint32_t length, bool continues, int16_t partition);
    int rejectInPieces(const uint8_t* record, uint32_t length, int32_t reason);
    int openMessageFile();
    int setUpReader();
    int releaseKind();
    sqlusDelimitedReader delimitedReader;
    sqlusPositionalReader positionalReader;
    sqlusPositionalNewlineReader lineReader;
    sqlulxldmppRowReader cursorReader;  // a cursor's transfer rows
    sqlusRecordBuffer* readerBuffer = nullptr;
    int32_t streamsAllocated = 0;
    int32_t workAreasOwned = 0;
    int computeGenerated(uint32_t* bucket, int16_t* partition, int32_t* refused);
    int nextPiece(const uint8_t** piece, uint32_t* length, bool* last);
    void reportRejected(int32_t reason);
    void traceKey(uint32_t index, const sqlusPartCacheEntry& key);
    int dumpFailure(const char* text, int rc);
};

struct sqlusSubAgentKind;
// The kind's factory in the router's kind table.
int sqlusPartSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                       sqlusSubAgent** subAgent);
