// The transport block of the inter-partition calls (sqlk.h): a requester's
// (its conversations, one per node its request went to) or a target
// agent's (the one conversation of the request it serves), and the socket
// work of a conversation: frames in with the application's interrupt
// watched, a data array out split into frames, a data array filled from
// the peer's message.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "partwire.h"
#include "sqlk.h"

struct sqle_agent_privatecb;
struct sqle_appcb;

namespace kvt::part {

inline constexpr uint32_t kBlockMark = 0x4B445042;  // "BPDK"
inline constexpr const char* kSocketSuffix = "part";

struct Conversation {
    explicit Conversation(InboundStream::Side side) : in(side), requester(side == InboundStream::Side::Requester) {}
    int fd = -1;
    int node = -1;           // the peer's node
    InboundStream in;
    bool sendOpen = false;   // our message is not complete yet
    bool midMessage = false; // bytes of the peer's current message were taken: its COMPLETE is still to come
    bool ended = false;      // the peer sent CLOSE
    bool broken = false;     // end of file, a reset, a frame out of place
    const bool requester;    // our side sent the request
    bool peerDone = false;   // the node closed after its last frames: what we still send reaches nobody
    std::unique_ptr<uint8_t[]> frame;  // room of one frame body, made at the first receive
};

struct Block {
    uint32_t mark = kBlockMark;
    bool target = false;                  // a target agent's block
    std::string instance;
    int ownNode = 0;
    sqle_agent_privatecb* agent = nullptr;
    std::string database;                 // the database a request names without an agent (kvtPartCall)
    sqle_appcb* application = nullptr;    // the master application block (requester)
    std::map<int, std::unique_ptr<Conversation>> conversations;  // by the peer's node
    int partner = -1;                     // whom the next receive and conversation send talk to
    std::unique_ptr<uint8_t[]> out;       // room of one frame body for sends
};

// The block behind an address given to a call; null when it is none.
Block* blockOf(void* address);

// The next frame of the conversation, waiting while the agent's
// application is not interrupted: 0 with its event, SQLKD_INTERRUPTED, or
// SQLKD_NODE_FAILURE when the conversation broke (logged once).
int32_t nextFrame(Block& block, Conversation& c, InboundStream::Event& event, int32_t waitMs = -1);
// Sends a frame: 0, or SQLKD_NODE_FAILURE (the conversation is broken).
int32_t sendFrame(Conversation& c, uint32_t kind, const void* body, uint32_t length);
// Sends the elements of `array` as frames of `kind` (DATA or CONV), each
// as full as a frame holds.
int32_t sendArray(Block& block, Conversation& c, uint32_t kind, const SQLKD_DATA_ARRAY* array);
// Fills the elements of `array` from the peer's message: 0,
// SQLKD_NO_MORE_DATA (the message ended first: what came is in place),
// SQLKD_CONVERSATION_ENDED, SQLKD_INTERRUPTED or SQLKD_NODE_FAILURE. With
// `nextMessage` (a conversation receive) the end of the message whose
// bytes were all taken before is passed over: the receive takes the next.
int32_t receiveArray(Block& block, Conversation& c, const SQLKD_DATA_ARRAY* array, bool nextMessage = false);
// Ends the conversation: CLOSE when it is whole, then the socket.
void closeConversation(Conversation& c);
// Marks `node` failed in the application's node-failure information.
void recordFailure(sqle_appcb* application, int node);
// Writes a diagnostic entry of the transport.
void logTransport(const std::string& text, int level);
// The home process of a node's block of an application served from
// another node (kvtPartNodeStart's), else this process: a request of the
// application names it, so that every node it reaches watches the same one.
uint32_t homeProcessOf(const sqle_appcb* application);

}  // namespace kvt::part
