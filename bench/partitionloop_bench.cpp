// The partitioning sub-agent's loop over a million DEL records (an INTEGER
// key): the delimited record reader, the canonical key bytes, the hash, the
// map of three partitions, the output streams and three partition files
// written and synced; beside a single-threaded reference partitioner written
// here (each line's key field to its 4 key bytes, zlib's crc32 of them, the
// line appended to one of three files, each synced at the end). Both start
// from the records in memory. Alternating rounds; the ratio at the end
// (goal: 0.3).
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "buffertagcheck.h"
#include "sqloedu.h"
#include "sqlomem.h"
#include "sqluNodeArray.h"
#include "sqlusBufferFormat.h"
#include "sqlusPartCache.h"
#include "sqlusPartitioningSA.h"
#include "sqlusRecordReaders.h"

namespace {

constexpr int kRecords = 1000000;
constexpr uint32_t kBlock = 32768;
constexpr int kParts = 3;

std::string blockOf(const std::string& data, int32_t flags) {
    const int32_t n = int32_t(data.size());
    const int32_t words[SQLUS_TAG_WORDS] = {0, flags, n, n, n > 0 ? n - 1 : 0, 0};
    return std::string(reinterpret_cast<const char*>(words), SQLUS_TAG_SIZE) + data;
}

int16_t partitionOf(uint32_t bucket) { return int16_t(bucket % kParts); }

struct Input {
    Input() {
        std::string block;
        char line[96];
        for (int i = 0; i < kRecords; ++i) {
            const int32_t id = int32_t(int64_t(i) * 7919 % 2000000000 - 1000000000);
            const int n = std::snprintf(line, sizeof line, "%d,\"NAME%07d\",filler text %d\n", id, i, i % 97);
            text.append(line, size_t(n));
            if (block.size() + size_t(n) > kBlock - 64) {
                medium += blockOf(block, SQLUS_TAG_COMPLETE_RECORD);
                block.clear();
            }
            block.append(line, size_t(n));
        }
        medium += blockOf(block, SQLUS_TAG_COMPLETE_RECORD) + blockOf("", SQLUS_TAG_END_MARK);
    }
    std::string text;
    std::string medium;
};

const Input& input() {
    static const Input* in = new Input;
    return *in;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Three files of the folder, written from their start.
struct Files {
    explicit Files(const zqtest::ScratchFolder& folder, const char* stem) {
        for (int n = 0; n < kParts; ++n) {
            const std::string name = folder.file(std::string(stem) + "." + std::to_string(n));
            fd[n] = open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
            if (fd[n] < 0) std::abort();
        }
    }
    ~Files() {
        for (int f : fd) close(f);
    }
    void sync() {
        for (int f : fd)
            if (fdatasync(f) != 0) std::abort();
    }
    int fd[kParts];
};

void writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w <= 0) std::abort();
        data += w;
        n -= size_t(w);
    }
}

// The output streams' media: each slot's blocks go to its file, tags and all
// taken off (as a receiving partition would write them).
class FileSlots : public sqluCMediaListIO {
public:
    explicit FileSlots(Files& files) : files_(files) {}
    int iOpenMedia(int32_t, uint32_t, int32_t) override { return 0; }
    int iCloseMedia(int32_t) override { return 0; }
    int iSendBuffer(const void* buffer, uint32_t length, uint32_t* written) override {
        // A block with its tag in one call: the record bytes follow the tag.
        const char* p = static_cast<const char*>(buffer);
        if (length >= SQLUS_TAG_SIZE) writeAll(files_.fd[current_], p + SQLUS_TAG_SIZE, length - SQLUS_TAG_SIZE);
        if (written) *written = length;
        return 0;
    }
    int iReceiveBuffer(void*, uint32_t, uint32_t* got, int32_t) override {
        *got = 0;
        return SQLU_MEDIA_END_OF_DATA;
    }
    int iSwitchMedia(int32_t index, int32_t) override {
        current_ = index;
        return 0;
    }
    int iTerm() override { return 0; }
    int iCountMedia(uint32_t, uint32_t) override { return kParts; }

private:
    Files& files_;
    int current_ = 0;
};

struct Pool {
    Pool() {
        if (sqlogmpol2(nullptr, 245, -1, 0, 0, 0, &pool) != 0) std::abort();
    }
    ~Pool() { (void)sqlofpol(pool); }
    SQLO_MEM_POOL pool = nullptr;
};

