// The records of the table-space readers (requests 10 and 11 of the
// connection thread), in plain types: the handler owns them, the thread
// writes into them, and request 10's open statement fetches into the row
// and its indicator words until request 9, so they stay at one address
// until then. The caller zeroes a record before its request.
#pragma once

#include <cstdint>

inline constexpr int32_t kTableSpacesRequest = 10, kTableSpaceIdRequest = 11;

// One SYSCAT.TABLESPACES row; widths include the terminator.
struct wmiTableSpaceRow {
    char tbspace[128];
    int32_t tbspaceId;
    char tbspaceType[2];
    char dataType[2];
    int32_t extentSize;
    int32_t prefetchSize;
    double overhead;
    double transferRate;
    int32_t pageSize;
    char ngName[128];
    int32_t bufferPoolId;
    char dropRecovery[2];
    char remarks[255];
};

// Request 10: one table space by name (letter for letter), or all of them
// ordered by name when `name` is null.
struct wmiTableSpaceRequest {
    const char* name;
    wmiTableSpaceRow row;
    int64_t indicators[13];
    void* statement;  // open after a first fetch that did not fail
};

// Request 11: the table space's containers through the engine's container
// query (records of 292 bytes, freed with sqlefmem_api); count and array
// stay 0 when it has none or the query failed.
struct wmiTableSpaceIdRequest {
    const char* name;
    uint32_t count;
    void* containers;
};
