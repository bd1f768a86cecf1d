// Send and receive on the open connection: the whole request out, and in
// by mode (one read, one length-prefixed message, a DSS chain), every read
// bracketed under the handle's latch so that the communication layer can
// ask for a close while one is in progress.
#include <poll.h>

#include <cerrno>

#include "sqlolatch.h"
#include "sqlosock.h"
#include "sqlotime.h"
#include "sqlz.h"
#include "tcpproto.h"
#include "tcpreport.h"
#include "wsa.h"

using namespace tcpproto;

namespace {

// Bounds the waits for lack of buffer space that sqlcctcpsend makes in a row. Any bytes taken in
// between reset its counter, so a long request may meet more than three such waits in all.
constexpr int kNoBufferRetries = 3;
constexpr uint32_t kNoBufferWaitMs = 1000;

// The handle's latch, reported to the engine's latch tracking when that is on.
class HandleLatch {
public:
    // The wait is reported before the latch is requested and the get after it is held, so that
    // latch tracking can tell a thread that waits from one that owns.
    explicit HandleLatch(sqlcc_tcp_conn_handle* handle) : latch_(&handle->latch) {
        const bool tracking = g_sqlzUseLatchTracking != 0;
        if (tracking) sqlo_track_wait_latch(latch_);
        sqloxltcEx(latch_);
        if (tracking) sqlo_track_get_latch(0);
    }
    // Runs on every way out of the scope, which lets sqlcctcpbeginread return early without
    // releasing by hand.
    ~HandleLatch() {
        if (g_sqlzUseLatchTracking != 0) sqlo_track_drop_latch(latch_);
        sqloxultEx(latch_);
    }
    // A copy would release the same latch a second time, so copying is ruled out.
    HandleLatch(const HandleLatch&) = delete;
    HandleLatch& operator=(const HandleLatch&) = delete;

private:
    SQLO_LATCH* latch_;
};

// Switches the socket's blocking mode: 0, or the system error.
int setNonBlocking(int socket, bool on) {
    // The mode belongs to the socket and outlives the call, so whoever switches it on has to
    // switch it off again, as sqlcctcpread does at its end.
    unsigned long argument = on ? 1 : 0;
    return wsa::ioctlsocket(socket, wsa::FIONBIO_COMMAND, &argument) == 0 ? 0 : wsa::WSAGetLastError();
}

// One read call: through the interruptible read when the handle has one.
int readOnce(int socket, char* position, int32_t room, sqlcc_tcp_conn_handle* handle) {
    // Both ways are judged alike by sqlcctcpread: above 0 is a byte count, 0 a closed connection,
    // below 0 an error to be fetched.
    if (handle->interruptibleRead) return sqloReadFileInterrupt(socket, position, room, &handle->readRecord, -1);
    return wsa::recv(socket, position, room, 0);
}

// Waits until the socket is readable (a socket made non-blocking by someone
// else must not turn a blocking read into a busy loop).
void awaitReadable(int socket) {
    // Waits without a time limit. An interrupt starts the wait again; another poll failure ends
    // it, and the caller's next read then shows the socket's condition.
    pollfd wait{.fd = socket, .events = POLLIN, .revents = 0};
    while (poll(&wait, 1, -1) < 0 && errno == EINTR) {
    }
}

// The receive's wait for data when it has a time-out: 0 ready, 158 none in
// time, -1 a failed wait.
int16_t awaitData(sqlcc_comm_cb* cb, int socket) {
    // Without a time-out nothing is waited for here and the read itself blocks. The limit is in
    // seconds and counts anew for each call: with 5, a message that arrives in three reads may
    // take almost 15 seconds without a time-out.
    if (cb->recvTimeout <= 0) return SQLCC_RC_OK;
    wsa::fd_set readable;
    wsa::FD_ZERO_SET(&readable);
    wsa::FD_SET_SOCKET(socket, &readable);
    const timeval limit{cb->recvTimeout, 0};
    const int ready = wsa::select(0, &readable, nullptr, nullptr, &limit);
    // select gives 0 when the limit passes and a negative number on failure; the two get different
    // codes so that a slow server is not taken for a broken wait.
    if (ready == 0) return SQLCC_RC_TIMEOUT;
    return ready < 0 ? SQLCC_RC_WAIT_FAILED : SQLCC_RC_OK;
}

// A bracketed read at the position with the room.
int16_t bracketedRead(sqlcc_comm_cb* cb, sqlcc_comm_err* err, char* position, int32_t room, uint8_t nonBlocking,
                      uint32_t* count) {
    sqlcc_tcp_conn_handle* handle = cb->handle;
    // A refused begin has not set the reading flag, so this return needs no matching end.
    if (int16_t rc = sqlcctcpbeginread(handle)) return rc;
    const int16_t rc = sqlcctcpread(handle->socket, position, room, cb->recvRestart, cb->recvTraceLimit, handle, err,
                                    nonBlocking, count);
    // The end runs after a failed read too; otherwise the handle would stay marked as being read.
    // The latch is held inside begin and end but not during the read, so a close can be requested
    // while the read blocks.
    sqlcctcpendread(handle);
    return rc;
}

}  // namespace