// The sub-agent's loop over the records: its seconds; the rows partitioned.
double subAgentRound(const zqtest::ScratchFolder& folder, uint64_t* rows) {
    Pool pool;
    Files files(folder, "part");
    FileSlots out(files);
    BufferTagMedia in({input().medium});
    sqlusPartCacheEntry key;
    key.sqlType = 1;
    key.length = 4;
    key.typeClass = sqlusTypeClass(1);
    key.position = 1;
    key.flags = key.workingFlags = SQLUS_PCF_SET;
    sqlusReaderSettings s;
    s.recordLength = 200;
    s.chars.delimited = 1;
    s.chars.doubledDelimiter = 1;
    sqlusDelimitedReader reader;
    if (reader.init(1, kBlock, 1, &key, s, pool.pool) != 0) std::abort();
    sqluNodeArray outputs;
    if (outputs.init(pool.pool) != 0) std::abort();
    for (int n = 0; n < kParts; ++n) {
        outputs.append(n);
        outputs.states[n] |= SQLUS_OUTPUT_RECEIVES;
    }
    FormattedDataBuffer streams;
    if (streams.alloc(kParts, SQLUS_PARTSA_STREAM_BYTES, pool.pool) != 0) std::abort();
    static int16_t map[SQLUS_BUCKETS];
    for (uint32_t b = 0; b < SQLUS_BUCKETS; ++b) map[b] = partitionOf(b);
    uint8_t work[4096], keyBuffer[64];
    sqlusPartSA sa;
    sa.reader = &reader;
    sa.input = &in;
    sa.keys = &key;
    sa.keyCount = 1;
    sa.keyContext.work = work;
    sa.keyContext.workRoom = sizeof work;
    sa.keyContext.reader = &reader;
    sa.map = map;
    sa.mapBytes = sizeof map;
    sa.keyBuffer = keyBuffer;
    sa.keyBufferBytes = sizeof keyBuffer;
    sa.outputs = &outputs;
    sa.streams = &streams;
    sa.outputMedia = &out;
    const auto start = std::chrono::steady_clock::now();
    if (sa.partitionLoop() != SQLUS_RR_END_OF_DATA) std::abort();
    files.sync();
    const double took = seconds(start);
    *rows = sa.partitioned;
    (void)sa.finish();
    (void)reader.term();
    (void)streams.cleanup();
    (void)outputs.term();
    return took;
}

// The reference: each line's first field as a 32-bit integer, its 4
// big-endian bytes through crc32, the line into its partition's buffer.
double referenceRound(const zqtest::ScratchFolder& folder, uint64_t* rows) {
    Files files(folder, "ref");
    std::vector<std::string> buffers(kParts);
    for (auto& b : buffers) b.reserve(1 << 16);
    const std::string& text = input().text;
    const auto start = std::chrono::steady_clock::now();
    uint64_t n = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const int32_t id = int32_t(std::strtol(text.data() + at, nullptr, 10));
        const uint32_t v = uint32_t(id);
        const uint8_t k[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        const int p = partitionOf(uint32_t(crc32(0L, k, 4)) & 0xFFF);
        std::string& b = buffers[size_t(p)];
        b.append(text, at, end + 1 - at);
        if (b.size() >= (1 << 16) - 128) {
            writeAll(files.fd[p], b.data(), b.size());
            b.clear();
        }
        at = end + 1;
        ++n;
    }
    for (int p = 0; p < kParts; ++p) writeAll(files.fd[p], buffers[size_t(p)].data(), buffers[size_t(p)].size());
    files.sync();
    *rows = n;
    return seconds(start);
}

void BM_PartitionLoopBesideReference(benchmark::State& state) {
    zqtest::ScratchFolder folder("partitionloop");
    uint32_t id = 0;
    (void)kvtEduAdoptThread("benchpartloop", &id);
    uint64_t mine = 0, theirs = 0;
    auto system = [&] { return subAgentRound(folder, &mine); };
    auto baseline = [&] { return referenceRound(folder, &theirs); };
    zqtest::alternateMeasuredRounds(state, double(kRecords), system, baseline, [] {});
    if (mine != uint64_t(kRecords) || theirs != uint64_t(kRecords)) state.SkipWithError("rows went missing");
    const double bytesPerRow = double(input().text.size()) / kRecords;
    state.counters["MB_per_s"] = state.counters["class_per_s"] * bytesPerRow / 1e6;
    state.counters["ref_MB_per_s"] = state.counters["raw_per_s"] * bytesPerRow / 1e6;
    (void)kvtEduReleaseThread();
}

BENCHMARK(BM_PartitionLoopBesideReference)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"partitioning loop over 1 M DEL records into 3 synced files beside a single-threaded crc32 partitioner",
          {"BM_PartitionLoopBesideReference/iterations:5/real_time", "class_per_s"},
          {"BM_PartitionLoopBesideReference/iterations:5/real_time", "raw_per_s"},
          0.3}});
}
