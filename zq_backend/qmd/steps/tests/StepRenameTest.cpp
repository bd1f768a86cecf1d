// A step's rename carried into the server's edition and statistics rows and
// the logger's log rows, the running check that holds it back, and the
// reads of an edition's last logged error.
#include <string>

#include "steptesting.h"

using namespace steptest;

namespace {

class StepRename : public StepDatabase {
protected:
    void edition(const BusinessView& bv, int number, int status) {
        exec("INSERT INTO " + text(db.table("edition")) +
             " (businessview, businessViewId, editionNumber, status, reschedule, retries) VALUES ('" +
             quoted(bv.getName()) + "', '" + idOf(bv) + "', " + std::to_string(number) + ", " +
             std::to_string(status) + ", 0, 0)");
    }
    void statistics(const ZQSTRING& name) {
        exec("INSERT INTO " + text(db.table("statistics")) + " (BVName) VALUES ('" + quoted(name) + "')");
    }
    // A log row of the name and edition, logged at the hour given.
    void logRow(const ZQSTRING& name, int edition, int hour, const std::string& rc2, const std::string& message) {
        exec("INSERT INTO " + text(db.table("logmsgs")) +
             " (MsgRecNum, MsgBVName, MsgBENumber, MsgTimeStamp, ErrorRC2, ErrorSystemMsg) VALUES (" +
             std::to_string(++logRows) + ", '" + quoted(name) + "', " + std::to_string(edition) +
             ", '2025-03-07 " + (hour < 10 ? "0" : "") + std::to_string(hour) + ":00:00', " + rc2 + ", " +
             message + ")");
    }
    // Edition, statistics and log rows of the step's name.
    void history(const BusinessView& bv, int editionStatus) {
        edition(bv, ++editions, editionStatus);
        statistics(bv.getName());
        logRow(bv.getName(), 1, 1, "0", "NULL");
    }
    long long named(const char* name) {
        const std::string n = std::string("'") + name + "'";
        return count("edition", "WHERE businessview = " + n) + count("statistics", "WHERE BVName = " + n) +
               count("logmsgs", "WHERE MsgBVName = " + n);
    }
    static std::string quoted(const ZQSTRING& s) {
        std::string out;
        for (char c : text(s)) {
            out += c;
            if (c == '\'') out += c;
        }
        return out;
    }
    int logRows = 0;
    int editions = 0;  // edition numbers are unique
};

TEST_F(StepRename, ATestStepWithFinishedEditionsCarriesItsNameIntoItsRowsOnly) {
    auto bv = step("before", BusinessView::Test);
    auto other = step("other", BusinessView::Test);
    history(*bv, 4);
    edition(*bv, 100, 7);
    history(*other, 4);
    statistics("");  // a row without a name stays as it is
    ASSERT_EQ(bv->setName("after"), 0);
    ASSERT_EQ(bv->update(), 0);
    EXPECT_EQ(named("after"), 4);
    EXPECT_EQ(named("before"), 0);
    EXPECT_EQ(named("other"), 3);
    EXPECT_EQ(named(""), 1);
}

TEST_F(StepRename, EachRunningStateHoldsTheRenameBackAndNothingChanges) {
    for (int status : {2, 3, 9, 10}) {
        SCOPED_TRACE(status);
        const std::string old = "running " + std::to_string(status);
        auto bv = step(old.c_str(), BusinessView::Test);
        history(*bv, status);
        ZQRC rc;
        EXPECT_EQ(bv->checkBVRunning(rc), 1);
        EXPECT_EQ(rc, 0);
        ASSERT_EQ(bv->setName("renamed"), 0);
        const ZQRC refused = bv->update();
        EXPECT_EQ(refused, qmd::kRenameWhileRunning);
        EXPECT_EQ(text(refused.GetMethodName()), "BusinessView::update");
        EXPECT_EQ(column("businessview", "name", idOf(*bv)), old);
        EXPECT_EQ(named(old.c_str()), 3);
        EXPECT_EQ(named("renamed"), 0);
    }
}

TEST_F(StepRename, ADevelopmentStepAndAnUnchangedNameLeaveTheHistory) {
    auto dev = step("dev", BusinessView::Development);
    history(*dev, 2);  // running, yet a development step is not checked
    ASSERT_EQ(dev->setName("dev2"), 0);
    EXPECT_EQ(dev->update(), 0);
    EXPECT_EQ(named("dev"), 3);
    auto prod = step("prod", BusinessView::Production);
    history(*prod, 2);
    ASSERT_EQ(prod->setContact("someone"), 0);
    EXPECT_EQ(prod->update(), 0) << "no rename, no running check";
    EXPECT_EQ(named("prod"), 3);
}

TEST_F(StepRename, AStepWithoutHistoryIsRenamed) {
    auto bv = step("bare", BusinessView::Production);
    ZQRC rc;
    EXPECT_EQ(bv->checkBVRunning(rc), 0);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(bv->setName("bare2"), 0);
    EXPECT_EQ(bv->update(), 0);
    EXPECT_EQ(column("businessview", "name", idOf(*bv)), "bare2");
}

TEST_F(StepRename, ARenameThatFailsInTheLogTableLeavesNoneOfItsWrites) {
    auto bv = step("whole", BusinessView::Test);
    history(*bv, 4);
    exec("DROP TABLE " + text(db.table("logmsgs")));
    ASSERT_EQ(bv->setName("half"), 0);
    EXPECT_NE(bv->update(), 0);
    EXPECT_EQ(column("businessview", "name", idOf(*bv)), "whole");
    EXPECT_EQ(count("edition", "WHERE businessview = 'whole'") + count("statistics", "WHERE BVName = 'whole'"), 2);
    EXPECT_EQ(count("edition", "WHERE businessview = 'half'"), 0);
    // The object keeps its read stamp: once the table is back it is written.
    exec("CREATE TABLE " + text(db.table("logmsgs")) +
         " (MsgRecNum INTEGER, MsgBVName VARCHAR(80), MsgBENumber INTEGER)");
    EXPECT_EQ(bv->update(), 0);
    EXPECT_EQ(named("half"), 2);
}

TEST_F(StepRename, AFailedRunningCheckCountsAsRunning) {
    auto bv = step("checked", BusinessView::Test);
    exec("DROP TABLE " + text(db.table("editionrel")));  // it refers to the edition table
    exec("DROP TABLE " + text(db.table("edition")));
    ZQRC rc;
    EXPECT_EQ(bv->checkBVRunning(rc), 1);
    EXPECT_NE(rc, 0);
    ASSERT_EQ(bv->setName("unchecked"), 0);
    EXPECT_NE(bv->update(), 0);
    EXPECT_EQ(column("businessview", "name", idOf(*bv)), "checked");
}

class StepRunHistory : public StepRename {};

TEST_F(StepRunHistory, TheNewestLogRowOfTheEditionAnswers) {
    auto bv = step("it's logged", BusinessView::Test);
    logRow(bv->getName(), 5, 1, "11", "'first'");
    logRow(bv->getName(), 5, 3, "33", "'newest'");
    logRow(bv->getName(), 5, 2, "22", "'middle'");
    logRow(bv->getName(), 6, 9, "99", "'other edition'");
    logRow("another step", 5, 9, "77", "'other step'");
    ZQRC rc;
    EXPECT_EQ(bv->getRC2Logmsgs(5, rc), 33);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text(bv->getRC2SystemMsgLogmsgs(5, rc)), "newest");
    EXPECT_EQ(rc, 0);
    logRow(bv->getName(), 7, 1, "NULL", "NULL");
    EXPECT_EQ(bv->getRC2Logmsgs(7, rc), 0);
    EXPECT_EQ(rc, 0) << "a NULL column is a row all the same";
    EXPECT_EQ(text(bv->getRC2SystemMsgLogmsgs(7, rc)), "");
    EXPECT_EQ(rc, 0);
}

