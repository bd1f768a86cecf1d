// The column value areas of the text readers (sqluicas, sqluialc) over a
// table descriptor made here, with the load's blocks of the IXF feed and a
// real message file read back, and the end routines of both inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "ixffeed.h"
#include "kvtnumbers.h"
#include "sqldlob.h"
#include "sqluFileTMod.h"
#include "sqluint.h"
#include "sqluitext.h"

namespace {

struct Col {
    uint16_t type;
    int16_t length;
    uint32_t flags = 0;          // the load's column flags
    uint32_t lobMax = 0;
};

// A table of the given columns, the load's blocks and a reader state.
class Areas {
public:
    explicit Areas(std::vector<Col> cols, int32_t rows = 2) : folder_("valueareas"), rows_(rows) {
        EXPECT_TRUE(feed.openMessageFile(folder_.file("load.msg")));
        feed.setTarget(1208, 1208, 1200);
        for (const Col& c : cols) {
            columns_.push_back(SQLD_COLUMN{c.type, c.length, 0, 0});
            lobs_.push_back(SQLD_LOB_COLUMN{c.lobMax, 0, 0});
            flags_.push_back(sqluColumnFlags{c.flags, 1208, 1200});
        }
        table.columnCount = uint16_t(cols.size());
        table.columns = columns_.data();
        table.lobColumns = lobs_.data();
        feed.cb.columnFlags = flags_.data();
        state.loadCommon = &feed.cb;
        state.formatter = &feed.formatter;
        state.sqlca = &feed.ca;
        state.columnCount = int32_t(cols.size());
        values.assign(cols.size() * size_t(rows), sqlz_value{});
    }
    ~Areas() { sqluFreeValueAreas(&state); }

    int cas() { return sqluicas(&table, values.data(), &state, nullptr, rows_); }
    int alc(const std::vector<sqluLocationPair>& pairs, const int32_t* nullIndicators = nullptr) {
        layout.nullIndicators = nullIndicators;
        return sqluialc(pairs.data(), &table, values.data(), &state, &layout, nullptr, rows_);
    }
    sqlz_value& value(int32_t row, int32_t column) { return values[size_t(row) * columns_.size() + size_t(column)]; }
    // The distance between the slots of rows 0 and 1.
    ptrdiff_t slot(int32_t column) {
        return static_cast<uint8_t*>(value(1, column).data) - static_cast<uint8_t*>(value(0, column).data);
    }
    std::vector<int32_t> codes() const {
        std::vector<int32_t> out;
        for (const sqlca& m : feed.messages()) out.push_back(m.sqlcode);
        return out;
    }
    std::string tokens(size_t i) const {
        const auto m = feed.messages();
        if (i >= m.size()) return "?";
        std::string t(m[i].sqlerrmc, size_t(m[i].sqlerrml));
        for (char& c : t)
            if (c == char(0xFF)) c = ',';
        return t;
    }

