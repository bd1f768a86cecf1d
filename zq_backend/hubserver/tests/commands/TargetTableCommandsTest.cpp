// The target table commands: the statements each takes from the metadata
// library and sends (create with its unique index, drop, alter of a step
// and of a table by id, the requester's DDL unchanged), their build
// failures, and through our agent on a scratch target database of the back
// end under test a target table created with its index, altered, given a
// view by DDL and dropped, the texts reaching the agent byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Attribute.h"
#include "ZQAlterBusinessViewCommand.h"
#include "ZQAlterTableCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQCreateBusinessViewCommand.h"
#include "ZQDeleteBusinessViewCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQExecDDLCommand.h"
#include "ZQRollbackWorkCommand.h"
#include "commandcodes.h"
#include "commandtesting.h"
#include "loopbackports.h"
#include "qmdfailure.h"
#include "servercodes.h"

namespace {

using commandtest::AddressAgent;
using Kind = ScratchAgentDatabases::Kind;

class TargetTableCommands : public commandtest::TargetStepDatabase {
protected:
    // The request the command would send, once built from TSTEP.
    const ZQAgentMessage& request(ZQabsCommand& command) {
        EXPECT_EQ(command.Build(tstep.get(), &tstepEdition), 0) << command.GetTypeName().toAscii();
        EXPECT_EQ(command.FormatMessage(there, server->queue), 0);
        return command.GetAgentMessage();
    }
    // Makes column C (seq. 3) of T an addition since the table was created.
    void addColumnC() {
        Attribute column;
        ASSERT_EQ(column.setName("C"), 0);
        ASSERT_EQ(column.setNativeDataType("INTEGER"), 0);
        ASSERT_EQ(column.setIsNull(1), 0);
        ASSERT_EQ(column.setSeqNo(3), 0);
        ZQLIST<Attribute*> list;
        list.append(&column);
        ASSERT_EQ(targetTable->createAttributes(&list), 0);
        ASSERT_EQ(targetTable->setLastColSeqNmCreate(2), 0);
        ASSERT_EQ(targetTable->setLastColSeqNmAlter(3), 0);
        ASSERT_EQ(targetTable->update(1), 0);  // 1: the column counters are stored too
        ASSERT_EQ(db.connection().commit(), 0);
        tstep = reload("TSTEP");
    }

