// The SQL text services of a remote operation: markers found outside
// quotes only, bound markers rewritten to parameter markers in order,
// literals put in place of a marker, texts that grow but are never cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sqlqg.h"
#include "sqlqgclasses.h"

namespace {

// An operation over a statement text, as a wrapper's operation holds one.
class TextOperation : public Remote_Operation {
public:
    explicit TextOperation(const char* text, int* rc) : Remote_Operation(nullptr, nullptr, rc) {
        if (*rc == 0) *rc = copy_SQL_statement(text);
    }
    std::string text() const { return get_SQL_statement(); }
    // Binds every marker whose number is in `bound`, as bind_input_markers
    // scans: in text order, each marker once.
    std::vector<int> bindMarkers(const std::vector<int>& bound) {
        std::vector<int> order;
        for (int at = find_host_var(0); at >= 0; at = find_host_var(at)) {
            const int n = get_host_var_number(at);
            const bool bind = std::find(bound.begin(), bound.end(), n) != bound.end();
            if (bind) order.push_back(n);
            at = move_host_var_ptr(at, bind);
            if (at < 0) break;
        }
        return order;
    }
};

class QgstpSqlText : public ::testing::Test {
protected:
    void SetUp() override { sqlqgErrorreset(); }
    void TearDown() override { sqlqgErrorreset(); }
};

TEST_F(QgstpSqlText, MoveHostVarPtrLeavesOneQuestionMarkPerBoundMarkerInOrder) {
    struct Case {
        const char* text;
        std::vector<int> bound;
        const char* expected;
        std::vector<int> order;
    } cases[] = {
        {"SELECT A FROM T WHERE B = :H0 AND C = :H1 ", {0, 1}, "SELECT A FROM T WHERE B = ? AND C = ? ", {0, 1}},
        {"WHERE C = :H1 AND B = :H0 ", {0, 1}, "WHERE C = ? AND B = ? ", {1, 0}},
        {"WHERE B = :H0 OR B = :H0 ", {0}, "WHERE B = ? OR B = ? ", {0, 0}},
        {"WHERE B = :H0 AND C = :H1 ", {1}, "WHERE B = :H0 AND C = ? ", {1}},
        {"WHERE N = 'a:H1 b' AND M = :H1 ", {1}, "WHERE N = 'a:H1 b' AND M = ? ", {1}},
        {"WHERE N = 'it''s :H0 ' AND M = :H0 ", {0}, "WHERE N = 'it''s :H0 ' AND M = ? ", {0}},
        {"WHERE N = ':H0 ", {0}, "WHERE N = ':H0 ", {}},
        {"WHERE X = :H12 AND Y = :H3 ", {3, 12}, "WHERE X = ? AND Y = ? ", {12, 3}},
        {"WHERE X = :H AND Y = :H1", {1}, "WHERE X = :H AND Y = :H1", {}},  // no number, no blank: no marker
        {":H7 ", {7}, "? ", {7}},
    };
    for (const Case& c : cases) {
        int rc = 0;
        TextOperation op(c.text, &rc);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(op.bindMarkers(c.bound), c.order) << c.text;
        EXPECT_EQ(op.text(), c.expected) << c.text;
    }
}

TEST_F(QgstpSqlText, MarkerNumberIsTheWholeNumber) {
    int rc = 0;
    TextOperation op("A = :H31 AND B = :H3 ", &rc);
    const int first = op.find_host_var(0);
    ASSERT_EQ(first, 4);
    EXPECT_EQ(op.get_host_var_number(first), 31);
    const int second = op.find_host_var(first + 1);
    EXPECT_EQ(op.get_host_var_number(second), 3);
    EXPECT_EQ(op.find_host_var(second + 1), -1);
    EXPECT_EQ(op.get_host_var_number(0), -1);
    EXPECT_EQ(op.get_host_var_number(-3), -1);
    EXPECT_EQ(op.get_host_var_number(1000), -1);
    EXPECT_EQ(op.move_host_var_ptr(0, true), -1);
    // ":H3 " is not found inside ":H31 ": only the second marker is value 3's.
    EXPECT_EQ(op.insert_into_SQL_statement(":H3 ", "7", 1, first), -901);
    sqlqgErrorreset();
    EXPECT_EQ(op.insert_into_SQL_statement(":H3 ", "7", 1, second), 0);
    EXPECT_EQ(op.text(), "A = :H31 AND B = 7");
}

TEST_F(QgstpSqlText, InsertIntoSqlStatementReplacesThatOccurrence) {
    const std::string big(65536, 'x');
    const std::string bigLiteral = "'" + big + "'";
    struct Case {
        const char* text;
        int position;
        std::string literal;
        std::string expected;
    } cases[] = {
        {":H0 = A", 0, "'abc'", "'abc'= A"},
        {"A = :H0 ", 4, "42", "A = 42"},
        {"A = :H0 OR B = :H0 ", 15, "1", "A = :H0 OR B = 1"},
        {"A = :H0 ", 4, bigLiteral, "A = " + bigLiteral},
        {"A = :H0 ", 4, "", "A = "},
    };
    for (const Case& c : cases) {
        int rc = 0;
        TextOperation op(c.text, &rc);
        EXPECT_EQ(op.insert_into_SQL_statement(":H0 ", c.literal.data(), static_cast<int>(c.literal.size()), c.position), 0)
            << c.text;
        EXPECT_EQ(op.text(), c.expected);
        EXPECT_EQ(op.get_SQL_statement_length(), static_cast<int>(c.expected.size()));
    }
    int rc = 0;
    TextOperation quoted("A = ':H0 ' ", &rc);
    EXPECT_EQ(quoted.insert_into_SQL_statement(":H0 ", "1", 1, 5), -901);
    EXPECT_EQ(quoted.text(), "A = ':H0 ' ");
    EXPECT_EQ(quoted.insert_into_SQL_statement(":H0 ", "1", 1, 9), -901);
    EXPECT_EQ(quoted.insert_into_SQL_statement(nullptr, "1", 1, 0), -901);
}

TEST_F(QgstpSqlText, TextsGrowToTheLimitAndAreNeverCut) {
    int rc = 0;
    TextOperation op("SELECT 1", &rc);
    EXPECT_EQ(op.append_SQL_statement(" FROM T"), 0);
    EXPECT_EQ(op.text(), "SELECT 1 FROM T");
    // Up to the limit (the terminator takes the last byte).
    const std::string fill(SQLQG_MAX_SQL_TEXT - 1 - op.get_SQL_statement_length(), ' ');
    EXPECT_EQ(op.append_SQL_statement(fill.c_str()), 0);
    EXPECT_EQ(op.get_SQL_statement_length(), SQLQG_MAX_SQL_TEXT - 1);
    EXPECT_EQ(op.append_SQL_statement("X"), -101);
    sqlca ca{};
    EXPECT_EQ(sqlqgGetError(&ca), -101);
    EXPECT_EQ(op.get_SQL_statement_length(), SQLQG_MAX_SQL_TEXT - 1);
    // A literal that would pass the limit leaves the marker in place.
    sqlqgErrorreset();
    TextOperation marker("A = :H0 ", &rc);
    const std::string huge(SQLQG_MAX_SQL_TEXT, '9');
    EXPECT_EQ(marker.insert_into_SQL_statement(":H0 ", huge.data(), static_cast<int>(huge.size()), 4), -101);
    EXPECT_EQ(marker.text(), "A = :H0 ");
    EXPECT_EQ(marker.copy_SQL_statement(nullptr), -901);
    // A copy of its own text is safe.
    EXPECT_EQ(marker.copy_SQL_statement(marker.get_SQL_statement() + 4), 0);
    EXPECT_EQ(marker.text(), ":H0 ");
}

}  // namespace
