// What the restore's entry points lift out of a request for the automatic
// incremental restore controller: the block, the two lists and the
// pass-through arguments. Outputs a request does not name are the
// record's own locals.
#pragma once

#include <cstdint>

#include "sqlu.h"
#include "sqlubapp.h"

struct sqle_kvtra;
struct sqlda;
struct sqlca;

struct SQLUD_ENTRY_ARGS {
    SQLU_BAPP_CB request;
    sqlu_tablespace_bkrst_list tablespaces{};
    sqlu_media_list media{};
    uint32_t action = 0;
    bool automatic = false;
    char* timestamp = nullptr;
    char* agentId = localId;
    uint32_t parallelism = 0;
    void* passThrough = nullptr;
    int32_t* status = &localStatus;
    int32_t* flags = &localFlags;
    bool translate = false;
    char localId[33] = {};
    int32_t localStatus = 0, localFlags = 0;

    SQLUD_ENTRY_ARGS() = default;
    SQLUD_ENTRY_ARGS(const SQLUD_ENTRY_ARGS&) = delete;
    SQLUD_ENTRY_ARGS& operator=(const SQLUD_ENTRY_ARGS&) = delete;
};

// Unpacks a request block or a descriptor area into `args`: null, or the
// name of the argument that is refused (-2032).
const char* sqludUnpackRequest(const sqle_kvtra* request, SQLUD_ENTRY_ARGS& args);
const char* sqludUnpackDescriptor(sqlda* in, SQLUD_ENTRY_ARGS& args);

// The exports: the controller's result, and for the descriptor form the
// sqlcode the caller's sqlca holds after it.
extern "C" uint32_t sqludrsa_route_in(struct sqle_kvtra* request);
extern "C" uint32_t sqludrsa_route_in_DA(struct sqlda* in, struct sqlda* out, struct sqlca* ca);
