// The media reader's socket set-up for a remote data source (media 'R'):
// a control connection to the sender, a listening server socket for the
// data connections, one receive buffer per data connection, and the two
// handle sets the reader waits on. The socket primitives are the
// partitioned load's (partload/sqlusockc.cpp).
#pragma once

#include <cstdint>

#include "sqluint.h"

struct sqlusSocketInfo;
struct sqlusDeviceInfo;
struct sqlusDataConnection;

// What the set-up keeps of the load it serves: the load API block (its
// source media list, type 'R'), the socket identification, the socket
// information block and the per-connection array.
struct SQLU_MR_SOCKET_CB {
    sqlu_loadapi_load_cb* load;
    sqlusDeviceInfo* identification;
    sqlusSocketInfo* socketInfo;
    sqlusDataConnection* connections;
};

// With a control block (and no information block): everything from the
// load's media list; with only an information block: the sockets of that
// block. `result` gets {code, 0}. 0, -2032 for missing input, a media type
// other than 'R' or no control port, -3011 for memory, -6555 for the
// sockets (a handle set that is full included), or the code of the
// identification or the media list's reading; on a failure every socket
// and buffer made is released.
int sqluMRSocketSetup(SQLU_MR_SOCKET_CB* cb, sqlusSocketInfo* info, int32_t result[2]);
