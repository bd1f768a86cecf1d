// Test support (header-only): a client's push-mode stream through the
// remote-load block in one process, with the calling thread as the load
// agent and a thread of its own as the media reader. The agent takes the
// first call in sqlulRemInit, fills the data buffer each time the reader
// gives it back, and takes the next call whenever it answered 3534; the
// reader reads `files` files through sqlulRemNextFile and sqlulRemGetData.
// Every wait is bounded: a stream that never ends is interrupted.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "kvtnumbers.h"
#include "sqloedu.h"
#include "sqluint.h"

namespace remotepump {

// A stream of files: file flags, segments of a length and their flags.
struct Stream {
    std::vector<uint8_t> bytes;
    bool big = false;  // the client's byte order
    void put16(uint16_t v) {
        if (big) v = __builtin_bswap16(v);
        bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 2);
    }
    void put32(uint32_t v) {
        if (big) v = __builtin_bswap32(v);
        bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
    }
    // One file in segments of at most `segment` bytes, ended by flags 8.
    void file(const std::vector<uint8_t>& data, uint32_t segment, uint16_t fileFlags = 1, uint16_t end = 8) {
        put16(fileFlags);
        if (fileFlags != 1) return;
        size_t at = 0;
        do {
            const size_t n = std::min<size_t>(segment, data.size() - at);
            put32(uint32_t(n));
            bytes.insert(bytes.end(), data.begin() + long(at), data.begin() + long(at + n));
            at += n;
            put16(at == data.size() ? end : 0);
        } while (at < data.size());
    }
};

// The calls of a client: the stream cut at `cuts` (sizes of stream bytes
// per chunk), each chunk behind its flags (1, 3 on the last), the first
// behind the transfer size.
inline std::vector<std::vector<uint8_t>> calls(const Stream& s, uint32_t transfer, const std::vector<uint32_t>& cuts) {
    std::vector<std::vector<uint8_t>> out;
    size_t at = 0;
    for (size_t i = 0; i < cuts.size() || at < s.bytes.size(); ++i) {
        const size_t n = std::min<size_t>(i < cuts.size() ? cuts[i] : transfer, s.bytes.size() - at);
        Stream c;
        c.big = s.big;
        if (out.empty()) c.put32(transfer);
        c.put16(at + n == s.bytes.size() ? 3 : 1);
        c.bytes.insert(c.bytes.end(), s.bytes.begin() + long(at), s.bytes.begin() + long(at + n));
        at += n;
        out.push_back(std::move(c.bytes));
        if (at == s.bytes.size()) break;
    }
    return out;
}

struct Result {
    int initRc = 0;
    int agentRc = 0;                       // the first failure of a later call
    std::vector<int> fileRcs;              // per file: NextFile's, else GetData's last answer
    std::vector<std::vector<uint8_t>> files;
    int replies = 0;                       // 3534 answers
    int collected = 0;                     // calls answered without a buffer fill
    int callsTaken = 0;
    bool interrupted = false;              // the load's interrupt flag at the end
    int32_t sqlcode = 0;
};

