// What the server hands to an agent when a step runs its program: the
// parameter string of a step program substituted for a run (also in the
// " PARM(" form of an agent site of operating system 4), the notification
// program's blocks with its recipients, the CALL statement of a stored
// procedure with each value substituted, and the shown command with its
// mask; and that none of it leaves a password in a trace or a failure.
#include <gmock/gmock.h>

#include "SecurityGroup.h"
#include "ZQUser.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "tokentesting.h"
#include "trace.h"

namespace {

using progtest::text;
using tokentest::Parm;

// The step program's parameters and what they become for the run.
const std::vector<Parm> kStepProgram = {{"&TDB"},        {"&TUID"},     {"&TPWD"},
                                        {"&STBNS"},      {"&STMT"},     {"&NSBE"},
                                        {"&SCHEDULETS"}, {"&PARENT.STEPNAME"}, {"&PARENT.RC"},
                                        {"&cur_edtn"}};
// The source tables come in the list's order: the second twice in a row.
const char* const kTablesEitherOrder[] = {"SRC.T1 SRC.T2 SRC.T2", "SRC.T2 SRC.T2 SRC.T1"};

// The expected values in the order of kStepProgram, each between open and close and parted by one
// space. With a single quote for both, the text starts 'TGTDB' 'tuser'. The statement's own
// edition token has become 17, so it ends in E = 17 inside its double quotes.
std::string runValues(const std::string& tables, const char* open, const char* close) {
    const std::string values[] = {"TGTDB", "tuser", "tPw-4492", tables,
                                  "\"SELECT A, B FROM SRC.T1 WHERE E = 17\"", "1",
                                  "2003-07-04-13.05.09.000000", "parent", "8", "17"};
    std::string joined;
    for (const std::string& v : values) joined += (joined.empty() ? "" : " ") + (open + v + close);
    return joined;
}

// Adds two helpers to the run world: one substitutes an instance's parameters for a fixed run, the
// other stores a user who may be a recipient.
class InvocationText : public tokentest::RunWorld {
protected:
    std::string parms(UDPInstance& instance, ZQRC& rc, bool withParent = true) {
        // The step runs as edition 17 and its parent as edition 9. Without a parent, an empty id
        // and edition 0 are passed.
        const DIRId parentId = withParent ? parent->getDIRId() : DIRId();
        return text(instance.sync_getTokenizedParms(child.get(), runTs, 17, parentId, withParent ? 9 : 0, rc));
    }
    std::unique_ptr<ZQUser> user(const char* userid, const char* address, bool lockedOut = false) {
        auto u = std::make_unique<ZQUser>();
        EXPECT_EQ(u->setName(userid), 0);
        EXPECT_EQ(u->setUserid(userid), 0);
        EXPECT_EQ(u->setEmailAddress(address), 0);
        EXPECT_EQ(u->create(1), 0);
        if (lockedOut) {
            // lockOut changes only the object in hand, so update follows to store the lock for the
            // code that reads users from the database.
            EXPECT_EQ(u->lockOut(), 0);
            EXPECT_EQ(u->update(), 0);
        }
        return u;
    }
};

TEST_F(InvocationText, AStepProgramSubstitutesToExactlyTheRunsValues) {
    auto prog = program<AggreFunc>(*child, PROG_EXE, " ", kStepProgram);
    ZQRC rc;
    // Before substitution the parameters are joined by the instance's separator, a space here,
    // with their tokens untouched.
    EXPECT_EQ(text(prog->getProgParms(rc)),
              "&TDB &TUID &TPWD &STBNS &STMT &NSBE &SCHEDULETS &PARENT.STEPNAME &PARENT.RC &cur_edtn");
    const std::string substituted = parms(*prog, rc);
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    // The source tables have no fixed order, so either of the two joined lists is accepted, but
    // nothing else.
    EXPECT_THAT(substituted, testing::AnyOf(runValues(kTablesEitherOrder[0], "", ""),
                                            runValues(kTablesEitherOrder[1], "", "")));
}

TEST_F(InvocationText, OnAnAgentSiteOfSystemFourTheParmFormIsSubstituted) {
    auto trulind = site("trulind", OS_TRULIND);
    // In this relation the agent site comes first and the step second. It is stored before the
    // substitution, which picks the " PARM(" form by the site's operating system.
    relate("BV_TO_AgentSite", trulind->getDIRId(), child->getDIRId());
    auto prog = program<AggreFunc>(*child, PROG_EXE, " ", kStepProgram);
    ZQRC rc;
    const std::string substituted = parms(*prog, rc);
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    // In this form each value stands in single quotes, the statement too, which keeps its double
    // quotes inside them.
    EXPECT_THAT(substituted, testing::AnyOf(" PARM(" + runValues(kTablesEitherOrder[0], "'", "'") + ")",
                                            " PARM(" + runValues(kTablesEitherOrder[1], "'", "'") + ")"));
}

TEST_F(InvocationText, TheNotificationProgramHasItsBlocksParentTokensAndEachRecipientOnce) {
    // Each user covers one case: u1 is linked directly, u2 is locked out, u5 has no address, u3
    // repeats the address of u1, and u4 comes only through the group. Just the addresses of u1 and
    // u4 are left, each once.
    auto direct = user("u1", "a@example.org");
    auto locked = user("u2", "b@example.org", true);
    auto noAddress = user("u5", "");
    auto sameAddress = user("u3", "a@example.org");
    auto member = user("u4", "c@example.org");
    SecurityGroup group;
    ASSERT_EQ(group.setName("operators"), 0);
    ASSERT_EQ(group.create(1), 0);
    // The locked user is linked both directly and through the group, so the lock has to count on
    // both ways.
    for (const ZQUser* u : {direct.get(), locked.get(), noAddress.get()}) link("BV_NOTIFY_USERS", *child, *u);
    link("BV_NOTIFY_GROUPS", *child, group);
    for (const ZQUser* u : {locked.get(), sameAddress.get(), member.get()}) link("User_TO_SecGr_Rel", *u, group);
    // The first four values fill the sender, subject, message and mail server blocks. The fifth
    // appears nowhere, since the recipients come from the links, and the values from the sixth on
    // become the system parameters.
    auto notify = program<TrigFunc>(*child, 6, " ",
                                    {{"ops@example.org"}, {"&STEPNAME failed with &RC"}, {"see &TDB & more"},
                                     {"mail.example.org"}, {"unused"}, {"S1"}, {"S2"}, {"S3"}});
    ZQRC rc;
    // The step's tokens now name the parent: &STEPNAME has become &PARENT.STEPNAME and &TDB has
    // become &PARENT.TDB, while &RC and the lone & stay as they were. Three spaces part the
    // blocks: the end of one, the separator and the start of the next.
    const std::string blocks =
        " &Sender ops@example.org &EndSender   &Subject &PARENT.STEPNAME failed with &RC &EndSubject "
        "  &Message see &PARENT.TDB & more &EndMessage   &Emailserver mail.example.org &EndEmailserver "
        "  &Users a@example.org,c@example.org &EndUsers   &SystemParameters S1 S2 S3 &EndSystemParameters ";
    EXPECT_EQ(text(notify->getProgParms(rc)), blocks);
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    // The parent has no target: its database is empty; RC reads the parent's log.
    std::string expected = blocks;
    // The numbers are the lengths of the tokens replaced: 16 for &PARENT.STEPNAME, 3 for &RC and
    // 11 for &PARENT.TDB. The last becomes empty, which leaves two spaces after "see".
    expected.replace(expected.find("&PARENT.STEPNAME"), 16, "parent");
    expected.replace(expected.find("&RC"), 3, "8");
    expected.replace(expected.find("&PARENT.TDB"), 11, "");
    EXPECT_EQ(parms(*notify, rc), expected);
    EXPECT_EQ(rc, 0) << progtest::everything(rc);
}

TEST_F(InvocationText, TheSystemParametersStopAtAGapAndAnUnreachableStepHasNoRecipients) {
    auto u = user("u1", "a@example.org");
    link("BV_NOTIFY_USERS", *child, *u);
    // S1 and S2 take places 6 and 7, and S4 is put at place 9. Nothing stands at place 8, so
    // reading stops there and S4 is left out. The comma as separator also shows where the
    // separator goes: between blocks and between system parameters.
    auto notify = program<TrigFunc>(*child, 6, ",",
                                    {{"s"}, {"t"}, {"m"}, {"e"}, {"r"}, {"S1"}, {"S2"}, {"S4", CHARACTER, 9}});
    ZQRC rc;
    const std::string blocks = " &Sender s &EndSender , &Subject t &EndSubject , &Message m &EndMessage ,"
                               " &Emailserver e &EndEmailserver , &Users a@example.org &EndUsers ,"
                               " &SystemParameters S1,S2 &EndSystemParameters ";
    EXPECT_EQ(text(notify->getProgParms(rc)), blocks);
    EXPECT_EQ(rc, 0);
    // This cuts the stored link between the step and its program. The instance is then loaded into
    // a new object, which holds no step from earlier calls.
    ASSERT_EQ(run("DELETE FROM " + tableName("relationship") + " WHERE relation_name = 'BV_TO_TrigFunc'"), 0);
    TrigFunc unreachable;
    DIRId id = notify->getDIRId();
    ASSERT_EQ(unreachable.retrieveId(id), 0);
    std::string withoutUsers = blocks;
    // Only the address, 13 characters, goes. The recipients block keeps its opening and closing
    // words, and the missing step is no failure.
    withoutUsers.replace(withoutUsers.find("a@example.org"), 13, "");
    EXPECT_EQ(text(unreachable.getProgParms(rc)), withoutUsers);
    EXPECT_EQ(rc, 0);
}

TEST_F(InvocationText, AStoredProcedureHasOneMarkerPerParameterAndEachValueSubstituted) {
    auto procedure = program<AggreFunc>(*child, kStoredProcedureKind, ",",
                                        {{"&TDB"}, {"&PARENT.STEPNAME"}, {"pw-Secret3", PASSWORD}}, "PROC");
    ZQRC rc;
    // Each parameter gives " ? " and the pieces are joined by " , ", which is why two spaces stand
    // on both sides of each comma. The markers hold no values; those are substituted one by one
    // below.
    EXPECT_EQ(text(procedure->getCallStmt(rc)), "CALL PROC ( ?  ,  ?  ,  ? )");
    EXPECT_EQ(rc, 0);
    std::vector<std::string> values;
    ProgParm parm;
    // The listing has its own return code, because each substitution writes to rc and would
    // otherwise disturb the loop's end condition.
    for (ZQRC listed = parm.listFirstByRef(procedure.get()); listed == 0; listed = parm.listNext()) {
        values.push_back(text(parm.sync_getTokenizedParmData(procedure.get(), child.get(), runTs, 17,
                                                             parent->getDIRId(), 9, rc)));
        EXPECT_EQ(rc, 0) << progtest::everything(rc);
    }
    EXPECT_THAT(values, testing::ElementsAre("TGTDB", "parent", "pw-Secret3"));
    // The shown command keeps its tokens unsubstituted and masks the PASSWORD parameter, although
    // the value handed to the call above is the real one.
    EXPECT_EQ(text(procedure->getShowCommand(rc)), "CALL PROC (&TDB,&PARENT.STEPNAME,********)");
}

TEST_F(InvocationText, CallAndShowNeedAStoredInstance) {
    AggreFunc never;
    ZQRC rc;
    // On an instance that was never stored, the CALL text is a single space and the shown command
    // is empty. Both report kNotStored.
    EXPECT_EQ(text(never.getCallStmt(rc)), " ");
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(never.getShowCommand(rc)), "");
    EXPECT_EQ(rc, qmd::kNotStored);
    auto procedure = program<AggreFunc>(*child, kStoredProcedureKind, ",", {}, "PROC");
    // A stored procedure without parameters still gets its brackets, in both texts.
    EXPECT_EQ(text(procedure->getCallStmt(rc)), "CALL PROC ()");
    EXPECT_EQ(text(procedure->getShowCommand(rc)), "CALL PROC ()");
}

