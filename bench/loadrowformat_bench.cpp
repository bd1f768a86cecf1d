// The load's row builders beside the data manager's own builders and a
// memcpy of the same record bytes (rows of 10, 50 and 200 columns of mixed
// types), and the LOB file reader's converted chunks beside one iconv call
// over the same bytes in memory, in alternating rounds.
#include <iconv.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqlucodepage.h"
#include "sqlurowfmt.h"

namespace {

// Rows built in each round, and also the amount of work reported for it, so the rates are rows per
// second.
constexpr int kRows = 256;

// A table of `count` columns cycling through mixed types, and rows of values.
struct Workload {
    // The members form a chain of pointers: tcb.columns leads into columns, the values in rows
    // lead into bytes, and pointers leads into rows. The deque leaves its elements in place as it
    // grows, so the data pointers taken along the way stay valid.
    std::vector<SQLD_COLUMN> columns;
    SQLD_TCB tcb{};
    std::deque<std::vector<uint8_t>> bytes;
    std::vector<std::vector<SQLD_VALUE>> rows;
    std::vector<std::vector<SQLD_VALUE*>> pointers;

    explicit Workload(int count) {
        // A DECIMAL's length is no byte count: 9 | 2 << 8 is 521, precision 9 in the low byte and
        // scale 2 above it. Its packed form takes 5 bytes, nine digits and a sign at half a byte
        // each.
        const SQLD_COLUMN kinds[] = {{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NOT_NULL, 0},
                                     {SQLV_TYPE_VARCHAR, 30, SQLD_COLUMN_NULLABLE, 0},
                                     {SQLV_TYPE_DECIMAL, 9 | 2 << 8, SQLD_COLUMN_NULLABLE, 0},
                                     {SQLV_TYPE_CHAR, 8, SQLD_COLUMN_NOT_NULL | SQLD_COLUMN_COMPRESS_DEFAULT, 0},
                                     {SQLV_TYPE_DATE, 4, SQLD_COLUMN_NULLABLE, 0},
                                     {SQLV_TYPE_DOUBLE, 8, SQLD_COLUMN_NULLABLE, 0},
                                     {SQLV_TYPE_BIGINT, 8, SQLD_COLUMN_NOT_NULL | SQLD_COLUMN_COMPRESS_DEFAULT, 0}};
        // With 10 columns the seven kinds come once and the first three a second time.
        for (int i = 0; i < count; ++i) columns.push_back(kinds[i % 7]);
        // Has to follow the last push_back: tcb.columns keeps the address of the vector's storage,
        // which a later growth would move.
        if (sqldLayoutColumns(columns.data(), uint32_t(count), &tcb.fixedLength)) std::abort();
        tcb.columnCount = uint16_t(count);
        tcb.columns = columns.data();
        tcb.maxRecordLength = 32000;
        for (int r = 0; r < kRows; ++r) {
            std::vector<SQLD_VALUE> row;
            for (int c = 0; c < count; ++c) {
                const SQLD_COLUMN& col = columns[size_t(c)];
                uint32_t n = col.type == SQLV_TYPE_DECIMAL ? 5 : uint32_t(col.length);
                // Lengths run from 0 to 30, the column's maximum. Row 0, column 1 gets 1 byte; row
                // 30, column 1 gets none, and such an empty value is passed with a null data
                // pointer.
                if (col.type == SQLV_TYPE_VARCHAR) n = uint32_t((r + c) % 31);
                std::vector<uint8_t> b(n, uint8_t('a' + (r + c) % 26));
                // The digits 012345678 followed by the plus sign C, which replaces the letters
                // filled in above, as those are no packed digits.
                if (col.type == SQLV_TYPE_DECIMAL) b = {0x01, 0x23, 0x45, 0x67, 0x8C};
                // Every third row holds zero in this COMPRESS_DEFAULT column, so the packed
                // builders meet default values as well as ordinary ones.
                if (col.type == SQLV_TYPE_BIGINT && r % 3 == 0) std::fill(b.begin(), b.end(), 0);
                bytes.push_back(b);
                SQLD_VALUE v{};
                v.column = uint16_t(c);
                // The data pointer goes to the copy in the deque, not to b, which ends with this
                // iteration.
                v.value = {col.type, col.type == SQLV_TYPE_VARCHAR ? int16_t(n) : col.length, 0, 0,
                           bytes.back().empty() ? nullptr : bytes.back().data()};
                row.push_back(v);
            }
            rows.push_back(row);
        }
        // A second pass, because rows.push_back copies each row: addresses taken while the rows
        // were being filled would have pointed into the local vector.
        for (auto& row : rows) {
            std::vector<SQLD_VALUE*> p;
            for (SQLD_VALUE& v : row) p.push_back(&v);
            pointers.push_back(p);
        }
    }
};

// The arguments are the column count, the packed layout (0 or 1) and the baseline: 0 for the data
// manager's builder, 1 for memcpy.
void BM_Rows(benchmark::State& state) {
    Workload w(int(state.range(0)));
    const bool packed = state.range(1) != 0;
    const bool againstCopy = state.range(2) != 0;
    // Each row is built over the one before in the same record, for both builders, so neither
    // gains from a different memory layout.
    std::vector<uint8_t> record(w.tcb.maxRecordLength + SQLD_ROW_HEADER_SIZE), copy(record.size());
    uint32_t length = 0;
    // The load's builders report failure by a negative result and the data manager's by any
    // nonzero one, hence the different tests in the two lambdas.
    auto ours = [&] {
        for (auto& p : w.pointers)
            if ((packed ? sqluFormatRecord2 : sqluFormatRecordA)(nullptr, nullptr, record.data(), p.data(),
                                                                  uint32_t(p.size()), &w.tcb, &length, nullptr,
                                                                  nullptr) < 0)
                std::abort();
        benchmark::DoNotOptimize(record.data());
    };
    auto engine = [&] {
        const uint32_t room = uint32_t(record.size());
        for (auto& p : w.pointers)
            if ((packed ? sqldFastFormatValCompress : sqldFastFormatFixedVar)(&w.tcb, p.data(), uint32_t(p.size()),
                                                                             record.data(), room, &length))
                std::abort();
        benchmark::DoNotOptimize(record.data());
    };
    // Run once so that record holds built bytes and length is known. It is the length of the last
    // row, and the memcpy baseline copies that many bytes for each of the 256 rows.
    ours();
    const uint32_t recordLength = length;
    auto memcpyRows = [&] {
        for (int r = 0; r < kRows; ++r) {
            std::memcpy(copy.data(), record.data(), recordLength);
            benchmark::DoNotOptimize(copy.data());
        }
    };
    if (againstCopy)
        zqtest::alternateRounds(state, kRows, ours, memcpyRows);
    else
        zqtest::alternateRounds(state, kRows, ours, engine);
}

// A LOB file value of `size` bytes of 1252 text read into 1208 in chunks of
// 131072 bytes, beside one iconv call over the bytes in memory.
void BM_ReadChunks(benchmark::State& state) {
    zqtest::ScratchFolder folder{"bench_readchunk"};
    std::string text;
    while (text.size() < size_t(state.range(0))) text += "Caf\xE9 na\xEFve r\xE9sum\xE9 plain words ";
    // Cutting at any byte leaves whole characters, as 1252 uses one byte for each.
    text.resize(size_t(state.range(0)));
    const std::string path = folder.write("value.lob", text);
    sqllf_lob_file file{};
    std::strncpy(file.name, path.c_str(), sizeof file.name - 1);
    // Zeroed room for the header, one piece and its 16 extra bytes. The cso and its piece are only
    // views into this vector, which therefore must not grow.
    std::vector<unsigned char> csoBytes(SQLLF_CSO_PIECES + SQLLF_CSO_HEADER_SIZE + 16);
    auto* cso = reinterpret_cast<sqllf_cso*>(csoBytes.data());
    cso->count = 1;
    cso->codepage = 1208;
    sqllf_cso_piece* p = sqllfFirstPiece(cso);
    p->extra = 16;
    p->length = uint32_t(text.size());
    p->codepage = 1252;
    p->kind = SQLLF_CSO_FILE;
    // The piece's extra bytes hold the address of the file block, not the block itself, so file
    // has to outlive the reads.
    const sqllf_lob_file* address = &file;
    std::memcpy(sqllfPieceExtra(p), &address, sizeof address);
    if (sqluFixCSOSize(cso, 0, nullptr, nullptr)) std::abort();
    // Read only after sqluFixCSOSize, because the loop below counts converted bytes: an accented
    // letter is one byte in 1252 and two in 1208.
    const uint64_t total = p->length;
    constexpr uint32_t kChunk = 131072;
    // Four output bytes per input byte are ample, since a 1252 character takes at most three in
    // UTF-8.
    std::vector<char> out(kChunk), scratch(kChunk), all(4 * text.size());
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    // Opens the file anew in each round, so the cost of opening and reading counts. The read
    // position, carried bytes and shift state pass from chunk to chunk and start from zero with
    // each pass.
    auto chunks = [&] {
        SQLO_FHANDLE fh = -1;
        if (sqloopenp(path.c_str(), SQLO_OPEN_READ, 0, &fh)) std::abort();
        char carry[4];
        uint32_t carryCount = 0;
        uint8_t shift = 0;
        uint64_t read = 0;
        for (uint64_t done = 0; done < total;) {
            // The last chunk is what remains: a total of 300000 would be read as 131072, 131072
            // and 37856.
            const uint32_t n = uint32_t(std::min<uint64_t>(kChunk, total - done));
            if (sqluReadConvertChunk(cso, out.data(), scratch.data(), &read, n, done, total, carry, &carryCount,
                                     &shift, fh, nullptr, nullptr))
                std::abort();
            done += n;
        }
        (void)sqloclose(fh);
        benchmark::DoNotOptimize(out.data());
    };
    auto raw = [&] {
        // A call with null buffers puts the descriptor back into its initial state, as it is
        // reused in each round. iconv advances the pointers and counts it gets, so they are fresh
        // locals too.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = text.data();
        char* o = all.data();
        size_t inLeft = text.size(), outLeft = all.size();
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) std::abort();
        benchmark::DoNotOptimize(outLeft);
    };
    zqtest::alternateRounds(state, double(text.size()), chunks, raw);
    iconv_close(cd);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<zqtest::Comparison> comparisons;
    for (int columns : {10, 50, 200})
        for (int packed : {0, 1})
            for (int copy : {0, 1}) {
                // Must equal the name the library forms from Args and UseRealTime, such as
                // "BM_Rows/10/0/1/real_time". No iteration count is fixed here, so the name has no
                // part for it.
                const std::string run = "BM_Rows/" + std::to_string(columns) + "/" + std::to_string(packed) + "/" +
                                        std::to_string(copy) + "/real_time";
                benchmark::RegisterBenchmark("BM_Rows", BM_Rows)->Args({columns, packed, copy})->UseRealTime();
                const std::string builder = packed ? "sqluFormatRecord2" : "sqluFormatRecordA";
                const std::string against = copy ? "memcpy of the record"
                                                 : (packed ? "sqldFastFormatValCompress" : "sqldFastFormatFixedVar");
                comparisons.push_back({builder + " against " + against + ", " + std::to_string(columns) + " columns",
                                       {run, "class_per_s"},
                                       {run, "raw_per_s"},
                                       copy ? 0.0 : 0.7});
            }
    // 4 << 20 is 4194304, the number written out in the two run names below.
    benchmark::RegisterBenchmark("BM_ReadChunks", BM_ReadChunks)->Arg(4 << 20)->UseRealTime();
    comparisons.push_back({"sqluReadConvertChunk 1252 to 1208 against one iconv call, 4 MB",
                           {"BM_ReadChunks/4194304/real_time", "class_per_s"},
                           {"BM_ReadChunks/4194304/real_time", "raw_per_s"},
                           0.5});
    return zqtest::runWithRatios(argc, argv, comparisons);
}
