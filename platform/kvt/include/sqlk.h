// The inter-partition services of the engine (libkvteng.so): the transport
// that carries requests, replies and data between the nodes of an instance,
// and the partitioning hash of a key.
//
// Transport. Every node (kvtinstd, or a node thread of the test harness)
// listens beside its channel on run/node%04d.part (kvtPartNodeStart): an
// AF_UNIX SOCK_SEQPACKET socket, 0600 in the 0700 run folder, peers of the
// instance owner's uid only. A dispatched request opens one connection per
// target node, whose frames are those of tables/partframes.def. On the
// target an agent of the pool becomes a database agent of the named
// database for the application the header names (its words at 36 to 55),
// gets the connection as its transport block (agent->partTransport) and
// runs the entry of the request code: 0x80000038, 0x80000039 and
// 0x8000003A go to datautil's sqlusSubAgentRouter(agent, code) through the
// hook table, kvtPartRegisterRequest adds others. Each direction of a
// conversation is a stream of messages; a receive takes exactly the bytes
// its data array asks for (the sum of its element lengths), whatever the
// sender's split, and answers SQLKD_NO_MORE_DATA when the peer completed
// its message before that. Every call answers 0 or a code of
// tables/reasoncodes.def: SQLKD_NO_MORE_DATA, SQLKD_CONVERSATION_ENDED,
// SQLKD_INTERRUPTED (the application was interrupted while the call
// waited), SQLKD_NODE_FAILURE (the node could not be reached, or its
// conversation ended, broke or lied before the call had what it needed:
// the node is then in the application's node-failure information).
//
// Hash. A key's bucket is zlib crc32(0, key, n) & 0xFFF over the key's
// canonical bytes, the concatenation of each key column's canonical form
// in key order ("Partitioning hash" in platform/kvt/README.md gives the
// rule, which a reader can compute without this code).
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_agent_privatecb;
struct sqle_appcb;
struct sqle_dbcb;
struct sqlca;
struct SQLZ_KRCB;

#define SQLK_BUCKETS 4096
#define SQLK_NODE_MASK_BYTES 125   // one bit per node 0 to 999: node n is 0x80 >> (n % 8) of byte n / 8
#define SQLK_NODES 1000
#define SQLKD_REQUEST_HEADER_SIZE 272
#define SQLKD_REPLY_HEADER_SIZE 200
#define SQLKD_UNIQUE_ID_SIZE 28
#define SQLKD_REPLY_NODE_OFFSET 8    // u16: the replying node
#define SQLKD_REPLY_SQLCA_OFFSET 28  // its 136-byte sqlca, field by field (kvtSqlcaToBytes)
#define SQLKD_APPLICATION_ID_OFFSET 36  // the header's 20 bytes naming the application
#define SQLKD_APPLICATION_ID_SIZE 20

// The request codes that reach datautil's sub-agent router, and the interrupt's.
#define SQLKD_REQUEST_LOAD_COORDINATED 0x80000038u
#define SQLKD_REQUEST_LOAD_SUBAGENT 0x80000039u
#define SQLKD_REQUEST_LOAD_PARTITION 0x8000003Au
#define SQLKD_REQUEST_INTERRUPT 0x80000017u

// Format word 2 (target kind).
#define SQLKD_TARGET_NODE 1            // one node (word 3)
#define SQLKD_TARGET_MASK 2            // a node mask (word 6; reply mask word 7)
#define SQLKD_TARGET_ANY 0x80000002u   // a receive from whichever node of the mask (word 6) answers first

// The answers of sqleQueryInterrupt.
#define SQLE_INTERRUPT_NODE_FAILED 0x85000001u       // a node of the application failed
#define SQLE_INTERRUPT_NODE_FAILED_SOFT 0x05000002u  // (never given here; callers test it too)

// A data array: a count and {length, address} pairs, which the transport
// sends or fills in order.
typedef struct SQLKD_DATA_ELEMENT {
    uint32_t length;
    void* address;
} SQLKD_DATA_ELEMENT;
typedef struct SQLKD_DATA_ARRAY {
    uint32_t count;
    SQLKD_DATA_ELEMENT element[1];  // the first of `count`: the array holds them all
} SQLKD_DATA_ARRAY;
#define SQLKD_DATA_ARRAY_SIZE(n) \
    (offsetof(SQLKD_DATA_ARRAY, element) + (size_t)((n) ? (n) : 1) * sizeof(SQLKD_DATA_ELEMENT))

// The request/reply format block (18 words; the words that hold addresses
// are pointer-wide here). The words without a name pass through.
typedef struct sqlkdRqstRplyFmt {
    uint32_t completion;       //  0: 1 the send stays open until sqlkd_snd_complete
    uint32_t word1;
    uint32_t targetKind;       //  2: SQLKD_TARGET_*
    uint32_t targetNode;       //  3: the node (one node; a conversation's partner)
    uint32_t targetCount;      //  4
    uint32_t word5;
    uint8_t* targetMask;       //  6: 125 bytes
    uint8_t* replyMask;        //  7: 125 bytes, or null: the target mask
    void* transport;           //  8: the transport block
    void* header;              //  9: the 272-byte request header or the 200-byte reply header
    SQLKD_DATA_ARRAY* data;    // 10
    uint32_t word11, word12, word13, word14, word15, word16, word17;
} sqlkdRqstRplyFmt;

