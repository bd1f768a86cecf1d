// The list frame on a real control database: the object is its own cursor
// over the test sites, a condition's id and text parameters bound in order,
// the end's failure, a next without a listing, a failed select, and a
// listing opened again over one still open.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <string>
#include <vector>

#include "ListFrame.h"
#include "QmdDatabase.h"
#include "TestObjects.h"
#include "qmdfailure.h"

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

}  // namespace
