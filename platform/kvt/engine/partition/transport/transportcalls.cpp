// The transport calls of sqlk.h: a requester's block with one conversation
// per node its request went to, and a target agent's block with the
// requester's conversation.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "kvtchannel.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqloinst.h"
#include "sqlolatch.h"
#include "sqlt.h"
#include "sqlzkrcb.h"
#include "transportblock.h"

using namespace kvt::part;

namespace {

// How long an interrupt waits for the nodes' answers.
constexpr int32_t kInterruptAnswerMs = 5000;

// Node 0 is the highest bit of byte 0. Node 10 is in byte 1 under 0x80 >> 2 = 0x20. `node` must be
// in 0..kNodes - 1, as 125 bytes hold just 1000 bits.
bool bitOf(const uint8_t* mask, int node) { return mask[node / 8] & (0x80 >> (node % 8)); }
void setBit(uint8_t* mask, int node) { mask[node / 8] |= uint8_t(0x80 >> (node % 8)); }

// The nodes a format names: one node, or every bit of the 125-byte mask.
std::vector<int> targetsOf(const sqlkdRqstRplyFmt& f) {
    std::vector<int> nodes;
    if (f.targetKind == SQLKD_TARGET_NODE) {
        if (f.targetNode < uint32_t(kNodes)) nodes.push_back(int(f.targetNode));
    } else if (f.targetMask) {
        for (int n = 0; n < kNodes; ++n)
            if (bitOf(f.targetMask, n)) nodes.push_back(n);
    }
    return nodes;
}

std::string databaseOf(const Block& b) {
    if (!b.agent || !b.agent->database) return b.database;
    // The alias is a fixed-width field that may fill its whole size without a terminator, hence
    // strnlen; the loop below takes off the blanks that pad it.
    std::string name(b.agent->database->alias, strnlen(b.agent->database->alias, sizeof b.agent->database->alias));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// Opens a conversation with a node and says who we are.
int32_t openConversation(Block& b, int node, std::unique_ptr<Conversation>& c) {
    c = std::make_unique<Conversation>(InboundStream::Side::Requester);
    c->node = node;
    if (kvtChannelConnectNamed(b.instance.c_str(), node, kSocketSuffix, &c->fd) != 0) {
        c->fd = -1;
        c->broken = true;
        logTransport("Node " + std::to_string(node) + " cannot be reached", SQLT_LEVEL_WARNING);
        return SQLKD_NODE_FAILURE;
    }
    // HELLO has to be the first frame: the node's InboundStream answers anything else with Bad.
    const std::vector<uint8_t> hello = helloBody(b.instance, b.ownNode);
    return sendFrame(*c, KVT_PART_HELLO, hello.data(), uint32_t(hello.size()));
}

// A target has one conversation, so its partner number does not matter. For a requester a partner
// of -1 matches no key and gives null, as after a dispatch to several nodes until a reply is
// taken.
Conversation* partnerOf(Block& b) {
    if (b.target) return b.conversations.empty() ? nullptr : b.conversations.begin()->second.get();
    const auto it = b.conversations.find(b.partner);
    return it == b.conversations.end() ? nullptr : it->second.get();
}

// A requester's call that failed on a node's conversation records the node.
int32_t noted(Block& b, Conversation& c, int32_t rc) {
    if (rc == SQLKD_NODE_FAILURE && !b.target) recordFailure(b.application, c.node);
    return rc;
}

int32_t complete(Conversation& c) {
    if (!c.sendOpen) return 0;
    // Cleared before the send, so a failed COMPLETE is not tried again and a second call is a
    // plain 0.
    c.sendOpen = false;
    return sendFrame(c, KVT_PART_COMPLETE, nullptr, 0);
}

void closeAll(Block& b) {
    for (auto& [node, c] : b.conversations) closeConversation(*c);
    // The conversations are owned by the map, so pointers got from partnerOf are dead after this.
    b.conversations.clear();
    b.partner = -1;
}

// Reads the reply header that arrived on `c` into the format's header and
// the data behind it into its data array.
int32_t takeReply(Block& b, Conversation& c, sqlkdRqstRplyFmt& f) {
    const uint8_t* header = c.in.reply();
    uint16_t node = 0;
    // Copied out with memcpy because the header is a plain byte buffer without alignment for a
    // 16-bit read. sqlkdSendReply puts the sender's own number there.
    std::memcpy(&node, header + SQLKD_REPLY_NODE_OFFSET, 2);
    if (node != c.node) {
        // A reply that names another node never fills that node's slot.
        logTransport("Node " + std::to_string(c.node) + " replied as node " + std::to_string(node) +
                         ": its conversation is closed",
                     SQLT_LEVEL_WARNING);
        c.broken = true;
        return noted(b, c, SQLKD_NODE_FAILURE);
    }
    if (f.header) std::memcpy(f.header, header, kReplySize);
    // From here on receives and sqlkdCompleteReceive concern the node that replied, without the
    // caller naming it.
    b.partner = c.node;
    c.midMessage = false;  // the reply is a message of its own
    // The header is already in place when this returns, even if the data ends early or the
    // conversation breaks behind it.
    return noted(b, c, receiveArray(b, c, f.data));
}

}  // namespace

// On success the caller owns the block and gives it back through sqlkdtrm; on failure the address
// stays null.
extern "C" KVT_EXPORT int sqlkdini(void** block, SQLZ_KRCB* krcb, sqle_agent_privatecb* agent) {
    if (!block) return SQLO_CALL_FAILED;
    *block = nullptr;
    char instance[16] = {};
    if (const int rc = sqlogins(instance)) return rc;
    auto b = std::make_unique<Block>();
    b->instance = instance;
    // The caller's control block goes first, then the process-wide one; with neither the node
    // number is 0.
    const SQLZ_KRCB* k = krcb ? krcb : sqlz_krcbp;
    b->ownNode = k ? k->nodeNumber : 0;
    b->agent = agent;
    b->application = agent ? agent->application : nullptr;
    *block = b.release();
    return 0;
}

extern "C" KVT_EXPORT int sqlkdtrm(void** address, uint32_t) {
    if (!address) return SQLO_CALL_FAILED;
    Block* b = blockOf(*address);
    // A null block counts as already ended and returns 0, so calling twice does no harm: the first
    // call clears the caller's pointer. A target agent's block is refused, as this call does not
    // end it.
    if (!b || b->target) return *address ? SQLO_CALL_FAILED : 0;
    closeAll(*b);
    delete b;
    *address = nullptr;
    return 0;
}

// Closes the conversations but keeps the block, which can then dispatch a new request. sqlkdtrm
// also frees it.
extern "C" KVT_EXPORT int sqlkdCleanup(void* block, uint32_t) {
    Block* b = blockOf(block);
    if (!b || b->target) return SQLO_CALL_FAILED;
    closeAll(*b);
    return 0;
}

// Sends the same request to each target over a new connection. One unreachable node does not stop
// the others: with three targets and one down, the call returns 0 and the failed node is found in
// the application's failure information.
extern "C" KVT_EXPORT int sqlkdDispatchRequest(sqlkdRqstRplyFmt* format, sqle_appcb* masterApplication) {
    Block* b = format ? blockOf(format->transport) : nullptr;
    if (!b || b->target || !format->header) return SQLO_CALL_FAILED;
    // A given application replaces the block's own for later calls too, so failures noted
    // afterwards go to it.
    if (masterApplication) b->application = masterApplication;
    const std::vector<int> targets = targetsOf(*format);
    if (targets.empty()) return SQLO_CALL_FAILED;
    uint32_t code = 0;
    // The request code is the first four bytes of the header. It travels in front of the header,
    // which is still sent whole.
    std::memcpy(&code, format->header, 4);
    const std::vector<uint8_t> request =
        requestBody(code, static_cast<const uint8_t*>(format->header), databaseOf(*b),
                    homeProcessOf(b->application));
    if (b->application) {
        // The bits are set under the latch and before the first connection attempt, so a node that
        // turns out unreachable is marked in use as well.
        sqloxltcEx(&b->application->nodesLatch);
        for (int n : targets) setBit(b->application->nodesInUse, n);
        sqloxultEx(&b->application->nodesLatch);
    }
    int reached = 0;
    for (int n : targets) {
        // A reference into the map, so openConversation stores the new conversation straight in
        // its place. One left from an earlier request to this node is closed first, since the
        // assignment would only drop the object.
        std::unique_ptr<Conversation>& slot = b->conversations[n];
        if (slot) closeConversation(*slot);
        int32_t rc = openConversation(*b, n, slot);
        if (rc == 0) rc = sendFrame(*slot, KVT_PART_REQUEST, request.data(), uint32_t(request.size()));
        if (rc == 0) rc = sendArray(*b, *slot, KVT_PART_DATA, format->data);
        if (rc == 0) {
            // Set before complete(), which sends nothing while sendOpen is false. With a
            // completion other than 0 the message stays open for sqlkdSendData and
            // sqlkd_snd_complete.
            slot->sendOpen = true;
            if (format->completion == 0) rc = complete(*slot);
        }
        if (rc == 0) ++reached;
        else recordFailure(b->application, n);
    }
    // A single target becomes the partner at once. With several, none is chosen until takeReply
    // sets the node whose reply was taken.
    b->partner = targets.size() == 1 ? targets.front() : -1;
    return reached ? 0 : SQLKD_NODE_FAILURE;
}

extern "C" KVT_EXPORT int sqlkd_snd_complete(void* block) {
    Block* b = blockOf(block);
    if (!b) return 0;  // nothing open to complete
    int32_t first = 0;
    // A failure on one conversation does not keep the others from being completed; the first
    // nonzero code is returned.
    for (auto& [node, c] : b->conversations) {
        const int32_t rc = noted(*b, *c, complete(*c));
        if (!first) first = rc;
    }
    return first;
}

// Works in two ways. While messages are open, the data goes to each conversation that has one, and
// they stay open. With none open, it starts a new message to the partner alone, and completion 0
// ends that message at once.
extern "C" KVT_EXPORT int sqlkdSendData(sqlkdRqstRplyFmt* format) {
    Block* b = format ? blockOf(format->transport) : nullptr;
    if (!b) return SQLO_CALL_FAILED;
    int32_t first = 0;
    bool any = false;
    for (auto& [node, c] : b->conversations)
        if (c->sendOpen) {
            any = true;
            const int32_t rc = noted(*b, *c, sendArray(*b, *c, KVT_PART_DATA, format->data));
            if (!first) first = rc;
        }
    if (any) return first;
    Conversation* c = partnerOf(*b);
    if (!c) return SQLO_CALL_FAILED;
    c->sendOpen = true;
    int32_t rc = sendArray(*b, *c, KVT_PART_DATA, format->data);
    if (rc == 0 && format->completion == 0) rc = complete(*c);
    return noted(*b, *c, rc);
}

// Stays within the partner's current message: when that ends before the array is full, the caller
// gets SQLKD_NO_MORE_DATA with what came in place.
extern "C" KVT_EXPORT int sqlkdReceiveData(sqlkdRqstRplyFmt* format) {
    Block* b = format ? blockOf(format->transport) : nullptr;
    Conversation* c = b ? partnerOf(*b) : nullptr;
    if (!c) return SQLO_CALL_FAILED;
    return noted(*b, *c, receiveArray(*b, *c, format->data));
}

// Differs from sqlkdReceiveData in the last argument: the pending end of a message already read to
// its last byte is skipped, so the call waits for the next message.
extern "C" KVT_EXPORT int sqlkdConvReceiveMessage(sqlkdRqstRplyFmt* format) {
    Block* b = format ? blockOf(format->transport) : nullptr;
    Conversation* c = b ? partnerOf(*b) : nullptr;
    if (!c) return SQLO_CALL_FAILED;
    return noted(*b, *c, receiveArray(*b, *c, format->data, true));
}

extern "C" KVT_EXPORT int sqlkdConvSendMessage(sqlkdRqstRplyFmt* format) {
    Block* b = format ? blockOf(format->transport) : nullptr;
    if (!b) return SQLO_CALL_FAILED;
    // A requester names the node it talks to here, and that choice also holds for the receives
    // that follow. A target has just its requester, so its format's node is not read.
    if (!b->target) b->partner = int(format->targetNode);
    Conversation* c = partnerOf(*b);
    if (!c) return SQLO_CALL_FAILED;
    int32_t rc = complete(*c);  // a message of ours still open ends first
    if (rc == 0) rc = sendArray(*b, *c, KVT_PART_CONV, format->data);
    // Completion 1 keeps the message open for further sqlkdSendData, as a
    // reply's does; 0 ends it here.
    if (rc == 0 && format->completion == 1) c->sendOpen = true;
    else if (rc == 0) rc = sendFrame(*c, KVT_PART_COMPLETE, nullptr, 0);
    // The requester's answer to a reply lets the node reply once more.
    if (rc == 0 && !b->target) c->in.armNextReply();
    return noted(*b, *c, rc);
}

extern "C" KVT_EXPORT int sqlkdSendReply(sqlkdRqstRplyFmt* format) {
    Block* b = format ? blockOf(format->transport) : nullptr;
    // Only a target agent replies; a requester's block leaves `c` null and the call fails.
    Conversation* c = b && b->target ? partnerOf(*b) : nullptr;
    if (!c || !format->header) return SQLO_CALL_FAILED;
    // The node number is written into a copy, which leaves the caller's header unchanged.
    uint8_t header[kReplySize];
    std::memcpy(header, format->header, kReplySize);
    const uint16_t own = uint16_t(b->ownNode);  // a reply always names its own node
    std::memcpy(header + SQLKD_REPLY_NODE_OFFSET, &own, 2);
    // A message still open, such as the data of an earlier reply, must end before the next REPLY
    // begins.
    int32_t rc = complete(*c);
    if (rc == 0) rc = sendFrame(*c, KVT_PART_REPLY, header, kReplySize);
    if (rc == 0) rc = sendArray(*b, *c, KVT_PART_DATA, format->data);
    if (rc == 0) {
        c->sendOpen = true;
        if (format->completion == 0) rc = complete(*c);
    }
    // No call to noted() is needed, since it records nothing for a target.
    return rc;
}

// Takes one reply per call, from whichever candidate delivers first. A requester of several nodes
// calls it once for each reply it expects.
extern "C" KVT_EXPORT int sqlkdReceiveReply(sqlkdRqstRplyFmt* format) {
    Block* b = format ? blockOf(format->transport) : nullptr;
    if (!b || b->target) return SQLO_CALL_FAILED;
    // The conversations still owing a reply that this receive may take.
    std::vector<Conversation*> candidates;
    for (auto& [node, c] : b->conversations) {
        // A node that has replied is skipped until the requester's answer arms it. If nodes 1 and
        // 2 are in the mask and 2 has replied unarmed, only 1 is a candidate.
        if (c->in.replied() && !c->in.armed()) continue;
        // With SQLKD_TARGET_ANY only nodes in the mask count, so a null mask leaves no candidate.
        // Otherwise the partner is meant, or whichever node there is when no partner is set or
        // only one conversation exists.
        if (format->targetKind == SQLKD_TARGET_ANY) {
            if (format->targetMask && bitOf(format->targetMask, node)) candidates.push_back(c.get());
        } else if (b->partner < 0 || node == b->partner || b->conversations.size() == 1) {
            candidates.push_back(c.get());
        }
    }
    if (candidates.empty()) return SQLO_CALL_FAILED;
    for (;;) {
        // Must come before the poll: a node that was never reached has fd -1, which poll ignores,
        // so waiting on it would not end.
        for (Conversation* c : candidates)
            if (c->broken) return noted(*b, *c, SQLKD_NODE_FAILURE);
        std::vector<pollfd> fds;
        // Same order as `candidates`, so index i below names both the descriptor and its
        // conversation.
        for (Conversation* c : candidates) fds.push_back({c->fd, POLLIN, 0});
        if (b->agent && sqleqint2(b->agent)) return SQLKD_INTERRUPTED;
        // The wait is cut into slices of 100 ms so that the interrupt check above runs again even
        // when no node sends anything.
        const int ready = poll(fds.data(), fds.size(), 100);
        if (ready <= 0) continue;  // a slice passed, or an interrupt woke us
        for (size_t i = 0; i < fds.size(); ++i) {
            // Hang-up and error bits count as well as POLLIN, so nextFrame gets to see the end of
            // a connection.
            if (!fds[i].revents) continue;
            Conversation& c = *candidates[i];
            InboundStream::Event event;
            const int32_t rc = nextFrame(*b, c, event);
            if (rc) return noted(*b, c, rc);
            if (event == InboundStream::Event::Reply) return takeReply(*b, c, *format);
            // An armed conversation may still deliver the end of the node's
            // earlier message before its next reply.
            if (c.in.armed() && (event == InboundStream::Event::Complete || event == InboundStream::Event::Data)) {
                // Unread bytes of the older message go, otherwise they would stand in front of the
                // next reply's data. The outer loop then polls this conversation again.
                c.in.drop();
                continue;
            }
            // The node ended the conversation without a reply.
            c.broken = true;
            logTransport("Node " + std::to_string(c.node) + " ended its conversation without a reply",
                         SQLT_LEVEL_WARNING);
            return noted(*b, c, SQLKD_NODE_FAILURE);
        }
    }
}

// Discards only bytes already buffered for the partner; it reads nothing from the socket. Having
// no partner is no error.
extern "C" KVT_EXPORT int sqlkdCompleteReceive(void* block) {
    Block* b = blockOf(block);
    if (!b) return SQLO_CALL_FAILED;
    if (Conversation* c = partnerOf(*b)) c->in.drop();
    return 0;
}

// Ends the partner's open message, if there is one, and leaves the connection up.
// sqlkd_snd_complete does the same for all conversations of the block.
extern "C" KVT_EXPORT int sqlkd_close_queue(void* block) {
    Block* b = blockOf(block);
    if (!b) return SQLO_CALL_FAILED;
    Conversation* c = partnerOf(*b);
    return c ? noted(*b, *c, complete(*c)) : 0;
}

// Uses a block of its own on the stack with fresh connections, so the conversations of a running
// request are not touched. It returns 0 even when no node answered: the masks and the count carry
// the result.
extern "C" KVT_EXPORT int sqlkdInterrupt(sqlkdInterruptFmt* format, sqlca*, void*) {
    if (!format || !format->mask || !format->message) return SQLO_CALL_FAILED;
    char instance[16] = {};
    if (const int rc = sqlogins(instance)) return rc;
    Block b;
    b.instance = instance;
    b.ownNode = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
    // Both masks are cleared first, since the loops below only set bits.
    if (format->sentMask) std::memset(format->sentMask, 0, SQLK_NODE_MASK_BYTES);
    if (format->answeredMask) std::memset(format->answeredMask, 0, SQLK_NODE_MASK_BYTES);
    // B names every node the message was for, A those that answered: a
    // node that could not be reached is in B and not in A.
    std::vector<std::unique_ptr<Conversation>> sent;
    for (int n = 0; n < kNodes; ++n) {
        if (!bitOf(format->mask, n)) continue;
        if (format->sentMask) setBit(format->sentMask, n);
        std::unique_ptr<Conversation> c;
        if (openConversation(b, n, c) != 0 ||
            sendFrame(*c, KVT_PART_INTERRUPT, format->message, SQLKD_REQUEST_HEADER_SIZE) != 0) {
            if (c) closeConversation(*c);
            continue;
        }
        sent.push_back(std::move(c));
    }
    // The answers, within one bound for all of them.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kInterruptAnswerMs);
    uint32_t answered = 0;
    for (auto& c : sent) {
        // Computed anew for each node, because the 5000 ms are shared: if the first answer took
        // 4200 ms, the second node gets at most 800. Once the time is used up, the remaining
        // conversations are closed without a wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        InboundStream::Event event;
        if (left.count() > 0 && nextFrame(b, *c, event, int32_t(left.count())) == 0 &&
            event == InboundStream::Event::Interrupted && c->in.interruptedNode() == c->node) {
            if (format->answeredMask) setBit(format->answeredMask, c->node);
            // Each answer fills a slot of 192 bytes behind an 8-byte head, so the third one
            // (`answered` 2) lands at 8 + 384 = 392. `count` is the number of slots the caller has
            // room for.
            if (format->replyArea && answered < format->count) {
                auto* area = static_cast<uint8_t*>(format->replyArea);
                const uint16_t node = uint16_t(c->node);
                std::memcpy(area + 8 + 192 * answered, &node, 2);
            }
            // Counts on past the last slot, so the number stored at the start of the area can be
            // larger than `count`.
            ++answered;
        }
        closeConversation(*c);
    }
    if (format->replyArea) std::memcpy(format->replyArea, &answered, 4);
    return 0;
}

// Layout: node at 0, application handle at 4, counter at 8, time in nanoseconds at 16. `id` must
// have room for SQLKD_UNIQUE_ID_SIZE bytes.
extern "C" KVT_EXPORT int sqleBuildBDSUniqueId(sqle_agent_privatecb* agent, uint8_t* id) {
    if (!id) return SQLO_CALL_FAILED;
    static std::atomic<uint64_t> counter{0};
    // Bytes that no field covers, such as 2 and 3, would otherwise hold whatever the caller's
    // memory held.
    std::memset(id, 0, SQLKD_UNIQUE_ID_SIZE);
    const uint16_t node = uint16_t(sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0);
    const uint32_t handle = agent && agent->application ? agent->application->handle : 0;
    // The atomic increment gives each call in this process its own number, even when threads call
    // at the same time. The counter begins again with a new process, where the time tells the ids
    // apart.
    const uint64_t count = ++counter;
    const uint64_t now = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count());
    std::memcpy(id, &node, 2);
    std::memcpy(id + 4, &handle, 4);
    std::memcpy(id + 8, &count, 8);
    std::memcpy(id + 16, &now, 8);
    return 0;
}

// The return value only says that the query worked; the answer is in `code`, which stays 0 for a
// thread without an agent or application.
extern "C" KVT_EXPORT int sqleQueryInterrupt(int32_t, uint32_t, int32_t, uint32_t* code) {
    if (!code) return SQLO_CALL_FAILED;
    *code = 0;
    sqle_agent_privatecb* agent = kvtAgentOfThread();
    sqle_appcb* app = agent ? agent->application : nullptr;
    if (!app) return 0;
    // failedCount is read under the latch, which is given back before the interrupt check below.
    sqloxltcEx(&app->nodesLatch);
    const bool failed = app->failedCount > 0;
    sqloxultEx(&app->nodesLatch);
    // A failed node takes precedence: when the application is interrupted as well, the caller sees
    // only the node failure.
    if (failed) *code = SQLE_INTERRUPT_NODE_FAILED;
    else if (sqleqint2(agent)) *code = SQLKD_INTERRUPTED;
    return 0;
}
