// The texts of a replication step's subscription commands, compared byte
// for byte with texts worked by hand (ReplicationGolden.h): the
// subscription and registration rows, the scripts by server level and the
// apply program's command line and password text by agent site.
#include <memory>

#include "AgentSite.h"
#include "KeyMap.h"
#include "PrimaryKey.h"
#include "ReplicationGolden.h"
#include "replicationtesting.h"
#include "trace.h"
#include "tracelevels.h"

using namespace steptest;

namespace {

// The aliases below give this one fixture four suite names, so the tests all start from the same
// step: three maps, one condition and a target keyed on X. They then change single parameters or
// the agent site and compare the text that bv builds.
class GoldenStep : public ReplicationDatabase {
protected:
    void SetUp() override {
        ReplicationDatabase::SetUp();
        // The tests overwrite single parameters by number through setParm: 6 is the apply
        // qualifier, 10, 12 and 13 are the complete, external and internal flags, 14 asks for
        // unit-of-work columns, 16 and 17 hold the server levels, 20 and 21 the stored delete
        // texts.
        program("RZT.STAGING_TABLE", stagingParms());
        flaggedMap(Map::AttributeMap, 1, "", ids.at("S.SRC.A"), ids.at("T.TGT.X"), 0);
        flaggedMap(Map::AttributeMap, 2, "", ids.at("S.SRC.B"), ids.at("T.TGT.Y"), 1);
        flaggedMap(Map::Literal, 3, "'lit'", "", ids.at("T.TGT.Z"), 0);
        condition(*bv, {.kind = EXPRESSION, .orderNo = 1, .column1 = ids.at("S.SRC.A"), .literal2 = "'k'"});
        // X is the target's primary-key column.
        EXPECT_EQ(key.setName("PK_TGT"), 0);
        EXPECT_EQ(tgt->createPrimaryKey(&key), 0);
        EXPECT_EQ(pair.setName("PK_TGT.1"), 0);
        EXPECT_EQ(pair.setOrderNo(1), 0);
        ZQLIST<KeyMap*> pairs;
        pairs.append(&pair);
        ZQLIST<DIRId> columns;
        columns.append(idFrom(ids.at("T.TGT.X")));
        EXPECT_EQ(key.createKeyMaps(&pairs, &columns), 0);
        resetTraceLevels();
    }
    void TearDown() override {
        // The levels are not part of the step, so they would outlast it. The apply command takes
        // its trace option from the agent's level, and a level left behind would change the
        // command lines of a later test.
        resetTraceLevels();
        setDebugBasert(0);
        ReplicationDatabase::TearDown();
    }