    zqtest::IxfFeed feed;
    SQLD_TCB table{};
    sqluTextReaderCommon state{};
    sqluFieldLayout layout{};
    std::vector<sqlz_value> values;

private:
    zqtest::ScratchFolder folder_;
    int32_t rows_;
    std::vector<SQLD_COLUMN> columns_;
    std::vector<SQLD_LOB_COLUMN> lobs_;
    std::vector<sqluColumnFlags> flags_;
};

size_t up8(size_t n) { return (n + 7) & ~size_t(7); }

// The slot of every type in delimited input, the value's type and length.
TEST(ValueAreas, DelimitedSlotsByType) {
    struct Case {
        Col col;
        bool lobsInFile;
        size_t slot;           // f = 4 for 1208
        uint16_t type;
        int16_t length;
    } cases[] = {
        {{SQLV_TYPE_SMALLINT, 2}, false, 2, SQLV_TYPE_SMALLINT, 2},
        {{SQLV_TYPE_INTEGER, 4}, false, 4, SQLV_TYPE_INTEGER, 4},
        {{SQLV_TYPE_DECIMAL, 0x0205}, false, 16, SQLV_TYPE_DECIMAL, 0x0205},
        {{SQLV_TYPE_DOUBLE, 8}, false, 8, SQLV_TYPE_DOUBLE, 8},
        {{SQLV_TYPE_BIGINT, 8}, false, 8, SQLV_TYPE_BIGINT, 8},
        {{SQLV_TYPE_CHAR, 10}, false, 40, SQLV_TYPE_CHAR, 10},
        {{SQLV_TYPE_VARCHAR, 10}, false, 42, SQLV_TYPE_VARCHAR, 10},
        {{SQLV_TYPE_LONG_VARCHAR, 0}, false, up8(32700 * 4 + 48), SQLV_TYPE_LONG_VARCHAR, 48},
        {{SQLV_TYPE_DATE, 4}, false, 11, SQLV_TYPE_CHAR, 10},
        {{SQLV_TYPE_TIME, 3}, false, 9, SQLV_TYPE_CHAR, 8},
        {{SQLV_TYPE_TIMESTAMP, 10}, false, 27, SQLV_TYPE_CHAR, 26},
        {{SQLV_TYPE_BLOB, 0, 0, 1000}, false, up8(1048), SQLV_TYPE_BLOB, 48},
        {{SQLV_TYPE_BLOB, 0, 0, 100000}, false, up8(32751), SQLV_TYPE_BLOB, 48},
        {{SQLV_TYPE_BLOB, 0, 0, 1000}, true, 584, SQLV_TYPE_BLOB, 48},
        {{SQLV_TYPE_CLOB, 0, 0, 1000}, false, up8(4048), SQLV_TYPE_CLOB, 48},
        {{SQLV_TYPE_CLOB, 0, 0, 100000}, false, up8(12 + 32748), SQLV_TYPE_CLOB, 48},
        {{SQLV_TYPE_DBCLOB, 0, 0, 1000}, false, up8(2048), SQLV_TYPE_DBCLOB, 48},
        {{SQLV_TYPE_DBCLOB, 0, 0, 100000}, false, up8(32754), SQLV_TYPE_DBCLOB, 48},
        {{SQLV_TYPE_DATALINK, 200}, false, 800, SQLV_TYPE_DATALINK, 200},
        // The database's graphic code page is 1200: Unicode graphic.
        {{SQLV_TYPE_GRAPHIC, 20}, false, 32703 * 2, SQLV_TYPE_GRAPHIC, 20},
        {{SQLV_TYPE_VARGRAPHIC, 20}, false, 32703 * 2 + 2, SQLV_TYPE_VARGRAPHIC, 20},
        {{SQLV_TYPE_LONG_VARGRAPHIC, 0}, false, 65456, SQLV_TYPE_LONG_VARGRAPHIC, 48},
    };
    for (const Case& c : cases) {
        Areas a({c.col});
        a.feed.options->lobsInFile = c.lobsInFile;
        ASSERT_EQ(a.cas(), 0) << c.col.type;
        EXPECT_EQ(size_t(a.slot(0)), c.slot) << c.col.type << " " << c.col.lobMax;
        EXPECT_EQ(a.value(1, 0).type, c.type) << c.col.type;
        EXPECT_EQ(a.value(1, 0).length, c.length) << c.col.type;
        EXPECT_EQ(a.state.nullMode[0], SQLU_NULL_MODE_NOT_NULL);
    }
}

// A single-byte database with a double-byte part of its own: the plain
// graphic sizes, f = 1.
TEST(ValueAreas, DelimitedGraphicWithoutUnicode) {
    Areas a({{SQLV_TYPE_GRAPHIC, 20, SQLU_COLUMN_NULLABLE}, {SQLV_TYPE_VARGRAPHIC, 20}, {SQLV_TYPE_LONG_VARGRAPHIC, 0},
             {SQLV_TYPE_CHAR, 10}});
    a.feed.setTarget(943, 897, 301);
    ASSERT_EQ(a.cas(), 0);
    EXPECT_EQ(a.slot(0), 40);
    EXPECT_EQ(a.slot(1), 42);
    EXPECT_EQ(a.slot(2), 65448);
    EXPECT_EQ(a.slot(3), 20);  // 943 takes two bytes a character
    EXPECT_EQ(a.state.nullMode[0], SQLU_NULL_MODE_NULLABLE);
}

// The large-object header of every slot: inline data of the slot's size,
// or a LOB file record behind the header; the value's code pages.
TEST(ValueAreas, LargeObjectHeaders) {
    for (bool inFile : {false, true}) {
        Areas a({{SQLV_TYPE_CLOB, 0, 0, 1000}, {SQLV_TYPE_DBCLOB, 0, 0, 1000}, {SQLV_TYPE_BLOB, 0, 0, 10}}, 3);
        a.feed.codePages.inputCodePage = 850;
        a.feed.codePages.inputDoubleByte = 1200;
        a.feed.options->lobsInFile = inFile;
        ASSERT_EQ(a.cas(), 0);
        for (int32_t r = 0; r < 3; ++r) {
            for (int32_t b = 0; b < 3; ++b) {
                auto* cso = static_cast<sqllf_cso*>(a.value(r, b).data);
                ASSERT_EQ(reinterpret_cast<uintptr_t>(cso) % 8, 0u);
                const sqllf_cso_piece* p = sqllfFirstPiece(cso);
                EXPECT_EQ(cso->count, 1);
                EXPECT_EQ(p->kind, inFile ? SQLLF_CSO_FILE : SQLLF_CSO_INLINE);
                EXPECT_EQ(cso->codepage, b == 0 ? 1208 : b == 1 ? 1200 : 0);
                EXPECT_EQ(p->codepage, b == 0 ? 850 : b == 1 ? 1200 : 0);
                if (inFile) {
                    sqllf_lob_file* file = nullptr;
                    std::memcpy(&file, sqllfPieceExtra(p), sizeof file);
                    EXPECT_EQ(file, sqluSlotLobFile(cso));
                    std::memset(file->name, 'n', sizeof file->name);  // within the slot
                } else {
                    EXPECT_EQ(p->extra, p->length);
                    std::memset(sqllfPieceExtra(p), 'd', p->extra);  // the data fit the slot
                }
            }
        }
    }
}

// Slots of many columns over several chunks: each aligned for its type,
// every byte writable, none shared (the address sanitizer sees a slot that
// passes its chunk).
TEST(ValueAreas, SlotsStayInTheirChunks) {
    std::vector<Col> cols;
    for (int i = 0; i < 60; ++i) {
        cols.push_back({SQLV_TYPE_CHAR, int16_t(1000 + 37 * i)});
        cols.push_back({SQLV_TYPE_BIGINT, 8});
        cols.push_back({SQLV_TYPE_SMALLINT, 2});
        cols.push_back({SQLV_TYPE_DOUBLE, 8});
    }
    Areas a(cols, 3);
    a.feed.setTarget(819, 819, 0);
    ASSERT_EQ(a.cas(), 0);
    for (int32_t b = 0; b < int32_t(cols.size()); ++b) {
        const size_t align = cols[size_t(b)].type == SQLV_TYPE_CHAR ? 1 : cols[size_t(b)].type == SQLV_TYPE_SMALLINT ? 2 : 8;
        for (int32_t r = 0; r < 3; ++r) {
            void* data = a.value(r, b).data;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % align, 0u) << b;
            std::memset(data, int('a' + r), a.slot(b) > 0 ? size_t(a.slot(b)) : 0);
        }
    }
    for (int32_t b = 0; b < int32_t(cols.size()); ++b)
        EXPECT_EQ(static_cast<const char*>(a.value(0, b).data)[0], 'a') << b;
}

