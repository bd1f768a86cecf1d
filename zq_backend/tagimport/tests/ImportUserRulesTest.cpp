// The import of users, security groups and user functions: every
// parameter read back, the limits, the default group, the relations of a
// group, and users that arrive without a password and so are locked out.
#include <gtest/gtest.h>

#include <functional>

#include "SecurityGroup.h"
#include "UserFunction.h"
#include "ZQUser.h"
#include "importtesting.h"
#include "qmdfailure.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

std::string text(const ZQSTRING& s) { return s.toAscii(); }

// The getter reports its result through rc, so the helper checks that before handing the text on.
// The check is an EXPECT because the ASSERT macros return from the function without a value and
// would not compile in one that returns a string.
std::string longDescription(DIRBase& object) {
    ZQRC rc;
    const ZQSTRING value = object.getLongDescription(rc);
    EXPECT_EQ(rc, 0);
    return text(value);
}

class ImportUserRules : public ImportTest {
protected:
    void SetUp() override {
        // The three rights exist before each test's import, so a tag set or relation that names
        // one of them meets a stored user function. UFGhost, used below as a missing target, must
        // stay out of this list.
        for (const char* right : {"UFAdministration", "UFOperations", "UFReports"}) userFunction(right);
    }
};

TEST_F(ImportUserRules, EveryParameterIsReadBackInItsForm) {
    // The values stand here in their encoded form: a parenthesis is quoted as '(' or ')', and a
    // line break is :NL. followed by a blank that belongs to the escape. So "first:NL. second" has
    // to come back as "first\nsecond", without a blank before "second".
    ASSERT_EQ(import(tagFile({object("RZTUSER", {"NAME(Anna '('ops')')", "SHRTDESC(first:NL. second)", "USRID(anna)"}),
                              object("RZTSCGRP", {"NAME(Ops '('1')')", "SHRTDESC(a:NL. b)",
                                                  "LONGDESC(c:TAB. d'('e')')", "CONTACT(me '('x')')"}),
                              object("RZTUFUNC", {"NAME(UFReports)", "SHRTDESC(from the file)"})})),
              0)
        << importLog();
    // The retrievals are ASSERTs because the lambdas below read these three objects by reference;
    // with one of them not loaded the comparisons would say nothing about the import.
    ZQUser user;
    ASSERT_EQ(user.retrieveByUserID("anna"), 0);
    SecurityGroup group;
    ASSERT_EQ(group.retrieve("Ops (1)"), 0);
    UserFunction right;
    ASSERT_EQ(right.retrieve("UFReports"), 0);
    // The last row expects an empty text although the file gives "from the file": the import
    // accepts a tag set for a user function, but leaves the stored description as it was.
    expectReadBack({
        {"user NAME", [&] { return text(user.getName()); }, "Anna (ops)"},
        {"user SHRTDESC", [&] { return text(user.getShortDescription()); }, "first\nsecond"},
        {"user USRID", [&] { return text(user.getUserid()); }, "anna"},
        {"group SHRTDESC", [&] { return text(group.getShortDescription()); }, "a\nb"},
        {"group LONGDESC", [&] { return longDescription(group); }, "c\td(e)"},
        {"group CONTACT", [&] { return text(group.getContact()); }, "me (x)"},
        {"user function SHRTDESC (never written)", [&] { return text(right.getShortDescription()); }, ""},
    });
}

TEST_F(ImportUserRules, AValueOverItsLimitFailsWith3110NamingTheParameter) {
    // The parentheses matter: std::string(81, 'n') is 81 characters long, while braces would build
    // a two-character string from the codes 81 and 'n'.
    const std::string name81(81, 'n'), desc255(255, 'd'), user129(129, 'u'), contact65(65, 'c');
    // Each tag set has one overlong value, and the others it carries are short, so the parameter
    // named in the failure can only be that one. USRID(u1) and NAME(G1) are there to identify the
    // object.
    expectOverLimit({
        {object("RZTUSER", {"USRID(u1)", "NAME(" + name81 + ")"}), "NAME"},
        {object("RZTUSER", {"USRID(u1)", "SHRTDESC(" + desc255 + ")"}), "SHRTDESC"},
        {object("RZTUSER", {"USRID(" + user129 + ")"}), "USRID"},
        {object("RZTSCGRP", {"NAME(G1)", "CONTACT(" + contact65 + ")"}), "CONTACT"},
        {object("RZTSCGRP", {"NAME(" + name81 + ")"}), "NAME"},
        {object("RZTSCGRP", {"NAME(G1)", "SHRTDESC(" + desc255 + ")"}), "SHRTDESC"},
        {object("RZTUFUNC", {"NAME(" + name81 + ")"}), "NAME"},
    });
    // Three of the cases above carry a user, and none of them may leave a row behind when the
    // import fails.
    EXPECT_EQ(number("SELECT count(*) FROM " + table("zquser")), 0);
    // Write access to a source that is no warehouse target is refused.
    EXPECT_EQ(import(tagFile({object("RZTSCGRP", {"NAME(G1)"}), source("S1"),
                              relation("SCGTARIR", "NAME(G1)", "DATABASE", "NAME(S1) DBNAME(DBS1)")})),
              3305);
}

