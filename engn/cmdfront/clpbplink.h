// The link to the back-end process, shared by its two files: the queues of
// the link (clpbplink.cpp finds or starts the back end and closes the link;
// clpbpexchange.cpp sends and reads).
//
// The back end's replies are outside input: an element whose length is not
// its record's is refused (message 1017), a message line's text is read up
// to a zero within its 65,536 bytes, a reply's token length within 70, and
// the address words of a control block that comes back are never used.
#pragma once

#include <atomic>
#include <cstdint>

#include "sqloque.h"

struct ClpLink {
    SQLO_QUE_DESC request{}, input{}, reply{};
    bool requestOpen = false, inputOpen = false, replyCreated = false;
    char requestName[SQLO_QUEUE_NAME_SIZE] = {};
    char inputName[SQLO_QUEUE_NAME_SIZE] = {};
    char replyName[SQLO_QUEUE_NAME_SIZE] = {};
};

extern ClpLink clp_link;
// The window value that a started back end gets as its third argument.
extern uint32_t clp_bp_window_value;

// The back end's process id, as the option record's bp_pid holds it, and a
// descriptor through which a signal handler may interrupt it (-1: none).
// The interrupt paths read both while the invocation's thread writes them.
extern std::atomic<int32_t> clp_bp_pid;
extern std::atomic<int> clp_bp_signal_handle;
// Notes the back end's process id (from its start or from its echo).
void clp_bp_note_pid(int32_t pid);

// Whether the back end is still there: its process when its id is known,
// else its request queue.
bool clp_bp_alive();

// Closes the request and input queues and destroys the reply queue when
// this invocation created it.
void clp_bp_close_queues();

// Writes one element to a queue of the link with the retries of a busy
// queue (up to 1,024 attempts 20 ms apart; none when `retry` is false):
// 0 or the layer's code.
int clp_bp_write(SQLO_QUE_DESC* queue, const void* element, bool retry);

// The reads' growing time-out: 1, 3, ... 31 seconds of engine time, kept at
// 1 while a command's progress file is shown.
int32_t clp_bp_next_timeout(int32_t timeout);
