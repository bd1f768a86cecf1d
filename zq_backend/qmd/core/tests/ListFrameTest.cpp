// The list frame on a real control database: the object is its own cursor
// over the test sites, a condition's id and text parameters bound in order,
// the end's failure, a next without a listing, a failed select, and a
// listing opened again over one still open; a listing that reads its rows
// whole; a statement built by hand.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <string>
#include <vector>

#include "ListFrame.h"
#include "QmdDatabase.h"
#include "TestObjects.h"
#include "qmdfailure.h"
#include "rowcolumns.h"

namespace {

// The row buffer of the sites' one own column.
struct HostColumn {
    char value[65] = {};
    SQLLEN indicator = 0;
    ZQRC addTo(DIRSelect& select) {
        return select.addCol("hostname", SQL_C_CHAR, value, sizeof value, &indicator);
    }
};

constexpr const char* kModule = "QMDPTEST";

class ListFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* host : {"alpha", "beta", "gamma"}) {
            TestSite s;
            s.hostname = host;
            ASSERT_EQ(s.setName(ZQSTRING("site ") + host), 0);
            ASSERT_EQ(s.create(), 0);
            ids.push_back(s.getDIRId());
        }
    }

    ZQRC first(const ZQSTRING& where, std::vector<qmd::ListParameter> parameters) {
        return frame.first(
            site, db.table("AgentSite"), where, std::move(parameters),
            [](HostColumn& row, DIRSelect& select) { return row.addTo(select); }, end, "ListFrameTest::first");
    }
    // The hosts of the listing from its first row to its end.
    std::vector<std::string> rest(ZQRC rc) {
        std::vector<std::string> hosts;
        while (rc == 0) {
            hosts.emplace_back(frame.row().value);
            EXPECT_EQ(site.getName(), ZQSTRING("site ") + frame.row().value);
            rc = frame.next(site, end);
        }
        EXPECT_EQ(rc, qmd::kNotFound);
        return hosts;
    }

    qmdtest::QmdDatabase db;
    std::vector<DIRId> ids;
    TestSite site;
    qmd::ListFrame<HostColumn> frame;
    qmd::ListEnd end{.module = kModule, .method = "ListFrameTest::end", .tokens = {"Site", "the end"}};
};

TEST_F(ListFrameTest, ListsEveryRowThenEndsWithTheListsFailureAndCloses) {
    EXPECT_EQ(rest(first(" where hostname <> ? order by hostname desc", {ZQSTRING("none")})),
              (std::vector<std::string>{"gamma", "beta", "alpha"}));
    EXPECT_FALSE(frame.isOpen());
    const ZQRC rc = frame.next(site, end);
    EXPECT_EQ(rc, qmd::kNoListing);
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING(kModule));
}

TEST_F(ListFrameTest, BindsIdsAndTextsToTheMarkersInOrder) {
    EXPECT_EQ(rest(first(" where rztid = ? or hostname = ? or rztid = ? order by hostname",
                         {ids[2], ZQSTRING("beta"), DIRId()})),
              (std::vector<std::string>{"beta", "gamma"}));
}

TEST_F(ListFrameTest, AnEmptyListingGivesTheEndAtOnce) {
    const ZQRC rc = first(" where hostname = ?", {ZQSTRING("delta")});
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING(kModule));
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ListFrameTest::end"));
    EXPECT_EQ(rc.token(0), ZQSTRING("Site"));
    EXPECT_EQ(rc.token(1), ZQSTRING("the end"));
    EXPECT_FALSE(frame.isOpen());
}

TEST_F(ListFrameTest, NextWithoutAListingIsNoListingOfTheNamedMethod) {
    const ZQRC rc = frame.next(site, end, "ListFrameTest::listNext");
    EXPECT_EQ(rc, qmd::kNoListing);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ListFrameTest::listNext"));
}

// A back end reports a bad condition when the select is prepared or at the
// first fetch: either way the failure is no end, and the next open starts
// afresh.
TEST_F(ListFrameTest, AFailedSelectIsNoEndAndTheNextOpenStartsAfresh) {
    ASSERT_EQ(first(" order by hostname", {}), 0);
    const ZQRC rc = first(" where nosuchcolumn = ?", {ZQSTRING("x")});
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, qmd::kNotFound);
    EXPECT_EQ(rest(first(" where hostname = ?", {ZQSTRING("gamma")})), (std::vector<std::string>{"gamma"}));
}

TEST_F(ListFrameTest, OpeningAgainStartsAFreshListing) {
    ASSERT_EQ(first(" order by hostname", {}), 0);
    ASSERT_EQ(frame.next(site, end), 0);
    EXPECT_EQ(rest(first(" where hostname = ?", {ZQSTRING("alpha")})), (std::vector<std::string>{"alpha"}));
}

// The sites' one own column as a row of values.
constexpr rowcol::Spec kHostSpec[] = {{.name = "hostname", .form = rowcol::Form::Text, .width = 64}};
struct HostValues : rowcol::RowBuffer {
    HostValues() : RowBuffer(kHostSpec) {}
};

