// One LOAD QUERY request (sqluqagt) of 41 parameters as the engine hands
// it over, with room for every output (the load query's tests and
// bench_deletephase).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sqle.h"
#include "sqlo.h"

extern "C" uint32_t sqluqagt(sqle_kvtra* request);

namespace loadquerytest {

struct QueryRequest {
    explicit QueryRequest(const std::string& nameText, uint16_t code = 23) : name(nameText) {
        block.resize(sizeof(sqle_kvtra) + 41 * sizeof(sqle_kvtra_triplet));
        r = reinterpret_cast<sqle_kvtra*>(block.data());
        kvtRequestInit(r, code, 41);
        set(0, &ca, sizeof ca, SQLE_KVTRA_SQLCA);
        set(3, name.data(), uint32_t(name.size() + 1), SQLE_KVTRA_TEXT_IN);
        set(4, &flags, 2, SQLE_KVTRA_U16_IN);
        set(5, &wanted, 2, 0xC0000003u);
        for (int i = 0; i < 20; ++i) set(6 + i, &slots[i], sizeof(sqlca), SQLE_KVTRA_SQLCA);
        set(26, &kind, 4, SQLE_KVTRA_U32_IN);
        set(27, &mode, 4, SQLE_KVTRA_U32_IN);
        for (int i = 0; i < 13; ++i) set(28 + i, &words[i], 4, SQLE_KVTRA_U32_OUT);
    }
    void set(int i, void* data, uint32_t length, uint32_t k) { r->triplet[i] = {length, k, data}; }
    uint32_t run() {
        sqloinca(&ca);
        return sqluqagt(r);
    }
    std::string name;
    std::vector<uint8_t> block;
    sqle_kvtra* r = nullptr;
    sqlca ca{};
    uint16_t flags = 0, wanted = 20;
    int32_t kind = 0, mode = 0;
    sqlca slots[20]{};
    uint32_t words[13]{};  // 28-36 the counters, 37 restarted, 38 phase, 39 warnings, 40 table state
};

}  // namespace loadquerytest
