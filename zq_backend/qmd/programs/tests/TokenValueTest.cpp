// The values of single tokens and their edge cases: the step's definition
// (resources, tables, connect strings, counts), its runs (feeding steps,
// editions, statistics, log) and the rules for a run without parent step.
#include <gmock/gmock.h>

#include "Process.h"
#include "qmdfailure.h"
#include "tokentesting.h"

namespace {

using progtest::text;

// One input text with the text it must turn into. The suite below runs the same test body over a
// list of these, so a further token is covered by adding a pair and needs no new code.
struct Case {
    const char* text;
    const char* expected;
};

// Tokens of the step "child" for a run whose parent is "parent" (edition 9).
class TokenValueOfChild : public tokentest::RunWorld, public testing::WithParamInterface<Case> {};

TEST_P(TokenValueOfChild, IsTheRunsValue) {
    // The program gets three entries, and the &NP case expects 2 for it. Changing this list
    // therefore touches that case too. The other cases ask about the step, its tables and its
    // runs.
    auto prog = program<AggreFunc>(*child, PROG_EXE, " ", {{"a"}, {"b"}, {"c"}});
    ZQRC rc;
    EXPECT_EQ(substitute(*prog, GetParam().text, *child, parent.get(), rc), GetParam().expected);
    // The message prints the whole content of rc, because the number alone would not tell which
    // lookup behind a token failed.
    EXPECT_EQ(rc, 0) << progtest::everything(rc);
}

// The expected texts are the data of the shared RunWorld, so a change there shows up here. Cases
// that pair a token with its PARENT form check that each reads its own side: the step names
// differ, while both return codes are 8. In the &UDPMPUTS and &HIDDENDRS case both values are
// empty and just the blank between them remains. For &SAPCONNECT the prefix 00027 counts 11
// characters for the user part with its blank and 16 for the password part with its blank, so the
// trailing blank belongs to the length.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenValueOfChild,
    testing::Values(Case{"&NP", "2"}, Case{"&PARENT.NP", "0"}, Case{"&TUID;&SUID", "tuser;suser"},
                    Case{"&TTBN", "TGT.OUT"}, Case{"&NSTB", "2"}, Case{"&NSIR &PARENT.NSIR", "1 1"},
                    Case{"&SCONNECT", "\"DSN=SRCDB;UID=suser;PWD=sPw-7781\""},
                    Case{"&TCONNECT", "\"DSN=TGTDB;UID=tuser;PWD=tPw-4492\""},
                    Case{"&STEPNAME=&BVNAME=&PARENT.BVNAME", "child=child=parent"},
                    Case{"&NSBE &SBES", "1 5"}, Case{"&ROWCNT &ROWCNTLAST", "1234 56"},
                    Case{"&SCHEDULETS", "2003-07-04-13.05.09.000000"},
                    Case{"&COMPLETEDTS", "2003-07-04-14.00.00.000000"}, Case{"&NUMRETRIES", "2"},
                    Case{"&AGENTSITE", "site A"}, Case{"&RC=&PARENT.RC", "8=8"},
                    Case{"&RCMESSAGE", "disk full"}, Case{"&PARENT.TDB", ""},
                    Case{"&UDPMPUTS &HIDDENDRS", " "}, Case{"&PROCESSNAME", ""},
                    // the length in five digits before the text
                    Case{"&SAPCONNECT", "00027USER=suser PASSWD=sPw-7781 "}));

// Tests that choose the step and the parent step themselves, where the suite above fixes both. A
// null parentStep stands for a run without parent.
class TokenValue : public tokentest::RunWorld {
protected:
    std::string value(UDPInstance& instance, const char* tokens, BusinessView& step, BusinessView* parentStep,
                      ZQRC& rc) {
        return substitute(instance, tokens, step, parentStep, rc);
    }
};

