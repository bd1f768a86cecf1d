// The channel between the coordinator of a partitioned load and its
// sub-agents: a request that starts a sub-agent on one node or the nodes of
// a mask, the parameter sections that ride with it, the replies and any
// further messages of the same conversation, over the node transport
// (sqlk.h). Sections use it through the section channel interface; the
// coordinator and the sub-agents call the rest directly. User data never
// travel here: they go on data media (sqluCMediaListIO).
//
// Requesting side: init, create, the request sections' transfer in mode 5
// (kept as pending data arrays), sendRequest, setOutstanding for a mask,
// receive, further transfers of the conversation, term.
// Sub-agent side: init with the agent's transport block, allocReply, the
// request sections' transfer in mode 6, prepareReply, the reply sections'
// transfer in mode 9, completeSend(1), term.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqlk.h"
#include "sqluBlockCache.h"
#include "sqluPtrList.h"
#include "sqluSectionChannel.h"

struct sqle_agent_privatecb;
class sqluCSection;

#define SQLUS_NODE_MASK_BYTES 125
#define SQLUS_MAX_NODES 1000
#define SQLUS_LOAD_ID_SIZE 70
#define SQLUS_REQUEST_BLOCK_SIZE 272
#define SQLUS_REPLY_BLOCK_SIZE 200
#define SQLUS_FORMAT_BLOCK_SIZE 72

// The transfer modes the sections use.
#define SQLUS_MODE_SEND_DATA 5
#define SQLUS_MODE_RECEIVE_DATA 6
#define SQLUS_MODE_SEND_REPLY 9
#define SQLUS_MODE_RECEIVE_REPLY 10

// State bits.
#define SQLUS_BDS_CACHE_READY 0x1u
#define SQLUS_BDS_REQUEST_PREPARED 0x2u
#define SQLUS_BDS_REPLY_SIDE 0x4u
#define SQLUS_BDS_REQUEST_PREPARED2 0x8u
#define SQLUS_BDS_DISPATCHED 0x10u
#define SQLUS_BDS_REPLY_SIDE2 0x20u
#define SQLUS_BDS_RECEIVED 0x40u
#define SQLUS_BDS_REPLY_PREPARED 0x80u
#define SQLUS_BDS_FIRST_REPLY_EXCHANGE 0x100u
#define SQLUS_BDS_REPLY_SENT 0x200u
#define SQLUS_BDS_REPLY_ARRIVED 0x400u

// receive's mode bits.
#define SQLUS_RECEIVE_ALL 0x1u
#define SQLUS_RECEIVE_LAST_FLAG 0x2u
#define SQLUS_RECEIVE_NO_WORD16 0x4u
#define SQLUS_RECEIVE_NO_FAILED_LIST 0x8u

// A status table entry of a group (160 bytes): flag word, the sqlca at 16.
#define SQLUS_STATUS_ENTRY_SIZE 160
#define SQLUS_STATUS_SQLCA_OFFSET 16
#define SQLUS_STATUS_HAS_SQLCA 0x20u

class sqlusBDSChannel;
class sqluTableInfo;
class sqlusMPPCoordinator;
struct sqlusGroupRecord;
struct sqlu_loadapi_load_cb;

// Sends the interrupt to every node of `mask` (with no coordinator: the
// application's nodes in use, copied into the mask first); the nodes that
// could not be reached are recorded as failed in the coordinator's catalog
// information.
int sqlusInterruptNodes(sqlusMPPCoordinator* coordinator, uint8_t* mask, sqlca* ca);
// The entries of a status table with an sqlca whose SQLCODE is negative.
int sqlusCountFailedReplies(const uint8_t* statusTable);
#define SQLUS_RC_NODE_FAILURE (-1229)

// What receive calls for each reply whose state word is 1; it may go on
// with the conversation through the channel.
class sqlusReplyCallback {
public:
    virtual int onReply(int32_t node, sqluCSection* reply, sqlusBDSChannel* channel, const sqlca* ca) = 0;

protected:
    ~sqlusReplyCallback() = default;
};

// The severity by which replies' sqlcas are merged: 0 none, 1 warning, 2
// for -6555, -3005, -1044 and -952, 3 any other error.
int sqlusSqlcodeSeverity(int32_t sqlcode);

class sqlusBDSChannel final : public sqluSectionChannel {
public:
    sqlusBDSChannel();
    ~sqlusBDSChannel() { (void)term(); }
    sqlusBDSChannel(const sqlusBDSChannel&) = delete;
    sqlusBDSChannel& operator=(const sqlusBDSChannel&) = delete;

