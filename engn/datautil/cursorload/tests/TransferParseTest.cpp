// Transfer rows parsed back into column values: rows the formatter wrote,
// cut across buffers at every point (a header split too), LOBs inline and
// by locator with the locators freed at the buffer's end and the fetch side
// told; rejected rows, nulls for NOT NULL columns, row ids with several
// formatters; rows that do not add up refused as corrupt.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "ixffeed.h"
#include "sqldlob.h"
#include "sqloque.h"
#include "sqlr.h"
#include "sqlulxld.h"
#include "sqlulxldrow.h"
#include "sqlucodepage.h"
#include "sqlulxrd.h"
#include "xldtable.h"

namespace {

using namespace sqlulxrow;
using xldtest::Table;
using xldtest::Values;

// The formatted rows of `rows` value sets, one after the other.
std::string formatRows(Table& t, const std::vector<Values>& rows) {
    // The rows follow one another with no padding: rowLength is the room of the scratch buffer,
    // and just the `length` bytes the formatter reports are kept. The tests below count their byte
    // offsets on that.
    std::string out;
    for (const Values& v : rows) {
        std::vector<uint8_t> row(size_t(t.cb.rowLength));
        int32_t length = 0;
        EXPECT_EQ(sqlulxldFormatRow(&t.cb, v.data(), row.data(), &length), 0);
        out.append(reinterpret_cast<const char*>(row.data()), size_t(length));
    }
    return out;
}

// A parser over a feed of the table's rows.
struct Parse {
    // A formatter count above one is what makes the messages name the formatter, and `parser` is
    // the number they show. The values array is sized here because begin() and next() hand its
    // address to the parser, which fills it in place.
    Parse(Table& table, int formatters = 1, int32_t parser = 0) : t(table) {
        feed.agent.cursorLoadCB = &t.cb;
        feed.agent.formatterCount = formatters;
        feed.cb.tableTCB = &t.tcb;
        feed.formatter.inputFileNumber = parser;
        EXPECT_TRUE(feed.openMessageFile(folder.file("load.msg")));
        values.resize(t.tcb.columnCount);
    }
    // The body runs before the members are destroyed, so the feed and the message file still exist
    // while the state is ended and freed. A test that ends the state itself must set it to null,
    // or both calls would run twice.
    ~Parse() {
        if (state) {
            (void)sqluixre(state);
            sqluXrdFree(state);
        }
    }
    int begin() { return sqlulxrb(&t.tcb, values.data(), &feed.formatter, &state, t.p.pool, &feed.cb, &feed.ca); }
    int next() { return sqluixrr(&t.tcb, values.data(), state); }
    // Looks at neither the null flag nor the type, so it suits character columns known to hold a
    // value. The length is read as unsigned 16 bits before it is widened.
    std::string text(int column) const {
        const sqlz_value& v = values[size_t(column)];
        return std::string(static_cast<const char*>(v.data), size_t(uint16_t(v.length)));
    }
    // Reads the first piece alone. An inline piece carries its bytes right behind it; for any
    // other kind the extra area is taken to hold a pointer to the data, copied out with memcpy so
    // that no alignment is assumed. A LOB file piece holds no such pointer and must not be read
    // this way.
    std::string lob(int column) const {
        const auto* cso = static_cast<const sqllf_cso*>(values[size_t(column)].data);
        const sqllf_cso_piece* p = sqllfFirstPiece(cso);
        if (p->kind == SQLLF_CSO_INLINE) return std::string(reinterpret_cast<const char*>(sqllfPieceExtra(p)), p->length);
        const char* data = nullptr;
        std::memcpy(&data, sqllfPieceExtra(p), sizeof data);
        return std::string(data, p->length);
    }
    std::vector<std::pair<int32_t, std::string>> messages() const {
        std::vector<std::pair<int32_t, std::string>> out;
        for (const sqlca& m : feed.messages()) {
            // A negative token length counts as none, since it would turn into a huge size_t.
            std::string tokens(m.sqlerrmc, size_t(std::max<int16_t>(m.sqlerrml, 0)));
            // The tokens of an SQLCA are separated by 0xFF; with blanks in its place, row 1 and
            // column 2 compare as "1 2".
            for (char& c : tokens)
                if (c == char(0xFF)) c = ' ';
            out.emplace_back(m.sqlcode, tokens);
        }
        return out;
    }
    Table& t;
    zqtest::ScratchFolder folder{"xrd"};
    zqtest::IxfFeed feed;
    std::vector<sqlz_value> values;
    sqluXrdState* state = nullptr;
};

// The values match the four columns of the test below. The CHAR is null, so its entry is the two
// flag bytes alone and the LOB's entry follows directly.
Values sample(int32_t n, const std::string& text, const std::string& lob) {
    Values v;
    v.integer(n);
    v.add(SQLV_TYPE_VARCHAR, text);
    v.null(SQLV_TYPE_CHAR);
    v.lob(SQLV_TYPE_CLOB, lob);
    return v;
}

TEST(TransferParse, RowsCutAtEveryPointAcrossBuffersParseAsIfWhole) {
    Table t({{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_VARCHAR, 10}, {SQLV_TYPE_CHAR, 5}, {SQLV_TYPE_CLOB, 0, 1000}});
    t.copy = {1, 0, 0, 0};
    const std::string bytes = formatRows(t, {sample(1, "abc", "first"), sample(2, "", std::string(300, 'z'))});
    // The first row takes 6 + 6 + 9 + 2 + 11 = 34 bytes, so the single steps up to 40 cover all of
    // it and the second row's six-byte header. The rest is mostly the 300 LOB bytes, where a step
    // of 37 is enough.
    for (size_t cut = 1; cut < bytes.size(); cut += cut < 40 ? 1 : 37) {
        Parse p(t);
        // Two cuts three bytes apart leave a middle buffer of three bytes, so one field can span
        // three buffers: with cuts at 35 and 38 the second header arrives as 1, 3 and 2 bytes.
        p.feed.addInputCuts(bytes, {cut, cut + 3});
        p.feed.end();
        ASSERT_EQ(p.begin(), 0);
        ASSERT_EQ(p.next(), 0) << "cut at " << cut;
        EXPECT_EQ(*static_cast<int32_t*>(p.values[0].data), 1);
        EXPECT_EQ(p.text(1), "abc");
        EXPECT_TRUE(p.values[2].flags & SQLZ_VALUE_NULL);
        EXPECT_EQ(p.lob(3), "first");
        ASSERT_EQ(p.next(), 0) << "cut at " << cut;
        EXPECT_EQ(*static_cast<int32_t*>(p.values[0].data), 2);
        // An empty VARCHAR is a value of length zero, not a null.
        EXPECT_EQ(p.text(1), "");
        EXPECT_EQ(p.lob(3), std::string(300, 'z'));
        EXPECT_EQ(p.next(), SQLU_RC_END_OF_INPUT_ROWS);
        // The end is a lasting state: asking again gives the same answer and reads nothing more.
        EXPECT_EQ(p.next(), SQLU_RC_END_OF_INPUT_ROWS);
    }
}

TEST(TransferParse, ARejectedRowIsReportedWithItsColumnAndTheNextRowIsRead) {
    Table t({{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_CHAR, 2}});
    Values good, bad;
    good.integer(5);
    good.integer(6);
    good.add(SQLV_TYPE_CHAR, "ok");
    bad.integer(7);
    bad.add(SQLV_TYPE_VARCHAR, "not a number");  // column 2 does not convert
    bad.add(SQLV_TYPE_CHAR, "ok");
    const std::string bytes = formatRows(t, {bad, good});
    // Makes sure that the formatter rejected the row. Its six bytes then hold the column number
    // where a formatted row has its length, so the parser has to look at the status first.
    ASSERT_EQ(get16(reinterpret_cast<const uint8_t*>(bytes.data())), SQLU_XROW_REJECTED);
    Parse p(t);
    // Pieces of five bytes split even the six-byte rejected row.
    p.feed.addInput(bytes, 5);
    p.feed.end();
    ASSERT_EQ(p.begin(), 0);
    // A skipped row is a return code of its own and not an error: the caller goes on with next().
    EXPECT_EQ(p.next(), SQLU_RC_SKIP_ROW);
    ASSERT_EQ(p.next(), 0);
    EXPECT_EQ(p.text(2), "ok");
    EXPECT_EQ(p.next(), SQLU_RC_END_OF_INPUT_ROWS);
    const auto m = p.messages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0].first, SQLU_WARN_ROW_REJECTED_COLUMN);
    // Row 1, column 2, both counted from one.
    EXPECT_EQ(m[0].second, "1 2");
}

