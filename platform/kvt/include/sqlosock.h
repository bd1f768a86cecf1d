// The interruptible socket read of the engine's operating-system layer
// (libkvtsys.so). A read record carries an event, automatically reset: the
// read waits on the socket and on that event, and another thread sets the
// event to end the read at once as an interrupted call (errno EINTR, which
// the Windows Sockets numbers keep as 4). An event set while no read waits
// stays set and ends the next read: no wake-up is lost.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A read record: the event's descriptor (0 or -1 when the record has none) and
// the offset words, which a socket read leaves at 0.
typedef struct SQLO_READ_RECORD {
    int32_t event;
    uint32_t offsetLow;
    uint32_t offsetHigh;
} SQLO_READ_RECORD;

// Gives the record a new event, not set: 0, or SQLO_NO_RESOURCES.
int sqloOpenReadRecord(SQLO_READ_RECORD* record);
// Closes the record's event (a record without one is left alone); 0.
int sqloCloseReadRecord(SQLO_READ_RECORD* record);

// Reads at most `room` bytes from `socket` into `position`: data already
// there at once, else waiting for the socket or the record's event for at
// most `timeoutMs` milliseconds (-1: no limit; a non-blocking socket does not
// wait: EAGAIN). Answers the count (0: the partner closed), or -1 with errno: EINTR
// when the event ended the wait (the event is reset) or a signal did,
// ETIMEDOUT when the time ran out, EINVAL for a record without an event or a
// negative room, else the read's own error.
int sqloReadFileInterrupt(int socket, void* position, int32_t room, SQLO_READ_RECORD* record, int32_t timeoutMs);

// Sets the record's event: the read that waits on it, or the next one,
// ends as an interrupted call. 0, or SQLO_CALL_FAILED for a record without
// an event.
int sqloInterruptRead(SQLO_READ_RECORD* record);

#ifdef __cplusplus
}  // extern "C"
#endif
