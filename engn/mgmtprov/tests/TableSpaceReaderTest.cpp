// The table-space readers on the provider's connection thread, over SAMPLE:
// request 10's statement texts and its open statement (also after a miss),
// request 11 and the engine's container query in one hand-off, and a
// failing step recorded by the CLI rule with the statement's text.
#include "DatabaseClassTesting.h"
#include "StatementRecorder.h"
#include "kvtfault.h"
#include "sqlb.h"
#include "tablespacerequests.h"

namespace {

using namespace mgmtprovtest;

constexpr const char* kBase =
    "SQLPrepare: SELECT TBSPACE,TBSPACEID,TBSPACETYPE,DATATYPE,EXTENTSIZE,PREFETCHSIZE,OVERHEAD,TRANSFERRATE,"
    "PAGESIZE,NGNAME,BUFFERPOOLID,DROP_RECOVERY,REMARKS FROM SYSCAT.TABLESPACES";

class TableSpaceReader : public DatabaseClassTest {
protected:
    void SetUp() override {
        DatabaseClassTest::SetUp();
        connectSample();
    }
    void freeStatement(void* statement) {
        wmiFreeHandleRequest request{3, statement};
        EXPECT_EQ(DB_SendRequest(9, &request, &ca_, &err_), 0);
    }
    // The names request 10 reads, its first code and the prepared text.
    std::vector<std::string> read(const char* name, int16_t& first, std::string& prepared) {
        StatementRecorder recorder;
        wmiTableSpaceRequest request{};
        request.name = name;
        std::vector<std::string> names;
        int16_t rc = first = DB_SendRequest(kTableSpacesRequest, &request, &ca_, &err_);
        EXPECT_NE(request.statement, nullptr) << "the statement stays open also after a miss";
        while (rc >= 0 && rc != 100) {
            names.push_back(request.row.tbspace);
            std::memset(&request.row, 0, sizeof request.row);
            rc = DB_SendRequest(8, request.statement, &ca_, &err_);
        }
        freeStatement(request.statement);
        prepared = recorder.texts().empty() ? "" : recorder.texts().front();
        return names;
    }
};

TEST_F(TableSpaceReader, NamesAreLiteralsAndOnlyTheWholeListIsOrdered) {
    wmiImpersonation impersonation;  // requests serve the connecting client only
    ASSERT_EQ(DB_SendRequest(1, const_cast<char*>("CREATE TABLESPACE \"O'NEIL\" MANAGED BY SYSTEM USING ('oneil')"),
                             &ca_, &err_),
              0)
        << ca_.sqlcode;
    int16_t first = 0;
    std::string prepared;
    EXPECT_EQ(read(nullptr, first, prepared),
              (std::vector<std::string>{"O'NEIL", "SYSCATSPACE", "TEMPSPACE1", "USERSPACE1"}));
    EXPECT_EQ(prepared, std::string(kBase) + " ORDER BY TBSPACE");
    EXPECT_EQ(read("O'NEIL", first, prepared), std::vector<std::string>{"O'NEIL"});
    EXPECT_EQ(prepared, std::string(kBase) + " WHERE TBSPACE = 'O''NEIL'");
    EXPECT_TRUE(read("userspace1", first, prepared).empty()) << "letter for letter";
    EXPECT_EQ(first, 100);
}

TEST_F(TableSpaceReader, TheIdRequestAsksTheContainerQueryOnlyForATableSpaceThatExists) {
    wmiImpersonation impersonation;  // requests serve the connecting client only
    wmiTableSpaceIdRequest known{};
    known.name = "USERSPACE1";
    EXPECT_EQ(DB_SendRequest(kTableSpaceIdRequest, &known, &ca_, &err_), 0);
    EXPECT_EQ(ca_.sqlcode, 0);
    ASSERT_GE(known.count, 1u);
    ASSERT_NE(known.containers, nullptr);
    const char* name = static_cast<const char*>(known.containers) + 16;
    EXPECT_NE(std::string(name).size(), 0u);
    sqlca freed{};
    EXPECT_EQ(sqlefmem_api(&freed, known.containers), 0);
    wmiTableSpaceIdRequest unknown{};
    unknown.name = "NOSUCH";
    EXPECT_EQ(DB_SendRequest(kTableSpaceIdRequest, &unknown, &ca_, &err_), 100);
    EXPECT_EQ(unknown.count, 0u);
    EXPECT_EQ(unknown.containers, nullptr);
    EXPECT_EQ(ca_.sqlcode, 0) << "no container query was made";
}

TEST_F(TableSpaceReader, AFailingStepIsRecordedWithItsNameAndTheStatementLeavesNothingOpen) {
    wmiImpersonation impersonation;  // requests serve the connecting client only
    ASSERT_EQ(kvtFaultSet("cli:1:SQLExecute:58004:-901"), 0);
    wmiTableSpaceRequest request{};
    request.name = "USERSPACE1";
    const int16_t rc = DB_SendRequest(kTableSpacesRequest, &request, &ca_, &err_);
    kvtFaultReset();
    EXPECT_LT(rc, 0);
    EXPECT_EQ(request.statement, nullptr);
    EXPECT_EQ(ca_.sqlcode, -901);
    EXPECT_EQ(str(err_.operation), u"SQLExecute");
    EXPECT_EQ(err_.kind, wmiDiagnosticText);
    EXPECT_EQ(narrow(str(err_.parameterInfo)), std::string(kBase).substr(12) + " WHERE TBSPACE = 'USERSPACE1'");
}

}  // namespace