// The texts of a failure record.
std::string record(const ZQRC& rc) { return progtest::everything(rc) + text(rc.GetExecutableName()); }

TEST_F(InvocationText, ASubstitutionAtFullTraceLeavesNoPasswordInATraceOrAFailure) {
    // Passwords enter the text in two ways here, through tokens inside an ordinary value and as a
    // parameter of type PASSWORD, and both must stay out of the traces.
    auto prog = program<AggreFunc>(*child, PROG_EXE, " ",
                                      {{"&TPWD &SPWD &SCONNECT &TCONNECT"}, {"pw-Secret3", PASSWORD}});
    // The failing token stands last, so both passwords are already in the text when the failure is
    // made. With the token first, the test could not show a leak into the failure.
    auto failing = program<TrigFunc>(*child, PROG_EXE, " ", {{"&TPWD &SPWD &PARENT.RC"}});
    // Tracing is raised only now, after the programs are stored, so the captured output covers the
    // substitutions and the shown command.
    setDebugQMD(5);
    setDebugBasert(5);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ZQRC rc;
    const std::string substituted = parms(*prog, rc);
    ZQRC failed;
    // The parent's edition 10 logged nothing: RC fails after the passwords.
    const std::string cut = text(failing->sync_getTokenizedParms(child.get(), runTs, 17, parent->getDIRId(), 10, failed));
    ZQRC shown;
    const std::string command = text(prog->getShowCommand(shown));
    const std::string traces = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // Tracing is lowered before the checks, so a failed check does not leave it on for later
    // tests.
    setDebugQMD(0);
    setDebugBasert(0);
    EXPECT_EQ(rc, 0) << record(rc);
    EXPECT_NE(substituted.find(kTargetPassword), std::string::npos) << "the agent gets the passwords";
    EXPECT_NE(substituted.find("pw-Secret3"), std::string::npos);
    EXPECT_EQ(failed, qmd::kNoEdition);
    // The text returned with the failure stops after the second password, without the space that
    // stood before the failing token.
    EXPECT_EQ(cut, std::string(kTargetPassword) + " " + kSourcePassword);
    EXPECT_EQ(command, "CALL PROG (&TPWD &SPWD &SCONNECT &TCONNECT ********)");
    // Without this check, an empty trace would let the searches below pass while proving nothing.
    EXPECT_FALSE(traces.empty()) << "the traces were written";
    for (const char* secret : {kTargetPassword, kSourcePassword, "pw-Secret3"}) {
        EXPECT_EQ(traces.find(secret), std::string::npos) << secret;
        // The successful record is searched as well as the failed one, since text could be left in
        // its tokens, comment or executable name.
        EXPECT_EQ(record(rc).find(secret), std::string::npos) << secret;
        EXPECT_EQ(record(failed).find(secret), std::string::npos) << secret;
        EXPECT_EQ(command.find(secret), std::string::npos) << secret;
    }
}

}  // namespace
