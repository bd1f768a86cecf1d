// The import driver end to end on a control database: sources and their
// links imported and committed, warnings that let the run go on, and a
// failed run rolled back to its last checkpoint and restarted after it.
#include <gtest/gtest.h>

#include "importtesting.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

class ImportDriver : public ImportTest {
protected:
    // The links of the test files point at this site and group, which the files themselves do not
    // define. They must be in the database first, since a link to a site found in neither place
    // fails the run.
    void SetUp() override {
        site("SITE1");
        group("READERS");
    }
    // Three sources linked to the agent site, the first also to the group.
    static Lines threeSources() {
        // S3 is the one source with ISWH(Y). That changes how its group link is recorded, so S1
        // and S3 are both linked to READERS.
        return tagFile({source("S1", {"SERVER(host1)"}), source("S2"), source("S3", {"ISWH(Y)"}),
                        link("S1", "RZTAGENT", "SITE1"), link("S2", "RZTAGENT", "SITE1"),
                        link("S3", "RZTAGENT", "SITE1"), link("S1", "RZTSCGRP", "READERS"),
                        link("S3", "RZTSCGRP", "READERS")});
    }
};

TEST_F(ImportDriver, SourcesAndTheirLinksAreImportedAndCommitted) {
    ASSERT_EQ(import(threeSources()), 0) << importLog();
    // The same group appears under read= for S1 and under write= for S3, whose wh is 1. S2 has no
    // group link and shows both empty.
    EXPECT_EQ(snapshot(),
              "S1 db=DBS1 type=1/18 wh=0 odbc= sites=SITE1, read=READERS, write=\n"
              "S2 db=DBS2 type=1/18 wh=0 odbc= sites=SITE1, read= write=\n"
              "S3 db=DBS3 type=1/18 wh=1 odbc= sites=SITE1, read= write=READERS,\n");
    // Committed: a rollback of the connection keeps them.
    ASSERT_EQ(db.connection().rollback(), 0);
    EXPECT_EQ(number("SELECT count(*) FROM " + table("inforesource")), 3);
    EXPECT_NE(importLog().find(" Return Code/subCode = 0/0"), std::string::npos);
    // A run without warnings has no message line in its feedback, so the absence of one also shows
    // that nothing was skipped or repeated.
    EXPECT_EQ(feedback().find(":MESSAGE."), std::string::npos);
}

TEST_F(ImportDriver, TheSameFileAgainWarnsPerObjectAndChangesNothing) {
    ASSERT_EQ(import(threeSources()), 0);
    // Taken between the two runs, so the comparison covers the links as well as the sources.
    const std::string before = snapshot();
    ASSERT_EQ(import(threeSources()), 0) << "the warnings let the run succeed";
    EXPECT_EQ(snapshot(), before);
    const std::string log = importLog();
    std::size_t warnings = 0;
    // Each search starts one character after the previous hit, as otherwise it would find the same
    // mark for ever. A log without the mark leaves the count at zero.
    for (std::size_t at = log.find(" ***** "); at != std::string::npos; at = log.find(" ***** ", at + 1)) ++warnings;
    EXPECT_EQ(warnings, 0u) << "a second run finds the objects in the database, not in its own index";
    EXPECT_NE(feedback().find(":RC.0/0"), std::string::npos);
}

TEST_F(ImportDriver, AnObjectTwiceInOneFileWarns13238) {
    // Both sets have the same keys and differ in SERVER, so the second describes the same source.
    // It is reported as a warning while the run still returns 0.
    ASSERT_EQ(import(tagFile({source("S1", {"SERVER(old)"}), source("S1", {"SERVER(new)"})})), 0);
    // The code and the start of the message are matched as one string, which also fixes their
    // order in the feedback.
    EXPECT_NE(feedback().find(":RC.13238/0\n:MESSAGE."), std::string::npos) << feedback();
    EXPECT_EQ(number("SELECT count(*) FROM " + table("inforesource")), 1);
}

TEST_F(ImportDriver, UnknownTypesAreSkippedWithAWarningAndCounted) {
    // S1 stands between the two unknown types, so finding it stored shows that the run continued
    // after the first skip. The count of 2 in the log shows that it also got past S1 to the last
    // set.
    const ZQRC rc = import(tagFile({zqtest::objectInstance("NOSUCHTY", {"NAME(x)"}), source("S1"),
                                    zqtest::objectInstance("RZTSTEP", {"NAME(step)"})}));
    EXPECT_EQ(rc, 0);
    EXPECT_NE(feedback().find(":RC.13204/0\n:MESSAGE."), std::string::npos) << feedback();
    // A run that ends with warnings has nothing to restart, so its feedback names no checkpoint.
    EXPECT_EQ(feedback().find(":CHKPID."), std::string::npos);
    EXPECT_NE(importLog().find(" Tag sets skipped = 2"), std::string::npos) << importLog();
    EXPECT_EQ(number("SELECT count(*) FROM " + table("inforesource")), 1);
}