    PrimaryKey key;
    KeyMap pair;
};

using ReplicationSubscription = GoldenStep;
using ReplicationRegistration = GoldenStep;
using ReplicationScripts = GoldenStep;
using ReplicationApply = GoldenStep;

TEST_F(ReplicationSubscription, TheRowsOfTheGoldenStep) {
    EXPECT_EQ(text(bv->getCreateJRSubsSetSQL()), golden::kSet);
    EXPECT_EQ(text(bv->getCreateJRSubsMemberSQL()), golden::kMember);
    EXPECT_EQ(text(bv->getCreateJRSubsEventSQL()), golden::kEvent);
    EXPECT_EQ(text(bv->getCreateJRSubsColsSQL()), golden::kColumns);
    EXPECT_EQ(text(bv->getCreateJRSubscriptionSQL()),
              std::string(golden::kSet) + golden::kMember + golden::kEvent + golden::kColumns);
}

TEST_F(ReplicationSubscription, UnitOfWorkColumnsOnlyForAnIncompleteStagingTable) {
    // Complete: the three map rows only; no unit-of-work columns asked: the same.
    for (auto [parm, value] : {std::pair{10, "Y"}, std::pair{14, "N"}}) {
        SCOPED_TRACE(parm);
        setParm(parm, value);
        const std::string cols = text(bv->getCreateJRSubsColsSQL());
        EXPECT_EQ(cols.find("JQZSNAP_UOWID"), std::string::npos);
        // The map's literal carries its own quotes, and as an SQL value each is doubled inside a
        // new pair: 'lit' becomes '''lit'''.
        EXPECT_NE(cols.find("'C', 'Z', 'N', 3, '''lit''');"), std::string::npos);
        // Puts both parameters back so that the second pass differs by parameter 14 alone. With 10
        // still at Y the columns would be absent for the first reason and 14 would go untested.
        setParm(10, "N");
        setParm(14, "Y");
    }
}

TEST_F(ReplicationSubscription, NoPredicateForAStepWithoutConditions) {
    auto other = step("PLAIN");
    source(*other, *src);
    target(*other, *tgt);
    bv = std::move(other);
    program("RZT.USER_COPY", otherParms());
    const std::string member = text(bv->getCreateJRSubsMemberSQL());
    const std::string tail = "'T', 'TGT', 'Y', 'Y', 8, NULL);";
    // Without this check a text shorter than the tail would make the unsigned subtraction wrap and
    // substr throw, hiding the text behind an exception.
    ASSERT_GE(member.size(), tail.size());
    EXPECT_EQ(member.substr(member.size() - tail.size()), tail);
    EXPECT_EQ(text(bv->getCreateJRSubsColsSQL()), "");  // no maps, not a staging table
}

TEST_F(ReplicationRegistration, ThePruningControlAndTheRegistrationByFlags) {
    EXPECT_EQ(text(bv->getCreateJRPruneControlSQL()), golden::kPruneControl);
    EXPECT_EQ(text(bv->getCreateJRRegisterTableSQL()), golden::kRegisterInternal);
    // A complete external staging table is registered as a source in its own right: T.TGT stands
    // both as the SOURCE and as the PHYS_CHANGE table, and CCD_OWNER and CCD_TABLE stay NULL.
    const std::string external =
        "INSERT INTO JVB.JQZSNAP_REGISTER (SOURCE_OWNER, SOURCE_TABLE, SOURCE_VIEW_QUAL, GLOBAL_RECORD, "
        "SOURCE_STRUCTURE, SOURCE_CONDENSED, SOURCE_COMPLETE, CD_OWNER, CD_TABLE, PHYS_CHANGE_OWNER, "
        "PHYS_CHANGE_TABLE, CD_OLD_SYNCHPOINT, CD_NEW_SYNCHPOINT, DISABLE_REFRESH, CCD_OWNER, CCD_TABLE, "
        "CCD_OLD_SYNCHPOINT, SYNCHPOINT, SYNCHTIME, CCD_CONDENSED, CCD_COMPLETE, ARCH_LEVEL, DESCRIPTION, "
        "BEFORE_IMG_PREFIX, CONFLICT_LEVEL, PARTITION_KEYS_CHG) VALUES ('T', 'TGT', 0, 'N', 3, 'Y', 'Y', NULL, "
        "NULL, 'T', 'TGT', NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '0201', NULL, 'BI_', '0', "
        "'N');";
    struct Case {
        const char* complete;
        const char* external;
        const char* internal;
        std::string expected;
    };
    // The flags are complete, external, internal. YYY gives the external row, so external is taken
    // before internal when the table is complete. YNY gives nothing, as the internal row appears
    // here only with complete at N. NYN gives nothing because external alone is not enough.
    for (const Case& c : {Case{"Y", "Y", "Y", external}, Case{"Y", "N", "Y", ""}, Case{"N", "Y", "N", ""},
                          Case{"N", "N", "Y", golden::kRegisterInternal}}) {
        SCOPED_TRACE(std::string(c.complete) + c.external + c.internal);
        setParm(10, c.complete);
        setParm(12, c.external);
        setParm(13, c.internal);
        EXPECT_EQ(text(bv->getCreateJRRegisterTableSQL()), c.expected);
    }
}

TEST_F(ReplicationRegistration, NoRegistrationForATargetThatIsNoStagingTable) {
    program("RZT.POINT_IN_TIME", otherParms());
    EXPECT_EQ(text(bv->getCreateJRRegisterTableSQL()), "");
    EXPECT_NE(text(bv->getCreateJRPruneControlSQL()).find(", 4, 'CTLSRV01');"), std::string::npos);
}

TEST_F(ReplicationScripts, CreateDeleteActivateAndRunByLevelAndAgentSite) {
    struct Site {
        ostype os;
        const char* checkActive;
    };
    for (const char* level : {"0201", "0801"}) {
        setParm(16, level);
        setParm(17, level);
        for (const Site& s : {Site{OS_WINDOWS, golden::kCheckActiveWindows},
                              Site{OS_TRULIND, golden::kCheckActiveTrulind},
                              Site{OS_WEMB, golden::kCheckActiveWindows}}) {
            SCOPED_TRACE(std::string(level) + " on " + text(AgentSite::OSTypeToString(s.os)));
            runOn(s.os);
            // At 0201 the step composes its scripts from the row texts. At 0801 the create scripts
            // and the control delete come from texts kept in the program's parameters, such as CTL
            // CREATE OTHER;.
            const bool l0201 = std::string(level) == "0201";
            const std::string createControl =
                l0201 ? std::string(golden::kCheckApplyQual) + golden::kCheckEvent + golden::kSet + golden::kMember +
                            golden::kEvent + golden::kColumns
                      : "CTL CREATE OTHER;";
            const std::string createSource =
                l0201 ? std::string(golden::kPruneControl) + golden::kRegisterInternal : "SRC CREATE OTHER;";
            // The active check leads the built delete so that it comes before the first row is
            // removed. The stored text for 0801 is passed on as it is, lower case included, with
            // no check put in front.
            const std::string deleteControl =
                l0201 ? std::string(s.checkActive) + golden::kDeleteRows + golden::kUnregisterInternal
                      : "delete from jvb.jqzsnap_subs_cols;";
            const std::string deleteSource =
                l0201 ? std::string(golden::kDeletePruneControl)
                      : std::string(golden::kDeletePruneControl) + golden::kDeletePruneSet;
            EXPECT_EQ(text(bv->getCreateJRControlSubscriptionSQL()), createControl);
            EXPECT_EQ(text(bv->sync_getCreateJRControlSubscriptionSQL()), createControl);
            EXPECT_EQ(text(bv->sync_getCreateJRSourceSubscriptionSQL()), createSource);
            EXPECT_EQ(text(bv->sync_getDeleteJRControlSubscriptionSQL()), deleteControl);
            EXPECT_EQ(text(bv->sync_getDeleteJRSourceSubscriptionSQL()), deleteSource);
            EXPECT_EQ(text(bv->sync_getActivateJRSubscriptionSQL()), golden::kActivate);
            EXPECT_EQ(text(bv->sync_getRunJRSubscriptionSQL()), golden::kRunQuery);
            EXPECT_EQ(text(bv->getCheckJRSubscriptionSQL()), s.checkActive);
        }
    }
}

TEST_F(ReplicationScripts, OnlyExactlyLevel0201BuildsTheTexts) {
    // The level is compared as a whole string. A numeric reading would accept 201 and a trimmed
    // one would accept 0201 with a blank behind it, yet both must take the stored texts, as must
    // the empty level.
    for (const char* level : {"0201 ", "201", " ", "", "0201x"}) {
        SCOPED_TRACE(std::string("[") + level + "]");
        setParm(16, level);
        setParm(17, level);
        EXPECT_EQ(text(bv->getCreateJRControlSubscriptionSQL()), "CTL CREATE OTHER;");
        EXPECT_EQ(text(bv->getCreateJRSourceSubscriptionSQL()), "SRC CREATE OTHER;");
    }
}

TEST_F(ReplicationScripts, StoredDeleteTextsForOtherLevels) {
    setParm(16, "0801");
    setParm(17, "0801");
    runOn(OS_WINDOWS);
    struct Case {
        const char* control;
        std::string expectedControl;
        const char* source;
        std::string expectedSource;
    };
    const std::string rows = std::string(golden::kDeleteRows) + golden::kUnregisterInternal;
    // The two stored texts follow different rules. The control text that deletes from
    // JqzSnap_Subs_Cols is kept byte for byte in its mixed case, while one naming only
    // JQZSNAP_SUBS_SET, or an empty one, gives way to the built rows. The source text is kept even
    // when it is a single blank or names another table; the empty one is built.
    for (const Case& c :
         {Case{"DELETE FROM Jvb.JqzSnap_Subs_Cols;", "DELETE FROM Jvb.JqzSnap_Subs_Cols;", " ", " "},
          Case{"DELETE FROM JVB.JQZSNAP_SUBS_SET;", rows, "DELETE FROM X;", "DELETE FROM X;"},
          Case{"", rows, "", std::string(golden::kDeletePruneControl) + golden::kDeletePruneSet}}) {
        SCOPED_TRACE(c.control);
        setParm(20, c.control);
        setParm(21, c.source);
        EXPECT_EQ(text(bv->getDeleteJRControlSubscriptionSQL()), c.expectedControl);
        EXPECT_EQ(text(bv->getDeleteJRSourceSubscriptionSQL()), c.expectedSource);
    }
}

TEST_F(ReplicationScripts, TheDeleteEndsByTheRegistration) {
    struct Case {
        const char* complete;
        const char* external;
        const char* internal;
        std::string tail;
    };
    // The flags decide what follows the common row deletes. YYN ends by removing the external
    // registration of T.TGT, NNY by undoing the internal one, and NNN adds nothing, so the text
    // ends with the APPLYTRAIL delete.
    for (const Case& c : {Case{"Y", "Y", "N", "DELETE FROM JVB.JQZSNAP_REGISTER WHERE SOURCE_OWNER = 'T' AND "
                                              "SOURCE_TABLE = 'TGT';"},
                          Case{"N", "N", "Y", golden::kUnregisterInternal},
                          Case{"N", "N", "N", "DELETE FROM JVB.JQZSNAP_APPLYTRAIL WHERE APPLY_QUAL = 'AQ1' AND "
                                              "SET_NAME = 'SET1';"}}) {
        setParm(10, c.complete);
        setParm(12, c.external);
        setParm(13, c.internal);
        const std::string sql = text(bv->getDeleteJRSubscriptionSQL());
        ASSERT_GE(sql.size(), c.tail.size());
        EXPECT_EQ(sql.substr(sql.size() - c.tail.size()), c.tail);
    }
}

TEST_F(ReplicationScripts, WithoutAnAgentSiteTheCheckUsesNotEqualMark) {
    EXPECT_EQ(text(bv->getCheckJRSubscriptionSQL()), golden::kCheckActiveWindows);
}

TEST_F(ReplicationApply, CommandLinesByAgentSiteAndLevel) {
    struct Case {
        ostype os;
        const char* level;
        const char* command;
        const char* passwordText;
    };
    // Blanks count here: the doubled ones and the one after apply_path= are part of the text
    // compared. The password file's name is the apply qualifier with .pwd added, so AQ1 gives
    // AQ1.pwd.
    const char* firstOther =
        "jvbapply  apply_qual=AQ1 control_server=CTLSRV01X copyonce=y trlreuse=y pwdfile=AQ1.pwd  apply_path= ";
    // The raw values 3, 7 and 9 pin the edges of the choice: 3 is handled like Windows, 7 gets the
    // lower-case command of Linux but no password text, and 9 gets no command at all. A lone
    // blank, not an empty string, stands for no password text.
    const Case cases[] = {
        {OS_WINDOWS, "0201", "JVBAPPLY  AQ1 CTLSRV01X COPYONCE ", golden::kPasswordText},
        {OS_WINDOWS, "0801", firstOther, " "},
        {static_cast<ostype>(3), "0201", "JVBAPPLY  AQ1 CTLSRV01X COPYONCE ", golden::kPasswordText},
        {OS_LINUX, "0201", "jvbapply  AQ1 CTLSRV01X copyonce ", golden::kPasswordText},
        {OS_SOLARIS, "0801", firstOther, " "},
        {static_cast<ostype>(7), "0201", "jvbapply  AQ1 CTLSRV01X copyonce ", " "},
        {OS_TRULIND, "0201",
         "STRJRRAPY  USER(ctluser)  JOBD(*LIBL/QZSNJRR)  JRRVSN(5)  APYQUAL(AQ1)  CTLSVR(CTLSRV01X)  ALWINACT(*NO) ",
         " "},
        {OS_TRULIND, "0801",
         "STRJRRAPY  USER(ctluser)  JOBD(*LIBL/QZSNJRR)  APYQUAL(AQ1)  CTLSVR(CTLSRV01X)  ALWINACT(*NO) ", " "},
        {OS_WEMB, "0201", "PGM=JVBAPV64, PARM=' AQ1 DSNA CTLSRV01X NOSLEEP '", " "},
        {OS_WEMB, "0801",
         "jvbapply  apply_qual=AQ1 control_server=CTLSRV01X kvt_subsystem=DSNA copyonce=y trlreuse=y apply_path= ",
         " "},
        {static_cast<ostype>(9), "0201", "", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.os) + " at " + c.level);
        setParm(16, c.level);
        runOn(c.os);
        EXPECT_EQ(text(bv->getRunJRSubscriptionCommand()), c.command);
        EXPECT_EQ(text(bv->sync_getRunJRSubscriptionCommand()), c.command);
        EXPECT_EQ(text(bv->getRunJRSubscriptionPWFile()), c.passwordText);
        EXPECT_EQ(text(bv->sync_getRunJRSubscriptionPWFile()), c.passwordText);
    }
}