    AddressAgent there{zqtest::freePort()};
};

TEST_F(TargetTableCommands, TheCreateCommandSendsTheTableAndItsUniqueIndexOrAnEmptyOne) {
    ZQCreateBusinessViewCommand create(0, 1);
    const ZQAgentMessage& m = request(create);
    EXPECT_EQ(m.GetSubCommand(), AGENT_CREATE_BUSINESS_VIEW);
    EXPECT_THAT(m.GetSQLStmt1().toAscii(), testing::StartsWith("CREATE TABLE T("));
    EXPECT_THAT(m.GetSQLStmt1().toAscii(), testing::HasSubstr("PRIMARY KEY ( A)"));
    EXPECT_EQ(m.GetSQLStmt2().toAscii(), "CREATE UNIQUE INDEX IXT ON T(A)");

    ASSERT_EQ(targetTable->setCreateIndexFlag(0), 0);
    ASSERT_EQ(targetTable->update(0), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    tstep = reload("TSTEP");
    ZQCreateBusinessViewCommand unindexed(0, 1);
    const ZQAgentMessage& u = request(unindexed);
    EXPECT_EQ(u.GetSQLStmt1(), m.GetSQLStmt1());
    EXPECT_TRUE(u.GetSQLStmt2().empty()) << "no index: an empty statement 2 with code 7";
    EXPECT_EQ(u.GetSubCommand(), AGENT_CREATE_BUSINESS_VIEW);
    EXPECT_THAT(errorCodes(), testing::IsEmpty());
}

TEST_F(TargetTableCommands, TheDropAndAlterStatementsOfTheStepAndOfATableById) {
    ZQDeleteBusinessViewCommand drop(0, 1);
    EXPECT_EQ(request(drop).GetSQLStmt1().toAscii(), "DROP TABLE T");
    EXPECT_EQ(drop.GetAgentMessage().GetSubCommand(), AGENT_DELETE_BUSINESS_VIEW);

    addColumnC();
    ZQAlterBusinessViewCommand alterStep(0, 1);
    const std::string alter = request(alterStep).GetSQLStmt1().toAscii();
    EXPECT_EQ(alter, "ALTER TABLE T  ADD C INTEGER WITH DEFAULT ");
    ZQAlterTableCommand alterTable(ZQSTRING(idOf(*targetTable)), 0, 1);
    ASSERT_EQ(alterTable.Build(targetIR.get()), 0);
    ASSERT_EQ(alterTable.FormatMessage(there, server->queue), 0);
    EXPECT_EQ(alterTable.GetAgentMessage().GetSQLStmt1().toAscii(), alter);
    EXPECT_EQ(alterTable.GetAgentMessage().GetSubCommand(), AGENT_ALTER_TABLE);
    EXPECT_EQ(alterStep.GetAgentMessage().GetSubCommand(), AGENT_ALTER_TABLE) << "the agent cannot tell them apart";
    EXPECT_EQ(alterTable.GetResourceName().toAscii(), "TGT");
}

TEST_F(TargetTableCommands, BuildFailuresAreReportedWithTheirCauses) {
    auto targetless = step("NOTARGET");
    auto read = reload("NOTARGET");
    ZQDeleteBusinessViewCommand drop(0, 1);
    const ZQRC dropped = drop.Build(read.get(), &tstepEdition);
    EXPECT_EQ(dropped.GetCode(), srvcode::kDropNotMade);
    EXPECT_EQ(dropped.GetSecondaryCode(), qmd::kStepWithoutTarget);
    EXPECT_TRUE(drop.GetDropStatement().empty());

    ZQAlterTableCommand unknown(u"0000099999", 0, 1);
    const ZQRC altered = unknown.Build(targetIR.get());
    EXPECT_EQ(altered.GetCode(), srvcode::kAlterTableNotRead);
    const auto errors = ofKind(kLogError);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().GetRC().GetCode(), srvcode::kAlterTableNotRead);
    EXPECT_EQ(errors.back().GetBVName().toAscii(), "0000099999") << "the id in the step's place";
    EXPECT_EQ(errors.back().GetBENumber(), 0u);
    EXPECT_EQ(errors.back().GetRC().token(0).toAscii(), "alterTable");
    EXPECT_THAT(errorCodes(), testing::Contains(srvcode::kDropNotMade));
}

TEST_F(TargetTableCommands, TheDDLTextIsSentUnchanged) {
    for (const ZQSTRING& text : {ZQSTRING(), ZQSTRING(u"CREATE TABLE X (A INTEGER); DROP TABLE Y"),
                                 ZQSTRING(u"  create\tview V as\nselect 'x;y\u00e9' from T  ")}) {
        ZQExecDDLCommand ddl(text, 0, 1);
        EXPECT_EQ(request(ddl).GetSQLStmt1(), text);
        EXPECT_EQ(ddl.GetAgentMessage().GetSubCommand(), AGENT_EXEC_DDL);
    }
}

class TargetTableCommandsOnAgent : public TargetTableCommands {};

// The result of an ALTER TABLE that the agent ran: its refusal (15003) or
// the added column C. The generated text ends "WITH DEFAULT", which neither
// back end takes; the server sends it as generated all the same.
void expectAlteredOrRefused(const ZQRC& rc, ScratchAgentDatabases& scratch) {
    if (rc == 0) {
        EXPECT_EQ(scratch.agentNumber("SELECT COUNT(C) FROM T"), 0) << "the column is there";
    } else {
        EXPECT_EQ(rc.GetCode(), 15003) << "the database's refusal is the command's failure";
        EXPECT_EQ(scratch.agentNumber("SELECT COUNT(C) FROM T"), -1) << "and nothing was added";
    }
}

TEST_F(TargetTableCommandsOnAgent, TheTableIsCreatedWithItsIndexGivenDDLAlteredAndDropped) {
    startAgent();
    ZQCreateBusinessViewCommand create(0, 1);
    ASSERT_EQ(onTarget({&create}), 0);
    EXPECT_TRUE(scratch.hasUnqualified(Kind::Table, "T"));
    EXPECT_TRUE(scratch.hasUnqualified(Kind::Index, "IXT"));
    const auto created = requests(AGENT_CREATE_BUSINESS_VIEW);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].at("stmt1"), create.GetCreateStatement().toAscii());
    EXPECT_EQ(created[0].at("stmt2"), "CREATE UNIQUE INDEX IXT ON T(A)");

    const ZQSTRING ddlText(u"INSERT INTO T (A, B)\n\tVALUES (1, 'one\u00e9')");
    ZQExecDDLCommand insert(ddlText, 0, 1);
    ASSERT_EQ(onTarget({&insert}), 0);
    EXPECT_EQ(requests(AGENT_EXEC_DDL).at(0).at("stmt1"), ddlText.toAscii()) << "byte for byte";
    EXPECT_EQ(scratch.agentNumber("SELECT COUNT(*) FROM T WHERE B = 'one\u00e9'"), 1);
    ZQExecDDLCommand again(ddlText, 0, 1);
    EXPECT_EQ(onTarget({&again}).GetCode(), 15003) << "the key refuses a second row 1";
    EXPECT_EQ(scratch.agentNumber("SELECT COUNT(*) FROM T"), 1);

    addColumnC();
    ZQAlterBusinessViewCommand alter(0, 1);
    const ZQRC altered = onTarget({&alter});
    EXPECT_EQ(requests(AGENT_ALTER_TABLE).at(0).at("stmt1"), alter.GetAlterStatement().toAscii()) << "byte for byte";
    expectAlteredOrRefused(altered, scratch);

    ZQDeleteBusinessViewCommand drop(0, 1);
    ASSERT_EQ(onTarget({&drop}), 0);
    EXPECT_EQ(requests(AGENT_DELETE_BUSINESS_VIEW).at(0).at("stmt1"), "DROP TABLE T");
    EXPECT_FALSE(scratch.hasUnqualified(Kind::Table, "T"));
}

