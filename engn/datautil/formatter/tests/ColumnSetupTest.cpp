// The column set-up of a formatter against real tables, message files and
// the load pool: the METHOD list's checks, the defaults of unsupplied
// columns, the USER-default warnings and the conversion list.
#include "DatautilTestSupport.h"
#include "formattersupport.h"

namespace {

using frmtest::col;

std::vector<sqluColumnSelectionEntry> positions(int n) {
    std::vector<sqluColumnSelectionEntry> out;
    for (int i = 1; i <= n; ++i) out.push_back({int16_t(i), nullptr});
    return out;
}

TEST(ColumnSetup, MethodListLongerThanTableFails) {
    frmtest::Table t({col(1, 4, true), col(1, 4, true), col(1, 4, true), col(1, 4, true), col(1, 4, true)});
    frmtest::Load l(t);
    const auto entries = positions(6);
    const sqluColumnSelection s{'P', 6, entries.data()};
    l.blocks.cacb.columnSelection = &s;
    EXPECT_EQ(l.setUp(), SQLU_SQLCODE_METHOD_TOO_LONG);
    EXPECT_EQ(l.frm.ca.sqlcode, SQLU_SQLCODE_METHOD_TOO_LONG);
    EXPECT_EQ(l.codes(), std::vector<int32_t>{SQLU_SQLCODE_METHOD_TOO_LONG});
}

TEST(ColumnSetup, UnsuppliedNotNullColumnWithoutDefaultFailsWithItsNumber) {
    frmtest::Table t({col(1, 4, false), col(1, 4, true), col(1, 4, false)});
    frmtest::Load l(t);
    const auto entries = positions(2);
    const sqluColumnSelection s{'P', 2, entries.data()};
    l.blocks.cacb.columnSelection = &s;
    EXPECT_EQ(l.setUp(), SQLU_SQLCODE_NOT_NULL_MISSING);
    const auto m = l.blocks.messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].sqlcode, SQLU_SQLCODE_NOT_NULL_MISSING);
    EXPECT_EQ(std::string(m[0].sqlerrmc, m[0].sqlerrml), "3");
}

TEST(ColumnSetup, DefaultedColumnsFollowTheSuppliedOnesWithTheirDefaults) {
    frmtest::Table t({col(1, 4, false), col(SQLV_TYPE_VARCHAR, 10, true), col(1, 4, true)});
    frmtest::Load l(t);
    const auto entries = positions(1);
    const sqluColumnSelection s{'P', 1, entries.data()};
    l.blocks.cacb.columnSelection = &s;
    ASSERT_EQ(l.setUp(), 0);
    EXPECT_EQ(l.frm.inputColumns, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l.frm.map[i], &l.frm.valueDescs[i]) << i;
    EXPECT_TRUE(l.frm.valueDescs[1].value.flags & SQLZ_VALUE_NULL);
    EXPECT_TRUE(l.frm.valueDescs[2].value.flags & SQLZ_VALUE_NULL);
    EXPECT_EQ(l.frm.valueDescs[0].column, 0);
    EXPECT_EQ(l.frm.valueDescs[2].column, 2);
    // Fewer input columns than the table's: one warning, the load goes on.
    EXPECT_EQ(l.codes(), std::vector<int32_t>{SQLU_WARN_FEWER_COLUMNS});
}

TEST(ColumnSetup, ShortUserDefaultColumnsWarnOnceEach) {
    frmtest::Table t({col(SQLV_TYPE_CHAR, 8, true), col(SQLV_TYPE_VARCHAR, 8, true), col(SQLV_TYPE_CHAR, 12, true)});
    frmtest::Load l(t);
    std::vector<sqluColumnFlags> flags(3);
    for (auto& f : flags) f.flags = SQLU_COLUMN_USER_DEFAULT;
    l.blocks.cacb.columnFlags = flags.data();
    l.blocks.cacb.userName = "TENLETTERS";
    datautiltest::DiagCapture diag;
    ASSERT_EQ(l.setUp(), 0);
    const auto m = l.blocks.messages();
    ASSERT_EQ(m.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(m[i].sqlcode, SQLU_WARN_USER_DEFAULT_SHORT);
        const std::string tokens(m[i].sqlerrmc, m[i].sqlerrml);
        EXPECT_EQ(tokens, std::to_string(i + 1) + "\xFF" + "TENLETTERS");
    }
    EXPECT_EQ(l.blocks.acb.rowWarnings, 2);
    // A formatter after the first writes nothing again.
    l.frm.setupDone = 1;
    ASSERT_EQ(l.setUp(), 0);
    EXPECT_EQ(l.blocks.messages().size(), 2u);
    // The diagnostic text once for the load, not once per column.
    int texts = 0;
    for (const auto& e : diag.entries()) texts += e.body.find("is too small for the current") != std::string::npos;
    EXPECT_EQ(texts, 1);
}

TEST(ColumnSetup, ConversionListByColumnKinds) {
    struct Case {
        std::vector<uint16_t> types;
        int32_t result;
        int32_t count;
    };
    const std::vector<Case> cases = {
        {{SQLV_TYPE_INTEGER, SQLV_TYPE_VARCHAR}, 0, 0},
        {{SQLV_TYPE_DATE, SQLV_TYPE_TIME, SQLV_TYPE_TIMESTAMP, SQLV_TYPE_DECIMAL}, 1, 4},
        {std::vector<uint16_t>(15, SQLV_TYPE_DATE), 1, 15},
        {std::vector<uint16_t>(16, SQLV_TYPE_DATE), 2, 0},
        {{SQLV_TYPE_DATE, SQLV_TYPE_CLOB}, 2, 0},
    };
    for (const Case& k : cases) {
        std::vector<SQLD_COLUMN> cols;
        for (uint16_t type : k.types) {
            const int16_t length = type == SQLV_TYPE_DECIMAL ? int16_t(12 | (2 << 8))
                                   : type == SQLV_TYPE_VARCHAR ? 10 : type == SQLV_TYPE_CLOB ? 0 : 4;
            cols.push_back(col(type, length, true));
        }
        frmtest::Table t(cols);
        frmtest::Load l(t);
        ASSERT_EQ(sqlulInitFormatPad(&l.blocks.cacb), 0);
        EXPECT_EQ(l.blocks.acb.convResult, k.result) << k.types.size();
        EXPECT_EQ(l.blocks.acb.convResult == 1 ? l.blocks.acb.convCount : 0, k.count);
        if (k.result != 1) {
            EXPECT_EQ(l.blocks.acb.convList, nullptr);
        }
    }
}

TEST(ColumnSetup, PadCharacterFollowsTheCodePageClass) {
    frmtest::Table t({col(1, 4, true)});
    for (int32_t cls : {5, 6}) {
        frmtest::Load l(t);
        l.codePages.inputClass = cls;
        ASSERT_EQ(sqlulInitFormatPad(&l.blocks.cacb), 0);
        EXPECT_EQ(l.blocks.cacb.padChar, cls > 5 ? char(0x40) : ' ');
        EXPECT_EQ(l.mods.padChar, cls > 5 ? char(0x40) : ' ');
    }
}

}  // namespace
