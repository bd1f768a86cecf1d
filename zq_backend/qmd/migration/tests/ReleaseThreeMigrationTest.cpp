// The small migrations of the release-3 path: retired subtype texts of
// sources, targets and statistics rows renamed once; the built-in user
// functions and program types refreshed from the catalogue, written only
// where a text differs (program type 0: on every run).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ProgType.h"
#include "UserFunction.h"
#include "queries.h"
#include "releasesixtesting.h"
#include "releasethree.h"

namespace {

using migtest::shipped;
using r6test::q;
using r6test::Rows;

// Every retired text and the one that replaces it.
const std::vector<std::pair<std::string, std::string>> kRenames = {
    {"KVT/JWV V3.1", "Gundry CISC"},
    {"KVT/JWV V3.6", "Gundry RISC"},
    {"KVT/2 Vendrick", "KVT/2"},
    {"KVT/2 V1", "KVT/2"},
    {"KVT/TRUX Vendrick", "KVT/TRUX"},
    {"KVT/TRUX V1", "KVT/TRUX"},
    {"Oracle V7", "Oracle"},
    {"Sybase V4", "Sybase"},
    {"Sybase V10", "Sybase"},
    {"Microsoft SQLServer V6", "Microsoft SQLServer"},
    {"Belcrest V5", "Belcrest"},
    {"KVT YX V5", "KVT JXK"},
    {"KVT XJW", "KVT NT"},
};

class SubtypeMigration : public r6test::ReleaseSixDatabase {
protected:
    // A source and a statistics row for each text, named after their number.
    void sourcesAndStatistics(const std::vector<std::string>& texts) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string name = "S" + std::to_string(i);
            source("ir" + std::to_string(i), name, "KVT Family", {{"subdbType", q(texts[i])}});
            exec("INSERT INTO " + t("statistics") + " (BVName, BVTargetDBType) VALUES (" + q(name) + ", " +
                 q(texts[i]) + ")");
        }
    }
    // Each source's subtype and its statistics row's target subtype, by name.
    Rows subtypes() {
        return rows("SELECT i.name, i.subdbType, s.BVTargetDBType FROM " + t("inforesource") + " i, " +
                    t("statistics") + " s WHERE s.BVName = i.name ORDER BY i.name");
    }
    ZQRC migrate() { return migrateSubTypes(&db.connection(), db.prefix()); }
};

std::vector<std::string> oldTexts() {
    std::vector<std::string> texts;
    for (const auto& [old, now] : kRenames) texts.push_back(old);
    return texts;
}

// A text of a value with no rename, to show it stays.
constexpr const char* kKept = "KVT Family";

TEST_F(SubtypeMigration, EveryRetiredTextIsRenamedOnceAndASecondRunChangesNothing) {
    std::vector<std::string> texts = oldTexts();
    texts.push_back(kKept);
    sourcesAndStatistics(texts);
    ASSERT_EQ(migrate(), 0);
    Rows want;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string now = i < kRenames.size() ? kRenames[i].second : kKept;
        want.push_back({"S" + std::to_string(i), now, now});
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(subtypes(), want);
    const std::vector<std::string> sources = older.rows("inforesource"), statistics = older.rows("statistics");
    ASSERT_EQ(migrate(), 0);
    EXPECT_EQ(older.rows("inforesource"), sources);
    EXPECT_EQ(older.rows("statistics"), statistics);
}

TEST_F(SubtypeMigration, NoRetiredTextIsNoFailure) {
    sourcesAndStatistics({kKept});
    EXPECT_EQ(migrate(), 0);
    EXPECT_EQ(subtypes(), (Rows{{"S0", kKept, kKept}}));
    const std::string rest = " WHERE BVTargetDBType IS NOT NULL";
    EXPECT_EQ(rows("SELECT COUNT(*) FROM " + t("statistics") + rest), (Rows{{"1"}}));
}

TEST_F(SubtypeMigration, AFailedRenameEndsTheRunAndKeepsTheRenamesBeforeIt) {
    sourcesAndStatistics({"KVT/JWV V3.1", "Oracle V7", "KVT XJW"});
    ASSERT_EQ(db.refuseUpdates("inforesource", "S1"), 0);
    EXPECT_NE(migrate(), 0);
    EXPECT_EQ(subtypes(), (Rows{{"S0", "Gundry CISC", "Gundry CISC"},
                                {"S1", "Oracle V7", "Oracle V7"},
                                {"S2", "KVT XJW", "KVT XJW"}}));
}

class UserRightsMigration : public migtest::MigrationDatabase {
protected:
    void function(const char* name, const char* description, const char* longText) {
        UserFunction f;
        ASSERT_EQ(f.setName(name), 0);
        ASSERT_EQ(f.setShortDescription(description), 0);
        f.setLongDescription(longText);
        ASSERT_EQ(f.create(1), 0);
    }
    // The short and long description of the stored function.
    std::vector<std::string> texts(const char* name) {
        UserFunction f;
        if (f.retrieve(name) != 0) return {"<none>"};
        ZQRC rc;
        const ZQSTRING longText = f.getLongDescription(rc);
        EXPECT_EQ(rc, 0);
        return {progtest::text(f.getShortDescription()), progtest::text(longText)};
    }
    const std::vector<std::string> administration{shipped(45020), shipped(45302)};
    const std::vector<std::string> operations{shipped(45021), shipped(45303)};
};

