// What the client layer keeps for one interface block: the blocks it names
// (attributes, client interface, reply state, communication manager), the
// buffers, the connection's transport and, for a local connection, the
// in-process peer's thread.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clientcomm.h"
#include "sqleuc.h"

namespace kvt::client {

struct ClientBlock {
    SQLEUC_ATTRIBUTES attributes;
    SQLEUC_UCINTFC intfc;
    SQLEUC_REPLY reply;
    SQLEUC_OPTIONS options;
    SQLEUC_CMNMGR cmnMgr;
    SQLEUC_SERVER server;
    SQLEUC_SECTION_DESC defaultDescriptor;
    SQLEUC_BUFFER_DESC requestDescriptor, sendDescriptor;
    SQLEUC_CALLBACKS callbacks;
    SQLEUC_CONTEXT context;
    std::vector<char> requestBuffer, replyBuffer;
    std::unique_ptr<sqleuc_comm> comm;
    std::thread localPeer;  // the in-process peer of a local connection ...
    int localPort = 0;      // ... and the port it takes its connection on
};

// The reply state's reply buffer: the most one CreateCCB hands the parser.
inline constexpr uint32_t kReplyBufferSize = 1u << 20;

ClientBlock* blockOf(SQLEUC_IFBLOCK* block);

// Starts the in-process peer of a local connection on a loopback port of
// its own, which takes one connection that presents `token`: 0 and the
// port, or the SQL code of the failure (the peer library missing).
int32_t startLocalPeer(ClientBlock& block, const std::string& token, int& port);
// Ends the in-process peer: one that still waits for its connection is
// given one that closes at once, so that it never waits out its bound.
void endLocalPeer(ClientBlock& block);

}  // namespace kvt::client

// Takes the block out of every thread's record (its release).
extern "C" void sqleucForgetBlock(SQLEUC_IFBLOCK* block);