// The interrupt format (15 words, addresses pointer-wide).
typedef struct sqlkdInterruptFmt {
    uint32_t word0;            //  0: 2
    uint32_t word1;
    uint32_t count;            //  2: the nodes of the mask
    uint8_t* mask;             //  3: the nodes to interrupt
    uint8_t* sentMask;         //  4: result mask B: the nodes the message went to
    void* message;             //  5: the 272-byte interrupt message
    uint32_t word6, word7, word8, word9, word10;
    uint8_t* answeredMask;     // 11: result mask A: the nodes that answered
    void* replyArea;           // 12: 192 x count + 8 bytes: u32 answered, then per answer {u16 node, ...}
    uint32_t word13, word14;
} sqlkdInterruptFmt;

// ------------------------------------------------------------ the transport

// A requester's transport block (out), for the agent on the calling
// thread's node (`krcb`, null: the calling thread's block).
int sqlkdini(void** block, struct SQLZ_KRCB* krcb, struct sqle_agent_privatecb* agent);
// Ends the block at *address (every conversation closed); *address := null.
int sqlkdtrm(void** address, uint32_t mode);
// Closes every conversation of the block after a failed launch; the block stays.
int sqlkdCleanup(void* block, uint32_t mode);
// Dispatches the request (header word 0 = code) with the data of word 10 to
// one node or the nodes of a mask (all 125 bytes), marking them in the
// application's nodes in use. A node that cannot be reached counts as
// failed when another was; none reached: SQLKD_NODE_FAILURE.
int sqlkdDispatchRequest(sqlkdRqstRplyFmt* format, struct sqle_appcb* masterApplication);
// Completes the open send of the block's conversations.
int sqlkd_snd_complete(void* block);
// Further data of a request (every target whose send is open) or a reply.
int sqlkdSendData(sqlkdRqstRplyFmt* format);
// Data of the current message: the request's on a target; on the
// requester the reply's of the node that replied last.
int sqlkdReceiveData(sqlkdRqstRplyFmt* format);
// On a target: the reply header of word 9 and the data of word 10;
// completion per word 0.
int sqlkdSendReply(sqlkdRqstRplyFmt* format);
// On the requester: the next reply (word 2 = 1 the one node's, or
// SQLKD_TARGET_ANY the first of the nodes of mask word 6 still expected):
// its header into word 9 (the replying node at +8, its sqlca at +28) and
// the data array of word 10.
int sqlkdReceiveReply(sqlkdRqstRplyFmt* format);
// A conversation message after the reply: to node word 3 (requester) or
// the requester (target); with word 0 = 1 the message stays open for
// further sqlkdSendData until the next message or sqlkd_snd_complete. Its
// receive (from the same partner) starts at the next message.
int sqlkdConvSendMessage(sqlkdRqstRplyFmt* format);
int sqlkdConvReceiveMessage(sqlkdRqstRplyFmt* format);
// Ends the current receive (what is left of the peer's message is dropped).
int sqlkdCompleteReceive(void* block);
// A target's queue: its open send completed, no further receive.
int sqlkd_close_queue(void* block);
// Sends the interrupt message to every node of the mask; B := the nodes
// of the mask, A := those that answered INTERRUPTED (a node that could not
// be reached is in B and not in A). On a node every agent of the
// application gets the interrupt, and so does a request of it that the
// interrupt overtook. `ca` may be null.
int sqlkdInterrupt(sqlkdInterruptFmt* format, struct sqlca* ca, void* reserved);

// The 28-byte id of a new request: {u16 node, u16 0, u32 application
// handle, u64 counter, u64 time in nanoseconds, u32 0}.
int sqleBuildBDSUniqueId(struct sqle_agent_privatecb* agent, uint8_t* id);
// The interrupt state of the calling thread's agent: SQLE_INTERRUPT_NODE_FAILED
// when a node of its application failed, SQLKD_INTERRUPTED when the
// application was interrupted, else 0 (in *code). Answers 0.
int sqleQueryInterrupt(int32_t kind, uint32_t mask, int32_t wait, uint32_t* code);

// ------------------------------------------------------------ a node's side

// What a request code runs on its agent; it answers through the agent's
// transport block.
typedef int (*KVT_PART_ENTRY)(struct sqle_agent_privatecb* agent, uint32_t code);
// Registers the engine's entry of a request code (null: none): 0, or
// SQLO_CALL_FAILED for one of the router's three codes.
int kvtPartRegisterRequest(uint32_t code, KVT_PART_ENTRY entry);