TEST(TransferParse, RowIdsNameTheFormatterWhenThereAreSeveral) {
    for (const int formatters : {1, 2}) {
        // The last field makes the column NOT NULL. The formatter still returns 0 for the null in
        // it; it is the parser that turns the row away.
        Table t({{SQLV_TYPE_INTEGER, 4, 0, false}});
        Values a, b, c;
        a.integer(1);
        b.integer(2);
        c.null(SQLV_TYPE_INTEGER);
        Parse p(t, formatters, 1);
        p.feed.addInput(formatRows(t, {a, b, c}), 64);
        p.feed.end();
        ASSERT_EQ(p.begin(), 0);
        EXPECT_EQ(p.next(), 0);
        EXPECT_EQ(p.next(), 0);
        EXPECT_EQ(p.next(), SQLU_RC_SKIP_ROW);  // a null for a NOT NULL column
        EXPECT_EQ(p.next(), SQLU_RC_END_OF_INPUT_ROWS);
        const auto m = p.messages();
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m[0].first, SQLU_WARN_NOT_NULL);
        // The null is in the third row read and the first column. With one formatter that is "3
        // 1"; with two, the row number is prefixed with the parser's number, "F1-3", as a bare row
        // number would not tell the formatters' rows apart.
        EXPECT_EQ(m[0].second, formatters == 2 ? "F1-3 1" : "3 1");
    }
}