// Sources on either side of checkpoint 20; S2 links to a site the database
// does not hold until the test adds it.
const Lines kCheckpointed = tagFile({source("S1"), link("S1", "RZTAGENT", "SITE1"), checkpoint(20), source("S2"),
                                     link("S2", "RZTAGENT", "LATER"), source("S3"), checkpoint(30)});
// What the whole file imports.
const char kComplete[] =
    "S1 db=DBS1 type=1/18 wh=0 odbc= sites=SITE1, read= write=\n"
    "S2 db=DBS2 type=1/18 wh=0 odbc= sites=LATER, read= write=\n"
    "S3 db=DBS3 type=1/18 wh=0 odbc= sites= read= write=\n";

TEST_F(ImportDriver, AFailureRollsBackToTheLastCheckpointAndARestartCompletesIt) {
    // S1 and its link are committed at checkpoint 20. S2 is then accepted, but its link names
    // LATER, which is neither in the file nor in the database, so the run fails before it reaches
    // S3 and checkpoint 30.
    const ZQRC rc = import(kCheckpointed);
    EXPECT_EQ(rc, tagcode::kOnlyReferenced);
    EXPECT_NE(feedback().find(":RC.13224/0\n:MESSAGE."), std::string::npos) << feedback();
    EXPECT_NE(feedback().find(":CHKPID.20\n"), std::string::npos) << feedback();
    EXPECT_NE(importLog().find(" Chkpid completed = 20"), std::string::npos);
    // S2 is gone although its own definition was in order: the rollback covers everything after
    // the checkpoint, not just the link that failed.
    EXPECT_EQ(snapshot(), "S1 db=DBS1 type=1/18 wh=0 odbc= sites=SITE1, read= write=\n");

    // With the site added, the same file is run again with 20 as its restart point. S1 is still
    // there from the first run, and the restart supplies S2 with its link and S3, which together
    // give the full result.
    site("LATER");
    ASSERT_EQ(import(kCheckpointed, 20), 0) << importLog();
    EXPECT_EQ(snapshot(), kComplete);
}

// A file of the export cut short after a checkpoint: what the checkpoint
// covers stays, the source after it does not, and the run fails naming the
// checkpoint to restart after.
TEST_F(ImportDriver, AFileCutShortKeepsWhatItsLastCheckpointCommitted) {
    // The lines are joined by hand so that the trailer can be left off. The end of the file is
    // then the one thing wrong with it.
    const Lines cut = joined({zqtest::kTagHeader, source("S1"), checkpoint(10), source("S2")});
    const ZQRC rc = import(cut);
    EXPECT_EQ(rc, tagcode::kTagFileCut);
    EXPECT_NE(feedback().find(":RC.13244/0\n:MESSAGE."), std::string::npos) << feedback();
    EXPECT_NE(feedback().find(":CHKPID.10\n"), std::string::npos) << feedback();
    // This is S1, which checkpoint 10 covers. S2 was read in full but had no checkpoint after it.
    EXPECT_EQ(number("SELECT count(*) FROM " + table("inforesource")), 1);
    // Adding the trailer makes the same lines a complete file. It runs from the start with no
    // restart point, so S1 is met again as a stored source and S2 is added, giving two rows and
    // not three.
    EXPECT_EQ(import(joined({cut, zqtest::kTagTrailer})), 0) << importLog();
    EXPECT_EQ(number("SELECT count(*) FROM " + table("inforesource")), 2);
}

TEST_F(ImportDriver, AnUninterruptedImportGivesWhatTheRestartGives) {
    site("LATER");
    // LATER exists from the beginning here, so one pass goes through both checkpoints. Comparing
    // with the same text as the restart test shows that both ways end in the same state.
    ASSERT_EQ(import(kCheckpointed), 0) << importLog();
    EXPECT_EQ(snapshot(), kComplete);
}

