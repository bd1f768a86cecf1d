#include "Connection.h"

#include <cstring>

#include "kvtnumbers.h"
#include "sqlcc.h"

namespace kvt::comm {

namespace {
constexpr uint32_t kConnectionPoolId = 0x636F6D6D;  // "comm"
}

Connection::Connection(const Protocol& protocol)
    : protocol_(protocol), cb_(std::make_unique<sqlcc_comm_cb>()), err_(std::make_unique<sqlcc_comm_err>()) {
    std::memset(cb_.get(), 0, sizeof *cb_);
    std::memset(err_.get(), 0, sizeof *err_);
    sqlogmpol2(nullptr, kConnectionPoolId, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool_);
}

Connection::~Connection() {
    if (initialised_) {
        sqlcc_tcp_conn_handle* h = handle();
        if (h && h->socket > 0 && !closed_) (void)close();
        closeAbandoned();
        (void)terminate();
    }
    if (pool_) sqlofpol(pool_);
}

int16_t Connection::initialise(sqlcc_init_struct& request, bool supplied) {
    if (!protocol_.init()) return SQLCC_RC_COMM_ERROR;
    const int16_t rc = protocol_.init()(&request, cb_.get(), err_.get(), pool_, supplied ? 1 : 0);
    // A handle may be there after a failure too: terminate frees it.
    initialised_ = rc == SQLCC_RC_OK || cb_->handle != nullptr;
    return rc;
}

int16_t Connection::initOutbound() {
    sqlcc_init_struct request{};
    return initialise(request, false);
}

int16_t Connection::connect(const std::string& host, const std::string& service, bool socks) {
    auto info = std::make_unique<sqlcc_conn_info>();
    std::memset(info.get(), 0, sizeof *info);
    info->socks = socks ? 1 : 0;
    std::strncpy(info->host, host.c_str(), sizeof info->host - 1);
    std::strncpy(info->service, service.c_str(), sizeof info->service - 1);
    sqlcc_conn_info* pointer = info.get();
    const int16_t rc = slot<SQLCC_CONNECT_FN>(SQLCC_SLOT_CONNECT)(&pointer, cb_.get(), err_.get());
    if (rc == SQLCC_RC_OK) closed_ = false;
    return rc;
}

int16_t Connection::open(const std::string& host, const std::string& service, bool socks) {
    if (int16_t rc = initOutbound()) return rc;
    return connect(host, service, socks);
}

int16_t Connection::adopt(const sqlcc_init_struct& request, bool supplyHandle) {
    sqlcc_init_struct copy = request;
    if (supplyHandle) {
        void* block = nullptr;
        if (sqlogmblk(pool_, SQLCC_TCP_HANDLE_SIZE, SQLO_MEM_CLEAR, &block) != 0) return SQLCC_RC_NO_MEMORY;
        cb_->handle = static_cast<sqlcc_tcp_conn_handle*>(block);
    }
    closed_ = false;
    return initialise(copy, supplyHandle);
}

int16_t Connection::send(const void* data, int32_t length) {
    cb_->sendData = data;
    cb_->sendLength = length;
    cb_->bytesSent = 0;
    return slot<SQLCC_CB_ERR_FN>(SQLCC_SLOT_SEND)(cb_.get(), err_.get());
}

int16_t Connection::receive(uint8_t mode, char* buffer, int32_t room, const ReceiveOptions& options,
                            uint32_t* received) {
    char* cell = buffer;
    cb_->recvBufferCell = &cell;
    cb_->recvLength = room;
    cb_->recvMode = mode;
    cb_->recvTimeout = options.timeoutSeconds;
    cb_->recvWaitOnly = options.waitOnly ? 1 : 0;
    cb_->recvNonBlocking = options.nonBlockingProbe ? 1 : 0;
    cb_->recvRestart = options.restart ? 1 : 0;
    const int16_t rc = slot<SQLCC_CB_ERR_FN>(SQLCC_SLOT_RECV)(cb_.get(), err_.get());
    if (received) *received = cb_->bytesReceived;
    cb_->recvBufferCell = nullptr;
    return rc;
}

uint32_t Connection::chainState() {
    uint32_t state = 0;
    slot<SQLCC_CHAIN_STATE_FN>(SQLCC_SLOT_CHAIN_STATE)(cb_.get(), &state);
    return state;
}

int16_t Connection::sideRequest(const void* data, int32_t length, bool direct) {
    cb_->sideData = data;
    cb_->sideLength = length;
    cb_->sideBytesSent = 0;
    return slot<SQLCC_CB_ERR_FN>(direct ? SQLCC_SLOT_SIDE_REQUEST_DIRECT : SQLCC_SLOT_SIDE_REQUEST)(cb_.get(),
                                                                                                 err_.get());
}

int16_t Connection::connectionId(std::string* id) {
    char text[SQLCC_CONNID_SIZE] = {};
    const int16_t rc = slot<SQLCC_CONNID_FN>(SQLCC_SLOT_CONNID)(cb_.get(), text, err_.get());
    if (rc == SQLCC_RC_OK && id) *id = text;
    return rc;
}

void Connection::setLocation(const std::string& id) {
    slot<SQLCC_SET_LOCATION_FN>(SQLCC_SLOT_SET_LOCATION)(cb_.get(), id.c_str());
}

void Connection::requestClose() {
    sqlcc_tcp_conn_handle* h = handle();
    if (!h) return;
    sqloxltcEx(&h->latch);
    if (abandoned_ < 0 && h->socket > 0) abandoned_ = h->socket;
    h->flags |= SQLCC_HANDLE_CLOSE_REQUESTED;
    sqloxultEx(&h->latch);
}

void Connection::closeAbandoned() {
    sqlcc_tcp_conn_handle* h = handle();
    if (abandoned_ < 0 || !h) return;
    sqloxltcEx(&h->latch);
    const bool left = h->socket == -1;
    sqloxultEx(&h->latch);
    const SQLCC_SOCK_CLOSE_FN closeEntry = __atomic_load_n(&sqlccSockCloseEntry, __ATOMIC_ACQUIRE);
    if (left && closeEntry) {
        sqlccRemEntry(abandoned_, SQLCC_ENTRY_SOCKET);
        closeEntry(abandoned_);
    }
    abandoned_ = -1;
}

int16_t Connection::close() {
    closeAbandoned();
    const int16_t rc = slot<SQLCC_CB_ERR_FN>(SQLCC_SLOT_CLOSE)(cb_.get(), err_.get());
    if (rc != SQLCC_RC_NO_SOCKET) closed_ = true;  // the driver keeps the socket's number in the handle
    return rc;
}

int16_t Connection::terminate() {
    const int16_t rc = slot<SQLCC_CB_ERR_FN>(SQLCC_SLOT_TERM)(cb_.get(), err_.get());
    if (rc == SQLCC_RC_OK) {
        initialised_ = false;
        cb_->handle = nullptr;
        cb_->serverAddress = nullptr;
    }
    return rc;
}

std::string Connection::token(int i) const {
    if (i < 1 || i > SQLCC_TOKEN_COUNT) return {};
    if (err_->count == 1) {
        if (i != 1) return {};
        const char* text = err_->tokens[0];
        return std::string(text, strnlen(text, sizeof err_->tokens));
    }
    const char* field = err_->tokens[i - 1];
    return std::string(field, strnlen(field, SQLCC_TOKEN_SIZE));
}

}  // namespace kvt::comm