// Separates the tokens that answer a missing resource with an empty value from those that fail.
// The same rc is passed through the successive calls, so the expected zeros also show that a call
// reports its own outcome.
TEST_F(TokenValue, AStepWithoutResourcesOrRunsGivesEmptyValuesAndNoFailure) {
    auto bare = namedStep("bare");
    auto prog = program<AggreFunc>(*bare, PROG_EXE, " ", {});
    ZQRC rc;
    // Four empty values joined by the delimiter, a blank, leave three blanks between the brackets.
    EXPECT_EQ(value(*prog, "(&TARGETS)", *bare, nullptr, rc), "(   )");
    EXPECT_EQ(rc, 0);
    // Counts answer 0 and texts answer nothing: &NP, &NSBE and &ROWCNT give the three zeros.
    // &NUMRETRIES is not among them; without a run it is empty.
    EXPECT_EQ(value(*prog, "&NP;&TDB;&SDB;&SCONNECT;&NSBE;&SBES;&ROWCNT;&SCHEDULETS;&NUMRETRIES;&AGENTSITE", *bare,
                    nullptr, rc),
              "0;;;;0;;0;;;");
    EXPECT_EQ(rc, 0) << progtest::everything(rc);
    // Without a parent run both return code forms answer 0 and the message is empty, and neither
    // counts as a failure.
    EXPECT_EQ(value(*prog, "&RC;&PARENT.RC;&RCMESSAGE;&STBNS;&TTBN", *bare, nullptr, rc), "0;0;;;");
    EXPECT_EQ(rc, 0) << progtest::everything(rc);
    // &TDB was accepted as empty above, but &TCONNECT insists on a target resource. The failure
    // empties the whole result, including the blank between the two tokens.
    EXPECT_EQ(value(*prog, "&TDB &TCONNECT", *bare, nullptr, rc), "");
    EXPECT_EQ(rc, qmd::kNoTargetSource);
    // &SCONNECT gave an empty value for this same step, whereas &SAPCONNECT fails when there is no
    // source resource.
    EXPECT_EQ(value(*prog, "&SAPCONNECT", *bare, nullptr, rc), "");
    EXPECT_EQ(rc, qmd::kNoSourceSource);
}

TEST_F(TokenValue, WithoutParentTheParentFormsAreEmptyAndCredentialsNeedTheirKeyword) {
    auto prog = program<AggreFunc>(*child, PROG_EXE, ",", {});
    ZQRC rc;
    // User and password each show as three dots, while database and table are empty, so the three
    // delimiters remain: empty, dots, dots, empty.
    EXPECT_EQ(value(*prog, "(&PARENT.TARGETS)", *child, nullptr, rc), "(,...,...,)");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(value(*prog, "(&PARENT.STEPNAME)(&PARENT.STMT)(&PARENT.SOURCES)", *child, nullptr, rc),
              "()()(,...,...,)");
    // Stores a keyword parameter whose data is &PARENT.TUID. There is none for &PARENT.TPWD, which
    // is what makes the two tokens answer differently below.
    ProgParm keyword;
    ASSERT_EQ(keyword.setName("parent target user"), 0);
    ASSERT_EQ(keyword.setZQProgKey(true), 0);
    ASSERT_EQ(keyword.setParmData("&PARENT.TUID"), 0);
    ASSERT_EQ(keyword.create(true), 0);
    // With its keyword stored, the user token changes from dots to an empty value, as there is no
    // parent to read it from. The password token has no keyword and keeps its dots.
    EXPECT_EQ(value(*prog, "(&PARENT.TUID)(&PARENT.TPWD)", *child, nullptr, rc), "()(...)");
    // The child is passed as its own parent, so a real user is found. The password still shows
    // dots: having a parent step does not replace the keyword.
    EXPECT_EQ(value(*prog, "(&PARENT.TUID)(&PARENT.TPWD)", *child, child.get(), rc), "(tuser)(...)");
    EXPECT_EQ(rc, 0);
}

TEST_F(TokenValue, TheCompositesJoinFourValuesByTheDelimiter) {
    auto prog = program<AggreFunc>(*child, PROG_EXE, ",", {});
    ZQRC rc;
    EXPECT_EQ(value(*prog, "(&TARGETS)", *child, nullptr, rc), "(TGTDB,tuser,tPw-4492,TGT.OUT)");
    // The table part may hold several names, so the text has more than four items. SRC.T2 is
    // expected twice in a row. Which table comes first is left open, and both orders pass.
    EXPECT_THAT(value(*prog, "(&SOURCES)", *child, nullptr, rc),
                testing::AnyOf("(SRCDB,suser,sPw-7781,SRC.T1,SRC.T2,SRC.T2)",
                               "(SRCDB,suser,sPw-7781,SRC.T2,SRC.T2,SRC.T1)"));
    EXPECT_EQ(rc, 0);
}

// &NSBE counts the feeding steps whether or not they have a current edition, while &SBES lists
// editions and stops at the first gap.
TEST_F(TokenValue, TheFeedingStepsEditionsEndAtTheFirstWithoutCurrentEdition) {
    auto f2 = namedStep("f2");
    auto f3 = namedStep("f3");
    // A step feeds the child if it manages or outputs one of the child's source tables. The two
    // links use one relation each, and with the feeder already there the count becomes 3.
    link("BV_TO_UDPManagedDR", *f2, *t2);
    link("BV_TO_Output_DR", *f3, *t1);
    // This edition must not appear in the result although it is a valid one: f2 comes before f3
    // and ends the list, so 5 is the only number left.
    edition(*f3, {.number = 8});
    edition(*f2, {.number = 6, .status = 2});  // running, not current
    auto prog = program<AggreFunc>(*child, PROG_EXE, ",", {});
    ZQRC rc;
    // In id order: feeder (5), f2 (none), f3 (8).
    EXPECT_EQ(value(*prog, "&NSBE;&SBES", *child, nullptr, rc), "3;5");
    EXPECT_EQ(rc, 0);
}

