// A replication step's settings: the program instance's parameters by order
// number and target kind, the names of its tables and warehouses, its
// target kind and the subscription's where clause, with their defaults.
#include "AgentSite.h"
#include "enumTable.h"
#include "qmdtrace.h"
#include "replicationtesting.h"

using namespace steptest;

namespace {

using ReplicationParameters = ReplicationDatabase;

TEST_F(ReplicationParameters, WithoutAProgramEveryValueIsItsDefault) {
    // These getters share one signature, so a single list of member pointers can hold them. Their
    // default is one blank and not an empty text, which is what a parameter stored empty gives.
    for (auto get : {&BusinessView::getJRControlServerName, &BusinessView::getJRControlUserId,
                     &BusinessView::getJRControlPassword, &BusinessView::getJRSubscriptionSetName,
                     &BusinessView::getJRApplyQual, &BusinessView::getJREventName,
                     &BusinessView::getJRBlockingFactor_Text, &BusinessView::getJREndOfPeriod_Text,
                     &BusinessView::getCaptureSchema, &BusinessView::getControlServerArchLevel,
                     &BusinessView::getSourceServerDeleteSubSQLV8})
        EXPECT_EQ(text((bv.get()->*get)()), " ");
    EXPECT_EQ(bv->getJRBlockingFactor(), 0u);
    // The default here is -1 and not 0 as for the other numbers, so 0 can't be taken for "not
    // set".
    EXPECT_EQ(bv->getJRControlSubdbType(), -1);
    EXPECT_EQ(bv->getJRxTargetTableType(), 0u);
    EXPECT_EQ(text(bv->getJRxTargetTableType_Text()), "0");
    EXPECT_EQ(bv->getJRxCCDComplete(), 0);
    // The CCD flags default to N, but the target's own complete and condensed texts below default
    // to Y. The flags decide those texts only for the staging kind.
    EXPECT_EQ(text(bv->getJRxCCDComplete_Text()), "N");
    EXPECT_EQ(text(bv->getJRxCCDCondensed_Text()), "N");
    EXPECT_EQ(text(bv->getJRxTargetComplete_Text()), "Y");
    EXPECT_EQ(text(bv->getJRxTargetCondensed_Text()), "Y");
    EXPECT_EQ(bv->getJRControlCodePage(), 0u);
    // The blanks go into the connect string as they are; no part is left out when its value is
    // missing.
    EXPECT_EQ(text(bv->getJRControlODBCConnectString()), "DSN= ;UID= ;PWD= ");
}

TEST_F(ReplicationParameters, ParametersByTheirOrderNumbers) {
    // The list counts from 0 and the order numbers from 1, so values[1] is parameter 2 and
    // values[7] is parameter 8. Both must be changed before program() stores the list.
    std::vector<std::string> values = stagingParms();
    // The type is stored as its display text, and getJRControlSubdbType turns that text back into
    // the number.
    values[1] = text(enumTable::enumToString(zqenum::sdbType, IR_SDBTYPE_NQW, 0));
    values[7] = "15 minutes";
    program("RZT.STAGING_TABLE", values);
    EXPECT_EQ(text(bv->getJRControlServerName()), "CTLSRV01X");
    EXPECT_EQ(text(bv->getJRControlDbName()), "CTLSRV01X");
    EXPECT_EQ(bv->getJRControlSubdbType(), IR_SDBTYPE_NQW);
    EXPECT_EQ(text(bv->getJRControlUserId()), "ctluser");
    EXPECT_EQ(text(bv->getJRControlPassword()), "pw-Secret9");  // stored enciphered, read in clear
    EXPECT_EQ(text(bv->getJRSubscriptionSetName()), "SET1");
    EXPECT_EQ(text(bv->getJRApplyQual()), "AQ1");
    EXPECT_EQ(text(bv->getJREventName()), "EV1");
    EXPECT_EQ(text(bv->getJRBlockingFactor_Text()), "15 minutes");
    // The number is taken from the digits at the start, so "15 minutes" gives 15 while the text
    // getter returns the whole value.
    EXPECT_EQ(bv->getJRBlockingFactor(), 15u);
    EXPECT_EQ(text(bv->getJREndOfPeriod_Text()), "");  // stored empty: empty, not the blank
    EXPECT_EQ(text(bv->getJRControlODBCConnectString()), "DSN=CTLSRV01X;UID=ctluser;PWD=pw-Secret9");
    EXPECT_EQ(text(bv->getJRSourceServerName()), "SOURCEDB12");
    EXPECT_EQ(text(bv->getJRTargetServerName()), "TGTDB");
    EXPECT_EQ(text(bv->getJRTargetDBMSServerName()), "DSNA");
    EXPECT_EQ(text(bv->getJRxSourceTableSchema()), "S");
    EXPECT_EQ(text(bv->getJRxSourceTableName()), "SRC");
    EXPECT_EQ(text(bv->getJRxSourceViewQual_Text()), "0");
    EXPECT_EQ(text(bv->getJRxBeforeImagePrefix()), "BI_");
    EXPECT_EQ(text(bv->getJRxCDTableSchema()), "S");
    EXPECT_EQ(text(bv->getJRxCDTableName()), "CD_SRC");
    EXPECT_EQ(text(bv->getJRxTargetTableSchema()), "T");
    EXPECT_EQ(text(bv->getJRxTargetTableName()), "TGT");
    EXPECT_EQ(bv->getJRxTargetTableType(), 3u);
    EXPECT_EQ(bv->getJRxCCDComplete(), 0);
    EXPECT_EQ(bv->getJRxCCDCondensed(), 1);
    EXPECT_EQ(bv->getJRxRegisterAsExternalSource(), 0);
    EXPECT_EQ(bv->getJRxRegisterAsInternalCCD(), 1);
    EXPECT_EQ(bv->getJRxCreateUOWColumns(), 1);
    // For the staging kind these two follow the step's own flags: complete 0 gives N and condensed
    // 1 gives Y.
    EXPECT_EQ(text(bv->getJRxTargetComplete_Text()), "N");
    EXPECT_EQ(text(bv->getJRxTargetCondensed_Text()), "Y");
    // The staging table's numbering: 15 to 21.
    EXPECT_EQ(text(bv->getCaptureSchema()), "JVB");
    EXPECT_EQ(text(bv->getControlServerArchLevel()), "0201");
    EXPECT_EQ(text(bv->getControlServerCreateSubSQLV8()), "CTL CREATE OTHER;");
    EXPECT_EQ(text(bv->getSourceServerCreateSubSQLV8()), "SRC CREATE OTHER;");
    EXPECT_EQ(text(bv->getControlServerDeleteSubSQLV8()), "delete from jvb.jqzsnap_subs_cols;");
    EXPECT_EQ(text(bv->getSourceServerDeleteSubSQLV8()), "");
}

TEST_F(ReplicationParameters, BlockingFactorAndFlagsReadExactly) {
    program("RZT.STAGING_TABLE", stagingParms());
    struct Case {
        const char* value;
        unsigned blocking;
        int flag;
    };
    // Each value is stored both as parameter 8, the blocking factor, and as parameter 10, the
    // complete flag. The flag is set only by exactly "Y", not by "y" or by "Y" with a blank. The
    // factor takes leading digits, so "15abc" gives 15, and "abc" or an empty text gives 0.
    for (const Case& c : {Case{"Y", 0, 1}, Case{"y", 0, 0}, Case{"Y ", 0, 0}, Case{"15abc", 15, 0},
                          Case{"abc", 0, 0}, Case{"", 0, 0}}) {
        SCOPED_TRACE(c.value);
        setParm(8, c.value);
        setParm(10, c.value);
        EXPECT_EQ(bv->getJRBlockingFactor(), c.blocking);
        EXPECT_EQ(bv->getJRxCCDComplete(), c.flag);
        EXPECT_EQ(text(bv->getJRxCCDComplete_Text()), c.flag ? "Y" : "N");
    }
}

TEST_F(ReplicationParameters, TheTargetKindByProgramNameAndAgentSite) {
    struct Case {
        const char* program;
        ostype os;  // OS_NOTSET: no agent site
        unsigned kind;
        const char* complete;
        const char* condensed;
        const char* captureSchema;
    };
    // The kind follows from the program name, matched in full and by case: the lower-case name
    // gives 0. The call form gives 0 too when the agent runs on Linux. Kind 0 is treated as
    // complete and condensed, and the two aggregate kinds as N and A.
    const Case cases[] = {
        {"RZT.STAGING_TABLE", OS_LINUX, 3, "N", "Y", "JVB"},
        {"RZT.POINT_IN_TIME", OS_WINDOWS, 4, "Y", "Y", "CAPSCHEMA"},
        {"RZT.BASE_AGGREGATE", OS_LINUX, 5, "N", "A", "CAPSCHEMA"},
        {"RZT.CHANGE_AGGREGATE", OS_WEMB, 6, "N", "A", "CAPSCHEMA"},
        {"RZT.USER_COPY", OS_LINUX, 8, "Y", "Y", "CAPSCHEMA"},
        // An agent on Trulind starts the program by its call statement.
        {"RZT.USER_COPY", OS_TRULIND, 8, "Y", "Y", "CAPSCHEMA"},
        // Without an agent site the names read in their plain form.
        {"RZT.POINT_IN_TIME", OS_NOTSET, 4, "Y", "Y", "CAPSCHEMA"},
        {"CALL PGM(RZT.USER_COPY)", OS_LINUX, 0, "Y", "Y", "CAPSCHEMA"},
        {"rzt.user_copy", OS_LINUX, 0, "Y", "Y", "CAPSCHEMA"},
        {"RZT.OTHER", OS_LINUX, 0, "Y", "Y", "CAPSCHEMA"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // Each case gets a step of its own, K1, K2 and so on, so that no program or agent site
        // from the case before remains.
        bv = step(("K" + std::to_string(++n)).c_str());
        // The staging table numbers its later parameters differently, so it needs its own list. A
        // capture schema read by the wrong numbering would not give JVB here and CAPSCHEMA for the
        // others.
        program(c.program, c.kind == 3 ? stagingParms() : otherParms());
        if (c.os != OS_NOTSET) runOn(c.os);
        EXPECT_EQ(bv->getJRxTargetTableType(), c.kind);
        EXPECT_EQ(text(bv->getJRxTargetTableType_Text()), std::to_string(c.kind));
        EXPECT_EQ(text(bv->getJRxTargetComplete_Text()), c.complete);
        EXPECT_EQ(text(bv->getJRxTargetCondensed_Text()), c.condensed);
        EXPECT_EQ(text(bv->getCaptureSchema()), c.captureSchema);
        EXPECT_EQ(bv->sync_getJRxTargetTableType(), c.kind);
    }
}

TEST_F(ReplicationParameters, AStepWithoutTablesOrWarehousesGivesBlanks) {
    // A new step replaces the fixture's, which has tables and warehouses. It still gets a program,
    // so the blanks below come from the missing tables and not from missing parameters.
    bv = step("BARE");
    program("RZT.USER_COPY", otherParms());
    for (auto get : {&BusinessView::getJRSourceServerName, &BusinessView::getJRTargetServerName,
                     &BusinessView::getJRTargetDBMSServerName, &BusinessView::getJRxSourceTableName,
                     &BusinessView::getJRxSourceTableSchema, &BusinessView::getJRxBeforeImagePrefix,
                     &BusinessView::getJRxCDTableName, &BusinessView::getJRxTargetTableName,
                     &BusinessView::getJRxTargetTableSchema})
        EXPECT_EQ(text((bv.get()->*get)()), " ");
    EXPECT_EQ(bv->getJRxSourceViewQual(), 0u);
}

TEST_F(ReplicationParameters, ConnectStringValuesCannotAddAttributes) {
    struct Case {
        const char* user;
        const char* password;
        const char* expected;
    };
    // A plain value stays as it is. One with a semicolon or a brace is put in braces, and a
    // closing brace inside it is doubled: a}b becomes {a}}b}, and {u} becomes {{u}}}. Without
    // this, the text after the semicolon in "u;DSN=other" would be read as a second DSN.
    for (const Case& c : {Case{"ctluser", "pw-Secret9", "DSN=CTLSRV01X;UID=ctluser;PWD=pw-Secret9"},
                          Case{"u;DSN=other", "a}b", "DSN=CTLSRV01X;UID={u;DSN=other};PWD={a}}b}"},
                          Case{"{u}", "p;w", "DSN=CTLSRV01X;UID={{u}}};PWD={p;w}"}}) {
        SCOPED_TRACE(c.user);
        std::vector<std::string> values = otherParms();
        values[2] = c.user;
        values[3] = c.password;
        program("RZT.USER_COPY", values);
        EXPECT_EQ(text(bv->getJRControlODBCConnectString()), c.expected);
        EXPECT_EQ(text(bv->sync_getJRControlODBCConnectString()), c.expected);
        // The single getters return the user and password unchanged; the braces are added only
        // when the connect string is built.
        EXPECT_EQ(text(bv->sync_getJRControlPassword()), c.password);
        EXPECT_EQ(text(bv->sync_getJRControlUserId()), c.user);
        EXPECT_EQ(text(bv->sync_getJRControlDbName()), "CTLSRV01X");
        EXPECT_EQ(bv->sync_getJRControlSubdbType(), -1);
        EXPECT_EQ(bv->sync_getJRControlCodePage(), 0u);
    }
}

TEST_F(ReplicationParameters, RemoveDelimitersTakesOnePairAndDoublesQuotes) {
    setDebugQMD(4);  // both forms of the name go to the trace
    struct Case {
        const char* in;
        const char* out;
    };
    // At most one outer pair of double quotes is removed, then each single quote is doubled. So
    // "A'B" in double quotes becomes A''B, and two pairs around X leave one. A lone double quote
    // gives an empty text, and one in the middle stays.
    for (const Case& c : {Case{"\"A'B\"", "A''B"}, Case{"\"", ""}, Case{"", ""}, Case{"A\"B", "A\"B"},
                          Case{"\"\"X\"\"", "\"X\""}, Case{"''", "''''"}, Case{"PLAIN", "PLAIN"}}) {
        // The trace goes to the standard output, which is captured anew for each case so that a
        // line from an earlier case can't satisfy the search.
        testing::internal::CaptureStdout();
        EXPECT_EQ(text(bv->removeDelimiters(c.in)), c.out) << c.in;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("AFTER TRAILING ATTR NAME "), std::string::npos);
        EXPECT_NE(out.find(std::string("NEW ATTR NAME ") + c.out + "\n"), std::string::npos);
    }
    // The trace level outlives the test, so it is set back here. The checks above are EXPECTs, so
    // a failed one doesn't skip this line.
    setDebugQMD(0);
}

TEST_F(ReplicationParameters, TheWhereClauseJoinsConditionsAndDoublesQuotes) {
    program("RZT.USER_COPY", otherParms());
    // With a program but no condition the clause is empty, not a blank.
    EXPECT_EQ(text(bv->getJRxWhereClause()), "");  // no condition, no GROUP BY
    // A condition's useAND chooses the word that joins it to the next one: the 1 here gives AND
    // before the second condition, and the 0 there gives OR before the third. The HAVING condition
    // is left out. Quotes are doubled because the clause is placed inside a quoted value, as in
    // kMember.
    condition(*bv, {.kind = EXPRESSION, .orderNo = 1, .column1 = ids.at("S.SRC.A"), .literal2 = "'k'", .useAND = 1});
    condition(*bv, {.kind = JOIN, .orderNo = 2, .column1 = ids.at("S.SRC.B"), .column2 = ids.at("T.TGT.X"),
                    .useAND = 0});
    condition(*bv, {.kind = FREE_EXPRESSION, .orderNo = 3, .rowExpression = "S.SRC.B > 'z'"});
    condition(*bv, {.kind = FREE_EXPRESSION_HAVING, .orderNo = 4, .rowExpression = "COUNT(*) > 1"});
    EXPECT_EQ(text(bv->getJRxWhereClause()), "S.SRC.A=''k'' AND S.SRC.B=T.TGT.X OR S.SRC.B > ''z'' ");
}

TEST_F(ReplicationParameters, AComparisonWithAnEmptySideGivesNoClause) {
    program("RZT.USER_COPY", otherParms());
    condition(*bv, {.kind = FREE_EXPRESSION, .orderNo = 1, .rowExpression = "S.SRC.B > 1"});
    // The first condition is complete, yet the whole clause comes back empty. One comparison
    // without a right side drops them all, so a caller never gets a clause with only some of the
    // conditions.
    condition(*bv, {.kind = EXPRESSION, .orderNo = 2, .column1 = ids.at("S.SRC.A"), .literal2 = ""});
    EXPECT_EQ(text(bv->getJRxWhereClause()), "");
}

}  // namespace
