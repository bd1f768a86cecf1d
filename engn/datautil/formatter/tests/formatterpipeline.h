// The formatters of one load run as real EDUs over real queues (the
// formatter rig) on an agent of the engine harness, with the pipeline
// tests' table and a generated input whose good lines the engine formats.
#pragma once

#include "KvtEngineHarness.h"
#include "formattersupport.h"
#include "kvtnumbers.h"

namespace frmtest {

using frmrig::g_sink;
using frmrig::placeInThread;
using frmrig::ReceivedList;
using frmrig::Sink;

// The database whose agent the formatters' engine agents attach to.
inline zqtest::KvtEngineHarness* g_harness = nullptr;

// The table of the pipeline tests and the DEL text of its rows.
inline std::vector<SQLD_COLUMN> pipelineColumns() {
    return {col(SQLV_TYPE_INTEGER, 4, false), col(SQLV_TYPE_BIGINT, 8, true),
            col(SQLV_TYPE_DECIMAL, int16_t(12 | (2 << 8)), true), col(SQLV_TYPE_VARCHAR, 24, true),
            col(SQLV_TYPE_CHAR, 6, false), col(SQLV_TYPE_DATE, 4, true), col(SQLV_TYPE_TIME, 3, true),
            col(SQLV_TYPE_TIMESTAMP, 10, true)};
}

// A generated input: its lines, which of them are bad, and the engine's
// record of every good line.
struct Input {
    std::vector<std::string> lines;
    std::vector<bool> bad;
    static std::string date(int i) {
        char t[16];
        std::snprintf(t, sizeof t, "%04d-%02d-%02d", 1990 + i % 30, 1 + i % 12, 1 + i % 28);
        return t;
    }
    static std::string time(int i) {
        char t[16];
        std::snprintf(t, sizeof t, "%02d:%02d:%02d", i % 24, i % 60, (i * 7) % 60);
        return t;
    }
    static std::string stamp(int i) {
        char t[40];
        std::snprintf(t, sizeof t, "%s-%02d.%02d.%02d.%06d", date(i + 3).c_str(), i % 24, i % 60, i % 60, i % 1000000);
        return t;
    }
    // Line i; `kind` 1 to 5 makes it bad in one of five ways.
    static std::string line(int i, int kind) {
        std::string f[8] = {std::to_string(i), std::to_string(int64_t(i) * 7919 - 5000000), std::to_string(i % 9999) + ".25",
                            "\"text " + std::to_string(i) + "\"", "\"c" + std::to_string(i % 100) + "\"", date(i), time(i),
                            stamp(i)};
        if (i % 7 == 0) f[1] = "";
        if (i % 11 == 0) f[5] = "";
        switch (kind) {
        case 1: f[5] = "2021-13-40"; break;                      // a date out of range
        case 2: f[0] = ""; break;                                // a NOT NULL column without a value
        case 3: f[6] = "25:00:00"; break;                        // a time out of range
        case 4: f[2] = "123456789012345.25"; break;              // a decimal out of its column's range
        case 5: f[0] = "12x"; break;                             // not a number
        default: break;
        }
        std::string out;
        for (int k = 0; k < 8; ++k) out += (k ? "," : "") + f[k];
        return out + "\n";
    }
    static Input make(int rows, int badEvery) {
        Input in;
        for (int i = 0; i < rows; ++i) {
            const bool b = badEvery > 0 && i % badEvery == badEvery / 2;
            in.lines.push_back(line(i, b ? 1 + (i / badEvery) % 5 : 0));
            in.bad.push_back(b);
        }
        return in;
    }
    // The values of good line i as the engine gets them.
    static Row values(int i) {
        Row r;
        r.integer(i);
        if (i % 7 == 0) r.null(SQLV_TYPE_BIGINT, 8);
        else r.bigint(int64_t(i) * 7919 - 5000000);
        r.decimal(std::to_string(i % 9999) + ".25");
        r.text(SQLV_TYPE_VARCHAR, "text " + std::to_string(i)).text(SQLV_TYPE_CHAR, "c" + std::to_string(i % 100));
        if (i % 11 == 0) r.null(SQLV_TYPE_DATE, 4);
        else r.text(SQLV_TYPE_CHAR, date(i));
        r.text(SQLV_TYPE_CHAR, time(i)).text(SQLV_TYPE_CHAR, stamp(i));
        return r;
    }
};

inline std::vector<uint8_t> engineRow(const SQLD_TCB& t, const Row& row) {
    std::vector<SQLD_VALUE> v(row.values.size());
    std::vector<SQLD_VALUE*> p;
    for (size_t i = 0; i < v.size(); ++i) {
        v[i].column = uint16_t(i);
        v[i].value = row.values[i];
        p.push_back(&v[i]);
    }
    std::vector<uint8_t> out(t.maxRecordLength + SQLD_ROW_HEADER_SIZE);
    uint32_t length = 0;
    EXPECT_EQ(sqldFastFormatFixedVar(&t, p.data(), uint32_t(p.size()), out.data(), uint32_t(out.size()), &length), 0);
    out.resize(length);
    return out;
}

// One load's formatters over the given input, on an agent of g_harness.
class FormatterRun : public frmrig::FormatterRun<pipetest::LoadBlocks> {
public:
    using frmrig::FormatterRun<pipetest::LoadBlocks>::FormatterRun;
    // Starts everything on a database agent of the harness, sends formatter
    // 0 its first message (the initiate, or a bare message of `firstKind`)
    // and waits for the formatters' final messages: false when they do not
    // all come in time.
    bool run(uint32_t firstKind = sqluKind::SQLU_INITIATE_MSG) {
        bool all = false;
        const sqlca ca = g_harness->run([&](sqle_agent_privatecb* parent) { all = runOn(parent, firstKind); });
        EXPECT_EQ(ca.sqlcode, 0);
        return all;
    }
};

}  // namespace frmtest