TEST_F(TokenValue, ALogWithoutTheParentsEditionFailsWith3768) {
    auto prog = program<AggreFunc>(*child, PROG_EXE, " ", {});
    for (const char* token : {"&RC", "&PARENT.RC", "&RCMESSAGE", "&PARENT.RCMESSAGE"}) {
        // Text and return code are made anew for each token, so the result of one cannot pass for
        // that of the next.
        ZQSTRING data(token);
        ZQRC rc;
        // Calls the program directly instead of through the helper in order to name the parent's
        // edition. The parent ran as edition 9, so 10 finds no log. That is a failure, unlike a
        // run without any parent, where the same tokens give 0 or nothing.
        EXPECT_EQ(text(prog->getTokenizedParm(data, child.get(), runTs, 17, parent->getDIRId(), 10, rc)), "");
        EXPECT_EQ(rc, qmd::kNoEdition) << token;
    }
}

TEST_F(TokenValue, TheNotificationProgramWithoutParentReadsTheProcessItFollows) {
    Process process;
    ASSERT_EQ(process.setName("nightly"), 0);
    ASSERT_EQ(process.create(1), 0);
    // The link makes the child a step that follows the process. The editions below belong to that
    // process through their processName, which must equal the name set above.
    link("Process_TO_BVPOSTCAS", process, *child);
    edition(*feeder, {.number = 30, .scheduleTs = "2004-01-02 03:04:05", .bvType = 6, .stepGroupType = 17,
                      .processName = "nightly"});
    edition(*feeder, {.number = 31, .scheduleTs = "2003-01-02 03:04:05", .bvType = 6, .stepGroupType = 17,
                      .processName = "nightly"});
    // A run of the process that has not completed yet.
    edition(*feeder, {.number = 32, .scheduleTs = "2004-01-03 00:00:00", .completedTs = "", .bvType = 6,
                      .stepGroupType = 17, .processName = "nightly"});
    auto notify = program<TrigFunc>(*child, 6, " ", {});
    auto plain = program<AggreFunc>(*child, PROG_EXE, " ", {});
    ZQRC rc;
    // The two times need not come from one run. The schedule time is that of edition 32, the
    // newest, whose own completion time is empty, and still a completion time is answered. The
    // stored form 2004-01-03 00:00:00 comes out as 2004-01-03-00.00.00.000000.
    EXPECT_EQ(value(*notify, "&SCHEDULETS &COMPLETEDTS &PROCESSNAME", *child, nullptr, rc),
              "2004-01-03-00.00.00.000000 2003-07-04-14.00.00.000000 nightly");
    EXPECT_EQ(rc, 0);
    // The same step with an ordinary step program: it keeps the run's own schedule time and has no
    // process name. The program's kind makes the difference, not the link to the process.
    EXPECT_EQ(value(*plain, "&SCHEDULETS (&PROCESSNAME)", *child, nullptr, rc), "2003-07-04-13.05.09.000000 ()");
    EXPECT_EQ(rc, 0);
}

