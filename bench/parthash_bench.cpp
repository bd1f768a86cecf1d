// Hashing rows to nodes: the partitioning sub-agent's text path (the
// delimited record reader, the canonical key forms, sqlkbhsh) over a million
// DEL records with an INTEGER and a VARCHAR key beside a bare crc32 over the
// same key bytes taken from a precomputed array; and the pre-parser over
// 256 MiB of DEL buffers beside a memrchr cut at each buffer's last newline.
// Alternating rounds; the ratios at the end.
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "benchratio.h"
#include "buffertagcheck.h"
#include "sqlk.h"
#include "sqlt.h"
#include "sqluRecordFormat.h"
#include "sqluint.h"
#include "sqlusKeyForms.h"
#include "sqlusPartCache.h"
#include "sqlusRecordReaders.h"
#include "utilqueues.h"

namespace {

constexpr int kRecords = 1000000;
constexpr uint32_t kBlock = 32768;

std::string blockOf(const std::string& data, int32_t flags) {
    const int32_t n = int32_t(data.size());
    const int32_t words[SQLUS_TAG_WORDS] = {0, flags, n, n, n - 1, 0};
    return std::string(reinterpret_cast<const char*>(words), SQLUS_TAG_SIZE) + data;
}

// The DEL records cut into record-aligned blocks, and each record's key bytes.
struct DelInput {
    DelInput() {
        std::string current;
        char line[96];
        for (int i = 0; i < kRecords; ++i) {
            const int32_t id = int32_t(int64_t(i) * 7919 % 2000000000 - 1000000000);  // no signed overflow
            const int n = std::snprintf(line, sizeof line, "%d,\"KEY%08d\",filler text %d\n", id, i, i % 97);
            if (current.size() + size_t(n) > kBlock) {
                medium += blockOf(current, SQLUS_TAG_COMPLETE_RECORD);
                current.clear();
            }
            current.append(line, size_t(n));
            uint8_t k[16];  // the text's NUL lands in the last byte
            const uint32_t v = uint32_t(id);
            k[0] = uint8_t(v >> 24), k[1] = uint8_t(v >> 16), k[2] = uint8_t(v >> 8), k[3] = uint8_t(v);
            std::snprintf(reinterpret_cast<char*>(k + 4), 12, "KEY%08d", i);
            keyBytes.insert(keyBytes.end(), k, k + 15);
        }
        medium += blockOf(current, SQLUS_TAG_COMPLETE_RECORD) + blockOf("", SQLUS_TAG_END_MARK);
    }
    std::string medium;
    std::vector<uint8_t> keyBytes;
};

void BM_TextPath(benchmark::State& state) {
    static const DelInput input;
    SQLO_MEM_POOL pool = nullptr;
    (void)sqlogmpol2(nullptr, 245, -1, 0, 0, 0, &pool);
    std::vector<sqlusPartCacheEntry> keys(2);
    keys[0].sqlType = 1, keys[0].length = 4, keys[0].position = 1, keys[0].typeClass = SQLUS_CLASS_NUMERIC;
    keys[1].sqlType = 257, keys[1].length = 20, keys[1].position = 2, keys[1].typeClass = SQLUS_CLASS_CHARACTER;
    sqlusReaderSettings settings;
    settings.recordLength = 256;
    settings.chars.delimited = 1;
    settings.chars.doubledDelimiter = 1;
    static uint8_t work[SQLUS_KEY_MAX_FIELD + 1];
    uint32_t sink = 0;
    std::unique_ptr<BufferTagMedia> media;
    const auto reset = [&] { media = std::make_unique<BufferTagMedia>(std::vector<std::string>{input.medium}); };
    const auto textRound = [&] {
        sqlusDelimitedReader reader;
        (void)reader.init(1, kBlock, 2, keys.data(), settings, pool);
        sqlusKeyContext c;
        c.work = work;
        c.workRoom = sizeof work;
        c.reader = &reader;
        uint8_t key[64];
        for (;;) {
            const uint8_t* record = nullptr;
            uint32_t length = 0;
            if (reader.nextRecord(media.get(), keys.data(), &record, &length, nullptr, 0) != 0) break;
            uint32_t at = 0, n = 0;
            for (auto& k : keys) {
                (void)sqlusKeyBytes(&c, &k, key + at, &n, nullptr);
                at += n;
            }
            sink += sqlkbhsh(key, at);
        }
        (void)reader.term();
    };
    const auto crcRound = [&] {
        const uint8_t* k = input.keyBytes.data();
        for (int i = 0; i < kRecords; ++i) sink += uint32_t(crc32(0L, k + size_t(i) * 15, 15)) & 0xFFF;
    };
    reset();
    zqtest::alternateRounds(state, kRecords, textRound, crcRound, reset);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
    (void)sqlofpol(pool);
}

// Both sides copy each buffer in, as a fill from the media would; the cut
// then looks back from the end, while the pre-parser must read every byte
// to know which record delimiters stand outside strings. On a processor
// with 256-bit compares (no mask registers) the copy ran at 42 GB/s, the
// string and field delimiters' bit masks alone (without the string rule)
// at 31 GB/s and the whole lean run at 22 GB/s on one core: the masks alone
// bound the share at 1 / (1 + 42/31) = 0.42, and the lean run gives about
// 0.33 (0.31 measured here under load).
void BM_PreParser(benchmark::State& state) {
    // 4 MiB of DEL text taken 64 times: 256 MiB in buffers of 32 KiB.
    static const std::string text = [] {
        std::string t;
        char line[96];
        for (int i = 0; t.size() < 4u << 20; ++i) {
            const int n = std::snprintf(line, sizeof line, "%d,\"name, %d\",%d.%02d,2024-01-%02d\n", i, i * 3, i % 1000,
                                        i % 100, 1 + i % 28);
            t.append(line, size_t(n));
        }
        t.resize(4u << 20);
        return t;
    }();
    constexpr int kPasses = 64;
    std::vector<uint8_t> storage(SQLULPP_CARRY_BYTES + kBlock + 4096);
    auto carry = std::make_unique<sqlulppCarry>();
    sqlusRecordBoundary boundary;
    boundary.chars.delimited = 1;
    boundary.chars.doubledDelimiter = 1;
    uint64_t sink = 0;
    const auto parseRound = [&] {
        std::memset(carry.get(), 0, sizeof *carry);
        for (int pass = 0; pass < kPasses; ++pass)
            for (size_t at = 0; at < text.size(); at += kBlock) {
                SQLU_XFER_BUFFER b{};
                b.data = storage.data() + SQLULPP_CARRY_BYTES;
                std::memcpy(b.data, text.data() + at, kBlock);
                b.used = b.size = kBlock;
                int32_t ended = 0;
                (void)sqlulppParse(1, '1', 0, 0, &b, nullptr, carry.get(), &boundary, &ended);
                sink += b.used;
            }
    };
    const auto cutRound = [&] {
        size_t kept = 0;
        for (int pass = 0; pass < kPasses; ++pass)
            for (size_t at = 0; at < text.size(); at += kBlock) {
                uint8_t* data = storage.data() + SQLULPP_CARRY_BYTES;
                std::memcpy(data, text.data() + at, kBlock);
                const void* nl = memrchr(data, '\n', kBlock);
                const size_t used = nl ? size_t(static_cast<const uint8_t*>(nl) - data) + 1 : 0;
                kept = kBlock - used;
                sink += used;
            }
        sink += kept;
    };
    zqtest::alternateRounds(state, double(kPasses) * double(text.size()), parseRound, cutRound);
    benchmark::DoNotOptimize(sink);
    state.SetBytesProcessed(int64_t(state.iterations()) * kPasses * int64_t(text.size()));
}

BENCHMARK(BM_TextPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreParser)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    sqltSetDiagLevel(0);
    return zqtest::runWithRatios(
        argc, argv,
        {{"text path over a million DEL records, INTEGER and VARCHAR keys (goal: at least 0.3 of a bare crc32)",
          {"BM_TextPath", "class_per_s"}, {"BM_TextPath", "raw_per_s"}, 0.3},
         {"sqlulppParse over 256 MiB of DEL buffers (goal: at least 0.5 of a memrchr cut)",
          {"BM_PreParser", "class_per_s"}, {"BM_PreParser", "raw_per_s"}, 0.5}});
}
