// The socket blocks that the media controller and the media reader keep:
// the device information block, and the media reader's socket information
// block (its control connection to the sender, its listening server socket
// and one receive buffer per data connection).
#pragma once

#include <stdint.h>

#include "sqlopdb.h"

// The device information block: name, version, two pointers left null,
// product, three words 0.
struct sqlusDeviceInfo {
    char* name;
    char* version;
    void* reserved[2];
    char* product;
    int32_t words[3];
};

// The sockets a wait watches: a count, at most 64 handles, the highest.
#define SQLUS_SOCK_SET_MAX 64
struct sqlusSockSet {
    uint32_t count;
    SQLO_SOCKET handles[SQLUS_SOCK_SET_MAX];
    SQLO_SOCKET highest;
};
// Adds the handle unless the set has it or is full; raises the highest.
void sqlusSockSetAdd(sqlusSockSet* set, SQLO_SOCKET handle);

// A receive buffer of a data connection: 32780 bytes, zero-filled, its
// last word (at 32776) 1.
#define SQLUS_RECEIVE_BUFFER_SIZE 32780
#define SQLUS_RECEIVE_BUFFER_MARK 32776

// One data connection: its socket and open flag, its receive buffer and the
// block's 16-bit default.
struct sqlusDataConnection {
    SQLO_SOCKET socket;
    int32_t open;
    uint8_t* buffer;
    int16_t value;
};

// The media reader's socket information block.
#define SQLUS_SOCK_TEXT 256
struct sqlusSocketInfo {
    int32_t controlPort;                // 0: none given
    char controlHost[SQLUS_SOCK_TEXT];
    SQLO_SOCKET controlSocket;
    int32_t controlOpen;
    int32_t ready;                      // 1 once the server socket listens
    uint32_t serverValue;
    void* serverAddress;
    void* serverPointer;
    char serverText[SQLUS_SOCK_TEXT];   // "host:port" of the server socket
    SQLO_SOCKET serverSocket;
    uint32_t connections;               // data connections (1 unless the media list says more)
    sqlusDataConnection* table;
    int16_t defaultValue;               // starts at 1
    sqlusSockSet controlSet;
    sqlusSockSet serverSet;
};