    // With a transport block (a sub-agent's) the channel uses it; with null
    // it makes one with sqlkdini and owns it.
    int init(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, void* transport);
    // Prepares a request: one node (targetCount 1: `node`) or the nodes of
    // `nodeMask`, those of `replyMask` (null: the node mask) to reply. The
    // masks stay the caller's and must live until sendRequest is done.
    int create(uint32_t requestCode, uint32_t subRequestType, uint32_t targetCount, uint32_t node,
               uint8_t* nodeMask, uint8_t* replyMask);
    // Slot 0: sends or receives one message (SQLU_CHANNEL_* bits).
    int transfer(uint32_t mode, const sqluSectionEntryList* list, sqluBlockSource* cache) override;
    int32_t stateWord() override { return m_stateWord; }
    int32_t lastError() const override { return m_lastCode; }

    // Dispatches the prepared request with the sub-request type, the
    // thread's load id and every pending array.
    int sendRequest();
    // A mask channel: the outstanding mask := the nodes whose entry of the
    // 1000 is set; their count. A single target: 1.
    int setOutstanding(sqluCSection* const* replies);
    // Collects replies into `replies` (1000 entries by node; entry 0 for a
    // single target), merged by severity into `ca`, kept in the status
    // table; between replies it watches for an interrupt of the
    // application and a failed node (see sqlusBDSFailure.cpp).
    int receive(sqluCSection** replies, uint32_t mode, sqlusReplyCallback* callback, sqlca* ca,
                uint8_t* statusTable, int32_t* partition);
    // The failed nodes of `info` out of a group's work: a group not yet
    // launched loses them (-1229 when none is left), the status table gets
    // -1229 for each failed node that was healthy (unless mode bit 0x8),
    // the channel's masks lose them.
    int removeFailedNodes(uint32_t mode, sqluTableInfo* info, sqlusGroupRecord* group);
    int allocReply();
    int prepareReply(const sqlca* ca);
    int completeSend(int clearMode);
    // Ends the channel: every block freed, the transport ended when owned.
    int term();
    // The set bits of a mask (all 1000); 1 for a single target.
    int countNodes(const uint8_t* mask) const;
    // The lowest outstanding node (1000: none); 0 for a single target.
    int firstOutstanding() const;

    uint32_t state() const { return m_state; }
    const sqlkdRqstRplyFmt* format() const { return m_format; }
    const uint8_t* requestBlock() const { return m_request; }
    const uint8_t* replyBlock() const { return m_reply; }
    const uint8_t* outstandingMask() const { return m_outstandingMask; }
    const uint8_t* healthyMask() const { return m_healthyMask; }
    int32_t expectedReplies() const { return m_expected; }
    // The node of the reply received last, or -1.
    int32_t lastReplyNode() const;
    void* transport() const { return m_transport; }

private:
    int allocBlocks();
    int makeDataArray(sqluBlockSource* cache, const sqluSectionEntryList* list, SQLKD_DATA_ARRAY** array);
    uint32_t pendingCount() const;
    void appendPending(SQLKD_DATA_ARRAY* array) const;
    int callTransport(uint32_t mode);
    int fail(const char* text, int32_t code, int32_t line);
    int receiveOne(sqluCSection** replies, uint32_t mode, sqlusReplyCallback* callback, sqlca* ca,
                   uint8_t* statusTable, int32_t* partition, bool* stop);
    int takeReply(sqluCSection** replies, int32_t first, sqlusReplyCallback* callback, sqlca* ca,
                  uint8_t* statusTable);
    int checkInterruptAndFailure(uint32_t mode, int rc, bool* stop);
    int interruptAll(sqlu_loadapi_load_cb* load, int rc, bool interrupted);

    SQLO_MEM_POOL m_pool = nullptr;
    int32_t m_initialised = 0;
    void* m_transport = nullptr;
    sqlkdRqstRplyFmt* m_format = nullptr;
    uint8_t* m_request = nullptr;
    uint8_t* m_reply = nullptr;
    sqluPtrList* m_pending = nullptr;
    const uint8_t* m_lastReply = nullptr;
    sqluBlockCache m_cache;
    uint8_t m_singleTarget = 0;
    uint32_t m_subRequestType = 0;
    uint32_t m_state = 0;
    int32_t m_outstanding = 0;
    int32_t m_stateWord = 0;
    sqluSectionEntry m_stateElement{};
    uint8_t m_ownsTransport = 0;
    uint8_t m_outstandingMask[SQLUS_NODE_MASK_BYTES];
    uint8_t m_healthyMask[SQLUS_NODE_MASK_BYTES];
    uint8_t m_inCallback = 0;
    int32_t m_lastCode = 0;
    int32_t m_expected = 0;
    sqle_agent_privatecb* m_agent = nullptr;
    // Whether the two sides converse (a reply has arrived or gone out), and
    // whether a section transfer is under way: a conversation message is
    // one section transfer.
    uint8_t m_conversing = 0;
    uint8_t m_inSection = 0;
    // The all-failed note of the reply collection, and whether a reply
    // with a negative SQLCODE arrived.
    uint8_t m_allFailed = 0;
    uint8_t m_negativeReply = 0;
    // The load id sent with the request, copied from the thread's.
    char m_loadId[SQLUS_LOAD_ID_SIZE];
};
