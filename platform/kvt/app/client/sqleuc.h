// The client layer's records (libkvtapp.so), shared with the JDBC natives
// (libjdbcnative.so): the connection record that the natives make and hand
// to the layer, the layer's own blocks that the natives read and write
// (interface block, connection attributes, client interface, reply state,
// communication manager), and the two records built byte by byte for one
// call: the target record of a remote connect and the section record of a
// reply parse. Both sides are ours: the records hold native pointers and
// only the fields either side uses, except the target and section records,
// whose bytes are fixed (static_asserts below).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sqlca.h"

struct sqleuc_comm;     // the layer's transport of one connection (clientcomm.h)
struct SQLEUC_IFBLOCK;
struct SQLEUC_UCINTFC;

// The states of a connection record.
enum : uint32_t { SQLEUC_DISCONNECTED = 1, SQLEUC_CONNECTED = 2, SQLEUC_FAILED = 4 };

// What a thread's current context holds for the client layer: the record
// that the thread's static data names (clientRecord) or, on a thread
// without static data (a Java thread), the layer's record of the thread.
struct SQLEUC_THREAD {
    SQLEUC_UCINTFC* currentClientInterface = nullptr;  // the client interface calls act on
    SQLEUC_IFBLOCK* currentInterfaceBlock = nullptr;   // the interface block of the context
    void* connectionValue = nullptr;   // what a client interface's connection word gets at binding
    uint32_t contextFlags = 0x10000;   // without 0x10000 the master context is attached first
};

// A context of the client layer, owned by the attributes of its interface block.
inline constexpr uint32_t SQLEUC_CTX_OWNED = 0x8000000;  // owned by one thread
struct SQLEUC_CONTEXT {
    uint32_t flags = 0;
    uint64_t ownerThread = 0;  // the owning thread's id, with SQLEUC_CTX_OWNED
};

// The record of the server's side of the connection that the communication
// manager names; the server flag goes to Java.
struct SQLEUC_SERVER {
    uint8_t serverFlag = 0;
};
struct SQLEUC_CMNMGR {
    SQLEUC_SERVER* server = nullptr;
};

// A section descriptor of the reply state: words 0 to 20 by their offsets
// (16 the kind, 20 its flags).
struct SQLEUC_SECTION_DESC {
    uint32_t word0 = 0, word4 = 0, word8 = 0, word12 = 0, kind = 0, flags = 0;
    // What the parser found: the reply's code point and its objects.
    uint16_t codePoint = 0;
    int32_t sqlcode = 0;
    uint32_t rows = 0;
};

// A request or send descriptor: its buffer and the bytes waiting in it.
struct SQLEUC_BUFFER_DESC {
    char* start = nullptr;
    uint32_t waiting = 0;
};

// The reply state of a client interface.
struct SQLEUC_REPLY {
    uint32_t contextWord = 0;  // attributes 9 and 10 of a stored-procedure connection
    uint16_t level20 = 0, level22 = 0, level24 = 0, level26 = 0, level28 = 0, level30 = 0, level32 = 0,
             level34 = 0, level36 = 0;
    uint32_t flags = 0;  // bit 8, else 2, else 4 chooses where level20 goes
    uint32_t word568 = 0;
    SQLEUC_SECTION_DESC* defaultDescriptor = nullptr;
    unsigned char replyArea[120] = {};
    uint32_t word580 = 0;
    SQLEUC_SECTION_DESC* currentDescriptor = nullptr;
    uint8_t keepFlag = 0;
    uint32_t attributeWord716 = 0;
    uint32_t word720 = 0;
    uint16_t replyCodePages[3] = {};
    SQLEUC_CMNMGR* cmnMgrSlot = nullptr;  // its address is pCmnMgr_ (as a handle)
    uint32_t word792 = 0;
    SQLEUC_BUFFER_DESC* requestDescriptor = nullptr;
    uint32_t bookkeeping[6] = {};  // 1000, 1004, 1008, 1012, 1032, 1044
    char* requestStart = nullptr;  // 1020
    uint32_t word1036 = 0;
    char* replyBuffer = nullptr;   // the reply bytes for the parser
    uint32_t replyBufferSize = 0;
    char* replyPosition = nullptr;
    uint32_t word1072 = 0, word1080 = 0;
    uint32_t replyLength = 0, replyLength2 = 0;
    uint8_t byte1101 = 0;
};

// The cancel routine of a client interface's callback table.
struct SQLEUC_CALLBACKS {
    int (*cancel)(SQLEUC_UCINTFC* intfc) = nullptr;
};
typedef int (*SQLEUC_CALLBACK)(SQLEUC_UCINTFC* intfc);

