// The release-8 migration: empty long texts go; the release-7.2 clean-data
// transformer gets its name and the group of older programs; the group of
// message 45340 takes the name of message 45532; the new clean-data
// transformer is defined once, however often the step runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProgFunc.h"
#include "UDPGrouping.h"
#include "migrationtesting.h"
#include "queries.h"
#include "releaseeight.h"

namespace {

using migtest::shipped;
using Rows = std::vector<std::vector<std::string>>;

class ReleaseEightMigration : public migtest::MigrationDatabase {
protected:
    // What an older control database holds around the clean-data
    // transformers: program type 4, the transformers' group, the group of
    // older programs (type 5) and the group of message 45340.
    void SetUp() override {
        storedType = type("stored procedure", 4);
        transformers = group(shipped(45277).c_str());
        olderPrograms = group("older programs");
        ASSERT_EQ(olderPrograms->setGroupType(KVT_OLD_KVTPROGRAMS), 0);
        ASSERT_EQ(olderPrograms->update(), 0);
        renamed = group(shipped(45340).c_str());
    }
    ZQRC migrate() { return migrateR8(&db.connection(), lowerPrefix(), "", "", ""); }
    // The prefix as a caller may give it: in lower case.
    ZQSTRING lowerPrefix() {
        ZQSTRING lower = db.prefix();
        lower.toLower();
        return lower;
    }
    std::string upperName(const char* name) {
        ZQSTRING upper = db.prefix();
        upper.toUpper();
        return progtest::text(upper) + "." + name;
    }
    std::unique_ptr<ProgFunc> oldCleanData(const char* name) {
        auto old = std::make_unique<ProgFunc>();
        EXPECT_EQ(old->setName(name), 0);
        EXPECT_EQ(old->setProgramName(upperName("CLEAN")), 0);
        EXPECT_EQ(old->setBeanClassName("CleanData"), 0);
        EXPECT_EQ(old->create(1), 0);
        return old;
    }
    // name, bean class, group, type and parameter count of each definition.
    Rows definitions() {
        const std::string t = progtest::text(db.table("progfunc2")), r = progtest::text(db.table("relationship"));
        const auto partner = [&](const char* relation, const char* table, const char* column) {
            return "(SELECT x." + std::string(column) + " FROM " + progtest::text(db.table(table)) + " x, " + r +
                   " l WHERE l.relation_name = '" + relation + "' AND l.source_rztid = p.rztid AND l.target_rztid = x.rztid)";
        };
        return zqtest::queryRows(
            db.connection(),
            ZQSTRING("SELECT p.name, p.programName, p.beanClassName, " + partner("UDP_TO_Grouping", "udpgroup", "name") +
                     ", " + partner("UDP_TO_ProgType", "progtype", "progNum") + ", (SELECT count(*) FROM " + r +
                     " l WHERE l.relation_name = 'ProgParm_TO_ProgFunc' AND l.source_rztid = p.rztid) FROM " + t +
                     " p WHERE uniqueKey = 'ProgFunc' ORDER BY p.programName"));
    }
    void text(const char* id, const char* value) {
        ASSERT_EQ(db.exec("INSERT INTO " + db.table("rztstrings") + " (name, rztid, seqno, text) VALUES ('t', '" +
                          id + "', 1, '" + value + "')"), 0);
    }

    std::unique_ptr<ProgType> storedType;
    std::unique_ptr<UDPGrouping> transformers, olderPrograms, renamed;
};

TEST_F(ReleaseEightMigration, RunTwiceGivesOneNewDefinitionAndTheOldOneKept) {
    auto old = oldCleanData("Clean Data");
    text("full", "kept");
    text("empty", "");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(migrate(), 0);
        EXPECT_EQ(definitions(),
                  (Rows{{"TKL 7.2 Clean Data", upperName("CLEAN"), "TKLv72CleanData", "older programs", "<null>", "0"},
                        {shipped(45119), upperName("CLEAN81"), "CleanData", shipped(45277), "4", "7"}}));
        EXPECT_EQ(count("udpgroup", "WHERE name = '" + shipped(45532) + "'"), 1);
        EXPECT_EQ(count("udpgroup", "WHERE name = '" + shipped(45340) + "'"), 0);
        EXPECT_EQ(count("rztstrings", "WHERE length(text) = 0"), 0);
        EXPECT_EQ(count("rztstrings"), 1);
    }
}

// A release-7.2 definition already named so keeps its row as it is and
// still joins the group of older programs; without one, and without the
// group to rename, only the new definition comes.
TEST_F(ReleaseEightMigration, WhatIsThereAlreadyStaysAsItIs) {
    auto old = oldCleanData("TKL 7.2 Clean Data");
    const std::string stamp = value("SELECT update_ts FROM " + progtest::text(db.table("progfunc2")));
    ASSERT_EQ(migrate(), 0);
    EXPECT_EQ(definitions()[0], (std::vector<std::string>{"TKL 7.2 Clean Data", upperName("CLEAN"), "CleanData",
                                                          "older programs", "<null>", "0"}));
    EXPECT_EQ(value("SELECT update_ts FROM " + progtest::text(db.table("progfunc2")) + " WHERE programName = '" +
                    upperName("CLEAN") + "'"),
              stamp);

    ASSERT_EQ(db.exec("DELETE FROM " + db.table("progfunc2")), 0);
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("udpgroup") + " WHERE name = '" + ZQSTRING(shipped(45532)) + "'"), 0);
    ASSERT_EQ(migrate(), 0);
    EXPECT_EQ(definitions().size(), 1u);
    EXPECT_EQ(count("udpgroup", "WHERE name = '" + shipped(45532) + "'"), 0);
}

// Without the transformers' group the new definition cannot be made: the
// step ends with the lookup's failure, what it did before stays.
TEST_F(ReleaseEightMigration, AMissingTransformerGroupEndsTheStep) {
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("udpgroup") + " WHERE name = '" + ZQSTRING(shipped(45277)) + "'"), 0);
    EXPECT_EQ(migrate(), 3142);
    EXPECT_EQ(count("udpgroup", "WHERE name = '" + shipped(45532) + "'"), 1);
    EXPECT_EQ(count("progfunc2"), 0);
}

}  // namespace