TEST_F(ReplicationApply, TheTraceOptionFollowsTheAgentOrTheStep) {
    struct Case {
        ostype os;
        int agentLevel;
        int enable;
        int stepLevel;
        const char* tail;
    };
    // With enable at 0 the agent's level decides: 3 gives no option, 4 does, and the step's 9 is
    // ignored. With enable at 1 the step's level decides: agent 3 with step 4 traces, agent 5 with
    // step 0 does not. On Wemb the option goes inside the quoted PARM, before its closing quote.
    for (const Case& c : {Case{OS_WINDOWS, 3, 0, 9, "COPYONCE "}, Case{OS_WINDOWS, 4, 0, 0, "COPYONCE  TRCFLOW "},
                          Case{OS_WINDOWS, 3, 1, 4, "COPYONCE  TRCFLOW "}, Case{OS_WINDOWS, 5, 1, 0, "COPYONCE "},
                          Case{OS_LINUX, 4, 0, 0, "copyonce  trcflow "},
                          Case{OS_TRULIND, 4, 0, 0, "ALWINACT(*NO)  TRACE(*ERROR) "},
                          Case{OS_WEMB, 4, 0, 0, "NOSLEEP  TRCFLOW '"}}) {
        SCOPED_TRACE(std::to_string(c.os) + "/" + std::to_string(c.agentLevel) + "/" + std::to_string(c.enable));
        runOn(c.os);
        setTraceLevel(COMP_AGENT, c.agentLevel);
        EXPECT_EQ(bv->setEnableTrace(c.enable), 0);
        EXPECT_EQ(bv->setTraceLevel(c.stepLevel), 0);
        const std::string line = text(bv->getRunJRSubscriptionCommand());
        ASSERT_GE(line.size(), std::string(c.tail).size());
        EXPECT_EQ(line.substr(line.size() - std::string(c.tail).size()), c.tail);
    }
}