TEST(TransferParse, RowsThatDoNotAddUpAreCorruptBuffers) {
    Table t({{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_VARCHAR, 10}});
    Values v;
    v.integer(1);
    v.add(SQLV_TYPE_VARCHAR, "abc");
    // The good row has 21 bytes: status at 0, length at 2, the INTEGER's flags at 6 and value at
    // 8, the VARCHAR's flags at 12, length at 14 and text at 18. The patches below aim at these
    // offsets and must move with the format.
    const std::string good = formatRows(t, {v});
    const auto patched = [&](size_t at, uint32_t value, size_t width) {
        std::string b = good;
        // Copies the first `width` bytes of the value, which for a width of 2 are its low half on
        // a little-endian machine.
        std::memcpy(b.data() + at, &value, width);
        return b;
    };
    // A declared length of 20 or 22 disagrees with the 21 bytes the columns add up to. A text
    // length of 11 is one past VARCHAR(10), and 0x7FFFFFFF would run far past the data. The last
    // case keeps the declared length but loses two bytes.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"declared one byte short", patched(2, uint32_t(good.size() - 1), 4)},
        {"declared one byte long", patched(2, uint32_t(good.size() + 1), 4)},
        {"invalid row status", patched(0, 0x40, 2)},
        {"a length past the column", patched(14, 11, 4)},
        {"a length past the data", patched(14, 0x7FFFFFFF, 4)},
        {"the data ends inside the row", good.substr(0, good.size() - 2)},
    };
    for (const auto& c : cases) {
        Parse p(t);
        p.feed.addInput(c.bytes, 7);
        p.feed.end();
        // Starting succeeds even on bad data; the refusal comes from the first next().
        ASSERT_EQ(p.begin(), 0) << c.what;
        EXPECT_EQ(p.next(), SQLU_SQLCODE_BAD_TRANSFER) << c.what;
    }
}

TEST(TransferParse, LocatorsAreReadAndFreedAtTheBufferEndTellingAWaitingFetch) {
    Table t({{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_BLOB, 0, 1 << 20}});
    SQLU_XLD_LOCATOR_WAIT wait{};
    ASSERT_EQ(sqloique(&wait.queue, wait.name, 1), 0);
    wait.created = 1;
    t.cb.locatorWait = &wait;
    Values v;
    v.integer(9);
    // At 50,000 bytes the value is past the inline most, so the row carries a locator.
    v.lob(SQLV_TYPE_BLOB, std::string(50000, 'L'));
    const std::string bytes = formatRows(t, {v});
    // Skips the header (6), the INTEGER's entry (6) and the LOB entry's flags (2). The handle is
    // kept so that the test can ask the engine about it after the parser is done.
    const uint32_t handle = getLocator(reinterpret_cast<const uint8_t*>(bytes.data()) + 6 + 6 + 2).handle();
    {
        // The inner block ends the parser before the queue it may write to is removed.
        Parse p(t);
        p.feed.addInput(bytes, bytes.size());
        p.feed.end();
        ASSERT_EQ(p.begin(), 0);
        ASSERT_EQ(p.next(), 0);
        // The value has to be read before the following next(), which reaches the buffer's end and
        // frees the locator behind it.
        EXPECT_EQ(p.lob(1), std::string(50000, 'L'));
        // Set between the two calls, because the parser looks at the flag when it frees the
        // locators. Set after the second call, it would find no one to answer it.
        __atomic_store_n(&wait.waiting, 1, __ATOMIC_RELEASE);  // the fetch side waits
        EXPECT_EQ(p.next(), SQLU_RC_END_OF_INPUT_ROWS);
        EXPECT_EQ(sqlrh_return_value(&t.agent, handle, nullptr, nullptr, nullptr, 0), SQLR_LOCATOR_NOT_VALID);
        // The parser clears the flag as well as sending the message.
        EXPECT_EQ(wait.waiting, 0);
        // The first word gives the room behind it: the array's 32 bytes less these four.
        uint32_t area[8] = {28};
        ASSERT_EQ(sqlorque2(&wait.queue, area, 0, 0), 0);
        EXPECT_EQ(area[1], uint32_t(SQLU_XLD_LOCATORS_FREED));
    }
    (void)sqlodque(&wait.queue);
}

