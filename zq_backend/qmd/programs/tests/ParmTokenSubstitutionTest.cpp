// The substitution of parameter tokens: a table of texts and what they
// become for a run of the step "child" in edition 17 whose parent is the
// step "parent" in edition 9, the stop at a failing value, and the runs
// that cannot start.
#include <gmock/gmock.h>

#include "failingmutex.h"
#include "qmdfailure.h"
#include "tokentesting.h"

namespace {

using progtest::text;

// Runs token substitutions for a child step and its parent, first from a table of texts and then
// through the calls that expand one parameter or the whole list. The text is returned and the code
// goes into an argument, so the tests check both: a failure can leave an empty text or the part
// finished before it. A program instance has to be built on the child before anything can be
// substituted. The last test also swaps the static mutex in DIRBase, which other calls share, and
// has to put it back.
struct Case {
    const char* text;
    const char* delimiter;
    const char* expected;
};

class ParmTokenSubstitution : public tokentest::RunWorld, public testing::WithParamInterface<Case> {};

// The text under test is handed over directly, so the stored parameter "x" plays no part. The
// delimiter is set on the program and not passed to the substitution.
TEST_P(ParmTokenSubstitution, ReplacesProgramTokensThenTheStepsOwn) {
    auto prog = program<AggreFunc>(*child, PROG_EXE, GetParam().delimiter, {{"x"}});
    ZQRC rc;
    EXPECT_EQ(substitute(*prog, GetParam().text, *child, parent.get(), rc), GetParam().expected);
    EXPECT_EQ(rc, 0) << progtest::everything(rc);
}

// An unknown token text is kept whole, and a token inside it is then expanded behind it: "&A&TDB"
// stays and "TGTDB" follows. The same happens under ",", where the first token text is "TDB
// &TUID", so "tuser" lands at the end. PARENT.BE gives the child's edition 17, not the parent's 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParmTokenSubstitution,
    testing::Values(Case{"no token here", " ", "no token here"}, Case{"&TDB", " ", "TGTDB"},
                    Case{"&PARENT.STEPNAME", " ", "parent"},
                    // lower case and unknown names stay as written
                    Case{"&tdb &NOSUCH", " ", "&tdb &NOSUCH"}, Case{"&TDB &TUID", " ", "TGTDB tuser"},
                    Case{"&TDB,&TUID", " ", "TGTDB,tuser"}, Case{"'&TDB'", " ", "'TGTDB'"},
                    // under "," a blank runs on inside the token text
                    Case{"&TDB &TUID", ",", "&TDB &TUIDtuser"}, Case{"&TDB,&TUID", ",", "TGTDB,tuser"},
                    // "&" before a blank or at the end stays
                    Case{"a & b", " ", "a & b"}, Case{"end&", " ", "end&"},
                    // the step's own token comes last
                    Case{"&cur_edtn", " ", "17"}, Case{"&BE=&PARENT.BE", " ", "17=17"},
                    // "&" inside a token text starts a token of its own
                    Case{"&A&TDB", " ", "&A&TDBTGTDB"}, Case{"x=&NSIR;y", " ", "x=1;y"},
                    Case{"(&TDB)", " ", "(TGTDB)"}, Case{"&TDB)", " ", "TGTDB)"}));

class ParmTokenSubstitutionRuns : public tokentest::RunWorld {};

// Neither the comma before the failing token nor anything behind it is returned: the first two
// tokens give "child,1" and the work ends there.
TEST_F(ParmTokenSubstitutionRuns, AGetterFailingOnTheThirdTokenEndsWithTheTextBeforeIt) {
    auto prog = program<AggreFunc>(*child, PROG_EXE, " ", {{"x"}});
    ZQRC rc;
    // The parent has no target resource: its connect string fails.
    EXPECT_EQ(substitute(*prog, "&BVNAME,&NSIR,&PARENT.TCONNECT,&SDB", *child, parent.get(), rc), "child,1");
    EXPECT_EQ(rc, qmd::kNoTargetSource);
    EXPECT_THAT(text(rc.GetComment()), testing::HasSubstr("UDPInstance::replaceUDPTokens"));
}

TEST_F(ParmTokenSubstitutionRuns, TheUnsetIdsLoadNoParentAndAnUnknownIdFails) {
    auto prog = program<AggreFunc>(*child, PROG_EXE, " ", {{"x"}});
    ZQSTRING data("&PARENT.STEPNAME=&BVNAME");
    // Both values count as no parent. The parent token then becomes an empty text and the code
    // stays 0, which leaves "=child".
    for (const char* none : {"0000000000", "XXXXXXXXXX"}) {
        DIRId id;
        id.setValue(none);
        ZQRC rc;
        EXPECT_EQ(text(prog->getTokenizedParm(data, child.get(), runTs, 17, id, 0, rc)), "=child");
        EXPECT_EQ(rc, 0);
    }
    // An id that is set but not stored fails the whole call, so even the "=child" part is missing.
    DIRId unknown;
    unknown.setValue("Z999999999");
    ZQRC rc;
    EXPECT_EQ(text(prog->getTokenizedParm(data, child.get(), runTs, 17, unknown, 3, rc)), "");
    EXPECT_EQ(rc, qmd::kNotFound);
}

