// The default objects of a control database: a fresh schema gets exactly
// them; a second createObjects and a further createNewObjectsR3 add
// nothing; the steps after a duplicate use the stored object; the default
// security group's refresh, the program types' refresh, and the search
// definitions that a table could not give up.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ProgType.h"
#include "SecurityGroup.h"
#include "ZQUser.h"
#include "defaultobjects.h"
#include "golden.h"
#include "migrationtesting.h"
#include "queries.h"

namespace {

using migtest::shipped;
using Rows = std::vector<std::vector<std::string>>;

constexpr const char* kUserId = "zqadmin";
constexpr const char* kPassword = "pa'ss wörd";

class DefaultObjects : public migtest::MigrationDatabase {
protected:
    ZQRC createAll() { return createObjects(kUserId, kPassword, "not read", db.prefix()); }
    Rows rows(const std::string& sql) { return zqtest::queryRows(db.connection(), ZQSTRING(sql)); }
    std::string idOf(const char* table) {
        return value("SELECT rztid FROM " + progtest::text(db.table(table)));
    }
    // The default group's members of the relation: users or user functions.
    long long groupLinks(const char* relation) {
        return links(relation, "", idOf("securitygroup"));
    }
    void expectGroupHoldsUserAndFunctions() {
        EXPECT_EQ(count("securitygroup"), 1);
        EXPECT_EQ(links("User_TO_SecGr_Rel", idOf("zquser"), idOf("securitygroup")), 1);
        EXPECT_EQ(groupLinks("UserFun_TO_SecGr_Rel"), 2);
    }
    std::string t(const char* table) { return progtest::text(db.table(table)); }
};

TEST_F(DefaultObjects, AFreshSchemaGetsExactlyTheDefaultObjects) {
    ASSERT_EQ(createAll(), 0);

    EXPECT_EQ(rows("SELECT name, short_description, ZQdefault, moduleName, siteOS FROM " +
                   t("agentsite")),
              (Rows{{shipped(45051), shipped(45052), "1", "RZT2AGNT", "1"}}));
    EXPECT_EQ(rows("SELECT name, short_description, userid, ZQdefault, encrypted FROM " +
                   t("zquser")),
              (Rows{{shipped(45053), shipped(45054), kUserId, "1", "3"}}));
    ZQUser user;
    ASSERT_EQ(user.retrieveByUserID(kUserId), 0);
    EXPECT_NE(user.verifyPassword(kPassword), 0);
    EXPECT_EQ(user.verifyPassword("wrong"), 0);
    EXPECT_EQ(rows("SELECT name, short_description, ZQdefault FROM " + t("securitygroup")),
              (Rows{{shipped(45055), shipped(45056), "1"}}));
    expectGroupHoldsUserAndFunctions();
    EXPECT_EQ(rows("SELECT name, short_description FROM " + t("userfunction") + " ORDER BY name"),
              (Rows{{"UFAdministration", shipped(45020)}, {"UFOperations", shipped(45021)}}));
    EXPECT_EQ(count("rztstrings"), 2);  // the user functions' long descriptions

    const Rows types = {{"0", shipped(45044), " "}, {"1", shipped(45045), " "},
                        {"2", shipped(45043), " "}, {"4", shipped(45046), ","},
                        {"5", shipped(45325), " "}, {"6", shipped(45326), " "},
                        {"7", shipped(45347), " "}, {"8", shipped(45325), " "},
                        {"9", shipped(45325), " "}, {"10", shipped(45499), " "},
                        {"11", shipped(45514), " "}, {"12", "JAVA Program", " "}};
    Rows stored = rows("SELECT progNum, programType, delimiter FROM " + t("progtype") +
                       " WHERE progNum <> 13 ORDER BY progNum");
    for (auto& row : stored) row[2] = row[2].empty() ? " " : row[2];  // CHAR pads, the reader trims
    EXPECT_EQ(stored, types);
    EXPECT_EQ(count("progtype", "WHERE progNum = 13"), 1);  // the catalogue's SQL type

    std::vector<std::string> find;
    for (const auto& r : rows("SELECT qmdClass, name, columnName, findIdentifier, orderNo, quotes, "
                              "logicalOper FROM " + t("findattrkvt") + " ORDER BY rztid")) {
        std::string line;
        for (std::size_t i = 0; i < r.size(); ++i) line += (i ? "|" : "") + r[i];
        find.push_back(line);
    }
    EXPECT_EQ(find, golden::lines("findattributes.txt"));

    EXPECT_EQ(rows("SELECT name, processType FROM " + t("process") + " ORDER BY rztid"),
              (Rows{{shipped(45424), "3"}, {shipped(45346), "2"}}));
    EXPECT_EQ(count("progparm", "WHERE ZQProgKey = 1"), 63);
    EXPECT_EQ(count("udpgroup"), 17);
    EXPECT_EQ(count("progfunc2", "WHERE uniqueKey = 'ProgFunc'"), 57);
}

TEST_F(DefaultObjects, RunningAgainAddsNothing) {
    ASSERT_EQ(createAll(), 0);
    const auto before = rowCounts();
    ASSERT_EQ(createAll(), 0);
    EXPECT_EQ(rowCounts(), before);
    ASSERT_EQ(createNewObjectsR3("not read", db.prefix()), 0);
    EXPECT_EQ(rowCounts(), before);
    expectGroupHoldsUserAndFunctions();
}

// The objects after a duplicate are the stored ones: a new group gets the
// user that was there, and new user functions go to the group that was.
TEST_F(DefaultObjects, StepsAfterADuplicateUseTheStoredObject) {
    ASSERT_EQ(createAll(), 0);
    const std::string user = idOf("zquser");
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") +
                      " WHERE relation_name = 'UserFun_TO_SecGr_Rel'"), 0);
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("userfunction")), 0);
    ASSERT_EQ(createAll(), 0);
    expectGroupHoldsUserAndFunctions();

    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") +
                      " WHERE relation_name IN ('User_TO_SecGr_Rel', 'UserFun_TO_SecGr_Rel')"), 0);
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("securitygroup")), 0);
    ASSERT_EQ(createAll(), 0);
    EXPECT_EQ(idOf("zquser"), user);
    EXPECT_EQ(count("zquser"), 1);
    EXPECT_EQ(links("User_TO_SecGr_Rel", user, idOf("securitygroup")), 1);
    // The functions were there: the new group is not granted them.
    EXPECT_EQ(groupLinks("UserFun_TO_SecGr_Rel"), 0);
}

