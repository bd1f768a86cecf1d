// The interruptible socket read: poll on the socket and on the record's
// eventfd, whose counter is the automatically reset event (reading it
// clears it).
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlosock.h"

namespace {

// Takes the event's count: true when the event was set.
bool resetEvent(int event) {
    uint64_t count = 0;
    return read(event, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

}  // namespace

extern "C" KVT_EXPORT int sqloOpenReadRecord(SQLO_READ_RECORD* record) {
    if (!record) return SQLO_CALL_FAILED;
    record->offsetLow = record->offsetHigh = 0;
    int event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (event == 0) {  // descriptor 0 would read as "no event": move it
        event = fcntl(0, F_DUPFD_CLOEXEC, 1);
        close(0);
    }
    record->event = event;
    return event < 0 ? SQLO_NO_RESOURCES : 0;
}

extern "C" KVT_EXPORT int sqloCloseReadRecord(SQLO_READ_RECORD* record) {
    if (record && record->event > 0) {
        close(record->event);
        record->event = -1;
    }
    return 0;
}

extern "C" KVT_EXPORT int sqloReadFileInterrupt(int socket, void* position, int32_t room, SQLO_READ_RECORD* record,
                                                int32_t timeoutMs) {
    if (!record || record->event <= 0 || room < 0) {
        errno = EINVAL;
        return -1;
    }
    // Data already there is read at once; a non-blocking socket never waits.
    const ssize_t ready = recv(socket, position, static_cast<size_t>(room), MSG_DONTWAIT);
    if (ready >= 0) return static_cast<int>(ready);
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    const int flags = fcntl(socket, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) return -1;  // errno EAGAIN
    pollfd waits[2] = {{.fd = socket, .events = POLLIN, .revents = 0},
                       {.fd = record->event, .events = POLLIN, .revents = 0}};
    const int woken = poll(waits, 2, timeoutMs < 0 ? -1 : timeoutMs);
    if (woken < 0) return -1;  // errno from poll: EINTR for a signal
    if (woken == 0) {
        errno = ETIMEDOUT;
        return -1;
    }
    // The event wins over data that came during the wait.
    if ((waits[1].revents & POLLIN) && resetEvent(record->event)) {
        errno = EINTR;
        return -1;
    }
    const ssize_t count = recv(socket, position, static_cast<size_t>(room), 0);
    return count < 0 ? -1 : static_cast<int>(count);
}

extern "C" KVT_EXPORT int sqloInterruptRead(SQLO_READ_RECORD* record) {
    if (!record || record->event <= 0) return SQLO_CALL_FAILED;
    const uint64_t one = 1;
    return write(record->event, &one, sizeof one) == static_cast<ssize_t>(sizeof one) ? 0 : SQLO_CALL_FAILED;
}