TEST_F(ReplicationApply, TheMainframeProgramByTheLeadingVersionNumber) {
    struct Case {
        const char* version;
        const char* start;
    };
    runOn(OS_WEMB);
    // The program's last digit is the version's leading number: 5.1 gives JVBAPV65. The part
    // before the dot counts as a whole, so 43.1 is not read as 4. V5.1, 8.1 and an empty version
    // leave PGM empty, while PARM still follows.
    for (const Case& c : {Case{"4.3.1", "PGM=JVBAPV64, PARM='"}, Case{"5.1", "PGM=JVBAPV65, PARM='"},
                          Case{"3.", "PGM=JVBAPV63, PARM='"}, Case{"7.2", "PGM=JVBAPV67, PARM='"},
                          Case{"", "PGM=, PARM='"}, Case{"8.1", "PGM=, PARM='"}, Case{"V5.1", "PGM=, PARM='"},
                          Case{"43.1", "PGM=, PARM='"}}) {
        SCOPED_TRACE(c.version);
        exec("UPDATE " + text(db.table("inforesource")) + " SET dbversion = '" + c.version + "' WHERE rztid = '" +
             idOf(*tgtIR) + "'");
        // The version was changed directly in the row, so the step is read again; the old object
        // could still hold a target with the earlier version.
        bv = reload(*bv);
        const std::string line = text(bv->getRunJRSubscriptionCommand());
        EXPECT_EQ(line.substr(0, std::string(c.start).size()), c.start);
    }
}