TEST_F(TokenValue, AFlatFileLosesItsQuotesOnlyOnAnAgentSiteOfSystemFour) {
    auto files = std::make_unique<InformationResource>();
    ASSERT_EQ(files->setName("files"), 0);
    ASSERT_EQ(files->setDbType(IR_DBTYPE_FLATFILE), 0);
    ASSERT_EQ(files->setDbName("FILES"), 0);
    ASSERT_EQ(files->create(1), 0);
    // The quotes are part of the stored table name, so they are what the value keeps or loses.
    auto file = table(*files, "\"data.txt\"");
    auto reader = namedStep("reader");
    link("BV_TO_Input_DR", *reader, *file);
    link("BV_TO_SourceIR", *reader, *files);
    auto prog = program<AggreFunc>(*reader, PROG_EXE, " ", {});
    ZQRC rc;
    // Without an agent site the quotes stay, as on any other system.
    EXPECT_EQ(value(*prog, "&STBNS;&SCONNECT", *reader, nullptr, rc), "\"data.txt\";\"\"");
    auto unix = site("unix", static_cast<ostype>(1));
    relate("BV_TO_AgentSite", unix->getDIRId(), reader->getDIRId());
    // After each change of site the program is loaded into a new object, so that nothing an
    // earlier object has already read can decide the value.
    AggreFunc reloaded;
    DIRId id = prog->getDIRId();
    ASSERT_EQ(reloaded.retrieveId(id), 0);
    EXPECT_EQ(value(reloaded, "&STBNS", *reader, nullptr, rc), "\"data.txt\"");
    // Removes the link to the first site, so that the step has one agent site when the second is
    // linked.
    ASSERT_EQ(run("DELETE FROM " + tableName("relationship") + " WHERE relation_name = 'BV_TO_AgentSite'"), 0);
    auto trulind = site("trulind", OS_TRULIND);
    relate("BV_TO_AgentSite", trulind->getDIRId(), reader->getDIRId());
    AggreFunc onTrulind;
    ASSERT_EQ(onTrulind.retrieveId(id), 0);
    EXPECT_EQ(value(onTrulind, "&STBNS", *reader, nullptr, rc), "data.txt");
    EXPECT_EQ(rc, 0);
}

TEST_F(TokenValue, TheStatementIsOneLineInDoubleQuotesWithItsQuotesEscaped) {
    // The statement has an outer pair of quotes, an inner pair around X and two line ends, the
    // second just before the closing quote.
    auto quoted = namedStep("quoted", "\"SELECT \"X\"\nFROM T\n\"");
    auto prog = program<AggreFunc>(*quoted, PROG_EXE, " ", {});
    ZQRC rc;
    // The outer quotes stay as they are and the inner ones get a backslash. Each line end becomes
    // a blank, the last one too, which explains the blank before the closing quote.
    EXPECT_EQ(value(*prog, "&STMT", *quoted, nullptr, rc), "\"SELECT \\\"X\\\" FROM T \"");
    auto empty = namedStep("empty");
    auto none = program<AggreFunc>(*empty, PROG_EXE, " ", {});
    // A step without a statement still gives a pair of quotes, so the program receives an empty
    // argument and not a missing one.
    EXPECT_EQ(value(*none, "&STMT", *empty, nullptr, rc), "\"\"");
    EXPECT_EQ(rc, 0);
}

TEST_F(TokenValue, TheTargetTableSpacesManagedAndHiddenTables) {
    // The table columns as the rows hold them.
    const auto setColumn = [&](const DataResource& dr, const std::string& assignment) {
        ASSERT_EQ(run("UPDATE " + tableName("dataresource") + " SET " + assignment + " WHERE rztid = '" +
                      progtest::idOf(dr) + "'"),
                  0);
    };
    setColumn(*out, "KVTTableNameSpace = 'TS1'");
    setColumn(*t1, "dataImportId = 7");
    setColumn(*t2, "dataImportId = 9");
    // Both source tables are linked as hidden and as managed, so one setup serves both tokens
    // checked below.
    for (auto* hidden : {t1.get(), t2.get()}) {
        link("BV_TO_Hidden_DR", *child, *hidden);
        link("BV_TO_UDPManagedDR", *child, *hidden);
    }
    auto prog = program<AggreFunc>(*child, PROG_EXE, ",", {});
    ZQRC rc;
    EXPECT_EQ(value(*prog, "&TARGETTABLESPACE;(&TARGETTABLEINDEX)", *child, nullptr, rc), "TS1;()");
    EXPECT_THAT(value(*prog, "(&UDPMPUTS)", *child, nullptr, rc),
                testing::AnyOf("(SRC.T1,SRC.T2)", "(SRC.T2,SRC.T1)"));
    // Within an entry the delimiter separates import id and table name, but the entries themselves
    // are separated by a semicolon. Tables 7 and 9 thus give two pairs, in either order.
    EXPECT_THAT(value(*prog, "(&HIDDENDRS)", *child, nullptr, rc),
                testing::AnyOf("(7,SRC.T1;9,SRC.T2)", "(9,SRC.T2;7,SRC.T1)"));
    EXPECT_EQ(rc, 0);
    // The index table space was empty in the first call. It is set after prog has been used, and a
    // newly loaded program is asked for it.
    setColumn(*out, "KVTTableNameIndex = 'TS2'");
    AggreFunc reloaded;
    DIRId id = prog->getDIRId();
    ASSERT_EQ(reloaded.retrieveId(id), 0);
    EXPECT_EQ(value(reloaded, "&TARGETTABLESPACE;&TARGETTABLEINDEX", *child, nullptr, rc), "TS1;TS2");
}

}  // namespace
