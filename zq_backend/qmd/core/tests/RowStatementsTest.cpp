// The kept texts of the persistence base's statements, without a database:
// a connection that is not connected answers with the standard dialect.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RowStatements.h"

namespace {

// Builds select, insert and update texts from lists of columns and checks both the wording and the
// store that keeps one text per shape. A shape is the kind of statement with its table, condition
// and columns in order. Handles are compared as well as texts: an equal handle means the kept text
// was returned, a different one that it was built again. The store outlives a single test, so the
// fixture empties it before and after; the counts expected here depend on that.
std::string text(const ZQSTRING& s) { return s.toAscii(); }

class RowStatementsTest : public ::testing::Test {
protected:
    void SetUp() override { qmd::forgetRowStatements(); }
    void TearDown() override { qmd::forgetRowStatements(); }

    // The select text of table and where with the own columns given.
    qmd::RowStatementText select(const char* table, const char* where,
                                 std::initializer_list<const char*> columns, ZQRC* rc = nullptr) {
        DIRSelect s(table, where);
        // The columns are bound to one shared value because nothing is fetched; only their names
        // and order reach the text.
        for (const char* c : columns) (void)s.addCol(c, SQL_C_SLONG, &value_, 0, nullptr);
        qmd::RowStatementText t;
        const ZQRC got = qmd::selectStatement(unconnected_, s, t);
        // The code is handed over only on request, so a test that expects a refusal can examine it
        // while the others just check the handle.
        if (rc) *rc = got;
        return t;
    }
    qmd::RowStatementText change(bool update, std::initializer_list<const char*> columns) {
        DIRInsert insert("S.T");
        for (const char* c : columns)
            (void)insert.add(c, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &value_, 0, nullptr);
        qmd::RowStatementText t;
        EXPECT_EQ(update ? qmd::updateStatement(unconnected_, insert, t)
                         : qmd::insertStatement(unconnected_, insert, t),
                  0);
        return t;
    }