// Starting states of the default security group and what the refresh
// leaves: its name, description and default flag.
TEST_F(DefaultObjects, TheDefaultGroupGetsItsCurrentTexts) {
    struct Case {
        const char* name;
        const char* description;
        int isDefault;
        Rows after;
        bool rewritten;
    };
    const std::string name = shipped(45055), description = shipped(45056);
    const Case cases[] = {
        {.name = "Default SecurityGroup", .description = "old", .isDefault = 1,
         .after = {{name, description, "1"}}, .rewritten = true},
        {.name = "Default SecurityGroup", .description = "old", .isDefault = 0,
         .after = {{name, description, "1"}}, .rewritten = true},
        {.name = "Some group", .description = "old", .isDefault = 1,
         .after = {{name, description, "1"}}, .rewritten = true},
        {.name = name.c_str(), .description = "old", .isDefault = 1,
         .after = {{name, description, "1"}}, .rewritten = true},
        {.name = name.c_str(), .description = description.c_str(), .isDefault = 1,
         .after = {{name, description, "1"}}, .rewritten = false},
        {.name = "Some group", .description = "old", .isDefault = 0,
         .after = {{"Some group", "old", "0"}}, .rewritten = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", default " + std::to_string(c.isDefault));
        ASSERT_EQ(db.exec("DELETE FROM " + db.table("securitygroup")), 0);
        SecurityGroup group;
        ASSERT_EQ(group.setName(c.name), 0);
        ASSERT_EQ(group.setShortDescription(c.description), 0);
        ASSERT_EQ(group.setZQdefault(c.isDefault), 0);
        ASSERT_EQ(group.create(1), 0);
        // A stamp of its own, in the form the table holds, marks a row not rewritten.
        std::string stamp = value("SELECT update_ts FROM " + t("securitygroup"));
        stamp.replace(0, 4, "2001");
        const std::string marked = "WHERE update_ts = '" + stamp + "'";
        ASSERT_EQ(db.exec("UPDATE " + db.table("securitygroup") + " SET update_ts = '" + ZQSTRING(stamp) + "'"), 0);
        ASSERT_EQ(createNewObjectsR3("not read", db.prefix()), 0);
        EXPECT_EQ(rows("SELECT name, short_description, ZQdefault FROM " + t("securitygroup")),
                  c.after);
        EXPECT_EQ(count("securitygroup", marked), c.rewritten ? 0 : 1);
    }
}

TEST_F(DefaultObjects, StoredProgramTypesAreRefreshedOnlyWhereTheRowSays) {
    for (const auto& [text, number] : {std::pair{"old zero", 0}, {"old five", 5}, {"old eight", 8}}) {
        ProgType stored;
        ASSERT_EQ(stored.setProgramType(text), 0);
        ASSERT_EQ(stored.setProgNum(number), 0);
        ASSERT_EQ(stored.setDelimiter(","), 0);
        ASSERT_EQ(stored.create(1), 0);
    }
    ASSERT_EQ(createNewObjectsR3("not read", db.prefix()), 0);
    EXPECT_EQ(rows("SELECT progNum, programType, delimiter FROM " + t("progtype") +
                   " WHERE progNum IN (0, 5, 8) ORDER BY progNum"),
              (Rows{{"0", "old zero", ""}, {"5", "old five", ","}, {"8", shipped(45325), ","}}));
    EXPECT_EQ(count("progtype"), 13);
}

// Definitions that the delete could not remove: the first row is there
// already, which ends the run before the processes.
TEST_F(DefaultObjects, SearchDefinitionsLeftBehindEndTheRun) {
    ASSERT_EQ(createNewObjectsR3("not read", db.prefix()), 0);
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("process")), 0);
    ASSERT_EQ(db.refuseDeletes("findattrkvt", "Table Space"), 0);
    const ZQRC rc = createNewObjectsR3("not read", db.prefix());
    EXPECT_EQ(rc.GetSecondaryCode(), -803);
    EXPECT_EQ(count("findattrkvt"), 42);
    EXPECT_EQ(count("process"), 0);
}

}  // namespace