// How a node finds the database a request names: open (counted) and release.
typedef struct KVT_PART_DATABASES {
    void* context;
    int (*open)(void* context, const char* name, struct sqle_dbcb** db);
    void (*release)(void* context, struct sqle_dbcb* db);
    // A request that names no database (the instance's own, as a database
    // made or dropped on every node) runs here with its transport block,
    // without an agent; null: such a request gets an error reply.
    int (*instanceRequest)(void* context, void* transport, uint32_t code);
} KVT_PART_DATABASES;
// Starts the node's transport listener for `krcb`'s node (the agents serve
// that block) of the process's instance: 0 or the socket's code.
int kvtPartNodeStart(struct SQLZ_KRCB* krcb, const KVT_PART_DATABASES* databases, void** node);
// Stops it: with `kill` every socket is closed at once, unanswered, and
// the node's agents forced off, as a killed node would leave them (the
// socket file stays); else connections end and agents finish first.
int kvtPartNodeStop(void* node, int kill);

// One call of a node on another, in one round trip over the transport: the
// request is {u32 length, bytes}, the answer the reply's sqlca and
// {u32 length, bytes}. kvtPartCall sends `request` to `node` under `code`
// for `database` (its alias; null or empty: an instance request) and gives the answer's sqlca and at most `room` of its bytes (the rest is
// dropped, *answerLength tells the whole length). Answers 0 when the node
// replied (its outcome is in `ca`), else the transport's code, which `ca`
// also gets (SQLKD_NODE_FAILURE: -1229).
int kvtPartCall(const char* database, int node, uint32_t code, const void* request, uint32_t length,
                struct sqlca* ca, void* answer, uint32_t room, uint32_t* answerLength);
// On the node: the request's bytes (SQLO_CALL_FAILED when they do not fit
// `room`) and the answer, once.
int kvtPartReceiveCall(void* transport, void* request, uint32_t room, uint32_t* length);
int kvtPartAnswerCall(void* transport, const struct sqlca* ca, const void* answer, uint32_t length);
// The instance's catalog node: the lowest node of the node file (of the
// calling thread's kernel block); whether the instance has several nodes.
int kvtPartCatalogNode(void);
int kvtPartIsPartitioned(void);

// ------------------------------------------------------------ the hash

// A key column as the hash takes it: the address of the engine's value
// (sqlz_value of sqlz.h: type, length word, flags with SQLZ_VALUE_NULL,
// code page, data address; a row value's lies 16 bytes into its
// SQLD_VALUE), the column's canonical type and length word (sqlkbcan).
typedef struct SQLK_KEY_COLUMN {
    const void* value;
    uint16_t type;
    uint16_t length;
} SQLK_KEY_COLUMN;

// The canonical type and length word of a key column of internal type
// `type` with length word `length` (a DECIMAL's: precision in the low
// byte, scale in the high one): SMALLINT and INTEGER are INTEGER of 4
// bytes, BIGINT 8, DOUBLE and REAL DOUBLE of 8, DECIMAL keeps its word,
// CHAR and VARCHAR are VARCHAR, GRAPHIC and VARGRAPHIC VARGRAPHIC of their
// length, DATE, TIME and TIMESTAMP 4, 3 and 10. SQLS_REQUEST_NOT_VALID for
// a type no key holds (LONG VARCHAR, LONG VARGRAPHIC, the LOBs, DATALINK)
// and a DECIMAL word of no valid shape.
int sqlkbcan(uint16_t type, uint16_t length, uint16_t* canonicalType, uint16_t* canonicalLength);
// The key of `count` columns: with `bytesOnly` 0 its bucket (0 to
// SQLK_BUCKETS - 1) in *bucket; with 1 its canonical bytes in `work` and
// their length in *keyLength, which the bucket call also sets. `work`
// holds at least the sum of the canonical lengths (a DECIMAL's (precision
// + 2) / 2). SQLS_REQUEST_NOT_VALID for a value that is no key (a NaN, a
// packed decimal that is not one, a DECIMAL of another shape than its
// column's, an odd-length graphic value).
int sqlkbptn(struct sqle_agent_privatecb* agent, uint32_t count, const SQLK_KEY_COLUMN* columns, uint8_t* work,
             uint32_t bytesOnly, uint32_t* bucket, uint32_t* keyLength);
// The bucket of canonical key bytes: crc32(0, bytes, length) & 0xFFF.
uint32_t sqlkbhsh(const uint8_t* bytes, uint32_t length);
// A packed DECIMAL of length word `lengthWord` as its canonical bytes
// ((precision + 2) / 2; the sign nibble 0xC, or 0xD for a negative value
// other than zero): 0 or SQLS_REQUEST_NOT_VALID. `canonical` may be `packed`.
int sqlkbcnd(const uint8_t* packed, uint16_t lengthWord, uint8_t* canonical);
// The canonical bytes of a non-null value of internal type `type` (its
// stored form; `length` its bytes, a DECIMAL's length word) into `out`:
// their number, or -1 for a value that is no key.
int32_t sqlkbenc(uint16_t type, const uint8_t* value, uint32_t length, uint8_t* out);

#ifdef __cplusplus
}  // extern "C"
#endif
