// The rules of one fuzz input of the delimited and positional readers (see
// delasccheck.h).
#include "delasccheck.h"

#include <memory>
#include <set>
#include <vector>

#include "ixffeed.h"
#include "kvtnumbers.h"
#include "sqluAscState.h"
#include "sqluDelState.h"
#include "sqluFileTMod.h"
#include "sqluint.h"

namespace {

// Build: the selections', the value areas' and the buffer get's codes.
const std::set<int> kBuildCodes = {0,     3102,  3112,  3113,  3408,  3409,  -901,  -3011, -3045, -3046, -3047,
                                   -3048, -3049, -3400, -3402, -3403, -3404, -3405, -3406, -3407, -3410, -2038};
// A record: the row and field codes of both readers.
const std::set<int> kReadCodes = {0,    100,  3108, 3114, 3115, 3117, 3119, 3121, 3123, 3125, 3133, 3137, 3411,
                                  3413, 3415, 3511, -2003, -3327, -2038, -3011, -332, -334, -901, -3508};
// A bound on the reading loop: a reader still giving records after 1,048,576 calls is reported as
// never reaching the end.
constexpr size_t kMaxRows = 1 << 20;
// The fixed part of the input: two option bytes, two for the buffer size, the cut and the column
// count. Three bytes per column follow it.
constexpr size_t kHeader = 6;

struct Column {
    uint16_t type;
    int16_t length;
};

// Both bytes are reduced, so every pair gives a column. Kind 11 with size 70 has n = 1 + 70 % 64 =
// 7, a GRAPHIC of length 14.
Column columnOf(uint8_t kind, uint8_t size) {
    const int16_t n = int16_t(1 + size % 64);
    switch (kind % 18) {
        case 0: return {SQLV_TYPE_SMALLINT, 2};
        case 1: return {SQLV_TYPE_INTEGER, 4};
        case 2: return {SQLV_TYPE_BIGINT, 8};
        case 3: {
            // The precision runs from 1 to 31 and the scale, in the high byte, is a third of it:
            // size 9 gives precision 10 and scale 3.
            const int p = 1 + size % 31;
            return {SQLV_TYPE_DECIMAL, int16_t(p | ((p / 3) << 8))};
        }
        case 4: return {SQLV_TYPE_DOUBLE, 8};
        case 5: return {SQLV_TYPE_REAL, 4};
        case 6: return {SQLV_TYPE_CHAR, n};
        case 7: return {SQLV_TYPE_VARCHAR, n};
        case 8: return {SQLV_TYPE_DATE, 10};
        case 9: return {SQLV_TYPE_TIME, 8};
        case 10: return {SQLV_TYPE_TIMESTAMP, 26};
        case 11: return {SQLV_TYPE_GRAPHIC, int16_t(2 * n)};
        case 12: return {SQLV_TYPE_VARGRAPHIC, int16_t(2 * n)};
        case 13: return {SQLV_TYPE_CLOB, 0};
        case 14: return {SQLV_TYPE_BLOB, 0};
        case 15: return {SQLV_TYPE_LONG_VARCHAR, 0};
        case 16: return {SQLV_TYPE_DBCLOB, 0};
        default: return {299, 4};
    }
}

// Owns the arrays that the TCB and the feed's control block point into, so it has to outlive the
// reader's state.
struct Table {
    std::vector<SQLD_COLUMN> columns;
    std::vector<SQLD_LOB_COLUMN> lobs;
    std::vector<sqluColumnFlags> flags;
    std::vector<int16_t> widths;
    SQLD_TCB tcb{};
};

// Bits 3 to 7 of the first byte mean different options for ASC and DEL; the second byte is read
// alike for both.
void setOptions(sqluFileTModOptions* o, zqtest::IxfFeed& feed, uint8_t a, uint8_t b, bool asc) {
    o->rowWarnings = 1;
    o->padChar = (b & 0x10) ? '\0' : ' ';
    o->nullIndChar = 'Y';
    o->fastParse = (a >> 1) & 1;
    o->impliedDecimal = (a >> 2) & 1;
    // Either strip bit turns stripping on, and padChar above says what is stripped. With both bits
    // set the NUL wins over the blank.
    o->stripTrailing = (b & 0x18) ? 1 : 0;
    if (asc) {
        o->noCheckLengths = (a >> 3) & 1;
        o->binaryNumerics = (a >> 5) & 1;
        o->packedDecimal = (a >> 6) & 1;
        o->zonedDecimal = (a >> 7) & 1;
    } else {
        o->keepBlanks = (a >> 3) & 1;
        o->noCharDel = (a >> 4) & 1;
        o->delPriorityChar = (a >> 5) & 1;
        o->noDoubleDel = (a >> 6) & 1;
        feed.cb.keepRecordText = (a >> 7) & 1;
    }
    static const char kColDel[] = {',', ';', '|', '\t'};
    feed.cb.columnDelimiter = kColDel[b & 3];
    // With NOCHARDEL the character delimiter is made equal to the column delimiter. noCharDel must
    // be set before this line, which the DEL branch above does.
    feed.cb.charDelimiter = o->noCharDel ? feed.cb.columnDelimiter : (b & 4) ? '\'' : '"';
    feed.codePages.inputCodePage = 1208;
    feed.codePages.inputClass = 5;
    // LOBSINFILE under one LOB path that holds no file, names in both forms.
    if (b & 0x80) {
        // Static, because the control block keeps the pointer after this function has returned.
        static const char* const kPaths[] = {"/nonexistent/zq-fuzz-lobs"};
        o->lobsInFile = 1;
        feed.cb.lobPaths = kPaths;
        feed.cb.lobPathCount = 1;
        feed.cb.lobLocationMode = 1;
    }
}

// Reads every record of the input: the rule broken, if any.
template <typename Read>
std::string readAll(DelAscCheck& check, zqtest::IxfFeed& feed, Read read) {
    for (size_t n = 0; n < kMaxRows; ++n) {
        const int rc = read();
        // A buffer the formatter kept is handed back before the code is judged, so this also
        // happens on the last read. Clearing the pointer prevents a second return of the same
        // buffer.
        if (feed.formatter.keptBuffer) {
            (void)sqlulPutBuff(&feed.cb, feed.formatter.keptBuffer, feed.formatter.returnQueue, nullptr);
            feed.formatter.keptBuffer = nullptr;
        }
        if (!kReadCodes.count(rc)) return "read: " + std::to_string(rc);
        // 100 is the end of the input, and a listed negative code ends the reading without a
        // failure. Of the rest, 3108 is a rejected row; 0 and the other warnings count as rows.
        if (rc == 100 || rc < 0) return "";
        if (rc == 3108) ++check.rejected;
        else ++check.rows;
    }
    return "the input never ended";
}

}  // namespace

