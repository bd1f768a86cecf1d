// The copy core of a step, the step's own create statement and its
// program-definition id.
#include <gtest/gtest.h>

#include "copytesting.h"

namespace {

using steptest::idFrom;
using steptest::idOf;
using steptest::text;

class StepCopyCore : public steptest::StepCopyDatabase {};

TEST_F(StepCopyCore, TheOwnCreateStatementIsTheStoredOneUnlessGenerated) {
    auto ir = warehouse("tgt", "TGTDB", "host");
    auto target = tableWith(*ir, "T.OUT", {"C1"});
    auto bv = step("writer");
    this->target(*bv, *target);
    ASSERT_EQ(bv->setAutoGenCreateStmt(0), 0);
    bv->setCreateStmt("CREATE TABLE STORED (X INT)");
    ASSERT_EQ(bv->update(), 0);

    BusinessView read;
    ASSERT_EQ(read.retrieve("writer"), 0);
    ZQRC rc;
    EXPECT_EQ(text(read.getCreateStmtBVOnly(rc)), "CREATE TABLE STORED (X INT)");
    EXPECT_EQ(rc, 0);

    // A step that generates it: the target's statement, in memory only.
    ASSERT_EQ(read.setAutoGenCreateStmt(1), 0);
    const std::string generated = text(target->genAutoCreateStmt(rc));
    ASSERT_EQ(rc, 0);
    ASSERT_NE(generated.find("OUT"), std::string::npos);
    EXPECT_EQ(text(read.getCreateStmtBVOnly(rc)), generated);
    EXPECT_EQ(rc, 0);
    BusinessView again;
    ASSERT_EQ(again.retrieve("writer"), 0);
    ASSERT_EQ(again.setAutoGenCreateStmt(0), 0);
    EXPECT_EQ(text(again.getCreateStmtBVOnly(rc)), "CREATE TABLE STORED (X INT)") << "nothing was written";
}

TEST_F(StepCopyCore, AFailedGenerationKeepsTheStoredText) {
    auto ir = warehouse("tgt", "TGTDB", "host");
    auto target = tableWith(*ir, "T.BAD\tNAME", {"C1"});
    auto bv = step("writer");
    this->target(*bv, *target);
    bv->setCreateStmt("CREATE TABLE STORED (X INT)");
    ASSERT_EQ(bv->setAutoGenCreateStmt(1), 0);
    ZQRC rc;
    EXPECT_EQ(text(bv->getCreateStmtBVOnly(rc)), "CREATE TABLE STORED (X INT)");
    EXPECT_EQ(rc, qmd::kNameRefused);
}

TEST_F(StepCopyCore, TheProgramIdIsSetInMemoryOnly) {
    auto bv = step("program step");
    DIRId definition = idFrom("0000004711");
    ASSERT_EQ(bv->setProgFuncId(definition), 0);
    EXPECT_EQ(text(bv->getProgFuncId().toString()), "0000004711");
    EXPECT_NE(stepColumn(*bv, "ProgFuncId"), "0000004711");
}

}  // namespace
