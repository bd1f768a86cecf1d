// Test support of the engine family (header-only): every record of a
// harness database's log, read through the agent's log reader from the
// first LSN on, each with its 20-byte header (length, kind at 4, flags at
// 6, unit at 8, previous LSN, part type) and its body.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "KvtEngineHarness.h"
#include "sqlp.h"

namespace zqtest {

struct KvtLogRecord {
    uint16_t kind = 0;
    uint16_t flags = 0;
    uint32_t unit = 0;
    std::vector<uint8_t> body;  // the bytes after the header
};

inline std::vector<KvtLogRecord> kvtLogRecords(KvtEngineHarness& h) {
    constexpr size_t kHeader = 20;
    std::vector<KvtLogRecord> out;
    h.run([&](sqle_agent_privatecb* agent) {
        SQLP_LSN start{}, end{};
        ASSERT_EQ(sqlpFirstLSN(agent, &start), 0);
        std::memset(end.bytes, 0xFF, sizeof end.bytes);
        ASSERT_EQ(sqlpALR_SetupAsyncCB(agent, 0, &start, &end), 0);
        ASSERT_EQ(sqlpALR_AllocBuffers(agent), 0);
        std::vector<uint8_t> record(1 << 20);
        // Each load of the read buffer gives at most 64 records; an empty one ends the log.
        for (int loads = 0; loads < 100000; ++loads) {
            ASSERT_EQ(sqlpALR_LoadReadBuffer(agent), 0);
            int read = 0;
            for (;;) {
                uint32_t length = uint32_t(record.size());
                SQLP_LSN at{};
                if (sqlpALR_ReadLogRecs(agent, record.data(), &length, &at) != 0) break;
                ++read;
                if (length < kHeader) {
                    ADD_FAILURE() << "a log record shorter than its header: " << length;
                    continue;
                }
                KvtLogRecord r;
                r.kind = uint16_t(record[4] | record[5] << 8);
                r.flags = uint16_t(record[6] | record[7] << 8);
                std::memcpy(&r.unit, record.data() + 8, 4);
                r.body.assign(record.begin() + kHeader, record.begin() + length);
                out.push_back(std::move(r));
            }
            if (read == 0) break;
        }
        (void)sqlpALR_DeallocBuffers(agent);
    });
    return out;
}

}  // namespace zqtest
