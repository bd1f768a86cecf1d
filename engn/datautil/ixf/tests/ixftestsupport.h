// The IXF readers' tests: files built with kvtgen's writer, patched where a
// case wants a field wrong, fed through real queues, and the front read.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "ixffeed.h"
#include "ixfwriter.h"
#include "sqluiiwa.h"

namespace ixftest {

// Three columns: a nullable INTEGER, a CHAR(10), a VARCHAR(20).
inline kvtgen::IxfFileSpec threeColumns(int version = 2) {
    kvtgen::IxfFileSpec f;
    f.version = version;
    f.tableName = "T1";
    f.qualifier = "APP";
    f.doubleByteCp = 1200;
    f.columns = {{.name = "A", .type = 496, .nullable = true},
                 {.name = "B", .type = 452, .length = 10, .singleByteCp = 1208},
                 {.name = "C", .type = 448, .nullable = true, .length = 20, .singleByteCp = 1208}};
    kvtgen::placeColumns(f.columns, 32771);
    return f;
}

// The header, table and column records.
inline std::string front(const kvtgen::IxfFileSpec& f) {
    std::string out = kvtgen::headerRecord(f) + kvtgen::tableRecord(f);
    for (const auto& c : f.columns) out += kvtgen::columnRecord(f, c);
    return out;
}

inline void patch(std::string& bytes, size_t offset, const std::string& text) { bytes.replace(offset, text.size(), text); }

// The offset of column record `i` in front(f).
inline size_t columnOffset(const kvtgen::IxfFileSpec& f, size_t i) {
    size_t at = kvtgen::headerRecord(f).size() + kvtgen::tableRecord(f).size();
    for (size_t k = 0; k < i; ++k) at += kvtgen::columnRecord(f, f.columns[k]).size();
    return at;
}

// One reading of a file's front, with its message file.
class Front {
public:
    Front() : folder_("ixffront") { EXPECT_TRUE(feed.openMessageFile(folder_.file("load.msg"))); }
    ~Front() {
        if (wa) {
            if (wa->buffer) (void)sqlulPutBuff(&feed.cb, wa->buffer, feed.formatter.returnQueue, nullptr);
            sqluiirpFree(wa);
        }
    }
    // Feeds one file in buffers of `size` bytes, ends the input, reads the front.
    int read(const std::string& bytes, size_t size = 65536) {
        feed.addInput(bytes, size);
        feed.end();
        return run();
    }
    int run(int32_t step = 0) { return sqluiirp(&feed.cb, &feed.formatter, &wa, nullptr, step, &feed.ca, 1); }
    // The codes of the message file, in order.
    std::vector<int32_t> codes() const {
        std::vector<int32_t> out;
        for (const sqlca& m : feed.messages()) out.push_back(m.sqlcode);
        return out;
    }
    bool wrote(int32_t code) const {
        for (int32_t c : codes())
            if (c == code) return true;
        return false;
    }
    // The tokens of the first message with `code`, split at 0xFF.
    std::vector<std::string> tokens(int32_t code) const {
        for (const sqlca& m : feed.messages()) {
            if (m.sqlcode != code) continue;
            std::vector<std::string> out(1);
            for (int i = 0; i < m.sqlerrml; ++i) {
                if (m.sqlerrmc[i] == char(0xFF)) out.emplace_back();
                else out.back() += m.sqlerrmc[i];
            }
            return out;
        }
        return {};
    }

    zqtest::IxfFeed feed;
    Uiiwa* wa = nullptr;

private:
    zqtest::ScratchFolder folder_;
};

}  // namespace ixftest