// Repeats send until the whole request is out, since a stream socket may take just part of it. A
// length of 0 sends nothing and succeeds.
extern "C" int16_t sqlcctcpsend(sqlcc_comm_cb* cb, sqlcc_comm_err* err) {
    Trace trace(Component::TcpIp, FN_SEND);
    sqlcc_tcp_conn_handle* handle = cb->handle;
    if (handle->socket == -1) return trace.result(SQLCC_RC_NO_SOCKET);
    if (cb->sendLength < 0) return trace.result(SQLCC_RC_BAD_LENGTH);
    trace.limitedData(10, cb->sendData, static_cast<size_t>(cb->sendLength), cb->sendTraceLimit != 0);
    const char* data = static_cast<const char*>(cb->sendData);
    int32_t sent = 0;
    int retries = 0;
    // Kept up to date through the loop, so that after an error the caller still learns how many
    // bytes the socket took.
    cb->bytesSent = 0;
    while (sent < cb->sendLength) {
        const int count = wsa::send(handle->socket, data + sent, cb->sendLength - sent, 0);
        if (count >= 0) {
            sent += count;
            cb->bytesSent = static_cast<uint32_t>(sent);
            // Progress ends a run of refusals, so the limit applies to failures that follow each
            // other directly.
            retries = 0;
            continue;
        }
        cb->bytesSent = static_cast<uint32_t>(sent);
        const int error = wsa::WSAGetLastError();
        trace.error(20, error);
        // The peer is gone, so waiting cannot help. A reset and a broken pipe get the record of
        // fillReset, other errors that of fillSocketError.
        if (error == wsa::WSAECONNRESET || error == wsa::WSAEPIPE_CODE) {
            fillReset(err, error, handle, "send");
            return trace.result(SQLCC_RC_COMM_ERROR);
        }
        // With the limit of 3, the first three refusals in a row cost a wait of 1000 ms each and a
        // fourth is reported. The send resumes at `sent`, so no byte goes out twice.
        if (error == wsa::WSAENOBUFS && retries < kNoBufferRetries) {
            ++retries;
            sqlorest(kNoBufferWaitMs);
            continue;
        }
        fillSocketError(err, error, handle, "send");
        return trace.result(SQLCC_RC_COMM_ERROR);
    }
    return trace.result(SQLCC_RC_OK);
}