// Runs `calls` through the block; the reader reads `fileCount` files with
// reads of `getSize` bytes. `interruptAfter` >= 0 interrupts the load when
// that many calls were taken (the reader then waits for more).
inline Result run(const std::vector<std::vector<uint8_t>>& callList, int fileCount, uint32_t getSize, bool big,
                  int interruptAfter = -1, uint32_t capacity = SQLU_REMLD_CAPACITY) {
    Result r;
    uint32_t edu = 0;
    const bool adopted = kvtEduAdoptThread("rempump", &edu) == 0;
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    auto lb = std::make_unique<sqlu_loadapi_load_cb>();
    SQLU_REMLD_INPUT in{};
    in.clientLevel = 200;
    in.swap = big;
    in.fileType = '1';
    void* savedControl = sd ? sd->loadControl : nullptr;
    if (sd) sd->loadControl = lb.get();
    lb->clientInput = &in;
    auto setCall = [&](size_t i) {
        in.data = callList[i].data();
        in.length = uint32_t(callList[i].size());
    };
    SQLU_LOAD_STATE state{};
    sqlca ca{};
    SQLO_QUE_DESC agentQueue{};
    char agentName[SQLO_QUEUE_NAME_SIZE] = {};
    SQLU_REMLD_CB* cb = nullptr;
    if (!callList.empty()) setCall(0);
    r.callsTaken = callList.empty() ? 0 : 1;
    (void)sqloique(&agentQueue, agentName, 0);
    r.initRc = sqlulRemInit(nullptr, &state, nullptr, nullptr, &ca, capacity, &cb);
    if (r.initRc == 0 && cb) {
        sqlulRemSetEmptyQueue(cb, agentName);
        std::atomic<bool> done{false};
        std::thread reader([&] {
            if (sqlulRemOpenQueue(cb) == 0) {
                std::vector<uint8_t> chunk(getSize ? getSize : 1);
                for (int f = 0; f < fileCount; ++f) {
                    std::vector<uint8_t> got;
                    int rc = sqlulRemNextFile(cb);
                    while (rc == 0) {
                        uint32_t n = 0;
                        rc = sqlulRemGetData(cb, uint32_t(chunk.size()), chunk.data(), &n);
                        if (n > chunk.size()) n = uint32_t(chunk.size());
                        got.insert(got.end(), chunk.begin(), chunk.begin() + n);
                    }
                    r.fileRcs.push_back(rc);
                    r.files.push_back(std::move(got));
                    if (rc != SQLO_END_OF_FILE && rc != SQLO_NOT_FOUND && rc != SQLO_REMOTE_FAILED) break;
                }
            }
            (void)sqlulRemCloseQueue(cb);
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto interrupt = [&] { __atomic_store_n(&state.interrupted, 1, __ATOMIC_SEQ_CST); };
        uint8_t area[24];
        while (!done) {
            if (std::chrono::steady_clock::now() > deadline) interrupt();
            std::memset(area, 0, sizeof area);
            uint32_t cap = sizeof area;
            std::memcpy(area, &cap, sizeof cap);
            if (sqlorque2(&agentQueue, area, 0, 0) != 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            void* buffer = nullptr;
            std::memcpy(&buffer, area + 16, sizeof buffer);
            int rc = sqlulRemWriteQueue(cb, buffer);
            if (rc == 0) rc = sqlulRemReportFile(cb);
            // Each 3534 brings the client's next call; a collected chunk is
            // answered at once.
            while (rc == 0 && *sqlulRemReplyPending(cb)) {
                ++r.replies;
                if (interruptAfter >= 0 && r.callsTaken >= interruptAfter) {
                    interrupt();
                    break;
                }
                if (size_t(r.callsTaken) >= callList.size()) {
                    interrupt();  // the client has nothing more: the stream stops short
                    break;
                }
                setCall(size_t(r.callsTaken++));
                rc = sqlulRemSetBuffer(cb, &in);
                if (rc == 0) rc = sqlulRemParseChunkHeader(cb);
                if (rc == 0 && cb->moreData) {
                    ++r.collected;
                    rc = sqlulRemReportFile(cb);
                }
            }
            if (rc != 0 && r.agentRc == 0) r.agentRc = rc;
            if (rc != 0) interrupt();
        }
        reader.join();
    }
    r.interrupted = __atomic_load_n(&state.interrupted, __ATOMIC_SEQ_CST) != 0;
    r.sqlcode = ca.sqlcode;
    (void)sqlulRemTerm(&cb);
    (void)sqlodque(&agentQueue);
    if (sd) sd->loadControl = savedControl;
    if (adopted) (void)kvtEduReleaseThread();
    return r;
}

}  // namespace remotepump
