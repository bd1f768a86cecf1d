// The relationship check that the import runs on a source or target: the
// kinds of its security groups against its warehouse flag, and its programs.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "ProgFunc.h"
#include "ProgType.h"
#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::idOf;
using drtest::text;

using InformationResourceRelationCheck = DRDatabase;

TEST_F(InformationResourceRelationCheck, TheKindsOfGroupsMustFitTheWarehouseFlag) {
    auto g = group("G");
    // Having both kinds of group is refused whatever the flag says, which is why BOTHSRC with 0
    // and BOTHTGT with 1 share a code. With one kind only, a source (0) may have source groups and
    // a warehouse target (1) target groups; the opposite pairings each have their own code.
    const struct {
        const char* name;
        int isWarehouse;
        bool sourceGroup, targetGroup;
        int code;
    } cases[] = {
        {"BOTHSRC", 0, true, true, qmd::kSourceAndTargetGroups},
        {"BOTHTGT", 1, true, true, qmd::kSourceAndTargetGroups},
        {"TGTREAD", 1, true, false, qmd::kTargetWithSourceGroups},
        {"SRCWRITE", 0, false, true, qmd::kSourceWithTargetGroups},
        {"SRCREAD", 0, true, false, 0},
        {"TGTWRITE", 1, false, true, 0},
        {"NOTHING", 0, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ir = owner(c.name, IR_DBTYPE_KVT_FAMILY, c.isWarehouse);
        DataResource table;
        // Each definition gets a table, also the one without groups, so NOTHING shows that a table
        // with no group at all still passes.
        makeTable(*ir, table, "S.T");
        if (c.sourceGroup) {
            ASSERT_EQ(ir->addSourceSecurityGroup(g.get()), 0);
        }
        if (c.targetGroup) {
            ASSERT_EQ(ir->addTargetSecurityGroup(g.get()), 0);
        }
        const ZQRC rc = ir->validateRelationships();
        EXPECT_EQ(rc, c.code);
        // The remaining checks read the details of a failure, which a passing case does not have.
        if (c.code == 0) continue;
        EXPECT_EQ(text(rc.GetMethodName()), "InformationResource::validateRelationships");
        EXPECT_EQ(text(rc.GetExecutableName()), "DODIZA");
        EXPECT_EQ(text(rc.token(0)), c.name);
    }
}

TEST_F(InformationResourceRelationCheck, OnlyTransformersMayBeLinkedPrograms) {
    auto target = owner("TGT", IR_DBTYPE_KVT_FAMILY, 1);
    ProgType transformers, commands;
    // The program number decides: types with 4 are accepted as linked programs, and the type with
    // 1 is refused.
    for (auto [type, name, kind] : {std::tuple{&transformers, "transformers", 4}, {&commands, "commands", 1}}) {
        ASSERT_EQ(type->setName(name), 0);
        ASSERT_EQ(type->setProgNum(kind), 0);
        ASSERT_EQ(type->create(1), 0);
    }
    // The types are created before the programs, and each program is created before its type is
    // set, so both ends of that relation are stored when it is made.
    ProgFunc clean, other;
    for (auto [program, name, type] : {std::tuple{&clean, "A CLEAN", &transformers}, {&other, "B OTHER", &commands}}) {
        ASSERT_EQ(program->setName(name), 0);
        ASSERT_EQ(program->create(1), 0);
        ASSERT_EQ(program->setProgTypeObj(type), 0);
    }
    relate("UDP_TO_IR", idOf(clean), idOf(*target));
    EXPECT_EQ(target->validateRelationships(), 0);
    // The accepted program stays linked, so one unsuitable program among several is enough to fail
    // the check. Token 0 names the definition and not the program.
    relate("UDP_TO_IR", idOf(other), idOf(*target));
    const ZQRC rc = target->validateRelationships();
    EXPECT_EQ(rc, qmd::kSourcesNotStoredProc);
    EXPECT_EQ(text(rc.token(0)), "TGT");
}

TEST_F(InformationResourceRelationCheck, ProgramListsOfADefinitionAndAnAgentSite) {
    auto a = owner("A", IR_DBTYPE_KVT_FAMILY);
    auto b = owner("B", IR_DBTYPE_KVT_FAMILY);
    auto c = owner("C", IR_DBTYPE_KVT_FAMILY);
    ProgFunc program;
    ASSERT_EQ(program.setName("P"), 0);
    ASSERT_EQ(program.create(1), 0);
    // C is linked before A, yet the list gives "AC", so the order comes from the names and not
    // from the links. B has only the agent site and must not appear here.
    relate("UDP_TO_IR", idOf(program), idOf(*c));
    relate("UDP_TO_IR", idOf(program), idOf(*a));
    auto s = site("SITE");
    ASSERT_EQ(b->addAgentSite(s.get()), 0);
    InformationResource ir;
    std::string seen;
    ZQRC rc;
    // The list is walked until a call returns something other than 0. kNotFound is the normal end,
    // so the loop's last code has to be looked at to tell the end from a real failure.
    for (rc = ir.listFirstByProgFunc(&program); rc == 0; rc = ir.listNext()) seen += text(ir.getName());
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(seen, "AC");
    seen.clear();
    for (rc = ir.listFirstByAgent(s.get()); rc == 0; rc = ir.listNext()) seen += text(ir.getName());
    EXPECT_EQ(seen, "B");
    // A null program or site counts as not stored here, unlike the calls that add links, which
    // answer kNullObject. The reported class name is also spelled differently, "InformationResrc".
    rc = ir.listFirstByProgFunc(nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "InformationResrc::listFirstByProgFunc");
    EXPECT_EQ(ir.listFirstByAgent(nullptr), qmd::kNotStored);
    ProgFunc unlinked;
    ASSERT_EQ(unlinked.setName("Q"), 0);
    ASSERT_EQ(unlinked.create(1), 0);
    // A stored program without links gives kNotFound on the first call, the same code that ends a
    // list, so an empty list needs no special handling.
    EXPECT_EQ(ir.listFirstByProgFunc(&unlinked), qmd::kNotFound);
}

}  // namespace