TEST_F(StepRunHistory, OnlyNoRowGives3768) {
    auto bv = step("quiet", BusinessView::Test);
    ZQRC rc;
    EXPECT_EQ(bv->getRC2Logmsgs(1, rc), 0);
    EXPECT_EQ(rc, qmd::kNoEdition);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::getRC2Logmsgs");
    EXPECT_EQ(text(rc.token(0)), "quiet");
    EXPECT_EQ(text(bv->getRC2SystemMsgLogmsgs(1, rc)), "");
    EXPECT_EQ(rc, qmd::kNoEdition);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::getRC2SystemMsgLogmsgs");
    exec("DROP TABLE " + text(db.table("logmsgs")));
    EXPECT_EQ(bv->getRC2Logmsgs(1, rc), 0);
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, qmd::kNoEdition) << "a failed read is no missing row";
    EXPECT_EQ(text(bv->getRC2SystemMsgLogmsgs(1, rc)), "");
    EXPECT_NE(rc, qmd::kNoEdition);
}

TEST(StepRunHistoryTexts, SingleQuotesAreAllDoubledAndOneCharacterTextsReplaced) {
    BusinessView bv;
    const struct {
        const char* in;
        const char* out;
    } quotes[] = {{"", ""}, {"plain", "plain"}, {"'a", "''a"}, {"a'", "a''"}, {"a'b", "a''b"}, {"''", "''''"},
                  {"x''y'", "x''''y''"}};
    for (const auto& c : quotes) EXPECT_EQ(text(bv.getNameSingleQALL(c.in)), c.out) << c.in;
    const struct {
        const char* in;
        const char* find;
        const char* out;
    } replaced[] = {{"f(x)", "(", "f'('x)"}, {"(a)", ")", "(a')'"}, {"((", "(", "'(''('"}, {"none", "(", "none"},
                    {"", "(", ""}};
    for (const auto& c : replaced)
        EXPECT_EQ(text(BusinessView::getNameReplaceString(c.in, c.find, c.find == std::string("(") ? "'('" : "')'")),
                  c.out)
            << c.in;
}

}  // namespace
