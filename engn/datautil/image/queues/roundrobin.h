// A load reader's round robin over several full-buffer queues: which
// receiver each buffer goes to, and the signals the receivers send on the
// reader's empty-buffer queue to start, hold or end it.
#pragma once

#include <cstdint>

#include "utilqueues.h"

enum sqluRoundRobinMode : int32_t {
    SQLU_RR_WAITING = 0,     // not yet started
    SQLU_RR_ROUND_ROBIN = 1,
    SQLU_RR_ONE_RECEIVER = 2
};

struct SQLU_ROUND_ROBIN {
    uint32_t queueCount = 1;  // full-buffer queues (0 is taken as 1)
    uint32_t current = 0;     // the queue of the next buffer
    int32_t mode = SQLU_RR_WAITING;
};

// The receiver a buffer goes to, recorded in the buffer: with one queue 0;
// in round robin the current index, which then moves on (to 0 after the
// last queue) unless the buffer ends inside a record; otherwise -1.
int16_t sqluRoundRobinReceiver(SQLU_ROUND_ROBIN* rr, SQLU_XFER_BUFFER* buffer, bool endsInsideRecord);

// Results of a signal read.
inline constexpr int SQLU_RR_GO_ON = 0;       // a signal taken; go on
inline constexpr int SQLU_RR_NOTHING = 4;     // nothing arrived in time
inline constexpr int SQLU_RR_TERMINATE = 5;   // SQLU_TERMINATE_MSG: end as the reader ends
inline constexpr int SQLU_RR_END_OF_LOAD = 7; // SQLU_END_OF_LOAD_MSG: end as the reader ends
inline constexpr int SQLU_RR_UNEXPECTED = -91;

// Reads the empty-buffer queue once for a receivers' signal (options 25,
// time-out 20): starts round robin, keeps one receiver, puts a buffer
// address met instead back on the queue and reads again (until it meets
// the first address it put back: then nothing arrived), keeps an
// SQLU_END_LOAD_W_READ_MSG in `kept` and reads again. A failed read is
// -2044.
int sqluRoundRobinSignal(SQLU_ROUND_ROBIN* rr, SQLO_QUE_DESC* emptyQueue, SQLU_END_MSG* kept, SQLU_QUEUE_STATS* stats);