TEST_F(ImportUserRules, AnImportedUserIsLockedOutUntilAnAdministratorSetsAPassword) {
    // The tag set has only a name and a user ID, which is what makes the import create the user
    // without a password.
    ASSERT_EQ(import(tagFile({object("RZTUSER", {"NAME(Bert)", "USRID(bert)"})})), 0) << importLog();
    EXPECT_NE(importLog().find("user bert was created without a password and locked out"), std::string::npos);
    ZQUser imported;
    ASSERT_EQ(imported.retrieveByUserID("bert"), 0);
    // The lock is checked on an object read back from the database, so it must have been stored
    // with the user and not merely written to the log.
    EXPECT_EQ(imported.getLockOutInd(), 1) << "log-ons refuse a locked-out user";
    EXPECT_EQ(imported.verifyPassword(""), 1) << "the empty password the lock guards";

    // The new password and the unlocking are set on the same object and stored together by update,
    // which therefore has to come last.
    ASSERT_EQ(imported.setPassword("Str0ng-Pass"), 0);
    ASSERT_EQ(imported.unLock(), 0);
    ASSERT_EQ(imported.update(), 0);
    // A fresh object reads the row again, so the checks show what was stored and not what the
    // object above still holds.
    ZQUser released;
    ASSERT_EQ(released.retrieveByUserID("bert"), 0);
    EXPECT_EQ(released.getLockOutInd(), 0);
    EXPECT_EQ(released.verifyPassword("Str0ng-Pass"), 1);

    // Imported again, the user keeps its password and is not locked again.
    ASSERT_EQ(import(tagFile({object("RZTUSER", {"NAME(Bert B)", "USRID(bert)"})})), 0) << importLog();
    // The changed name proves that the second import did update the row. Without that check, an
    // import that skipped existing users would also pass the lock and password checks.
    ZQUser again;
    ASSERT_EQ(again.retrieveByUserID("bert"), 0);
    EXPECT_EQ(text(again.getName()), "Bert B");
    EXPECT_EQ(again.getLockOutInd(), 0);
    EXPECT_EQ(again.verifyPassword("Str0ng-Pass"), 1);
}

TEST_F(ImportUserRules, TheDefaultGroupKeepsItsNameAndARelationToItChangesNothing) {
    // The default group is stored as "Everyone", but a tag file refers to it by the fixed name
    // -99999, in relations as well as in its own tag set.
    group("Everyone", true);
    const std::string values = "SELECT name, short_description, contact FROM " + table("securitygroup");
    // The time stamp is compared along with the values because an update that wrote the same texts
    // again would show only there.
    const std::string stamp = "SELECT update_ts FROM " + table("securitygroup");
    const std::string before = rows(values) + rows(stamp);
    ASSERT_EQ(import(tagFile({source("S1"), link("S1", "RZTSCGRP", "-99999")})), 0) << importLog();
    EXPECT_EQ(rows(values) + rows(stamp), before);
    // The group row stays untouched, yet the relation itself has to be stored: one row links S1 to
    // the group.
    EXPECT_EQ(relations("IR_TO_SecGR_Rel"), 1);

    // Its own tag set updates its texts, never its name.
    ASSERT_EQ(import(tagFile({object("RZTSCGRP", {"NAME(-99999)", "SHRTDESC(all users)", "CONTACT(admin)"})})), 0)
        << importLog();
    // In this text each column is followed by a slash and each row by a line break. The name is
    // still "Everyone", so -99999 was used to find the group and was not written over its name.
    EXPECT_EQ(rows(values), "Everyone/all users/admin/\n");
}

