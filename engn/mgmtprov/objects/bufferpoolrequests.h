// The records of the buffer-pool readers (requests 12 and 13), in plain
// types, kept at one address while their statements are open; the caller
// zeroes a record before its request.
#pragma once

#include <cstdint>

inline constexpr int32_t kBufferPoolsRequest = 12, kBufferPoolNodesRequest = 13;

// One SYSCAT.BUFFERPOOLS row; widths include the terminator.
struct wmiBufferPoolRow {
    char name[129];      // BPNAME
    int32_t size;        // NPAGES
    int32_t pageSize;    // PAGESIZE
    char nodeGroup[129]; // NGNAME
    int32_t id;          // BUFFERPOOLID
    char extendedStorage[2];  // ESTORE
};

// Request 12: the pool of a name, of an id, or all pools by id.
struct wmiBufferPoolRequest {
    const char* name;
    const int32_t* id;
    wmiBufferPoolRow row;
    int64_t indicators[6];
    void* statement;
};

// Request 13: the partition sizes of a pool (all pools when id is null), by partition.
struct wmiBufferPoolNodeRequest {
    const int32_t* id;
    int16_t nodeNum;  // NODENUM
    int32_t size;     // NPAGES
    int64_t indicators[2];
    void* statement;
};
