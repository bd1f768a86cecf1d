// The communication layer's harness (libkvtapp.so): one connection as the
// layer drives it through a protocol driver's function table. The object
// owns the control block, the error record and a memory pool from which
// the driver takes the connection handle; it opens an outbound connection
// (directly or through a SOCKS server) or adopts an accepted one from an
// agent request, and offers the table's operations with the error record
// decoded. A close request sets the handle's close bit under its latch, as
// the layer does from another thread while a read may be in progress; the
// socket that such a close leaves behind is closed by close() or at the
// end. The object ends the connection when it goes: closed, terminated and
// its pool freed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Protocol.h"
#include "kvtexport.h"
#include "sqlcc.h"
#include "sqlomem.h"

namespace kvt::comm {

struct ReceiveOptions {
    int16_t timeoutSeconds = 0;   // 0: no wait before the reads
    bool waitOnly = false;        // with a time-out: wait for data, read nothing
    bool nonBlockingProbe = false;
    bool restart = true;          // an interrupted read is read again
};

class KVT_EXPORT Connection {
public:
    explicit Connection(const Protocol& protocol);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The driver's entry for an outbound connection, then its connect slot.
    int16_t open(const std::string& host, const std::string& service, bool socks);
    // The driver's entry for an outbound connection only.
    int16_t initOutbound();
    int16_t connect(const std::string& host, const std::string& service, bool socks);
    // The driver's entry for an accepted connection: the request names the
    // socket. With supplyHandle the harness gives a handle of its own pool.
    int16_t adopt(const sqlcc_init_struct& request, bool supplyHandle = false);

    int16_t send(const void* data, int32_t length);
    int16_t receive(uint8_t mode, char* buffer, int32_t room, const ReceiveOptions& options, uint32_t* received);
    uint32_t chainState();
    int16_t sideRequest(const void* data, int32_t length, bool direct);
    int16_t connectionId(std::string* id);
    void setLocation(const std::string& id);
    // Asks for a close, as the layer does from another thread.
    void requestClose();
    int16_t close();
    int16_t terminate();

    // The error record of the last failure, and its token i (1 to 7); in
    // the one-token form token 1 is the whole text.
    const sqlcc_comm_err& error() const { return *err_; }
    std::string token(int i) const;

    sqlcc_comm_cb& controlBlock() { return *cb_; }
    sqlcc_tcp_conn_handle* handle() const { return cb_->handle; }
    SQLO_MEM_POOL pool() const { return pool_; }
    bool initialised() const { return initialised_; }

private:
    template <class Fn>
    Fn slot(int index) const {
        return reinterpret_cast<Fn>(cb_->tcpProtocolTable[index]);
    }
    int16_t initialise(sqlcc_init_struct& request, bool supplied);
    void closeAbandoned();

    const Protocol& protocol_;
    std::unique_ptr<sqlcc_comm_cb> cb_;
    std::unique_ptr<sqlcc_comm_err> err_;
    SQLO_MEM_POOL pool_ = nullptr;
    bool initialised_ = false;
    bool closed_ = true;  // no socket of this connection is open
    int abandoned_ = -1;  // the socket of a close requested during a read
};

}  // namespace kvt::comm