TEST_F(TargetTableCommandsOnAgent, ATableOfTheTargetIsAlteredByItsId) {
    startAgent();
    ZQCreateBusinessViewCommand create(0, 1);
    ASSERT_EQ(onTarget({&create}), 0);
    addColumnC();
    ZQConnectToTargetCommand connect(0, 1);
    ZQAlterTableCommand alter(ZQSTRING(idOf(*targetTable)), 0, 1);
    ZQRollbackWorkCommand rollback(2, 1);
    ZQDisconnectFromTargetCommand disconnect(2, 0);
    for (ZQabsIRCommand* c : std::initializer_list<ZQabsIRCommand*>{&connect, &alter, &rollback, &disconnect})
        ASSERT_EQ(c->Build(targetIR.get()), 0) << c->GetTypeName().toAscii();
    ASSERT_EQ(run(connect), 0);
    const ZQRC altered = run(alter);
    EXPECT_EQ(run(rollback), 0);
    EXPECT_EQ(run(disconnect), 0);
    EXPECT_EQ(requests(AGENT_ALTER_TABLE).at(0).at("stmt1"), "ALTER TABLE T  ADD C INTEGER WITH DEFAULT ");
    if (altered == 0) {
        EXPECT_EQ(scratch.agentNumber("SELECT COUNT(C) FROM T"), scratch.backend() == zqtest::Backend::SQLite ? 0 : -1)
            << "rolled back where DDL is transactional";
    } else {
        EXPECT_EQ(altered.GetCode(), 15003);
    }
}

}  // namespace