TEST(TransferParse, NoDataAtAllIsNoRowAndTheEndReportsTheRowsRead) {
    Table t({{SQLV_TYPE_INTEGER, 4}});
    Parse p(t);
    p.feed.end();
    ASSERT_EQ(p.begin(), 0);
    EXPECT_EQ(p.next(), SQLU_RC_END_OF_INPUT_ROWS);
    // Ending the rows is what writes the count of records read, so the message is looked for last
    // in the file.
    EXPECT_EQ(sqluixre(p.state), 0);
    sqluXrdFree(p.state);
    // The state is already freed; null keeps the destructor from ending and freeing it again.
    p.state = nullptr;
    const auto m = p.messages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.back().first, SQLU_WARN_INPUT_RECORDS);
    EXPECT_EQ(m.back().second, "0");
}

}  // namespace

namespace {

// A row of (INTEGER 9, a BLOB as the LOB file reference {offset, length, file}).
std::string lobFileRow(uint64_t offset, uint32_t length, uint32_t file) {
    // Filled with zeros so that the INTEGER's flags at 6 stay clear, which marks a plain value.
    // The file record starts at 14 with an 8-byte offset, then the 4-byte length at 22 and the
    // file number at 26.
    std::string row(6 + 6 + SQLU_XCOL_FLAGS + SQLU_XLOBFILE_RECORD, '\0');
    auto* p = reinterpret_cast<uint8_t*>(row.data());
    put16(p, SQLU_XROW_FORMATTED);
    put32(p + 2, uint32_t(row.size()));
    put32(p + 8, 9);
    put16(p + 12, SQLU_XCOL_LOBFILE);
    put64(p + 14, offset);
    put32(p + 22, length);
    put32(p + 26, file);
    return row;
}

}  // namespace

// A partitioned load's rows name their LOB values in the LOB files the
// cursor's node wrote: the value becomes a LOB file piece of that file, its
// offset and length; outside such a load, past file 999 or in a column
// whose storage cannot hold the file record, the buffer is corrupt.
TEST(TransferParse, LobFileReferencesOfAPartitionedLoadNameTheCursorNodesFile) {
    // A name is the base, ".lob" with the file number in three digits, and the node in three
    // digits: file 12 of node 7 gives "/x/xlob.lob012.007". File 999 is the last that fits. The
    // offset of 1 << 33 shows that all 64 bits are carried.
    const struct {
        const char* what;
        const char* base;
        uint32_t lobLength;
        uint64_t offset;
        uint32_t length, file;
        int rc;
        const char* name;
    } cases[] = {
        {"the first value", "/x/xlob", 1 << 20, 0, 5, 0, 0, "/x/xlob.lob000.007"},
        {"far into file 12", "/x/xlob", 1 << 20, uint64_t(1) << 33, 70000, 12, 0, "/x/xlob.lob012.007"},
        {"the last file", "/x/xlob", 1 << 20, 3, 1, 999, 0, "/x/xlob.lob999.007"},
        {"no partitioned load", "", 1 << 20, 0, 5, 0, SQLU_SQLCODE_BAD_TRANSFER, nullptr},
        {"past file 999", "/x/xlob", 1 << 20, 0, 5, 1000, SQLU_SQLCODE_BAD_TRANSFER, nullptr},
        {"a column too small for the record", "/x/xlob", 100, 0, 5, 0, SQLU_SQLCODE_BAD_TRANSFER, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Table t({{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_BLOB, 0, c.lobLength}});
        std::snprintf(t.d->lobFileBase, sizeof t.d->lobFileBase, "%s", c.base);
        t.d->lobFileNode = 7;
        Parse p(t);
        const std::string row = lobFileRow(c.offset, c.length, c.file);
        p.feed.addInput(row, row.size());
        p.feed.end();
        ASSERT_EQ(p.begin(), 0);
        ASSERT_EQ(p.next(), c.rc);
        // A refused row leaves no value to look at.
        if (c.rc != 0) continue;
        const auto* cso = static_cast<const sqllf_cso*>(p.values[1].data);
        const sqllf_cso_piece* piece = sqllfFirstPiece(cso);
        // The parser does not open the file; none exists at these paths. It passes on just the
        // name, offset and length.
        EXPECT_EQ(piece->kind, SQLLF_CSO_FILE);
        EXPECT_EQ(piece->length, c.length);
        ASSERT_NE(sqluCsoFileName(cso), nullptr);
        EXPECT_STREQ(sqluCsoFileName(cso), c.name);
        EXPECT_EQ(sqluCsoFileOffset(cso), c.offset);
    }
}
