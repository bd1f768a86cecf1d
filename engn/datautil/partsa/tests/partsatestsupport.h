// What the partitioning sub-agent's tests share: a sub-agent over a
// delimited reader of blocks in memory, keyed on an INTEGER and a VARCHAR
// field, with three output partitions whose blocks are kept per partition,
// a message file in a temporary folder read back as its sqlca records, and
// the placement computed apart (zlib's CRC-32 of the documented key bytes).
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "buffertagcheck.h"
#include "partloadtestsupport.h"
#include "parthashtestsupport.h"
#include "sqlca.h"
#include "sqlofile.h"
#include "sqluNodeArray.h"
#include "sqlusBufferFormat.h"
#include "sqlusPartCache.h"
#include "sqlusPartitioningSA.h"
#include "sqlusRecordReaders.h"

namespace partsatest {

// Output media in memory, one per slot.
class SlotMedia : public sqluCMediaListIO {
public:
    explicit SlotMedia(size_t n) : sent(n) {}
    int iOpenMedia(int32_t, uint32_t, int32_t) override { return 0; }
    int iCloseMedia(int32_t) override { return 0; }
    int iSendBuffer(const void* buffer, uint32_t length, uint32_t* written) override {
        sent[size_t(current)].append(static_cast<const char*>(buffer), length);
        if (written) *written = length;
        return 0;
    }
    int iReceiveBuffer(void*, uint32_t, uint32_t* got, int32_t) override {
        *got = 0;
        return SQLU_MEDIA_END_OF_DATA;
    }
    int iSwitchMedia(int32_t index, int32_t) override {
        if (index < 0 || size_t(index) >= sent.size()) return SQLU_MEDIA_GONE;
        current = index;
        return 0;
    }
    int iTerm() override { return 0; }
    int iCountMedia(uint32_t, uint32_t) override { return int(sent.size()); }
    // The record bytes of a slot's blocks, tags taken off; whether an end mark came.
    std::string records(size_t slot, bool* ended = nullptr) const {
        const std::string& s = sent[slot];
        std::string out;
        size_t at = 0;
        if (ended) *ended = false;
        while (at + SQLUS_TAG_SIZE <= s.size()) {
            int32_t tag[SQLUS_TAG_WORDS];
            memcpy(tag, s.data() + at, SQLUS_TAG_SIZE);
            at += SQLUS_TAG_SIZE;
            if ((tag[SQLUS_TAG_FLAGS] & SQLUS_TAG_END_MARK) && ended) *ended = true;
            out.append(s, at, size_t(tag[SQLUS_TAG_DATA_BYTES]));
            at += size_t(tag[SQLUS_TAG_DATA_BYTES]);
        }
        return out;
    }
    std::vector<std::string> sent;
    int current = 0;
};

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size() - 1;
        out.push_back(text.substr(at, nl - at + 1));
        at = nl + 1;
    }
    return out;
}

// The messages of a message file: (sqlcode, tokens joined by '|').
inline std::vector<std::pair<int32_t, std::string>> messages(const std::string& bytes) {
    std::vector<std::pair<int32_t, std::string>> out;
    for (size_t at = 0; at + sizeof(sqlca) <= bytes.size(); at += sizeof(sqlca)) {
        sqlca ca;
        memcpy(&ca, bytes.data() + at, sizeof ca);
        std::string t(ca.sqlerrmc, size_t(ca.sqlerrml));
        for (char& c : t)
            if (c == '\xFF') c = '|';
        out.emplace_back(ca.sqlcode, t);
    }
    return out;
}

// The documented key bytes of an INTEGER and a VARCHAR key: 4 big-endian
// bytes, then the text with its trailing blanks gone.
inline uint32_t bucketOf(int32_t number, std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return parthashtest::bucketOf(parthashtest::integerBytes(number) + text);
}

