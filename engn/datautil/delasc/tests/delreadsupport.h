// The record readers' tests over kvtgen files: the table of a CREATE TABLE
// text as the load sees it (descriptor, LOB maxima, column flags and code
// pages), the values a reader delivers turned into canonical CSV fields,
// and a whole DEL input read to its end row by row, with the rows, the
// rejected rows and each row's message codes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "canonicalcsv.h"
#include "fieldvalues.h"
#include "generator.h"
#include "ixffeed.h"
#include "kvtnumbers.h"
#include "sqldlob.h"
#include "sqlr.h"
#include "sqluAscState.h"
#include "sqluDelState.h"
#include "sqluFileTMod.h"
#include "sqlucodepage.h"
#include "sqluint.h"

namespace deltest {

// The table of a schema text: UTF-8 character data, UTF-16 graphic data.
struct LoadTable {
    // A schema that fails to parse is reported as a test failure but does not stop the
    // constructor. The vectors built here back the pointers in tcb, so a copied LoadTable would
    // still point into the one it was copied from.
    explicit LoadTable(const std::string& ddl) {
        std::string why;
        EXPECT_TRUE(kvtgen::readSchema(ddl, model, why)) << why;
        for (const kvtgen::ColumnModel& c : model.columns) {
            SQLD_COLUMN d{uint16_t(c.valueType), 0, 0, 0};
            const bool graphic = c.valueType == SQLV_TYPE_GRAPHIC || c.valueType == SQLV_TYPE_VARGRAPHIC ||
                                 c.valueType == SQLV_TYPE_LONG_VARGRAPHIC || c.valueType == SQLV_TYPE_DBCLOB;
            // DECIMAL keeps the precision in the low byte and the scale in the next: DECIMAL(9,2)
            // gives 9 + 2 * 256 = 521. Graphic lengths are counted in bytes, two per character,
            // and capped at the even 32766 so that they fit int16_t without splitting a character.
            if (c.valueType == SQLV_TYPE_DECIMAL) d.length = int16_t(c.length | (c.scale << 8));
            else if (c.valueType == SQLV_TYPE_DOUBLE) d.length = 8;
            else if (c.valueType == SQLV_TYPE_REAL) d.length = 4;
            else if (c.valueType == SQLV_TYPE_LONG_VARGRAPHIC) d.length = 16350;
            else if (c.valueType == SQLV_TYPE_LONG_VARCHAR) d.length = 32700;
            else if (graphic) d.length = int16_t(std::min<int64_t>(c.length * 2, 32766));
            else d.length = int16_t(std::min<int64_t>(c.length, 32767));
            columns.push_back(d);
            // Every column gets an entry, LOB or not, so the index matches the one in columns. The
            // length here is not capped: a DBCLOB of 100000 characters is 200000 bytes, while its
            // descriptor says 32766.
            lobs.push_back({uint32_t(graphic ? c.length * 2 : c.length), 0, 0});
            const bool binary = c.valueType == SQLV_TYPE_BLOB || c.forBitData;
            flags.push_back({c.nullable ? uint32_t(SQLU_COLUMN_NULLABLE) : 0u, binary ? 0u : 1208u,
                             binary ? 0u : 1200u});
        }
        // Taken after the loop, because a push_back may move a vector's storage and leave an
        // earlier pointer dangling.
        tcb.columnCount = uint16_t(columns.size());
        tcb.columns = columns.data();
        tcb.lobColumns = lobs.data();
    }
    kvtgen::TableModel model;
    std::vector<SQLD_COLUMN> columns;
    std::vector<SQLD_LOB_COLUMN> lobs;
    std::vector<sqluColumnFlags> flags;
    SQLD_TCB tcb{};
};

// A DECIMAL's packed value with its own precision and scale written with the column's scale.
inline std::string decimalField(const sqlz_value& v, int scale) {
    char text[64];
    // The value's own precision and scale are used, packed as in the descriptor; they may differ
    // from the column's.
    const int p = v.length & 0xFF, s = (v.length >> 8) & 0xFF;
    if (sqlrxDecToCharWithDelimiter(static_cast<const uint8_t*>(v.data), text, p, s, '.')) return "?";
    std::string t(text), whole, fraction;
    // The first character is dropped whether or not it is a minus, so the converted text must
    // begin with a sign position.
    const bool negative = t[0] == '-';
    t.erase(0, 1);
    const size_t point = t.find('.');
    whole = t.substr(0, point);
    if (point != std::string::npos) fraction = t.substr(point + 1);
    // For all zeros the search returns npos, and the min turns that into the whole length; the
    // single 0 is put back below.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";
    // This pads or cuts and never rounds: at scale 3 a fraction of 5 becomes 500, at scale 2 a
    // fraction of 129 becomes 12.
    fraction.resize(size_t(scale), '0');
    // Tested after the cut, so -0.004 at scale 2 comes out as 0.00 and not as -0.00.
    const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    return (negative && !zero ? "-" : "") + whole + (scale ? "." + fraction : "");
}

// A value as the reader delivered it, as its canonical field.
inline std::string canonicalField(const kvtgen::ColumnModel& c, const SQLD_COLUMN& d, const sqlz_value& v) {
    if (v.flags & SQLZ_VALUE_NULL) return "";
    const char* data = static_cast<const char*>(v.data);
    // Wraps the bytes in a one-column descriptor and value of the same type and length. A value
    // the writer refuses becomes a question mark, which shows up in the compared row.
    auto field = [](uint16_t type, int16_t length, const void* bytes) {
        std::string out;
        const SQLD_COLUMN column{type, length, 0, 0};
        const sqlz_value value{type, length, 0, 0, const_cast<void*>(bytes)};
        return kvt::tools::writeCanonicalField(column, value, out) ? out : std::string("?");
    };
    switch (c.valueType) {
        case SQLV_TYPE_DECIMAL: return decimalField(v, c.scale);
        case SQLV_TYPE_SMALLINT: case SQLV_TYPE_INTEGER: case SQLV_TYPE_BIGINT: case SQLV_TYPE_DOUBLE:
        case SQLV_TYPE_REAL:
            return field(uint16_t(c.valueType), d.length, data);
        // Fixed-length types take the declared length of the column, whereas the varying ones
        // below take the length the reader delivered.
        case SQLV_TYPE_CHAR: case SQLV_TYPE_GRAPHIC: return field(uint16_t(c.valueType), d.length, data);
        case SQLV_TYPE_VARCHAR: case SQLV_TYPE_VARGRAPHIC: return field(uint16_t(c.valueType), v.length, data);
        case SQLV_TYPE_DATE: return std::string(data, 10);
        case SQLV_TYPE_TIME: {
            // The length is given because the text need not be terminated. Dots become colons:
            // 13.45.10 is written as 13:45:10.
            std::string t(data, 8);
            for (char& ch : t)
                if (ch == '.') ch = ':';
            return t;
        }
        case SQLV_TYPE_TIMESTAMP: {
            std::string t(data, 26);
            // The three positions are the separators after the day, the hour and the minute; the
            // dot before the fraction, at 19, stays. So 2024-01-31-13.45.10.000000 becomes
            // 2024-01-31 13:45:10.000000.
            t[10] = ' ', t[13] = ':', t[16] = ':';
            return t;
        }
        default: break;
    }
    // The types left here are the long and LOB ones, whose data is a header and not the characters
    // themselves.
    if (!delasc::lobIsInline(v.data)) {
        // A LOB file value: its bytes from the file the header names.
        const sqllf_cso* cso = static_cast<const sqllf_cso*>(v.data);
        const char* name = sqluCsoFileName(cso);
        std::ifstream in(name ? name : "", std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const size_t offset = size_t(sqluCsoFileOffset(cso));
        // substr throws for a start behind the end, hence the test. An offset equal to the file
        // size gives an empty value, and a piece longer than the rest is cut at the end of the
        // file.
        bytes = offset <= bytes.size() ? bytes.substr(offset, sqllfFirstPiece(cso)->length) : "?";
        // The length passes through int16_t, so this comparison is for values of up to 32767
        // bytes.
        return field(uint16_t(SQLV_TYPE_VARCHAR), int16_t(bytes.size()), bytes.data());
    }
    size_t room = 0;
    const char* inline_ = delasc::lobInlineData(v.data, &room);
    const uint32_t length = sqllfFirstPiece(static_cast<const sqllf_cso*>(v.data))->length;
    const bool graphic = c.valueType == SQLV_TYPE_LONG_VARGRAPHIC || c.valueType == SQLV_TYPE_DBCLOB;
    return field(graphic ? uint16_t(SQLV_TYPE_VARGRAPHIC) : uint16_t(SQLV_TYPE_VARCHAR), int16_t(length), inline_);
}

// The message codes of a read by row (from the row id token, "F<n>-" dropped).
inline std::map<uint32_t, std::vector<int32_t>> messagesByRow(const zqtest::IxfFeed& feed) {
    std::map<uint32_t, std::vector<int32_t>> out;
    for (const sqlca& m : feed.messages()) {
        std::string first;
        // Tokens are separated by 0xFF, so this takes the first one; sqlerrml bounds the loop when
        // there is no separator.
        for (int i = 0; i < m.sqlerrml && m.sqlerrmc[i] != char(0xFF); ++i) first += m.sqlerrmc[i];
        const size_t dash = first.find('-');
        // A token F2-17 becomes 17, while a plain 17 stays as it is.
        if (!first.empty() && first[0] == 'F' && dash != std::string::npos) first = first.substr(dash + 1);
        // Messages without a numeric first token belong to no row and are left out, which also
        // keeps stoul from throwing on text. Any message that starts with a number is filed under
        // that number, whatever it means there.
        if (first.empty() || first.find_first_not_of("0123456789") != std::string::npos) continue;
        out[uint32_t(std::stoul(first))].push_back(m.sqlcode);
    }
    return out;
}

struct FreeDelState {
    void operator()(sqluDelState* s) const { sqluicrFree(s); }
};

// A whole delimited input read through sqluicrb and sqluicrr.
class DelRead {
public:
    explicit DelRead(const std::string& ddl) : table(ddl), folder_("delread") {
        EXPECT_TRUE(feed.openMessageFile(folder_.file("load.msg")));
        feed.options->rowWarnings = 1;
        feed.codePages.inputCodePage = 1208;
        feed.codePages.inputClass = 5;
        // The control block keeps a pointer into this object's table, so a DelRead has to stay
        // where it was constructed.
        feed.cb.columnFlags = table.flags.data();
        // Sized once: build() and readAll() both pass the address of this array, so it must not be
        // resized between them.
        values.resize(table.columns.size());
    }
    void add(const std::string& bytes, size_t size) { feed.addInput(bytes, size); }

    // Builds the reader: its result.
    int build(const sqluColumnSelection* selection = nullptr) {
        // The input is ended before the reader is built, so all add() calls come before build().
        feed.end();
        sqluDelState* s = nullptr;
        const int rc = sqluicrb(&table.tcb, values.data(), selection, nullptr, nullptr, nullptr, -1, &s, nullptr,
                                nullptr, &feed.cb, &feed.formatter, int32_t(values.size()), &feed.ca);
        // Taken over even when the build fails, so that a partly built state is still freed.
        // readAll() uses the state without a null check and needs a build that delivered one.
        state.reset(s);
        return rc;
    }
    // Reads to the end: the canonical rows delivered, the rejected row numbers.
    int readAll() {
        // The bound turns a reader that never reports the end into a result of -1 instead of a
        // hanging test.
        for (int guard = 0; guard < 10000000; ++guard) {
            const int rc = sqluicrr(&table.tcb, values.data(), state.get(), 0);
            // The kept buffer goes back before the result is looked at, so it is returned on the
            // last read and after an error too. Clearing the pointer prevents a second put of the
            // same buffer.
            if (feed.formatter.keptBuffer) {
                (void)sqlulPutBuff(&feed.cb, feed.formatter.keptBuffer, feed.formatter.returnQueue, nullptr);
                feed.formatter.keptBuffer = nullptr;
            }
            if (rc == 100 || rc < 0) return rc;
            const uint32_t row = uint32_t(state->common.rowNumber);
            // A rejected row leaves its number but no line in rows. Other positive results still
            // deliver a row, so a row with a warning appears in the output.
            if (rc == 3108) {
                rejected.push_back(row);
                continue;
            }
            std::string line;
            for (size_t i = 0; i < values.size(); ++i)
                line += (i ? "," : "") + canonicalField(table.model.columns[i], table.columns[i], values[i]);
            rows += line + "\n";
        }
        return -1;
    }
    std::map<uint32_t, std::vector<int32_t>> messagesByRow() const { return deltest::messagesByRow(feed); }
    // Unlike messagesByRow(), this keeps the messages that name no row, in the order they were
    // written.
    std::vector<int32_t> codes() const {
        std::vector<int32_t> out;
        for (const sqlca& m : feed.messages()) out.push_back(m.sqlcode);
        return out;
    }

    // Members are destroyed in reverse order, so the state is freed before the values, the table
    // and the feed it was built on.
    zqtest::IxfFeed feed;
    LoadTable table;
    std::vector<sqlz_value> values;
    std::unique_ptr<sqluDelState, FreeDelState> state;
    std::string rows;
    std::vector<uint32_t> rejected;

private:
    zqtest::ScratchFolder folder_;
};

struct FreeAscState {
    void operator()(sqluAscState* s) const { sqluiarFree(s); }
};

// A whole positional input read through sqluiarb and sqluiarr.
class AscRead {
public:
    explicit AscRead(const std::string& ddl) : table(ddl), folder_("ascread") {
        EXPECT_TRUE(feed.openMessageFile(folder_.file("load.msg")));
        feed.options->rowWarnings = 1;
        feed.options->padChar = ' ';
        feed.codePages.inputCodePage = 1208;
        feed.codePages.inputClass = 5;
        feed.cb.columnFlags = table.flags.data();
        values.resize(table.columns.size());
    }
    void add(const std::string& bytes, size_t size) { feed.addInput(bytes, size); }
    // Locations as (start, end) pairs and their null-indicator positions.
    void locate(const std::vector<std::pair<int16_t, int16_t>>& pairs, std::vector<int32_t> nullPositions = {}) {
        // Each pair becomes two entries in a row: (1,5) and (6,10) give 1, 5, 6, 10 with a count
        // of 2, the number of pairs. The selection points into entries, so it is set after the
        // last push_back.
        entries.clear();
        for (const auto& p : pairs) entries.push_back({p.first, nullptr}), entries.push_back({p.second, nullptr});
        selection = {'L', int16_t(pairs.size()), entries.data()};
        nulls = std::move(nullPositions);
    }
    int build() {
        feed.end();
        sqluAscState* s = nullptr;
        // An empty list of null positions is passed as a null pointer. The selection is passed in
        // any case, so locate() belongs before build().
        const int rc = sqluiarb(&feed.cb, &feed.formatter, &table.tcb, values.data(), nulls.empty() ? nullptr : nulls.data(),
                                &selection, nullptr, nullptr, nullptr, -1, &s, nullptr, int32_t(values.size()), &feed.ca);
        state.reset(s);
        return rc;
    }
    int readAll() {
        for (int guard = 0; guard < 10000000; ++guard) {
            const int rc = sqluiarr(&table.tcb, values.data(), state.get(), 0);
            if (rc == 100 || rc < 0) return rc;
            // Results of rejected rows are recorded too; the final 100 or a negative code is
            // returned instead and does not appear here.
            results.push_back(rc);
            if (rc == 3108) {
                rejected.push_back(uint32_t(state->common.rowNumber));
                continue;
            }
            std::string line;
            for (size_t i = 0; i < values.size(); ++i)
                line += (i ? "," : "") + canonicalField(table.model.columns[i], table.columns[i], values[i]);
            rows += line + "\n";
        }
        return -1;
    }
    std::vector<int32_t> codes() const {
        std::vector<int32_t> out;
        for (const sqlca& m : feed.messages()) out.push_back(m.sqlcode);
        return out;
    }
    std::map<uint32_t, std::vector<int32_t>> messagesByRow() const { return deltest::messagesByRow(feed); }

    zqtest::IxfFeed feed;
    LoadTable table;
    std::vector<sqlz_value> values;
    std::vector<sqluColumnSelectionEntry> entries;
    sqluColumnSelection selection{'L', 0, nullptr};
    std::vector<int32_t> nulls;
    std::unique_ptr<sqluAscState, FreeAscState> state;
    std::string rows;
    std::vector<uint32_t> rejected;
    std::vector<int> results;

private:
    zqtest::ScratchFolder folder_;
};

// The .bad file's lines: row and code.
inline std::vector<std::pair<uint32_t, int32_t>> badLines(const std::string& text) {
    // Reading stops at the first pair that does not parse, and what came before it is kept.
    std::vector<std::pair<uint32_t, int32_t>> out;
    std::istringstream in(text);
    uint32_t row = 0;
    int32_t code = 0;
    while (in >> row >> code) out.emplace_back(row, code);
    return out;
}
// Even codes mean a rejected row, and 3137 is the odd exception: 3108 and 3137 give true, 3111
// gives false. Zero is even and counts as rejecting.
inline bool rejects(int32_t code) { return code == 3137 || code % 2 == 0; }

}  // namespace deltest
