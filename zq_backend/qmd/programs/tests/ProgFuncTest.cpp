// Program definitions: the text limits, the relations and their refusals,
// create, deletion with the in-use rule, the check of the relations and the
// look-ups.
#include <functional>
#include <string>

#include "AggreFunc.h"
#include "TrigFunc.h"
#include "progtesting.h"
#include "qmdfailure.h"

namespace {

using progtest::idOf;
using progtest::text;

// Checks that program definitions keep their rules both in the object and in the tables. Text
// setters work on a definition that is not stored yet, while groups, sites and parameters can be
// attached only after it has been stored, which makeDefinition does. Most tests then count the
// rows themselves instead of relying on the return code. Where several tables change together,
// db.refuseLinks makes the relation rows fail, to show that the rest of the change does not stay
// behind.
class ProgFuncStore : public progtest::ProgramDatabase {
protected:
    // Owns the types made inside a loop, so they outlive the round that made them.
    std::vector<std::unique_ptr<ProgType>> types;
};

TEST(ProgFuncTexts, EachSetterTakesItsLimitAndRefusesOneMoreKeepingTheOldValue) {
    struct Case {
        const char* column;
        std::size_t limit;
        // std::function lets a pointer to a member be called like a plain function with the
        // program as its first argument, so one loop serves all four columns.
        std::function<ZQRC(ProgFunc&, const ZQSTRING&)> set;
        std::function<ZQSTRING(const ProgFunc&)> get;
    };
    const Case cases[] = {
        {"funcName", 80, &ProgFunc::setFuncName, &ProgFunc::getFuncName},
        {"contact", 64, &ProgFunc::setContact, &ProgFunc::getContact},
        {"VBForm", 50, &ProgFunc::setVBForm, &ProgFunc::getVBForm},
        {"programName", 240, &ProgFunc::setProgramName, &ProgFunc::getProgramName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        ProgFunc program;
        // This letter takes two bytes in UTF-8. For funcName the 80 characters would be 160 bytes,
        // and a limit counted in bytes would refuse them.
        const ZQSTRING longest(std::u16string(c.limit, u'\u00e9'));  // characters, not bytes
        ASSERT_EQ(c.set(program, longest), 0);
        // One character over the limit, 81 for funcName. The refused text must not be cut to fit:
        // the getter below still gives the longest valid one.
        const ZQRC rc = c.set(program, ZQSTRING(std::string(c.limit + 1, 'x')));
        EXPECT_EQ(rc, qmd::kTooLong);
        EXPECT_EQ(text(rc.token(0)), c.column);
        EXPECT_EQ(text(rc.token(1)), "ProgFunc");
        EXPECT_EQ(c.get(program), longest);
    }
}

TEST_F(ProgFuncStore, ADefinitionNeverStoredIsRefusedWhereAStoredOneIsNeeded) {
    ProgFunc program;
    ASSERT_EQ(program.setName("unstored"), 0);
    auto g = group("group");
    auto s = site("site", OS_LINUX);
    ZQRC rc = program.setUDPGrouping(g.get());
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.token(0)), " ProgFunc");
    EXPECT_EQ(text(rc.token(1)), "unstored");
    rc = program.insertAgentSite(s.get());
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.token(0)), "ProgFunc");
    EXPECT_EQ(program.setProgParmList(parmList({1})), qmd::kNotStored);
    EXPECT_EQ(program.isInUse(), qmd::kNotStored);
    // Getters that return a value report the failure through rc and give a neutral result: null,
    // PROG_NOTSET or an empty text.
    EXPECT_EQ(program.getUDPGrouping(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(program.getProgType(rc), PROG_NOTSET);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(program.getDelimiter(rc), ZQSTRING());
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(program.setFuncName("still"), 0);
    // None of the refused calls may leave a relation row behind.
    EXPECT_EQ(count("relationship"), 0);
}

TEST_F(ProgFuncStore, CreateAlwaysDrawsANewIdAndMarksTheRowAsADefinition) {
    ProgFunc first, second;
    makeDefinition(first, "first");
    ASSERT_EQ(second.setName("second"), 0);
    DIRId reused = first.getDIRId();
    ASSERT_EQ(second.create(false), 0);  // no way to keep an id: always a new one
    EXPECT_NE(idOf(second), std::string(reused.getValue()));
    // This key marks a definition. A program instance has a longer one, such as
    // "S000000001AggreFunc", and the lists and look-ups tell the two apart.
    EXPECT_EQ(text(second.getUniqueKey()), "ProgFunc");
    // Names are unique among definitions, so a new id does not help a second "first".
    ProgFunc same;
    ASSERT_EQ(same.setName("first"), 0);
    EXPECT_EQ(same.create(true), qmd::kDuplicateName);
}

TEST_F(ProgFuncStore, GroupAndTypeReplaceTheOldOneWhileSitesAreKeptOnce) {
    ProgFunc program;
    makeDefinition(program, "program");
    auto g1 = group("g1"), g2 = group("g2");
    UDPGrouping unstored;
    // An unstored group is treated like a missing object and gives kNullObject. kNotStored is kept
    // for the case where the definition itself is not stored.
    ZQRC rc = program.setUDPGrouping(&unstored);
    EXPECT_EQ(rc, qmd::kNullObject);
    EXPECT_EQ(text(rc.token(0)), "ProgFunc");
    EXPECT_EQ(text(rc.token(1)), "setUDPGrouping");
    ASSERT_EQ(program.setUDPGrouping(g1.get()), 0);
    ASSERT_EQ(program.setUDPGrouping(g2.get()), 0);
    // One link in all and one link to g2 together prove that the link to g1 is gone, not merely
    // joined by a second.
    EXPECT_EQ(links("UDP_TO_Grouping", idOf(program)), 1);
    EXPECT_EQ(links("UDP_TO_Grouping", idOf(program), idOf(*g2)), 1);
    UDPGrouping* held = program.getUDPGrouping(rc);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(text(held->getName()), "g2");

    auto t1 = type("t1", 1, ";"), t2 = type("t2", 2, "|");
    ASSERT_EQ(program.setProgTypeObj(t1.get()), 0);
    ASSERT_EQ(program.setProgTypeObj(t2.get()), 0);
    EXPECT_EQ(links("UDP_TO_ProgType", idOf(program)), 1);
    // The second type was made with kind 2, which reads back as PROG_EXE. Kind and delimiter both
    // come from it, so nothing of t1 is left.
    EXPECT_EQ(program.getProgType(rc), PROG_EXE);
    EXPECT_EQ(program.getDelimiter(rc), ZQSTRING("|"));

    auto s = site("site", OS_LINUX), other = site("other", OS_LINUX);
    ASSERT_EQ(program.insertAgentSite(s.get()), 0);
    // A repeated site is refused with a code of its own and the link count stays 1, unlike group
    // and type, where a new one takes the place of the old.
    EXPECT_EQ(program.insertAgentSite(s.get()), qmd::kDuplicateTarget);
    EXPECT_EQ(links("UDP_TO_AgentSite", idOf(program)), 1);
    // Removing a site that is not linked is no failure, so a caller need not look first.
    EXPECT_EQ(program.removeAgentSite(other.get()), 0);
    EXPECT_EQ(program.removeAgentSite(s.get()), 0);
    EXPECT_EQ(links("UDP_TO_AgentSite", idOf(program)), 0);
    EXPECT_EQ(program.insertStoreProcIR(nullptr), qmd::kNullObject);
}

TEST_F(ProgFuncStore, WithoutATypeTheKindIs3784AndTheDelimiter3104) {
    ProgFunc program;
    makeDefinition(program, "untyped");
    ZQRC rc;
    EXPECT_EQ(program.getProgType(rc), PROG_NOTSET);
    EXPECT_EQ(rc, qmd::kNoProgramType);
    EXPECT_EQ(program.getDelimiter(rc), ZQSTRING());
    EXPECT_EQ(rc, qmd::kNotStored);
    // Here a missing type is no error: the pointer is null and the code is 0. A caller has to test
    // the pointer, while the two getters above report the lack through rc.
    EXPECT_EQ(program.getProgTypeObj(rc), nullptr);
    EXPECT_EQ(rc, 0);
}

TEST_F(ProgFuncStore, ValidateRelationshipsChecksInItsOrder) {
    struct Case {
        const char* label;
        int kind;  // -1: no type
        const char* programName;
        const char* funcName;
        std::initializer_list<int> orderNos;
        bool source;
        int code;
    };
    // A failing row breaks one rule only, so the code shows which check caught it. A function name
    // of one blank counts as empty: kind 0 is refused with it, while kind 2 passes with no
    // function at all. Sources are refused for kind 2 and accepted for kind 4.
    const Case cases[] = {
        {"no program name", 2, "", "f", {}, false, qmd::kNoProgramName},
        {"no type", -1, "prog", "f", {}, false, qmd::kNoProgramType},
        {"entry point without function", 0, "prog", " ", {}, false, qmd::kNoFunctionName},
        {"program without function", 2, "prog", "", {}, false, 0},
        {"first order number repeated", 2, "prog", "", {1, 1, 2}, false, qmd::kParmOrderRepeated},
        // Repeated further on: the program would get two parameters in an
        // order the database picks.
        {"later order number repeated", 2, "prog", "", {1, 2, 2}, false,
         qmd::kParmOrderRepeated},
        {"ordered parameters", 0, "prog", "entry", {1, 2, 3}, false, 0},
        {"sources of a program", 2, "prog", "", {}, true, qmd::kSourcesNotStoredProc},
        {"sources of a stored procedure", 4, "prog", "", {}, true, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProgFunc program;
        // The running number keeps the names apart, because a second definition with the same name
        // could not be stored.
        makeDefinition(program, ("definition " + std::to_string(++n)).c_str());
        ASSERT_EQ(program.setProgramName(c.programName), 0);
        ASSERT_EQ(program.setFuncName(c.funcName), 0);
        if (c.kind >= 0) {
            types.push_back(type(("type " + std::to_string(n)).c_str(), c.kind));
            ASSERT_EQ(program.setProgTypeObj(types.back().get()), 0);
        }
        // Cases without order numbers skip the call and keep a definition that was given no
        // parameter list.
        if (c.orderNos.size() != 0) {
            ASSERT_EQ(program.setProgParmList(parmList(c.orderNos)), 0);
        }
        // The link leads to an unset id, so there is no resource behind it; the relation row is
        // enough for the check to see a source.
        if (c.source) relate("UDP_TO_IR", program.getDIRId(), DIRId());
        const ZQRC rc = program.validateRelationships();
        EXPECT_EQ(rc, c.code) << progtest::everything(rc);
        // The first token is the definition's name in the other failures, but this is not expected
        // when the program name is missing.
        if (c.code != 0 && c.code != qmd::kNoProgramName) {
            EXPECT_EQ(text(rc.token(0)), text(program.getName()));
        }
    }
}

TEST_F(ProgFuncStore, ReplacingTheParametersIsAllOrNothing) {
    ProgFunc program;
    makeDefinition(program, "program");
    ASSERT_EQ(program.setProgParmList(parmList({1, 2, 3})), 0);
    ASSERT_EQ(linksOf(program), 3);
    // The list replaces the old one instead of adding to it. Three parameters become two, and the
    // count of progparm shows that the old rows were deleted, not just unlinked.
    ASSERT_EQ(program.setProgParmList(parmList({5, 6})), 0);
    EXPECT_EQ(linksOf(program), 2);
    EXPECT_EQ(count("progparm"), 2);

    // The new links are refused: the old parameters stay as they were.
    ASSERT_EQ(db.refuseLinks("INSERT", "source_rztid", "progfunc2", "program"), 0);
    EXPECT_NE(program.setProgParmList(parmList({7})), 0);
    EXPECT_EQ(linksOf(program), 2);
    EXPECT_EQ(count("progparm", "WHERE orderNo IN (5, 6)"), 2);

    // The refusal has not been lifted, but it concerns inserts only, and an empty list needs none.
    ASSERT_EQ(program.setProgParmList(parmList({})), 0);  // an empty list deletes them all
    EXPECT_EQ(linksOf(program), 0);
    EXPECT_EQ(count("progparm"), 0);
}

TEST_F(ProgFuncStore, DestroyIdRefusesADefinitionInUseAndOtherwiseDeletesAllOfIt) {
    ProgFunc used, triggered, unused;
    makeDefinition(used, "used");
    makeDefinition(triggered, "triggered");
    makeDefinition(unused, "unused");
    // The definition is the target of these two relations. The source is an unset id, so no
    // program instance exists: the relation row alone makes the definition count as in use.
    relate("UDP_TO_AggreFuncs", DIRId(), used.getDIRId());
    relate("UDP_TO_TrigFuncs", DIRId(), triggered.getDIRId());
    DIRId usedId = used.getDIRId(), triggeredId = triggered.getDIRId(), unusedId = unused.getDIRId();
    ZQRC rc = ProgFunc::destroyId(usedId, true);
    EXPECT_EQ(rc, qmd::kDefinitionHasStepPrograms);
    EXPECT_NE(text(rc.GetComment()).find("ProgFunc::destroyId"), std::string::npos);
    EXPECT_EQ(ProgFunc::destroyId(triggeredId, true), qmd::kDefinitionHasTrigPrograms);
    // The two refused deletions have touched nothing, so all three rows are still there.
    EXPECT_EQ(count("progfunc2"), 3);

    auto s = site("site", OS_LINUX);
    ASSERT_EQ(unused.insertAgentSite(s.get()), 0);
    ASSERT_EQ(unused.setProgParmList(parmList({1, 2})), 0);
    ASSERT_EQ(ProgFunc::destroyId(unusedId, true), 0);
    // The definition's own row is looked up by id because two others remain. The parameters and
    // site links can be counted without an id, since only this definition had any.
    EXPECT_EQ(count("progfunc2", "WHERE rztid = '" + idOf(unused) + "'"), 0);
    EXPECT_EQ(count("progparm"), 0);
    EXPECT_EQ(links("UDP_TO_AgentSite"), 0);
    EXPECT_EQ(linksOf(unused), 0);

    rc = ProgFunc::destroyId(unusedId, true);  // gone: the load fails
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_NE(text(rc.GetComment()).find("ProgFunc::destroyId"), std::string::npos);
    // With false the in-use rule is not applied, so the row that was refused above now goes. Its
    // relation row stays behind, and clearing it is left to the caller.
    EXPECT_EQ(ProgFunc::destroyId(usedId, false), 0);  // the row alone, no check
    EXPECT_EQ(links("UDP_TO_AggreFuncs"), 1);
    // Without the check nothing is loaded first, so a missing row passes here, while the same
    // situation with true gives kNotFound.
    EXPECT_EQ(ProgFunc::destroyId(usedId, false), 0);  // no row is no failure
}

TEST_F(ProgFuncStore, DestroyIdIsAllOrNothing) {
    ProgFunc program;
    makeDefinition(program, "program");
    ASSERT_EQ(program.setProgParmList(parmList({1, 2})), 0);
    auto s = site("site", OS_LINUX);
    ASSERT_EQ(program.insertAgentSite(s.get()), 0);
    // The relation rows cannot go: neither do the parameters nor the row.
    ASSERT_EQ(db.refuseLinks("DELETE", "source_rztid", "progfunc2", "program"), 0);
    DIRId id = program.getDIRId();
    EXPECT_NE(ProgFunc::destroyId(id, true), 0);
    EXPECT_EQ(count("progparm"), 2);
    EXPECT_EQ(linksOf(program), 2);
    EXPECT_EQ(count("progfunc2"), 1);
}

TEST_F(ProgFuncStore, LookUpsFindDefinitionsOnly) {
    ProgFunc program;
    makeDefinition(program, "program");
    ASSERT_EQ(program.setProgramName("run.exe"), 0);
    ASSERT_EQ(program.setBeanClassName("bean.Class"), 0);
    // The setters change the object alone, and the look-ups below read the table, so the new
    // values have to be written first.
    ASSERT_EQ(program.update(), 0);
    // The row has a name, a program name and a bean class that would match the look-ups below. Its
    // key is that of an instance, and this is what has to keep it out of all three.
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("progfunc2") +
                      " (rztid, updated_by, update_ts, name, short_description, programName,"
                      " funcName, uniqueKey, contact, userid, VBForm, JQZDefined, beanClassName)"
                      " VALUES ('I000000001', 'u', CURRENT_TIMESTAMP, 'instance', '', 'inst.exe',"
                      " '', 'S000000001AggreFunc', '', '', '', 0, 'inst.Bean')"),
              0);
    ProgFunc found;
    ASSERT_EQ(found.retrieve("program"), 0);
    EXPECT_EQ(idOf(found), idOf(program));
    EXPECT_EQ(found.isValid(), 1);
    ProgFunc byProgram, byBean;
    ASSERT_EQ(byProgram.retrieveByProgramName("run.exe"), 0);
    ASSERT_EQ(byBean.retrieveByBeanClassName("bean.Class"), 0);
    EXPECT_EQ(idOf(byProgram), idOf(program));
    EXPECT_EQ(idOf(byBean), idOf(program));

    ProgFunc none;
    ZQRC rc = none.retrieve("instance");  // a program instance is no definition
    EXPECT_EQ(rc, qmd::kNotFound);
    // The second token carries the name that was asked for, so the message can say what was not
    // found.
    EXPECT_EQ(text(rc.token(1)), "instance");
    EXPECT_EQ(none.retrieveByProgramName("inst.exe"), qmd::kNotFound);
    EXPECT_EQ(none.retrieveByBeanClassName("inst.Bean"), qmd::kNotFound);
    // After three failed look-ups the object still does not pass for a loaded definition.
    EXPECT_EQ(none.isValid(), 0);
}

TEST_F(ProgFuncStore, LoadedByKind) {
    ProgFunc program;
    makeDefinition(program, "program");
    DIRId id = program.getDIRId();
    ZQRC rc;
    // The caller owns the object that comes back, so it goes straight into a unique_ptr. The kind
    // decides which class is made, and since the result is a plain DIRBase pointer, the cast below
    // checks that it really is a ProgFunc.
    std::unique_ptr<DIRBase> loaded(DIRBase::retrieveIdBase(id, DIRBase::ProgFuncType, rc));
    ASSERT_EQ(rc, 0);
    ASSERT_NE(dynamic_cast<ProgFunc*>(loaded.get()), nullptr);
    EXPECT_EQ(text(loaded->getName()), "program");
}

}  // namespace