TEST_F(ImportDriver, ATagSetWithoutWhatItsKindNeedsEndsTheRunRolledBack) {
    // These three lines together form a complete relation. Each relation case below drops one line
    // or one keyword from them, so its code can be traced to that single gap.
    const std::string rel = ":ACTION.RELATION(ADD)";
    const std::string keys = ":INSTANCE.SOURCEKEY(NAME(S1) DBNAME(DBS1) ) TARGETKEY(NAME(SITE1) )";
    const std::string types = ":RELTYPE.TYPE(LINK) SOURCETYPE(DATABASE) TARGETYPE(RZTAGENT)";
    // A tag that is absent and a tag without its keyword give different codes: with no :OBJECT.
    // line the result is kNoObjectTag, while :OBJECT.KIND(DATABASE), which has the line but no
    // TYPE, gives kNoObjectType.
    const struct {
        Lines set;
        int code;
    } cases[] = {
        {{":ACTION.OBJINST(MERGE)", ":INSTANCE.NAME(x)"}, tagcode::kNoObjectTag},
        {{":ACTION.OBJINST(MERGE)", ":OBJECT.KIND(DATABASE)", ":INSTANCE.NAME(x)"}, tagcode::kNoObjectType},
        {{":ACTION.OBJINST(MERGE)", ":OBJECT.TYPE(DATABASE)"}, tagcode::kNoInstanceTag},
        {{rel, keys}, tagcode::kNoRelTypeTag},
        {{rel, ":RELTYPE.SOURCETYPE(DATABASE) TARGETYPE(RZTAGENT)", keys}, tagcode::kNoRelationKind},
        {{rel, ":RELTYPE.TYPE(LINK) TARGETYPE(RZTAGENT)", keys}, tagcode::kNoSourceType},
        {{rel, ":RELTYPE.TYPE(LINK) SOURCETYPE(DATABASE)", keys}, tagcode::kNoTargetType},
        {{rel, types}, tagcode::kNoRelationInstance},
        {{rel, types, ":INSTANCE.TARGETKEY(NAME(SITE1) )"}, tagcode::kNoSourceKey},
        {{rel, types, ":INSTANCE.SOURCEKEY(NAME(S1) DBNAME(DBS1) )"}, tagcode::kNoTargetKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The faulty set stands between two sources. A count of zero afterwards means that S1 was
        // rolled back, there being no checkpoint to keep it, and that the run ended before S2 was
        // stored.
        EXPECT_EQ(import(tagFile({source("S1"), c.set, source("S2")})), c.code);
        EXPECT_NE(feedback().find(":RC." + std::to_string(c.code) + "/0\n:MESSAGE."), std::string::npos)
            << feedback();
        EXPECT_EQ(feedback().find(":CHKPID."), std::string::npos) << "a returned failure names no checkpoint";
        EXPECT_EQ(number("SELECT count(*) FROM " + table("inforesource")), 0);
    }
}

TEST_F(ImportDriver, RelationsOfTheSystemAndToRolesAreSkippedWithoutAWarning) {
    // Three relations that are passed over: one from SYSTEM, one whose target type is a column
    // role, and one from a type the import does not know. Only the last is meant to be reported.
    const Lines set = {":ACTION.RELATION(ADD)", ":RELTYPE.TYPE(CONTAIN) SOURCETYPE(SYSTEM) TARGETYPE(DATABASE)",
                       ":INSTANCE.SOURCEKEY(NAME(x) ) TARGETKEY(NAME(S1) DBNAME(DBS1) )"};
    const Lines role = {":ACTION.RELATION(ADD)", ":RELTYPE.TYPE(LINK) SOURCETYPE(DATABASE) TARGETYPE(ATLATTR1)",
                        ":INSTANCE.SOURCEKEY(NAME(S1) DBNAME(DBS1) ) TARGETKEY(ATLDIRID(1) )"};
    const Lines unknown = {":ACTION.RELATION(ADD)", ":RELTYPE.TYPE(LINK) SOURCETYPE(RZTSTEP) TARGETYPE(DATABASE)",
                           ":INSTANCE.SOURCEKEY(NAME(st) ) TARGETKEY(NAME(S1) DBNAME(DBS1) )"};
    ASSERT_EQ(import(tagFile({source("S1"), set, role, unknown})), 0) << importLog();
    EXPECT_NE(feedback().find(":RC.13210/0\n"), std::string::npos) << "an unknown source type is skipped";
    // Three sets are passed over but the count is 1, so the relations from SYSTEM and to a role
    // are left out of the total as well as out of the warnings.
    EXPECT_NE(importLog().find(" Tag sets skipped = 1"), std::string::npos);
}

TEST_F(ImportDriver, ATagFileThatCannotBeOpenedFailsBeforeTheLog) {
    // process_tags is called directly because the run needs a tag file path at which nothing was
    // written.
    const ImportRun run{.tagFile = folder.file("missing.tag"),
                        .logDir = folder.path().string(),
                        .feedbackFile = folder.file("feedback.txt"),
                        .restart = 0,
                        .database = "CTLDB"};
    // The tag file is opened before the log, so the failure has to be reported on standard output.
    // The capture must be ended before the checks, or their own output would be swallowed too.
    testing::internal::CaptureStdout();
    const ZQRC rc = process_tags(run, codes, "TAGIMPORT: ");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, tagcode::kTagFileOpen);
    // rfind with position 0 can match at the very start alone, so this tests that the output
    // begins with the prefix given to process_tags.
    EXPECT_EQ(out.rfind("TAGIMPORT: ", 0), 0u) << out;
    EXPECT_NE(feedback().find(":RC.13001/0\n:MESSAGE."), std::string::npos) << feedback();
    // The feedback file is written even though no log was opened, and it names checkpoint 0
    // because the run did not get as far as a first one.
    EXPECT_NE(feedback().find(":CHKPID.0\n"), std::string::npos);
}

}  // namespace
