/*
 * Streams the caller's files to the node over one connection, one request per call, for as long as
 * the node's sqlca asks for another chunk. The first request arrives filled in by the caller and
 * gains the header and opening data here; later ones are built in the loop. While the calls run,
 * the connection also answers the node's file requests.
 */
#include "clientfeeder.h"

#include "kvtnumbers.h"
#include "sqle.h"

namespace kvt::load {

// m_stream reads files before m_files moves from it, which holds only while the class declares
// them in that order.
ClientFeeder::ClientFeeder(std::vector<std::string> files, std::function<void(app::RequestBlock&)> outputs)
    : m_stream(files, channelTransferSize()), m_files(std::move(files)), m_outputs(std::move(outputs)) {}

app::Outcome ClientFeeder::run(app::UtilityConnection& connection, std::unique_ptr<app::RequestBlock> first) {
    const std::vector<uint8_t> header = remoteHeader(m_fileAccess ? kFileAccessLevel : kPushLevel);
    first->bytes(kRemoteHeader, header.data(), header.size());
    if (!m_fileAccess) {
        const std::vector<uint8_t> start = m_stream.first();
        first->bytes(kClientData, start.data(), start.size());
    }
    connection.serveFiles(
        [this](uint32_t kind, const uint8_t* body, uint32_t length) { return m_files.answer(kind, body, length); });
    // An interrupt between the calls reaches the node too.
    connection.hold(true);
    app::Outcome outcome = connection.run(*first);
    m_calls = 1;
    m_last = std::move(first);
    while (connection.isOpen() && m_last->ca().sqlcode == kSendNextChunk) {
        // A fresh block knows nothing of the previous one, so header and outputs are set again.
        auto next = std::make_unique<app::RequestBlock>(SQLE_REQUEST_LOAD, kStreamTriplets);
        next->bytes(kRemoteHeader, header.data(), header.size());
        if (!m_stream.done()) {
            const std::vector<uint8_t> chunk = m_stream.next();
            next->bytes(kClientData, chunk.data(), chunk.size());
        }
        // Without a chunk (the node asks beyond the stream's end) the call
        // ends the load.
        if (m_outputs) m_outputs(*next);
        outcome = connection.run(*next);
        ++m_calls;
        m_last = std::move(next);
    }
    connection.hold(false);
    // The callback captures this, so it must not outlive the feeder.
    connection.serveFiles(nullptr);
    return outcome;
}

}  // namespace kvt::load
