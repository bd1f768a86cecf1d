// The coordinator's side of the mini task: its request filled from the
// load, the data port connected once the group started (the socket setting
// 32, the secret of the start reply), and the end message {1, 0} sent once,
// after every other group finished, so that the mini task's final reply
// completes the sync-up.
#pragma once

#include <stdint.h>

#include "sqluSocket.h"

class sqlusMPPCoordinator;

class sqlusMiniTaskLink {
public:
    sqluSocket socket;
    int32_t cursorRef = 0;
    bool connected = false;
    bool endSent = false;
};

// Connects `socket` (socket setting 32) to `port` of `node`'s host,
// bringing `secret` (null or all zero: none) first. 0 or the failure.
int sqlusMiniTaskDial(sqluSocket* socket, SQLO_MEM_POOL pool, int32_t node, int32_t port, const uint8_t* secret);
// After the launch: the coordinator connects to the mini task's port (none
// started: nothing). 0 or the connect's failure.
int sqlusMiniTaskConnect(sqlusMPPCoordinator* coordinator);
// Whether the sync-up must leave group `index` alone: the mini task waits
// for its end message while other groups still run.
bool sqlusMiniTaskAwaitsEnd(const sqlusMPPCoordinator* coordinator, int32_t index);
// Once every other launched group finished: the end message, once, all
// eight bytes (a failure is logged: the mini task's own reply tells more).
void sqlusMiniTaskEndWhenLast(sqlusMPPCoordinator* coordinator);
// The socket closed, the cursor's reference released: 0 or the close's code.
int sqlusMiniTaskTerm(sqlusMPPCoordinator* coordinator);