DelAscCheck checkDelAscInput(const std::uint8_t* data, std::size_t size) {
    DelAscCheck check;
    if (size < kHeader) return check;
    const uint8_t a = data[0], b = data[1];
    check.asc = (a & 1) != 0;
    // The high byte comes first: 0x20 0x05 is 8197, 8197 % 8192 is 5, and the buffer gets 6 bytes.
    const size_t bufferSize = 1 + ((size_t(data[2]) << 8 | data[3]) % 8192);
    const size_t count = 1 + data[5] % 12;
    if (size < kHeader + 3 * count) return check;
    Table t;
    int32_t at = 1, recordLength = 0;
    std::vector<sqluColumnSelectionEntry> entries;
    std::vector<int32_t> nullPositions;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* c = data + kHeader + 3 * i;
        const Column col = columnOf(c[0], c[1]);
        t.columns.push_back({col.type, col.length, 0, 0});
        t.lobs.push_back({uint32_t(1 + c[1] * 4), 0, 0});
        const bool binary = col.type == SQLV_TYPE_BLOB;
        t.flags.push_back({(c[2] & 1) ? uint32_t(SQLU_COLUMN_NULLABLE) : 0u, binary ? 0u : 1208u, binary ? 0u : 1200u});
        // Positions count from 1. A third byte of 0x13 is nullable with width 1 + 9 = 10, so a
        // first field covers 1 to 10; with null indicators on, its indicator is position 11 and
        // the next field starts at 12. Position 0 stands for no indicator.
        const int16_t width = int16_t(1 + (c[2] >> 1) % 64);
        entries.push_back({int16_t(at), nullptr});
        entries.push_back({int16_t(at + width - 1), nullptr});
        at += width;
        nullPositions.push_back((b & 0x20) && (c[2] & 1) ? at++ : 0);
    }
    recordLength = at - 1;
    t.tcb.columnCount = uint16_t(count);
    // Taken only after the loop, since push_back may move the vectors' storage.
    t.tcb.columns = t.columns.data();
    t.tcb.lobColumns = t.lobs.data();
    const std::string input(reinterpret_cast<const char*>(data + kHeader + 3 * count), size - kHeader - 3 * count);
    zqtest::IxfFeed feed;
    setOptions(feed.options, feed, a, b, check.asc);
    if (check.asc && (a & 0x10)) feed.options->recLen = recordLength;
    feed.cb.columnFlags = t.flags.data();
    // The product is divided by 256, so the cut falls short of the end unless the input is empty:
    // 100 bytes and a cut byte of 128 give 50 and 50. A cut byte of 0 makes the first file empty.
    const size_t cut = (b & 0x40) ? input.size() * data[4] / 256 : input.size();
    if (cut < input.size()) feed.agent.inputFileCount = 2;
    feed.addInput(input.substr(0, cut), bufferSize);
    if (cut < input.size()) feed.addInput(input.substr(cut), bufferSize);
    feed.end();
    std::vector<sqlz_value> values(count);
    if (check.asc) {
        // The selection counts columns, while entries holds two per column, the first and the last
        // position.
        const sqluColumnSelection selection{'L', int16_t(count), entries.data()};
        sqluAscState* s = nullptr;
        check.buildResult = sqluiarb(&feed.cb, &feed.formatter, &t.tcb, values.data(), nullPositions.data(), &selection,
                                     nullptr, nullptr, nullptr, -1, &s, nullptr, int32_t(count), &feed.ca);
        if (!kBuildCodes.count(check.buildResult)) check.failure = "build: " + std::to_string(check.buildResult);
        // Warnings from the build (codes above 0) still lead to reading; a negative code or a
        // missing state does not.
        if (s && check.failure.empty() && check.buildResult >= 0)
            check.failure = readAll(check, feed, [&] { return sqluiarr(&t.tcb, values.data(), s, 0); });
        sqluiarFree(s);
    } else {
        sqluDelState* s = nullptr;
        check.buildResult = sqluicrb(&t.tcb, values.data(), nullptr, nullptr, nullptr, nullptr, -1, &s, nullptr,
                                     nullptr, &feed.cb, &feed.formatter, int32_t(count), &feed.ca);
        if (!kBuildCodes.count(check.buildResult)) check.failure = "build: " + std::to_string(check.buildResult);
        if (s && check.failure.empty() && check.buildResult >= 0)
            check.failure = readAll(check, feed, [&] { return sqluicrr(&t.tcb, values.data(), s, 0); });
        sqluicrFree(s);
    }
    // Checked after the state is freed, so buffers returned by the free count too. More returns
    // than buffers written means one came back twice; fewer is not judged.
    if (check.failure.empty() && feed.takeReturned() > feed.buffersWritten()) check.failure = "a buffer handed back twice";
    return check;
}