TEST_F(UserRightsMigration, OldTextsAreRefreshedAndASecondRunWritesNothing) {
    function("UFAdministration", "Administration", "old long text");
    function("UFOperations", "Operations", "");
    ASSERT_EQ(migrateUserFunctions(), 0);
    EXPECT_EQ(texts("UFAdministration"), administration);
    EXPECT_EQ(texts("UFOperations"), operations);
    // A write now fails: the second run succeeds only by writing nothing.
    ASSERT_EQ(db.refuseUpdates("userfunction", "UFAdministration"), 0);
    EXPECT_EQ(migrateUserFunctions(), 0);
}

TEST_F(UserRightsMigration, OneTextDifferingIsEnoughToWriteTheRow) {
    function("UFAdministration", shipped(45020).c_str(), "old long text");
    function("UFOperations", "Operations", shipped(45303).c_str());
    ASSERT_EQ(migrateUserFunctions(), 0);
    EXPECT_EQ(texts("UFAdministration"), administration);
    EXPECT_EQ(texts("UFOperations"), operations);
}

TEST_F(UserRightsMigration, AMissingFunctionEndsTheRunWhereItIsLookedFor) {
    function("UFOperations", "Operations", "");
    EXPECT_TRUE(DIRBase::isNotFound(migrateUserFunctions()));
    EXPECT_EQ(texts("UFOperations"), (std::vector<std::string>{"Operations", ""}));
    function("UFAdministration", "Administration", "");
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("userfunction") + " WHERE name = 'UFOperations'"), 0);
    EXPECT_TRUE(DIRBase::isNotFound(migrateUserFunctions()));
    EXPECT_EQ(texts("UFAdministration"), administration);
}

class ProgramTypeMigration : public migtest::MigrationDatabase {
protected:
    // A stored type of that number, name (also its object name) and delimiter.
    void storedType(int kind, const std::string& name, const char* delimiter) {
        ProgType t;
        ASSERT_EQ(t.setName(name), 0);
        ASSERT_EQ(t.setProgramType(name), 0);
        ASSERT_EQ(t.setProgNum(kind), 0);
        ASSERT_EQ(t.setDelimiter(delimiter), 0);
        ASSERT_EQ(t.create(1), 0);
    }
    // Number, name and delimiter of every type; the reader trims a blank
    // delimiter, shown here as "blank".
    Rows types() {
        Rows stored = zqtest::queryRows(db.connection(), "SELECT progNum, programType, delimiter FROM " +
                                                             db.table("progtype") + " ORDER BY progNum");
        for (auto& row : stored) row[2] = row[2].empty() ? "blank" : row[2];
        return stored;
    }
};

TEST_F(ProgramTypeMigration, BuiltInTypesTakeTheCatalogueNamesAndOthersStay) {
    for (int kind : {0, 1, 2, 3, 4, 5}) storedType(kind, "old type " + std::to_string(kind), ",");
    ASSERT_EQ(migrateProgTypes(), 0);
    EXPECT_EQ(types(), (Rows{{"0", shipped(45044), "blank"},
                             {"1", shipped(45045), ","},
                             {"2", shipped(45043), ","},
                             {"3", "old type 3", ","},
                             {"4", shipped(45046), ","},
                             {"5", "old type 5", ","}}));
}

TEST_F(ProgramTypeMigration, TypeZeroGetsItsDelimiterEvenWithItsNameCurrent) {
    storedType(0, shipped(45044), ";");
    ASSERT_EQ(migrateProgTypes(), 0);
    EXPECT_EQ(types(), (Rows{{"0", shipped(45044), "blank"}}));
}

// With every name current already, a refused write of one type shows
// whether the run writes it: type 0 is written on every run, the others not.
class ProgramTypeMigrationWrites : public ProgramTypeMigration, public testing::WithParamInterface<int> {};

TEST_P(ProgramTypeMigrationWrites, OnlyTypeZeroIsWrittenWhenTheNamesMatch) {
    const std::pair<int, int> kinds[] = {{0, 45044}, {1, 45045}, {2, 45043}, {4, 45046}};
    for (const auto& [kind, message] : kinds) storedType(kind, shipped(message), " ");
    const int refused = GetParam();
    for (const auto& [kind, message] : kinds) {
        if (kind == refused) {
            ASSERT_EQ(db.refuseUpdates("progtype", shipped(message).c_str()), 0);
        }
    }
    const ZQRC rc = migrateProgTypes();
    if (refused == 0)
        EXPECT_NE(rc, 0);
    else
        EXPECT_EQ(rc, 0) << progtest::everything(rc);
}

INSTANTIATE_TEST_SUITE_P(RefusedType, ProgramTypeMigrationWrites, testing::Values(0, 1, 2, 4));

}  // namespace