TEST_F(ReplicationApply, AValueThatIsNoPlainNameGivesNoCommandLine) {
    runOn(OS_WINDOWS);
    // A value with a blank, quote or semicolon empties the whole command; it is neither quoted nor
    // cut. AQ1 -x, for example, would otherwise reach the program as a qualifier followed by an
    // extra argument.
    for (const char* qualifier : {"AQ 1", "AQ'1", "AQ\"1", "AQ;rm", "AQ1 -x", " "}) {
        SCOPED_TRACE(qualifier);
        setParm(6, qualifier);
        EXPECT_EQ(text(bv->getRunJRSubscriptionCommand()), "");
    }
    setParm(6, "A_Q#1@$.X");
    EXPECT_EQ(text(bv->getRunJRSubscriptionCommand()), "JVBAPPLY  A_Q#1@$.X CTLSRV01X COPYONCE ");
}

TEST_F(ReplicationApply, WithoutAnAgentSiteNothingRuns) {
    EXPECT_EQ(text(bv->getRunJRSubscriptionCommand()), "");
    EXPECT_EQ(text(bv->getRunJRSubscriptionPWFile()), " ");
}

TEST_F(ReplicationApply, PasswordsReachNoTrace) {
    // Every trace at its highest level while all the texts are built.
    runOn(OS_WINDOWS);
    for (ComponentEnum c : {COMP_QMD, COMP_RTK, COMP_AGENT, COMP_ZQODBC, COMP_LOG}) setTraceLevel(c, 4);
    setDebugBasert(4);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::string pw = text(bv->sync_getRunJRSubscriptionPWFile());
    const std::string connect = text(bv->sync_getJRControlODBCConnectString());
    const std::string password = text(bv->sync_getJRControlPassword());
    (void)bv->sync_getRunJRSubscriptionCommand();
    (void)bv->sync_getCreateJRControlSubscriptionSQL();
    (void)bv->sync_getDeleteJRControlSubscriptionSQL();
    (void)bv->getJRxWhereClause();
    // Capturing ends before the first expectation, so failure messages go to the real output and
    // do not become part of the text searched.
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    setDebugBasert(0);
    EXPECT_FALSE(out.empty());  // the traces were written
    // The returned texts do contain the password, which gives the search below its meaning: the
    // value passed through the traced code and still must not show up in the output.
    EXPECT_EQ(pw, golden::kPasswordText);
    EXPECT_EQ(password, "pw-Secret9");
    EXPECT_EQ(connect, "DSN=CTLSRV01X;UID=ctluser;PWD=pw-Secret9");
    for (const char* secret : {"pw-Secret9", "srcpw", "tgtpw"}) EXPECT_EQ(out.find(secret), std::string::npos) << secret;
}

}  // namespace