// The client interface UCintfc.
struct SQLEUC_UCINTFC {
    SQLEUC_IFBLOCK* interfaceBlock = nullptr;
    struct sqlca* sqlcaAddress = nullptr;
    void* sectionAddress = nullptr;  // the section record during a reply parse
    void* connectionWord = nullptr;  // the connection record (cancel and reply parse)
    SQLEUC_REPLY* replyState = nullptr;
    SQLEUC_CALLBACKS* callbackTable = nullptr;
    SQLEUC_CALLBACK callback = nullptr;
    uint32_t callbackRow = 0;     // not 0: the callback is reset at binding
    uint32_t callbackColumn = 0;  // its column of CallbackArray
    uint32_t replyFlags[2] = {};
    uint16_t nestingLevel = 0;    // the stored-procedure nesting level
};

// The connection attributes.
struct SQLEUC_ATTRIBUTES {
    SQLEUC_CONTEXT* appContext = nullptr;
    uint32_t attributeWord16 = 0;
    uint16_t codePages[3] = {};        // 44, 46, 48
    uint16_t serverCodePages[3] = {};  // 50, 52, 54: server attributes 7, 6, 8
    char serverString1[256] = {};
    char alias[9] = {};
    char serverString2[8] = {};   // exactly 8 bytes, no terminator
    char serverString0[30] = {};
    uint32_t userLength = 0, passwordLength = 0;
    uint16_t attribute1664 = 0;
    char user[1025] = {};
    char password[256] = {};
    char serverString3[36] = {};
    uint32_t word5900 = 0;
    uint16_t value5904 = 0;
};

// The option record of an interface block.
struct SQLEUC_OPTIONS {
    uint32_t word248 = 0;
};

// The interface block.
struct SQLEUC_IFBLOCK {
    SQLEUC_THREAD* staticData = nullptr;  // the record of the context that owns the block
    SQLEUC_ATTRIBUTES* attributes = nullptr;
    SQLEUC_UCINTFC* clientInterface = nullptr;
    SQLEUC_OPTIONS* optionRecord = nullptr;
    uint32_t transactionState = 0;  // read after each XA call
    uint32_t flags = 0;             // bit 0 is cleared before the block is released
    char serverString4[20] = {};
    char databaseName[19] = {};     // 18 blank-padded and a terminator (remote)
    struct sqlca ca = {};
    void* layer = nullptr;          // the client layer's own state of the block
};

// The target record of a remote connect: 1034 bytes.
struct SQLEUC_TARGET {
    char kind;              //   0: '1'
    uint8_t zero1, zero2;   //   1, 2
    uint8_t version;        //   3: 2
    uint8_t reserved4[93];
    char host[256];         //  97
    char service[15];       // 353
    char marker;            // 368: '0'
    uint8_t reserved369[132];
    uint8_t ff;             // 501: 0xFF
    char database[19];      // 502: 18 blank-padded and a terminator
    uint8_t reserved521[513];
};
static_assert(sizeof(SQLEUC_TARGET) == 1034);
static_assert(offsetof(SQLEUC_TARGET, version) == 3 && offsetof(SQLEUC_TARGET, host) == 97 &&
              offsetof(SQLEUC_TARGET, service) == 353 && offsetof(SQLEUC_TARGET, marker) == 368 &&
              offsetof(SQLEUC_TARGET, ff) == 501 && offsetof(SQLEUC_TARGET, database) == 502);

// The section record of one reply parse: 80 bytes.
struct SQLEUC_SECTION {
    uint32_t zero;              //  0
    uint16_t collectionLength;  //  4: raised to 8 when smaller
    uint16_t packageLength;     //  6
    uint8_t reserved8[26];
    char collection[18];        // 34
    char package[18];           // 52
    char token[8];              // 70
    uint16_t section;           // 78
};
static_assert(sizeof(SQLEUC_SECTION) == 80);
static_assert(offsetof(SQLEUC_SECTION, collectionLength) == 4 && offsetof(SQLEUC_SECTION, packageLength) == 6 &&
              offsetof(SQLEUC_SECTION, collection) == 34 && offsetof(SQLEUC_SECTION, package) == 52 &&
              offsetof(SQLEUC_SECTION, token) == 70 && offsetof(SQLEUC_SECTION, section) == 78);