TEST_F(ImportUserRules, RelationsOfAGroup) {
    const Lines groupG1 = object("RZTSCGRP", {"NAME(G1)"});
    // A case that sets rowsAdded to 0 describes a relation the import accepts without storing it,
    // and such a case gives no missing target. Where a missing target is given, the code differs
    // by type: a missing user or source fails with kUnsetTarget, while a missing user function is
    // expected to give 0. S2 needs ISWH(Y), since write access to a source without it is refused
    // with 3305, as tested above.
    const RelationCase cases[] = {
        {.pair = "group to user",
         .objects = joined({groupG1, object("RZTUSER", {"USRID(u1)"})}),
         .relation = relation("RZTSCGRP", "NAME(G1)", "RZTUSER", "USRID(u1)"),
         .relationName = "User_TO_SecGr_Rel",
         .toMissing = relation("RZTSCGRP", "NAME(G1)", "RZTUSER", "USRID(ghost)"),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "group to the administration right",
         .objects = groupG1,
         .relation = relation("RZTSCGRP", "NAME(G1)", "RZTUFUNC", "NAME(UFAdministration)"),
         .relationName = "UserFun_TO_SecGr_Rel",
         .toMissing = relation("RZTSCGRP", "NAME(G1)", "RZTUFUNC", "NAME(UFGhost)"),
         .missingCode = 0},
        {.pair = "group to another right: passed over",
         .objects = groupG1,
         .relation = relation("RZTSCGRP", "NAME(G1)", "RZTUFUNC", "NAME(UFReports)"),
         .relationName = "UserFun_TO_SecGr_Rel",
         .rowsAdded = 0},
        {.pair = "group reads a source",
         .objects = joined({groupG1, source("S1")}),
         .relation = relation("SCGSRCIR", "NAME(G1)", "DATABASE", "NAME(S1) DBNAME(DBS1)"),
         .relationName = "IR_TO_SecGR_Rel",
         .toMissing = relation("SCGSRCIR", "NAME(G1)", "DATABASE", "NAME(S9) DBNAME(DBS9)"),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "group writes a warehouse target",
         .objects = joined({groupG1, source("S2", {"ISWH(Y)"})}),
         .relation = relation("SCGTARIR", "NAME(G1)", "DATABASE", "NAME(S2) DBNAME(DBS2)"),
         .relationName = "IR_TO_SecGrTar_Rel",
         .toMissing = relation("SCGTARIR", "NAME(G1)", "DATABASE", "NAME(S9) DBNAME(DBS9)"),
         .missingCode = qmd::kUnsetTarget},
        {.pair = "user to group: relates nothing",
         .objects = joined({groupG1, object("RZTUSER", {"USRID(u2)"})}),
         .relation = relation("RZTUSER", "USRID(u2)", "RZTSCGRP", "NAME(G1)"),
         .relationName = "User_TO_SecGr_Rel",
         .rowsAdded = 0},
    };
    for (const RelationCase& c : cases) checkRelationCase(c);
}

TEST_F(ImportUserRules, AGroupRelatesNoOtherTypeAndAnAccessRelationOnlySources) {
    // The site has to exist, so that the first two cases fail because of the target's type and not
    // because the target is missing.
    site("SITE1");
    const struct {
        Lines rel;
        // The method and the target type are both compared with the failure: a plain group
        // relation is refused in SecurityGroup_addRel, the two access relations in their own add
        // methods.
        const char* method;
        const char* target;
    } cases[] = {
        {relation("RZTSCGRP", "NAME(G1)", "RZTAGENT", "NAME(SITE1)"), "SecurityGroup_addRel", "AgentSite"},
        {relation("SCGSRCIR", "NAME(G1)", "RZTAGENT", "NAME(SITE1)"), "Scgsrcir_add", "AgentSite"},
        {relation("SCGTARIR", "NAME(G1)", "RZTUSER", "USRID(u1)"), "Scgtarir_add", "ZQUser"},
    };
    for (const auto& c : cases) {
        // The group and the user u1 stand in the file ahead of the relation in every case, so both
        // ends are known when it is reached.
        const ZQRC rc = import(tagFile({object("RZTSCGRP", {"NAME(G1)"}), object("RZTUSER", {"USRID(u1)"}), c.rel}));
        expectUnhandledTarget(rc, c.method, "SecurityGroup", c.target);
    }
}

}  // namespace