    // Never connected; it serves only to answer which dialect to use.
    ZQOdbcConnect unconnected_;
    SQLINTEGER value_ = 0;
};

TEST_F(RowStatementsTest, EveryStatementReadsAsBuilt) {
    const auto s = select("S.T", "WHERE a = ?", {"a", "b"});
    ASSERT_TRUE(s);
    EXPECT_EQ(text(s->sql),
              "SELECT rztid, updated_by, update_ts, name, short_description, a, b FROM S.T "
              "WHERE a = ? FOR READ ONLY");
    EXPECT_EQ(text(s->table), "S.T");
    // The part of the table name before the dot.
    EXPECT_EQ(text(s->prefix), "S");
    EXPECT_EQ(text(change(false, {"a", "b"})->sql),
              "INSERT INTO S.T(rztid, updated_by, update_ts, name, short_description, a, b) "
              "VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Unlike in the insert, rztid is not among the columns set: it moves to the condition,
    // together with a second use of update_ts, so that name has two parameters here.
    EXPECT_EQ(text(change(true, {"a"})->sql),
              "UPDATE S.T SET updated_by = ?, update_ts = ?, name = ?, short_description = ?, "
              "a = ? WHERE rztid = ? AND update_ts = ?");
}

TEST_F(RowStatementsTest, TheSameShapeGetsTheKeptTextAndEveryOtherShapeItsOwn) {
    const auto first = select("S.T", "", {"a", "b"});
    // Compares handles, not wording; a text built again would read the same and still fail.
    EXPECT_EQ(select("S.T", "", {"a", "b"}), first);  // kept, not built again
    // A class that changes its columns, its table or its condition never gets an old text.
    const qmd::RowStatementText others[] = {
        select("S.T", "", {"a"}),         select("S.T", "", {"b", "a"}),
        select("S.T", "", {"a", "b", "c"}), select("S.U", "", {"a", "b"}),
        select("R.T", "", {"a", "b"}),    select("S.T", "WHERE 1 = 0", {"a", "b"}),
        change(false, {"a", "b"}),        change(true, {"a", "b"}),
    };
    std::set<std::string> texts{text(first->sql)};
    for (const auto& t : others) texts.insert(text(t->sql));
    // Eight other shapes and the first make nine different texts, and the store must hold just as
    // many. The pair a, b against b, a shows that column order counts.
    EXPECT_EQ(texts.size(), 1 + std::size(others));
    EXPECT_EQ(qmd::rowStatementCount(), 1 + std::size(others));
    EXPECT_EQ(select("S.T", "", {"a", "b"}), first);
}

TEST_F(RowStatementsTest, NamesThatFailTheCheckAreRefusedEveryTimeAndNeverKept) {
    // The second round shows that the refusal itself is not remembered as a text: the same names
    // fail with the same code again.
    for (int i = 0; i < 2; ++i) {
        ZQRC column, table;
        EXPECT_FALSE(select("S.T", "", {"a); DROP TABLE x; --"}, &column));
        EXPECT_EQ(column.GetSecondaryCode(), -113);
        EXPECT_FALSE(select("S.T x", "", {"a"}, &table));
        EXPECT_EQ(table.GetSecondaryCode(), -113);
    }
    EXPECT_EQ(qmd::rowStatementCount(), 0u);
}

TEST_F(RowStatementsTest, AFullStoreStartsAgainAndTextsHandedOutStayValid) {
    const auto first = select("S.T", "", {"a"});
    // Starts at 1 because the first shape already takes one place, so the loop fills the store
    // exactly to its capacity.
    for (std::size_t i = 1; i < qmd::kRowStatementCapacity; ++i)
        ASSERT_TRUE(select("S.T", ("WHERE a = " + std::to_string(i)).c_str(), {"a"}));
    EXPECT_EQ(qmd::rowStatementCount(), qmd::kRowStatementCapacity);
    ASSERT_TRUE(select("S.T", "WHERE a = -1", {"a"}));
    // The shape that did not fit empties the store and becomes its only entry. Handles given out
    // earlier keep their texts alive by themselves.
    EXPECT_EQ(qmd::rowStatementCount(), 1u);
    EXPECT_EQ(text(first->sql).substr(0, 7), "SELECT ");  // still its holder's
    EXPECT_NE(select("S.T", "", {"a"}), first);            // built again
}

// A thread finds the shapes it asked for last without the store; a text the
// store forgot is still never handed out again, to that thread or another.
TEST_F(RowStatementsTest, AForgottenTextIsNeverHandedOutAgain) {
    const auto first = select("S.T", "", {"a"});
    // Asking twice gives this thread the shape as one of its latest, so the forgetting below has
    // to reach what the thread remembers, not just the store.
    EXPECT_EQ(select("S.T", "", {"a"}), first);
    qmd::forgetRowStatements();
    const auto again = select("S.T", "", {"a"});
    EXPECT_NE(again, first);
    EXPECT_EQ(qmd::rowStatementCount(), 1u);
    qmd::RowStatementText elsewhere;
    // A new thread remembers no shapes, so it must find the text in the store. The join comes
    // before the handle is read.
    std::thread([&] { elsewhere = select("S.T", "", {"a"}); }).join();
    EXPECT_EQ(elsewhere, again);
}

TEST_F(RowStatementsTest, ThreadsAskingAtOnceShareOneTextPerShape) {
    constexpr int kThreads = 8;
    // Sized before the threads start, so each appends to a vector of its own and the outer one
    // never moves.
    std::vector<std::vector<qmd::RowStatementText>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Even turns ask for b and odd ones for a, so two shapes are contested by all threads.
            for (int i = 0; i < 200; ++i) got[t].push_back(select("S.T", "", {i % 2 ? "a" : "b"}));
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(qmd::rowStatementCount(), 2u);
    // Entries 0 and 1 of the first thread stand for b and a; by the parity of its index, each
    // handle must be the same as one of them.
    for (const auto& texts : got)
        for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], got[0][i % 2]);
}

}  // namespace
