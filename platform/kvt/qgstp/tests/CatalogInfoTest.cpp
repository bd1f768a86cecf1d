// Catalog records, their attributes, and the engine's state as a wrapper
// reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sqlqg.h"
#include "sqlqgcatalog.h"
#include "sqlqgengine.h"
#include "sqlqgutil.h"

namespace {

// Errors and engine settings outlast a test, so both are put back around each one.
class QgstpCatalogInfo : public ::testing::Test {
protected:
    void SetUp() override { sqlqgErrorreset(); }
    void TearDown() override {
        sqlqgErrorreset();
        // EngineStateDefaultsAndSettings expects the defaults when it starts and changes them
        // later; without this line the outcome would depend on the order of the tests.
        kvt::qg::setEngineSettings({});
    }
};

TEST_F(QgstpCatalogInfo, NewRecordsHaveNothingSet) {
    // Object counts are compared with this starting value, not with 0, as other objects may be
    // alive already.
    const long before = Sqlqg_Base_Class::live_objects();
    int rc = 0;
    auto* column = new (&rc) Column_Info(&rc);
    auto* index = new (&rc) Index_Info(&rc);
    auto* nickname = new (&rc) Nickname_Info(&rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(Sqlqg_Base_Class::live_objects(), before + 3);
    // An attribute carries its own is_set flag, so "not given" differs from a zero or an empty
    // text. All flags are joined here, and a single one set fails the line.
    EXPECT_FALSE(column->column_name.is_set || column->for_bit_data.is_set || column->length.is_set ||
                 column->nullable.is_set || column->column_cardinality.is_set || column->db_codepage.is_set);
    EXPECT_EQ(column->column_name.value, nullptr);
    EXPECT_FALSE(index->index_name.is_set || index->column_names.is_set || index->cluster_ratio.is_set);
    EXPECT_FALSE(nickname->cardinality.is_set || nickname->pages_in_use.is_set || nickname->overflow_rows.is_set);
    EXPECT_EQ(nickname->get_column_count(), 0);
    EXPECT_EQ(nickname->get_first_column(), nullptr);
    EXPECT_EQ(nickname->get_first_index(), nullptr);
    EXPECT_EQ(nickname->get_number_of_options(), 0);
    delete column;
    delete index;
    delete nickname;
    EXPECT_EQ(Sqlqg_Base_Class::live_objects(), before);
}

// Checks how a text attribute takes its value: by length, up to a zero byte, into memory of its
// own. One attribute serves all the cases, so each case after the first also replaces an earlier
// value; the empty text must push out "A" and still count as set.
TEST_F(QgstpCatalogInfo, CopySetValidAndTerminateKeepsATerminatedCopy) {
    Column_Info column;
    struct Case {
        const char* source;
        int length;
        const char* kept;
    } cases[] = {
        {"COL1xyz", 4, "COL1"},     // the given length, terminated
        {"A\0BC", 4, "A"},          // up to a zero byte within it
        {"", 0, ""},                // an empty text is set, not absent
        {"NAME WITH BLANK ", 16, "NAME WITH BLANK "},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(column.copy_set_valid_and_terminate(c.source, c.length, column.column_name), 0);
        EXPECT_TRUE(column.column_name.is_set);
        EXPECT_STREQ(column.column_name.value, c.kept);
        EXPECT_NE(column.column_name.value, c.source);  // a copy, not the caller's bytes
    }
    char source[] = "TYPE";
    column.copy_set_valid_and_terminate(source, 4, column.type_name);
    // Changing the caller's buffer afterwards shows that the attribute does not point into it.
    source[0] = 'X';
    EXPECT_STREQ(column.type_name.value, "TYPE");
    EXPECT_FALSE(column.default_value.is_set);
    // Refusals leave the attribute as it was.
    EXPECT_EQ(column.copy_set_valid_and_terminate(nullptr, 3, column.default_value), -901);
    // A negative length is refused like a null source, and the flag checked next must still be
    // off.
    EXPECT_EQ(column.copy_set_valid_and_terminate("x", -1, column.default_value), -901);
    EXPECT_FALSE(column.default_value.is_set);
    column.for_bit_data.set('N');
    column.length.set(20);
    EXPECT_TRUE(column.for_bit_data.is_set && column.length.is_set);
    EXPECT_EQ(column.length.value, 20);
}

// Builds a list of 5001 columns numbered from 0 and walks it through get_next_column, so a wrong
// count, a lost column and a changed order each show up.
TEST_F(QgstpCatalogInfo, InsertColumnCountsPastFiveThousandInOrder) {
    int rc = 0;
    Nickname_Info info;
    for (int i = 0; i < 5001; ++i) {
        auto* column = new (&rc) Column_Info(&rc);
        // The column number is 16 bits wide; the highest one used here, 5000, fits.
        column->column_number.set(static_cast<int16_t>(i));
        ASSERT_EQ(info.insert_column(column), 0);
    }
    EXPECT_EQ(info.get_column_count(), 5001);
    int expected = 0;
    for (Column_Info* c = info.get_first_column(); c; c = c->get_next_column()) EXPECT_EQ(c->column_number.value, expected++);
    // The walk alone would also pass on a list that ends early; this total catches that.
    EXPECT_EQ(expected, 5001);
    // A null column is refused without touching the count.
    EXPECT_EQ(info.insert_column(nullptr), -901);
    EXPECT_EQ(info.get_column_count(), 5001);
    auto* index = new (&rc) Index_Info(&rc);
    EXPECT_EQ(info.insert_index(index), 0);
    // The same pointer comes back, so the record links the index object itself and not a copy.
    EXPECT_EQ(info.get_first_index(), index);
}

// Splits a version at its dots into three parts of at most seven characters. An empty middle part
// keeps its place: "1..3" gives "1", "" and "3", so the 3 does not slide into the minor part. A
// fourth part is an error.
TEST_F(QgstpCatalogInfo, DeconstructVersion) {
    struct Case {
        const char* version;
        int rc;
        const char *major, *minor, *fix;
    } cases[] = {
        {"7.2.0", 0, "7", "2", "0"},
        {"8", 0, "8", "", ""},
        {"x.y", 0, "x", "y", ""},
        {"1234567.1", 0, "1234567", "1", ""},
        {"", -1, "", "", ""},
        {nullptr, -1, "", "", ""},
        {"12345678.1", -1, "", "", ""},
        {"1.12345678", -1, "", "", ""},
        {"1.2.3.4", -1, "", "", ""},
        {"1..3", 0, "1", "", "3"},
    };
    for (const Case& c : cases) {
        // Each buffer holds seven characters and the terminator, which is why "1234567" passes and
        // "12345678" does not. The "junk" filling proves that all three are written on every path:
        // a failure must leave them empty, not untouched.
        char a[8] = "junk", b[8] = "junk", d[8] = "junk";
        EXPECT_EQ(deconstruct_version(c.version, a, b, d), c.rc) << (c.version ? c.version : "(null)");
        EXPECT_STREQ(a, c.major);
        EXPECT_STREQ(b, c.minor);
        EXPECT_STREQ(d, c.fix);
    }
}

TEST_F(QgstpCatalogInfo, EngineStateDefaultsAndSettings) {
    EXPECT_EQ(Wrapper_Utilities::get_kvt_release(), 8010500);
    EXPECT_EQ(Wrapper_Utilities::get_sb_DB_codepage(), 1208);
    EXPECT_EQ(Wrapper_Utilities::get_db_DB_codepage(), 1200);
    EXPECT_EQ(Wrapper_Utilities::get_rqrioblk(), 32767);
    // The mask looks at this one bit, so other status bits may have any value here.
    EXPECT_EQ(Wrapper_Utilities::get_app_cb_status() & SQLQG_APP_CURSOR_HOLD, 0u);
    kvt::qg::EngineSettings settings;
    settings.release = 8010501;
    settings.isolation = 3;
    settings.appStatus = SQLQG_APP_CURSOR_HOLD;
    settings.rqrioblk = 4096;
    settings.codepage = 819;
    kvt::qg::setEngineSettings(settings);
    EXPECT_EQ(Wrapper_Utilities::get_kvt_release(), 8010501);
    EXPECT_EQ(Wrapper_Utilities::get_isolation(), 3);
    EXPECT_EQ(Wrapper_Utilities::get_app_cb_status(), SQLQG_APP_CURSOR_HOLD);
    EXPECT_EQ(Wrapper_Utilities::get_rqrioblk(), 4096);
    // The code page from the settings must also reach the control block that wrappers read
    // directly.
    EXPECT_EQ(sqlqg_get_vxfmp_app_cb()->codepage_area[0], 819);
}

// Conversion works in place, so a character may change only to one of the same byte length. In
// UTF-8 the pair C3 A4 becomes C3 84, and in code page 819 the single byte E4 becomes C4. The
// literals are split after \x9F because the following "e" is a hex digit and would be read as part
// of the escape.
TEST_F(QgstpCatalogInfo, CaseConversionKeepsTheLength) {
    struct Case {
        const char* text;
        uint16_t codepage;
        const char *upper, *lower;
    } cases[] = {
        {"abc Def", 1208, "ABC DEF", "abc def"},
        {"stra\xC3\x9F" "e", 1208, "STRA\xC3\x9F" "E", "stra\xC3\x9F" "e"},  // sharp s has no upper of its length
        {"\xC3\xA4x\xC3\x84", 1208, "\xC3\x84X\xC3\x84", "\xC3\xA4x\xC3\xA4"},
        {"\xE4x", 819, "\xC4X", "\xE4x"},
    };
    for (const Case& c : cases) {
        // Each direction gets its own copy, since the call overwrites its input.
        std::string upper(c.text), lower(c.text);
        ASSERT_EQ(Wrapper_Utilities::convert_to_upper(upper.data(), static_cast<int>(upper.size()), c.codepage), 0);
        ASSERT_EQ(Wrapper_Utilities::convert_to_lower(lower.data(), static_cast<int>(lower.size()), c.codepage), 0);
        EXPECT_EQ(upper, c.upper) << c.text;
        EXPECT_EQ(lower, c.lower) << c.text;
    }
    char text[] = "abc";
    EXPECT_EQ(Wrapper_Utilities::convert_to_upper(text, 2, 1208), 0);
    EXPECT_STREQ(text, "ABc");  // only the given length
    EXPECT_EQ(Wrapper_Utilities::convert_to_lower(nullptr, 2, 1208), -901);
    // A code page the conversion does not know is refused with -901, as the null text is above.
    EXPECT_EQ(Wrapper_Utilities::convert_to_upper(text, 3, 4711), -901);
}

// The first call passes the text, later ones pass null and go on from the context. Two texts are
// cut in turns, which fails if the position is kept anywhere but in that context. Empty tokens are
// skipped, unlike in deconstruct_version: after "B" comes "C".
TEST_F(QgstpCatalogInfo, StringToTokensIsReentrant) {
    char first[] = "A+B++C", second[] = "X+Y";
    char* contextA = nullptr;
    char* contextB = nullptr;
    EXPECT_STREQ(Wrapper_Utilities::string_to_tokens(first, "+", &contextA), "A");
    EXPECT_STREQ(Wrapper_Utilities::string_to_tokens(second, "+", &contextB), "X");
    EXPECT_STREQ(Wrapper_Utilities::string_to_tokens(nullptr, "+", &contextA), "B");
    EXPECT_STREQ(Wrapper_Utilities::string_to_tokens(nullptr, "+", &contextB), "Y");
    EXPECT_STREQ(Wrapper_Utilities::string_to_tokens(nullptr, "+", &contextA), "C");
    EXPECT_EQ(Wrapper_Utilities::string_to_tokens(nullptr, "+", &contextA), nullptr);
    EXPECT_EQ(Wrapper_Utilities::string_to_tokens(nullptr, "+", &contextB), nullptr);
}

TEST_F(QgstpCatalogInfo, ReportErrorRaisesThroughTheErrorRecord) {
    // The message has 45 characters and the length given is 46, so it counts the terminator, which
    // must not appear in the recorded token.
    EXPECT_EQ(Wrapper_Utilities::report_error("sqlvxuvr", -901, 1, 46, "KVT release is different than wrapper release"),
              -901);
    sqlca ca{};
    EXPECT_EQ(sqlqgGetError(&ca), -901);
    // The token text is taken by its length field, without relying on a terminator.
    EXPECT_EQ(std::string(ca.sqlerrmc, static_cast<size_t>(ca.sqlerrml)), "KVT release is different than wrapper release");
}

}  // namespace
