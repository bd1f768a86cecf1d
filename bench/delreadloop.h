// The delimited reader alone into a null sink: a DEL file's bytes fed in
// 64 KiB transfer buffers to the reader's queue (untimed), then sqluicrb
// and sqluicrr to the end, each row's values parsed and dropped. The
// ceiling of any load of the file through this reader: the load cannot read
// rows faster than this loop. Needs datautil_testable and fuzz/ixffeed.cpp.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "ixffeed.h"
#include "sqluDelState.h"
#include "sqluFileTMod.h"

namespace benchdel {

inline constexpr size_t kTransferBuffer = 64 * 1024;

// One column as the load describes it to the reader.
struct Column {
    uint16_t type;
    int16_t length;
    bool nullable;
};

class DelReadLoop {
public:
    explicit DelReadLoop(const std::vector<Column>& columns) {
        for (const Column& c : columns) {
            columns_.push_back({c.type, c.length, 0, 0});
            flags_.push_back({c.nullable ? uint32_t(SQLU_COLUMN_NULLABLE) : 0u, 1208u, 1200u});
        }
        tcb_.columnCount = decltype(tcb_.columnCount)(columns_.size());
        tcb_.columns = columns_.data();
    }

    // The rows of `bytes` and the seconds the reading took (the feed's
    // buffers made before, untimed); the row count is 0 when the reader
    // failed to start.
    double readAll(const std::string& bytes, size_t* rows) {
        zqtest::IxfFeed feed;
        feed.options->rowWarnings = 1;
        feed.codePages.inputCodePage = 1208;
        feed.codePages.inputClass = 5;
        feed.cb.columnFlags = flags_.data();
        feed.addInput(bytes, kTransferBuffer);
        feed.end();
        std::vector<sqlz_value> values(columns_.size());
        *rows = 0;
        const auto start = std::chrono::steady_clock::now();
        sqluDelState* s = nullptr;
        if (sqluicrb(&tcb_, values.data(), nullptr, nullptr, nullptr, nullptr, -1, &s, nullptr, nullptr, &feed.cb,
                     &feed.formatter, int32_t(values.size()), &feed.ca) != 0)
            return 0;
        size_t n = 0;
        for (;;) {
            const int rc = sqluicrr(&tcb_, values.data(), s, 0);
            if (rc == 100 || rc < 0) break;
            ++n;
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sqluicrFree(s);
        *rows = n;
        return took;
    }

private:
    std::vector<SQLD_COLUMN> columns_;
    std::vector<sqluColumnFlags> flags_;
    SQLD_TCB tcb_{};
};

}  // namespace benchdel