// The connection record, made by the natives and filled by the layer.
struct SQLEUC_CONNECTION {
    sqleuc_comm* commHandle = nullptr;  // the first argument of sqlccsend and sqlccrecv
    SQLEUC_IFBLOCK* interfaceBlock = nullptr;
    SQLEUC_CONTEXT* appContext = nullptr;
    uint32_t bufferSize = 0;
    uint8_t waitFlag = 0;               // 1: receives wait for data
    void* spBlock = nullptr;            // a 4-byte block, stored-procedure connections
    SQLEUC_BUFFER_DESC* sendDescriptor = nullptr;
    uint32_t sendBookkeeping[6] = {};   // 220, 224, 228, 232, 252, 264
    char* sendPosition = nullptr;
    uint32_t sendRoom = 0;
    uint32_t bytesSent = 0;
    uint32_t sendCount = 0;
    char* receiveArea = nullptr;
    char* readPosition = nullptr;
    uint32_t unreadCount = 0;
    uint32_t receiveWord = 0;
    uint32_t lastReceiveLength = 0;
    uint32_t state = 0;                 // SQLEUC_DISCONNECTED, _CONNECTED, _FAILED
    uint8_t spFlag = 0;
    char* aliasCopy = nullptr;
    char* userCopy = nullptr;
    char* passwordCopy = nullptr;
    struct sqlca ca = {};
    uint8_t localMarker = 0;
    uint8_t xaMarker1 = 0;
    SQLEUC_TARGET* targetRecord = nullptr;
    uint8_t xaMarker2 = 0;
};

// The sizes the natives obtain.
inline constexpr uint32_t SQLEUC_CONNECTION_SIZE = 2800;
inline constexpr uint32_t SQLEUC_IFBLOCK_SIZE = 424;
static_assert(sizeof(SQLEUC_CONNECTION) <= SQLEUC_CONNECTION_SIZE && sizeof(SQLEUC_IFBLOCK) <= SQLEUC_IFBLOCK_SIZE);

// ------------------------------------------------------------ the layer's calls

// The answer of a reply parser when the reply lacks the code point asked for.
inline constexpr int SQLEUC_RC_NO_REPLY = -1000000;
// The modes of sqleUCgetConHandle.
inline constexpr int32_t SQLEUC_MODE_CONNECT = 0;
inline constexpr int32_t SQLEUC_MODE_STORED_PROCEDURE = 4;

extern "C" {
// Prepares the zeroed interface block at *block (mode 0), or attaches to
// the stored procedure's (mode 4: refused outside one, -901 in ca): 0 or -1.
int sqleUCgetConHandle(SQLEUC_IFBLOCK** block, struct sqlca* ca, int32_t mode, void* reserved);
// Connects the record: the target record's host and service through the
// TCP/IP driver, else the attributes' alias in process; the peer's answer
// fills the attributes, the reply state and the record's communication
// fields. The outcome is ca's SQL code (negative: refused, nothing left open).
int sqleUCappConnect(SQLEUC_IFBLOCK* block, struct sqlca* ca, SQLEUC_CONNECTION* record, void* reserved);
// Ends the block's connection: 0, or the SQL code of a failure.
int sqleUCappConnectReset(SQLEUC_IFBLOCK* block, struct sqlca* ca, int32_t option, void* reserved);
// Frees what sqleUCgetConHandle prepared (the block itself is the caller's): 0.
int sqleUCfreeConHandle(SQLEUC_IFBLOCK* block);

// Sends `count` bytes at `start` (mode 121): 0 or the driver's code; *sent the bytes sent.
int16_t sqlccsend(sqleuc_comm* comm, const char* start, uint32_t count, uint32_t* sent, int32_t mode, int32_t,
                  void* diagnostics);
// Receives the next piece of the reply (mode 144: up to the end of its DSS
// chain) into the layer's receive buffer, *area naming it: 0 or the driver's code.
int16_t sqlccrecv(sqleuc_comm* comm, char** area, uint32_t size, uint32_t* received, int32_t mode, int32_t wait,
                  int32_t, int32_t, void* diagnostics);

// Walk the DSS chain in the client interface's reply state for the reply
// 0x2205 (open query) or 0x2219 (result sets) and fill the current section
// descriptor: 1, SQLEUC_RC_NO_REPLY without it, -1 for a malformed chain.
int sqljrParseOpenQueryReply(SQLEUC_UCINTFC* intfc);
int sqljrParseExecuteReply(SQLEUC_UCINTFC* intfc);

// The client-layer context calls of the natives' binding.
int sqleAttachCtx(SQLEUC_CONTEXT* context);
int sqleAttachToMasterCtxInternal(bool create);
// The callbacks by row and column; row 0 holds the cancel routine at its column.
inline constexpr int SQLEUC_CALLBACK_COLUMNS = 13;
extern SQLEUC_CALLBACK CallbackArray[1][SQLEUC_CALLBACK_COLUMNS];
// The calling thread's record of the layer (its static data's client
// record, else one of the thread's own).
SQLEUC_THREAD* sqleucThreadRecord(void);
}