TEST_F(ParmTokenSubstitutionRuns, AnInstanceOrStepNotStoredGives3104AndNoText) {
    auto prog = program<AggreFunc>(*child, PROG_EXE, " ", {{"&TDB"}});
    AggreFunc never;
    BusinessView unsaved;
    ZQRC rc;
    EXPECT_EQ(text(never.getTokenizedParms(child.get(), runTs, 17, rc)), "");
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(prog->getTokenizedParms(nullptr, runTs, 17, rc)), "");
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(prog->getTokenizedParms(&unsaved, runTs, 17, rc)), "");
    EXPECT_EQ(rc, qmd::kNotStored);
    ZQSTRING data("&TDB");
    EXPECT_EQ(text(never.getTokenizedParm(data, child.get(), runTs, 17, DIRId(), 0, rc)), "");
    EXPECT_EQ(rc, qmd::kNotStored);
    // The same rc still holds the earlier failure; a call that succeeds sets it back to 0.
    EXPECT_EQ(text(prog->getTokenizedParms(child.get(), runTs, 17, rc)), "TGTDB");
    EXPECT_EQ(rc, 0);
}

TEST_F(ParmTokenSubstitutionRuns, AnInstanceWhoseStepCannotBeReachedGives3104) {
    auto prog = program<AggreFunc>(*child, PROG_EXE, " ", {{"&TDB"}});
    // The link row is deleted behind the objects' backs and the instance is loaded afresh, so
    // nothing leads to its own step any more. The step passed in by the caller does not stand in
    // for it.
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") + " WHERE relation_name = 'BV_TO_AggregFunc'"), 0);
    AggreFunc reloaded;
    DIRId id = prog->getDIRId();
    ASSERT_EQ(reloaded.retrieveId(id), 0);
    ZQRC rc;
    EXPECT_EQ(text(reloaded.getTokenizedParms(child.get(), runTs, 17, rc)), "");
    EXPECT_EQ(rc, qmd::kNotStored);
}

// A substitution reads the step, the definition and its type once; the
// next substitution of the same instance reads them again.
TEST_F(ParmTokenSubstitutionRuns, EachSubstitutionReadsTheRelationsAgain) {
    auto prog = program<AggreFunc>(*child, PROG_EXE, " ", {{"&TDB"}, {"&TUID"}, {"&BVNAME"}});
    ZQRC rc;
    EXPECT_EQ(text(prog->getTokenizedParms(child.get(), runTs, 17, rc)), "TGTDB tuser child");
    EXPECT_EQ(rc, 0) << progtest::everything(rc);

    // Only the definition gets a new type and the instance is left alone. A delimiter remembered
    // from the first call would still join the values with blanks.
    types.push_back(type("comma type", PROG_EXE, ","));
    ASSERT_EQ(definitions.back()->setProgTypeObj(types.back().get()), 0);
    EXPECT_EQ(text(prog->getTokenizedParms(child.get(), runTs, 17, rc)), "TGTDB,tuser,child");
    EXPECT_EQ(rc, 0) << progtest::everything(rc);

    // The instance has just been used with success, so a step kept from those calls would hide the
    // missing row.
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") + " WHERE relation_name = 'BV_TO_AggregFunc'"), 0);
    EXPECT_EQ(text(prog->getTokenizedParms(child.get(), runTs, 17, rc)), "");
    EXPECT_EQ(rc, qmd::kNotStored);
}

TEST_F(ParmTokenSubstitutionRuns, WithoutTheLockNeitherWrapperSubstitutes) {
    auto prog = program<AggreFunc>(*child, PROG_EXE, " ", {{"&TDB"}});
    ProgParm parm;
    // The parameter is loaded while the normal mutex is still in place, which leaves the two
    // wrappers as the only calls made under the failing one.
    ASSERT_EQ(parm.listFirstByRef(prog.get()), 0);
    zqtest::FailingMutexFactory factory;
    ZQabsMutexSemaphore* failing = factory.CreateMutexSemaphore(ZQSTRING());
    factory.failing = true;
    // No ASSERT stands between the two swaps, because it would leave the test with the failing
    // mutex still installed for later tests. Texts and codes are collected first and judged
    // afterwards. The second swap also puts the failing mutex back into the local pointer, so the
    // delete frees the right one.
    std::swap(DIRBase::semaphore, failing);
    ZQRC whole;
    const std::string parms = text(prog->sync_getTokenizedParms(child.get(), runTs, 17, DIRId(), 0, whole));
    ZQRC one;
    const std::string value = text(parm.sync_getTokenizedParmData(prog.get(), child.get(), runTs, 17, DIRId(), 0, one));
    std::swap(DIRBase::semaphore, failing);
    delete failing;
    EXPECT_EQ(parms, "");
    EXPECT_EQ(whole, zqcode::kMutexNotCreated);
    EXPECT_THAT(text(whole.GetComment()), testing::HasSubstr("UDPInstance::sync_getTokenizedParms - Acquire"));
    EXPECT_EQ(value, "");
    EXPECT_EQ(one, zqcode::kMutexNotCreated);
    EXPECT_THAT(text(one.GetComment()), testing::HasSubstr("ProgParm::sync_getTokenizedParmData - Acquire"));
    // With the normal mutex back the same two calls succeed, so the lock alone caused the failures
    // above.
    ZQRC held;
    EXPECT_EQ(text(prog->sync_getTokenizedParms(child.get(), runTs, 17, DIRId(), 0, held)), "TGTDB");
    EXPECT_EQ(text(parm.sync_getTokenizedParmData(prog.get(), child.get(), runTs, 17, DIRId(), 0, held)), "TGTDB");
}

}  // namespace