// Makes one successful read of whatever is there, up to `room`. `count` is written just when bytes
// arrive, so it means something only with a result of SQLCC_RC_OK.
extern "C" int16_t sqlcctcpread(int socket, char* position, int32_t room, uint16_t restart, uint16_t traceLimit,
                                sqlcc_tcp_conn_handle* handle, sqlcc_comm_err* err, uint8_t nonBlocking,
                                uint32_t* count) {
    Trace trace(Component::TcpIp, FN_READ);
    if (nonBlocking == 1) {
        if (int error = setNonBlocking(socket, true)) {
            fillTokens(err, SQLCC_ERR_KIND_IOCTL, std::to_string(error), "*", "*", "SOCKETS", handle, "ioctlsocket");
            return trace.result(SQLCC_RC_COMM_ERROR);
        }
    }
    int16_t rc = SQLCC_RC_OK;
    // Once the socket may have been made non-blocking, all endings leave by `break` and not by
    // `return`, because the blocking mode is restored below the loop.
    for (;;) {
        const int got = readOnce(socket, position, room, handle);
        if (got > 0) {
            *count = static_cast<uint32_t>(got);
            trace.limitedData(10, position, static_cast<size_t>(got), traceLimit != 0);
            break;
        }
        if (got == 0) {
            fillClosed(err, handle, "recv");
            rc = SQLCC_RC_COMM_ERROR;
            break;
        }
        const int error = wsa::WSAGetLastError();
        // An interrupt either repeats the read or ends it with the code that sqlcctcpbeginread
        // gives for a requested close, as the caller's `restart` says.
        if (error == wsa::WSAEINTR_CODE) {
            if (restart) continue;
            rc = SQLCC_RC_READ_ENDED;
            break;
        }
        // For a non-blocking read this is an ordinary answer and leaves no error record. A
        // blocking read meets it when the socket is in non-blocking mode all the same; it waits
        // for data and tries again.
        if (error == wsa::WSAEWOULDBLOCK) {
            if (nonBlocking == 1) {
                rc = SQLCC_RC_NO_DATA;
                break;
            }
            awaitReadable(socket);
            continue;
        }
        trace.error(20, error);
        if (error == wsa::WSAECONNRESET || error == wsa::WSAEPIPE_CODE)
            fillReset(err, error, handle, "recv");
        else
            fillSocketError(err, error, handle, "recv");
        rc = SQLCC_RC_COMM_ERROR;
        break;
    }
    if (nonBlocking == 1) {
        // A failure to restore the mode replaces even a good result, since later reads count on a
        // blocking socket.
        if (int error = setNonBlocking(socket, false)) {
            fillSocketError(err, error, handle, "ioctlsocket");
            rc = SQLCC_RC_COMM_ERROR;
        }
    }
    return trace.result(rc);
}

// Tests the close request and sets the reading flag under one hold of the latch. With a gap
// between the two steps, a close could be requested after the test and miss the read that is about
// to start.
extern "C" int16_t sqlcctcpbeginread(sqlcc_tcp_conn_handle* handle) {
    HandleLatch latch(handle);
    if (handle->flags & SQLCC_HANDLE_CLOSE_REQUESTED) return SQLCC_RC_READ_ENDED;
    handle->flags |= SQLCC_HANDLE_READING;
    return SQLCC_RC_OK;
}

extern "C" void sqlcctcpendread(sqlcc_tcp_conn_handle* handle) {
    HandleLatch latch(handle);
    // A close requested during the read takes effect here: with the socket at -1, the next send or
    // receive answers SQLCC_RC_NO_SOCKET. The request flag itself stays set, so a further begin is
    // refused as well.
    if (handle->flags & SQLCC_HANDLE_CLOSE_REQUESTED) handle->socket = -1;
    handle->flags &= ~static_cast<uint32_t>(SQLCC_HANDLE_READING);
}

