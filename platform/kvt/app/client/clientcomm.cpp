// sqlccsend and sqlccrecv over the harness's connection, and the layer's
// own request and reply exchange of the connect.
#include "clientcomm.h"

#include <algorithm>

#include "dssframe.h"
#include "kvtexport.h"
#include "kvtnumbers.h"

namespace kvt::client {

const comm::Protocol& driver() {
    static const comm::Protocol protocol;
    return protocol;
}

int16_t openTransport(const std::string& host, const std::string& service, std::unique_ptr<sqleuc_comm>& comm) {
    if (driver().loadResult() != 0) return int16_t(SQLCC_RC_OTHER_FAILURE);
    comm = std::make_unique<sqleuc_comm>(driver());
    comm->sendBuffer.assign(kSendBufferSize, 0);
    comm->receiveBuffer.assign(kReceiveBufferSize, 0);
    return comm->connection.open(host, service, false);
}

int16_t exchange(sqleuc_comm& comm, const std::string& request, std::string& reply) {
    if (const int16_t rc = comm.connection.send(request.data(), int32_t(request.size()))) return rc;
    reply.clear();
    for (;;) {
        uint32_t received = 0;
        if (const int16_t rc = comm.connection.receive(SQLCC_MODE_DSS_CHAIN, comm.receiveBuffer.data(),
                                                       int32_t(comm.receiveBuffer.size()), {}, &received))
            return rc;
        if (received == 0) return int16_t(SQLCC_RC_READ_ENDED);
        reply.append(comm.receiveBuffer.data(), received);
        if (comm.connection.chainState() == uint32_t(SQLCC_CHAIN_COMPLETE)) return 0;
        if (reply.size() > drda::kMaxChain) return int16_t(SQLCC_RC_BAD_LENGTH);
    }
}

}  // namespace kvt::client

extern "C" KVT_EXPORT int16_t sqlccsend(sqleuc_comm* comm, const char* start, uint32_t count, uint32_t* sent,
                                        int32_t, int32_t, void*) {
    if (sent) *sent = 0;
    if (!comm || (count > 0 && !start)) return int16_t(SQLCC_RC_NO_SOCKET);
    if (const int16_t rc = comm->connection.send(start, int32_t(count))) return rc;
    if (sent) *sent = count;
    return 0;
}

extern "C" KVT_EXPORT int16_t sqlccrecv(sqleuc_comm* comm, char** area, uint32_t size, uint32_t* received, int32_t,
                                        int32_t, int32_t, int32_t, void*) {
    if (received) *received = 0;
    if (!comm || !area) return int16_t(SQLCC_RC_NO_SOCKET);
    const uint32_t room = std::min<uint32_t>(size ? size : kvt::client::kReceiveBufferSize,
                                             uint32_t(comm->receiveBuffer.size()));
    uint32_t got = 0;
    if (const int16_t rc = comm->connection.receive(SQLCC_MODE_DSS_CHAIN, comm->receiveBuffer.data(), int32_t(room),
                                                    {}, &got))
        return rc;
    if (got == 0) return int16_t(SQLCC_RC_READ_ENDED);
    *area = comm->receiveBuffer.data();
    if (received) *received = got;
    return 0;
}