class ListFrameRows : public ListFrameTest {
protected:
    ZQRC open(const ZQSTRING& where, std::vector<qmd::ListParameter> parameters) {
        return rows.open<HostValues>(
            site, db.table("AgentSite"), where, std::move(parameters),
            [](HostValues& cols, DIRSelect& select) { return cols.addTo(select); }, end, "ListFrameRows::open");
    }
    qmd::ListRows<rowcol::FetchedRow> rows;
};

// Every row is read when the listing opens, so that rows changed or deleted
// on the same connection before they are handed out come as they were read;
// reading leaves the object as it was.
TEST_F(ListFrameRows, ReadsEveryRowAtOpenSoLaterChangesLeaveItWhole) {
    ASSERT_EQ(site.setName("mine"), 0);
    ASSERT_EQ(open(" where hostname <> ? order by hostname", {ZQSTRING("none")}), 0);
    EXPECT_EQ(site.getName(), ZQSTRING("mine"));
    ASSERT_EQ(db.connection().executeStmt("UPDATE " + db.table("AgentSite") + " SET hostname = 'changed'", 0), 0);
    ASSERT_EQ(db.connection().executeStmt("DELETE FROM " + db.table("AgentSite") + " WHERE hostname = 'changed'", 0), 0);
    std::vector<std::string> hosts, names;
    rowcol::FetchedRow row;
    ZQRC rc;
    while ((rc = rows.take(row, end)) == 0) {
        hosts.push_back(rowcol::text(row.own[0]).toAscii());
        names.push_back(row.name.toAscii());
    }
    EXPECT_EQ(hosts, (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(names, (std::vector<std::string>{"site alpha", "site beta", "site gamma"}));
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.token(1), ZQSTRING("the end"));
    EXPECT_FALSE(rows.isOpen());
    EXPECT_EQ(rows.checkOpen(kModule, "ListFrameRows::next"), qmd::kNoListing);
}

TEST_F(ListFrameRows, AnEmptyListingIsTheEndAndAFailedOneStaysClosed) {
    ZQRC rc = open(" where hostname = ?", {ZQSTRING("delta")});
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ListFrameTest::end"));
    EXPECT_FALSE(rows.isOpen());
    ASSERT_EQ(open(" order by hostname", {}), 0);
    rc = open(" where nosuchcolumn = ?", {ZQSTRING("x")});
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, qmd::kNotFound);
    EXPECT_NE(rc.GetComment().toAscii().find("ListFrameRows::open"), std::string::npos);
    EXPECT_FALSE(rows.isOpen()) << "the listing open before is gone";
}

using ListFrameStatement = ListFrameTest;

// A statement built by hand: its markers take an id, a text and a number in
// order; with a common row the object gets each row's common columns, and
// without one it is left alone.
TEST_F(ListFrameStatement, BindsItsMarkersInOrderAndTakesTheCommonRowItNames) {
    struct {
        DIRCommonRow common;
        HostColumn host;
    } buffer;
    const ZQSTRING sql = "SELECT s.rztid, s.updated_by, s.update_ts, s.name, s.short_description, s.hostname FROM " +
                         db.table("AgentSite") + " s WHERE (s.rztid = ? OR s.hostname = ?) AND 0 < ? ORDER BY s.hostname";
    auto bind = [&](ZQOdbcCursor& statement) {
        ZQRC rc = DIRBase::bindCommonRow(statement, buffer.common, 1);
        if (rc == 0) rc = statement.bindCol(6, SQL_C_CHAR, buffer.host.value, sizeof buffer.host.value, &buffer.host.indicator);
        return rc;
    };
    qmd::ListCursor statement;
    for (DIRCommonRow* common : {&buffer.common, static_cast<DIRCommonRow*>(nullptr)}) {
        ASSERT_EQ(site.setName("mine"), 0);
        ASSERT_EQ(statement.openStatement(sql, {ids[2], ZQSTRING("beta"), std::int32_t{1}}, bind, common), 0);
        EXPECT_FALSE(statement.hasSelect());
        std::vector<std::string> hosts, names;
        ZQRC rc;
        while (statement.next(site, rc) == 1) {
            hosts.emplace_back(buffer.host.value);
            names.push_back(site.getName().toAscii());
        }
        EXPECT_EQ(rc, 0);
        EXPECT_FALSE(statement.isOpen()) << "closed at the end";
        EXPECT_EQ(hosts, (std::vector<std::string>{"beta", "gamma"}));
        if (common)
            EXPECT_EQ(names, (std::vector<std::string>{"site beta", "site gamma"}));
        else
            EXPECT_EQ(names, (std::vector<std::string>{"mine", "mine"}));
    }
    EXPECT_EQ(statement.openStatement(sql, {ids[2], ZQSTRING("beta"), std::int32_t{0}}, bind), 0);
    ZQRC rc;
    EXPECT_EQ(statement.next(site, rc), 0) << "the number marker bound: no row passes 0 < 0";
    EXPECT_EQ(rc, 0);
}

}  // namespace