// The first read takes what has come, up to the whole buffer; the mode then decides what is still
// missing, and the loop at the end fetches it. On an error, bytesReceived still counts the bytes
// stored so far.
extern "C" int16_t sqlcctcprecv(sqlcc_comm_cb* cb, sqlcc_comm_err* err) {
    Trace trace(Component::TcpIp, FN_RECV);
    trace.data(5, &cb->recvMode, 1);
    const uint8_t mode = cb->recvMode;
    if (mode != SQLCC_MODE_MESSAGE && mode != SQLCC_MODE_ONE_READ && mode != SQLCC_MODE_DSS_CHAIN)
        return trace.result(SQLCC_RC_BAD_MODE);
    sqlcc_tcp_conn_handle* handle = cb->handle;
    const int socket = handle->socket;
    if (socket == -1) return trace.result(SQLCC_RC_NO_SOCKET);
    char* position = *cb->recvBufferCell;
    cb->bytesReceived = 0;
    int32_t room = cb->recvLength;
    if (room < 0) return trace.result(SQLCC_RC_BAD_LENGTH);

    if (int16_t rc = awaitData(cb, socket)) return trace.result(rc);
    // Waiting without reading works only with a time-out, because awaitData returns at once when
    // there is none.
    if (cb->recvTimeout > 0 && cb->recvWaitOnly == 1) return trace.result(SQLCC_RC_OK);
    uint32_t count = 0;
    // Just this first read may be non-blocking. The later ones pass 0, since a message that has
    // begun is to be read to its end.
    if (int16_t rc = bracketedRead(cb, err, position, room, cb->recvNonBlocking, &count)) return trace.result(rc);
    position += count;
    cb->bytesReceived += count;
    room -= static_cast<int32_t>(count);
    if (mode == SQLCC_MODE_ONE_READ) return trace.result(SQLCC_RC_OK);

    // Stays 1 in message mode, where `room` alone ends the loop; in chain mode the tracker sets
    // it.
    int more = 1;
    if (mode == SQLCC_MODE_MESSAGE) {
        // One byte is half of the two-byte length, so the other half must be read before the
        // length can be computed.
        if (cb->bytesReceived == 1) {
            if (int16_t rc = awaitData(cb, socket)) return trace.result(rc);
            if (int16_t rc = bracketedRead(cb, err, position, room, 0, &count)) return trace.result(rc);
            position += count;
            cb->bytesReceived += count;
        }
        const uint8_t* start = reinterpret_cast<const uint8_t*>(*cb->recvBufferCell);
        // The length is big-endian and counts its own two bytes: 0x01 0x2C is 300. It is checked
        // against the buffer before `room` is derived from it, so the loop cannot write past the
        // end.
        const int32_t length = (start[0] << 8) | start[1];
        // A length below its own two bytes frames nothing.
        if (length > cb->recvLength || length < 2) return trace.result(SQLCC_RC_TOO_LONG);
        // With a length of 300 and 120 bytes received, 180 are missing. If the first read brought
        // the whole message or more, the result is 0 or negative and the loop does not run.
        room = length - static_cast<int32_t>(cb->bytesReceived);
    } else {
        // `position` has already moved past the first read, hence the step back by `count`. The
        // loop below calls the tracker before it moves on and passes `position` itself.
        if (int16_t rc = sqlcctcpdsstrack(cb, reinterpret_cast<const uint8_t*>(position - count), count, &more))
            return trace.result(rc);
    }
    // A full buffer ends a chain with SQLCC_RC_OK even when the tracker still asks for more; the
    // chain state kept in the control block carries over to the next receive.
    while (more && room > 0) {
        if (int16_t rc = awaitData(cb, socket)) return trace.result(rc);
        if (int16_t rc = bracketedRead(cb, err, position, room, 0, &count)) return trace.result(rc);
        if (mode == SQLCC_MODE_DSS_CHAIN)
            if (int16_t rc = sqlcctcpdsstrack(cb, reinterpret_cast<const uint8_t*>(position), count, &more))
                return trace.result(rc);
        position += count;
        cb->bytesReceived += count;
        room -= static_cast<int32_t>(count);
    }
    return trace.result(SQLCC_RC_OK);
}