// Positional input: the width checks of each type, their messages and
// the layout.
TEST(ValueAreas, PositionalWidthChecks) {
    struct Case {
        Col col;
        sqluLocationPair pair;
        int rc;
        int32_t width;         // after the checks
        int32_t lastPosition;
        int32_t fieldClass;
    } cases[] = {
        {{SQLV_TYPE_SMALLINT, 2}, {1, 51}, -3404, 0, 0, 0},
        {{SQLV_TYPE_SMALLINT, 2}, {1, 50}, 0, 50, 0, SQLU_FIELD_NUMERIC},
        {{SQLV_TYPE_CHAR, 10}, {3, 14}, 3408, 10, 0, SQLU_FIELD_CHARACTER},
        {{SQLV_TYPE_CHAR, 10}, {3, 10}, 3409, 8, 0, SQLU_FIELD_CHARACTER},
        {{SQLV_TYPE_VARCHAR, 10}, {3, 10}, 0, 8, 0, SQLU_FIELD_CHARACTER},
        {{SQLV_TYPE_DATE, 4}, {5, 11}, -3405, 0, 0, 0},
        {{SQLV_TYPE_DATE, 4}, {5, 14}, 0, 10, 12, SQLU_FIELD_DATETIME},
        {{SQLV_TYPE_DATE, 4}, {5, 15}, -3405, 0, 0, 0},
        {{SQLV_TYPE_TIME, 3}, {1, 3}, -3406, 0, 0, 0},
        {{SQLV_TYPE_TIME, 3}, {1, 8}, 0, 8, 4, SQLU_FIELD_DATETIME},
        {{SQLV_TYPE_TIMESTAMP, 10}, {1, 18}, -3407, 0, 0, 0},
        {{SQLV_TYPE_TIMESTAMP, 10}, {1, 26}, 0, 26, 19, SQLU_FIELD_DATETIME},
        {{SQLV_TYPE_GRAPHIC, 20}, {1, 9}, -3410, 0, 0, 0},
        {{SQLV_TYPE_GRAPHIC, 20}, {1, 24}, 3408, 20, 0, SQLU_FIELD_GRAPHIC},
        {{SQLV_TYPE_BLOB, 0, 0, 100}, {1, 200}, 3408, 100, 0, SQLU_FIELD_CHARACTER},
        {{SQLV_TYPE_CLOB, 0, 0, 100000}, {1, 40000}, 3408, 32700, 0, SQLU_FIELD_CHARACTER},
        {{SQLV_TYPE_CHAR, 10}, {0, 0}, -3402, 0, 0, 0},
        {{SQLV_TYPE_CHAR, 10}, {5, 3}, -3403, 0, 0, 0},
        {{SQLV_TYPE_CHAR, 10}, {0, 4}, -3403, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Areas a({c.col});
        ASSERT_EQ(a.alc({c.pair}), c.rc) << c.col.type << " " << c.pair.start << "-" << c.pair.end;
        EXPECT_EQ(a.codes(), c.rc ? std::vector<int32_t>{c.rc} : std::vector<int32_t>{}) << c.col.type;
        if (c.rc) {
            EXPECT_EQ(a.tokens(0), "1") << c.col.type;
        }
        if (c.rc < 0) continue;
        EXPECT_EQ(a.layout.start[0], c.pair.start);
        EXPECT_EQ(a.layout.width[0], c.width) << c.col.type;
        EXPECT_EQ(a.layout.end[0], c.pair.start + c.width - 1);
        EXPECT_EQ(a.layout.lastPosition[0], c.lastPosition) << c.col.type;
        EXPECT_EQ(a.layout.fieldClass[0], c.fieldClass);
    }
}

// NOCHECKLENGTHS lifts the cuts and the odd-graphic refusal of a Unicode
// graphic page; formats set the date width.
TEST(ValueAreas, PositionalModifiers) {
    Areas a({{SQLV_TYPE_CHAR, 10}, {SQLV_TYPE_GRAPHIC, 4}, {SQLV_TYPE_DATE, 4}, {SQLV_TYPE_CHAR, 10}});
    a.feed.options->noCheckLengths = 1;
    a.feed.options->dateFormat.elementCount = 3;
    a.feed.options->dateFormat.totalLength = 8;
    ASSERT_EQ(a.alc({{1, 14}, {15, 19}, {20, 29}, {30, 31}}), 0);
    EXPECT_EQ(a.layout.width[0], 14);
    EXPECT_EQ(a.slot(0), 14 * 4);
    EXPECT_EQ(a.layout.width[1], 5);
    EXPECT_EQ(a.layout.lastPosition[2], 27);
    EXPECT_EQ(a.layout.width[3], 2);
    EXPECT_TRUE(a.codes().empty());

    Areas b({{SQLV_TYPE_DATE, 4}});
    b.feed.options->dateFormat.elementCount = 3;
    b.feed.options->dateFormat.totalLength = 8;
    EXPECT_EQ(b.alc({{1, 7}}), -3405);
}

// A nullable column without a location is null in every row, with the
// state's null area; the record bounds leave it out.
TEST(ValueAreas, PositionalColumnWithoutLocation) {
    Areas a({{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_CHAR, 10, SQLU_COLUMN_NULLABLE}, {SQLV_TYPE_CHAR, 5, SQLU_COLUMN_NULLABLE}},
            4);
    const int32_t indicators[] = {0, 0, 40};
    ASSERT_EQ(a.alc({{1, 5}, {0, 0}, {20, 24}}, indicators), 0);
    for (int32_t r = 0; r < 4; ++r) {
        EXPECT_TRUE(a.value(r, 1).flags & SQLZ_VALUE_NULL);
        EXPECT_EQ(a.value(r, 1).data, a.state.nullArea);
        EXPECT_FALSE(a.value(r, 0).flags & SQLZ_VALUE_NULL);
    }
    EXPECT_EQ(a.state.nullMode[1], SQLU_NULL_MODE_ALWAYS);
    EXPECT_EQ(a.state.nullMode[2], SQLU_NULL_MODE_NULLABLE);
    EXPECT_EQ(a.layout.start[1], 0);
    EXPECT_EQ(a.layout.shortestRecord, 5);
    EXPECT_EQ(a.layout.longestRecord, 40);
}

// A type the builders do not know: a nullable column is null with 3113,
// any other ends the build with -3049; tokens the type and the column.
TEST(ValueAreas, UnknownTypes) {
    for (bool positional : {false, true}) {
        Areas a({{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_STRUCTURED, 8, SQLU_COLUMN_NULLABLE}, {SQLV_TYPE_CHAR, 3}});
        EXPECT_EQ(positional ? a.alc({{1, 4}, {5, 8}, {9, 11}}) : a.cas(), 3113);
        EXPECT_EQ(a.codes(), std::vector<int32_t>{3113});
        EXPECT_EQ(a.tokens(0), "269,2");
        EXPECT_TRUE(a.value(0, 1).flags & SQLZ_VALUE_NULL);
        EXPECT_NE(a.value(0, 2).data, nullptr);

        Areas b({{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_STRUCTURED, 8}, {SQLV_TYPE_CHAR, 3}});
        EXPECT_EQ(positional ? b.alc({{1, 4}, {5, 8}, {9, 11}}) : b.cas(), -3049);
        EXPECT_EQ(b.codes(), std::vector<int32_t>{-3049});
        EXPECT_EQ(b.tokens(0), "269,2");
    }
}

// More target columns than the table has, or than a positional input
// holds: refused before a slot is placed.
TEST(ValueAreas, CountsChecked) {
    Areas a({{SQLV_TYPE_INTEGER, 4}});
    a.state.columnCount = 2;
    EXPECT_EQ(a.cas(), -901);
    EXPECT_EQ(a.state.chunks, nullptr);
}

// The end routines: -3005 when interrupted, 3110 with the rows read; the
// write's failure taken by each routine's rule.
TEST(ValueAreas, EndRoutines) {
    for (bool interrupted : {false, true}) {
        for (auto* end : {&sqluicre, &sqluiare}) {
            Areas a({{SQLV_TYPE_INTEGER, 4}});
            a.state.rowNumber = 1234;
            a.feed.cb.interrupted = interrupted ? 1 : 0;
            EXPECT_EQ(end(&a.state), interrupted ? -3005 : 0);
            const std::vector<int32_t> want = interrupted ? std::vector<int32_t>{-3005, 3110} : std::vector<int32_t>{3110};
            EXPECT_EQ(a.codes(), want);
            EXPECT_EQ(a.tokens(interrupted ? 1 : 0), "1234");
        }
    }
    // A message file that refuses every write.
    for (bool interrupted : {false, true}) {
        for (auto* end : {&sqluicre, &sqluiare}) {
            Areas a({{SQLV_TYPE_INTEGER, 4}});
            SQLO_FHANDLE full{};
            int32_t open = 0;
            ASSERT_EQ(sqlulOpenMsgfile("/dev/full", &full, &open, SQLUL_OPEN_APPEND), 0);
            (void)sqloclose(a.feed.agent.msgFileHandle);
            a.feed.agent.msgFileHandle = full;
            a.feed.cb.interrupted = interrupted ? 1 : 0;
            const int rc = end(&a.state);
            if (interrupted && end == &sqluicre) {
                EXPECT_EQ(rc, -3005);
            } else {
                EXPECT_LT(rc, 0);
            }
            EXPECT_NE(rc, 0);
        }
    }
}

}  // namespace