// Lines packed into blocks of whole records, then the end mark.
inline std::vector<std::string> blocksOf(const std::vector<std::string>& lines, size_t room = 4000) {
    std::string medium, block;
    for (const std::string& l : lines) {
        if (block.size() + l.size() > room) {
            medium += partloadtest::records(0, block);
            block.clear();
        }
        block += l;
    }
    if (!block.empty()) medium += partloadtest::records(0, block);
    return {medium + partloadtest::endMark(0)};
}

inline int16_t testMap(uint32_t bucket) { return int16_t(bucket % 3); }

struct Rig {
    explicit Rig(std::vector<std::string> blocks, bool nullableNumber = false, size_t outputSlots = 3)
        : in(std::move(blocks)), out(outputSlots) {
        keyEntries.resize(2);
        parthashtest::pointAt(keyEntries[0], 1, 4, 0, nullptr);
        parthashtest::pointAt(keyEntries[1], 257, 20, 0, nullptr);
        keyEntries[0].position = 1;
        keyEntries[1].position = 2;
        keyEntries[0].flags = keyEntries[1].flags = SQLUS_PCF_SET;
        keyEntries[0].flags |= nullableNumber ? SQLUS_PCF_NULLABLE : 0;
        sqlusReaderSettings s;
        s.recordLength = 200;
        s.chars.delimited = 1;
        s.chars.doubledDelimiter = 1;
        EXPECT_EQ(reader.init(1, 4096, 2, keyEntries.data(), s, pool.pool), 0);
        for (uint32_t b = 0; b < SQLUS_BUCKETS; ++b) map[b] = testMap(b);
        sa.reader = &reader;
        sa.input = &in;
        sa.keys = keyEntries.data();
        sa.keyCount = 2;
        sa.keyContext.work = work;
        sa.keyContext.workRoom = sizeof work;
        sa.keyContext.reader = &reader;
        sa.map = map;
        sa.mapBytes = sizeof map;
        sa.keyBuffer = keyBuffer;
        sa.keyBufferBytes = sizeof keyBuffer;
        EXPECT_EQ(outputs.init(pool.pool), 0);
        for (uint16_t n = 0; n < outputSlots; ++n) {
            EXPECT_EQ(outputs.append(n), 0);
            outputs.states[n] |= SQLUS_OUTPUT_RECEIVES;
        }
        sa.outputs = &outputs;
        EXPECT_EQ(streams.alloc(uint32_t(outputSlots), 32768, pool.pool), 0);
        sa.streams = &streams;
        sa.outputMedia = &out;
        const std::string name = dir.file("msg.part");
        EXPECT_EQ(sqloopenp(name.c_str(), SQLO_OPEN_CREATE | SQLO_OPEN_WRITE, 0600, &sa.msgFile.handle), 0);
        sa.msgFile.open = 1;
        snprintf(sa.msgFile.name, sizeof sa.msgFile.name, "%s", name.c_str());
    }
    ~Rig() {
        EXPECT_EQ(sa.finish(), 0);
        EXPECT_EQ(reader.term(), 0);
        EXPECT_EQ(streams.cleanup(), 0);
        EXPECT_EQ(outputs.term(), 0);
    }
    std::vector<std::pair<int32_t, std::string>> messagesWritten() const { return messages(dir.read("msg.part")); }
    int count(int32_t sqlcode) const {
        int n = 0;
        for (auto& m : messagesWritten()) n += m.first == sqlcode;
        return n;
    }

    zqtest::ScratchFolder dir{"partsa"};
    parthashtest::TestPool pool;
    BufferTagMedia in;
    SlotMedia out;
    std::vector<sqlusPartCacheEntry> keyEntries;
    sqlusDelimitedReader reader;
    FormattedDataBuffer streams;
    sqluNodeArray outputs;
    int16_t map[SQLUS_BUCKETS];
    uint8_t work[4096];
    uint8_t keyBuffer[256];
    sqlusPartSA sa;
};

}  // namespace partsatest
