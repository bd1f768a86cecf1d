// Tags into tag sets: from one ACTION tag to the next, with the tags that
// belong to no set dropped; the first tag set, the end of the file, the
// import log, and the failures of opening and reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Euit_Tagfile.h"
#include "tagcodes.h"
#include "tagfiletesting.h"

namespace {

using zqtest::joined;
using zqtest::kTagHeader;
using zqtest::readTagFile;
using zqtest::namedInstanceSet;
using zqtest::objectInstance;
using Events = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so the folder member is not shared between tests.
// Within one test every write() goes to the same name, export.tag, and so every run logs to
// export.log.
class TagSetGrouping : public zqtest::TagFileTest, public testing::Test {};

// Follows one whole file from header to trailer. The header and the comment frames leave no trace
// in the events, the trailing blanks inside the TABLES parameters are gone, and each checkpoint
// appears between the tag sets where it stands in the file.
TEST_F(TagSetGrouping, AFileAsTheWriterFramesIt) {
    const auto run = read(joined({kTagHeader,
                                  objectInstance("CTRLINFO", {"SCHEXP(N)"}),
                                  objectInstance("DATABASE", {"NAME(Sales)", "DBNAME(SALESDB)"}),
                                  {":COMMIT.CHKPID(10)"},
                                  objectInstance("TABLES", {"DBNAME(Sales) ", "OWNER(dbo) ", "TABLES(orders) "}),
                                  {":COMMENT.------------------------------", ":COMMENT.  Relation: DATABASE to TABLES",
                                   ":COMMENT.", ":ACTION.RELATION(ADD)",
                                   ":RELTYPE.TYPE(CONTAIN) SOURCETYPE(DATABASE) TARGETYPE(TABLES)", ":INSTANCE.",
                                   "    SOURCEKEY(NAME(Sales) DBNAME(SALESDB) )",
                                   "    TARGETKEY(DBNAME(Sales) OWNER(dbo) TABLES(orders) )",
                                   ":COMMENT.------------------------------", ":COMMIT.CHKPID(20)",
                                   ":COMMENT.------------------------------", ":COMMENT. End of Tag file: export.tag",
                                   ":COMMENT. Time:  07/01/03 06:30:01", ":COMMENT.------------------------------"}}));
    // The number after "set" follows the kind of the ACTION tag and is no running count: both
    // DATABASE and TABLES are OBJINST and show 1, the RELATION shows 2, and an OBJTYPE in the next
    // test shows 0. Nested keys are written in braces, plain parameters in parentheses.
    const Events expected = {
        "set 1 ACTION OBJINST(MERGE) | OBJECT TYPE(CTRLINFO) | INSTANCE SCHEXP(N)",
        "set 1 ACTION OBJINST(MERGE) | OBJECT TYPE(DATABASE) | INSTANCE NAME(Sales) DBNAME(SALESDB)",
        "commit 10",
        "set 1 ACTION OBJINST(MERGE) | OBJECT TYPE(TABLES) | INSTANCE DBNAME(Sales) OWNER(dbo) TABLES(orders)",
        "set 2 ACTION RELATION(ADD) | RELTYPE TYPE(CONTAIN) SOURCETYPE(DATABASE) TARGETYPE(TABLES) | "
        "INSTANCE SOURCEKEY{NAME(Sales) DBNAME(SALESDB)} TARGETKEY{DBNAME(Sales) OWNER(dbo) TABLES(orders)}",
        "commit 20",
    };
    // The end of the file is itself a return code with a method name, not a 0, so a caller has to
    // tell it from a real failure by its code.
    EXPECT_EQ(run.events, expected);
    EXPECT_EQ(run.end, tagcode::kTagFileEnd);
    EXPECT_EQ(run.end.GetMethodName(), ZQSTRING("Euit_Tagfile::get_next_tagset"));
}

TEST_F(TagSetGrouping, TagsOfNoSetAreDroppedWhereverTheyStand) {
    // The stray tags stand before, inside and after the set, and one splits ACTION from OBJECT,
    // yet the set stays whole. The open parenthesis in the comment shows that comment text is not
    // parsed for parameters: in an INSTANCE tag it would raise kParmNotClosed.
    const auto run = read(joined({{":COMMENT.first"},
                                  {":ACTION.OBJINST(MERGE)", ":PROPERTY.X(1)", ":OBJECT.TYPE(RZTUSER)",
                                   ":DISKCNTL.SEQUENCE( 1,-)", ":COMMENT.(", ":INSTANCE.USRID(u)", ":PROPERTY."},
                                  {":ACTION.OBJTYPE(X)", ":OBJECT.TYPE(RZTUSER)"}}));
    EXPECT_EQ(run.events, (Events{"set 1 ACTION OBJINST(MERGE) | OBJECT TYPE(RZTUSER) | INSTANCE USRID(u)",
                                  "set 0 ACTION OBJTYPE(X) | OBJECT TYPE(RZTUSER)"}));
}

// Only a first tag that is not an ACTION tag (the writer's header) is
// dropped: a file that begins with its first tag set keeps it.
TEST_F(TagSetGrouping, AFileThatBeginsWithAnActionKeepsItsFirstTagSet) {
    // The two sets differ in NAME alone, so losing the first would leave just "two" and a doubled
    // one would show as well.
    const auto run = read(joined({{":ACTION.OBJINST(MERGE)", ":OBJECT.TYPE(RZTSAVU)", ":INSTANCE.NAME(one)"},
                                  {":ACTION.OBJINST(MERGE)", ":OBJECT.TYPE(RZTSAVU)", ":INSTANCE.NAME(two)"}}));
    EXPECT_EQ(run.events, (Events{namedInstanceSet("RZTSAVU", "one"), namedInstanceSet("RZTSAVU", "two")}));
}

TEST_F(TagSetGrouping, LinesBeforeTheFirstTagBelongToNoTag) {
    // The indented NAME(x) has the form of a continuation line, but there is no tag yet for it to
    // continue, so it must not turn up in the INSTANCE that follows. The ACTION line is then the
    // first tag, and its set is kept.
    const auto run = read({"not a tag", "", "    NAME(x)", ":ACTION.OBJINST(MERGE)", ":INSTANCE.NAME(a)"});
    EXPECT_EQ(run.events, Events{"set 1 ACTION OBJINST(MERGE) | INSTANCE NAME(a)"});
}

TEST_F(TagSetGrouping, AFileWithoutAnActionTagRaises13239) {
    // From no lines at all to a file with OBJECT, INSTANCE and COMMIT tags. In the last one the
    // checkpoint is not reported either, because the events must stay empty.
    const std::vector<std::vector<std::string>> files = {
        {},
        {""},
        {":COMMENT.one", ":COMMENT.two"},
        joined({kTagHeader, {":COMMENT.------------------------------", ":COMMENT. End of Tag file: export.tag"}}),
        {":COMMENT.x", ":OBJECT.TYPE(RZTSAVU)", ":INSTANCE.NAME(a)", ":COMMIT.CHKPID(10)"},
    };
    for (const auto& lines : files) {
        const auto run = read(lines);
        EXPECT_EQ(run.end, tagcode::kNoTagSet) << testing::PrintToString(lines);
        // The failure comes from readFirst, before any tag set has been asked for, unlike the
        // normal end, which get_next_tagset reports.
        EXPECT_EQ(run.end.GetMethodName(), ZQSTRING("Euit_Tagfile::readFirst"));
        EXPECT_TRUE(run.events.empty());
    }
}

// The tag set before a last ACTION tag is handed out, then the one that
// ACTION tag begins.
TEST_F(TagSetGrouping, AFileEndingInAnActionTagLosesNoTagSet) {
    // The second ACTION does two jobs: it closes the set of "a" and opens a set that holds nothing
    // but itself.
    const auto run = read({":COMMENT.x", ":ACTION.OBJINST(MERGE)", ":INSTANCE.NAME(a)", ":ACTION.RELATION(ADD)"});
    EXPECT_EQ(run.events, (Events{"set 1 ACTION OBJINST(MERGE) | INSTANCE NAME(a)", "set 2 ACTION RELATION(ADD)"}));
    EXPECT_EQ(run.end, tagcode::kTagFileEnd);
}

TEST_F(TagSetGrouping, TheEndIsReportedAgainAndAgain) {
    // The reader is driven by hand because a run keeps a single end code. The order is init, then
    // readFirst to reach the first ACTION tag, then get_next_tagset for each set.
    Euit_Tagfile reader([](Chkpid) { return ZQRC(); });
    ASSERT_EQ(reader.init(write({":COMMENT.x", ":ACTION.OBJINST(MERGE)"}).c_str(), logDir().c_str()), 0);
    reader.readFirst(0);
    Euit_Tagset set;
    ASSERT_EQ(reader.get_next_tagset(set), 0);
    EXPECT_EQ(zqtest::describeTagset(set), "ACTION OBJINST(MERGE)");
    // Asking again after the end must neither fail in another way nor hand out the last set a
    // second time.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.get_next_tagset(set), tagcode::kTagFileEnd);
}

TEST_F(TagSetGrouping, ParseErrorsAreRaisedWithTheirTags) {
    struct Case {
        std::vector<std::string> lines;
        int code;
        std::string token;
    };
    // Token 0 names the culprit: the tag, or the parameter at fault. One level of nesting is
    // allowed, as in SOURCEKEY(NAME(Sales)); KEY(A(B(1))) goes one deeper, and A is named. In the
    // last case the bad tag comes first, where a known tag would be dropped as the header, and it
    // still raises.
    const std::vector<Case> cases = {
        {{":COMMENT.x", ":ACTION.OBJINST(MERGE)", ":INSTANCE.NAME(a)", ":OBJEKT.TYPE(x)"}, tagcode::kUnknownTag,
         "OBJEKT"},
        {{":COMMENT.x", ":ACTION.OBJINST(MERGE)", ":INSTANCE.NAME(a", ":COMMENT.y"}, tagcode::kParmNotClosed,
         "NAME"},
        {{":COMMENT.x", ":ACTION.OBJINST(MERGE)", ":INSTANCE.KEY(A(B(1)))"}, tagcode::kNestedTooDeep, "A"},
        {{":OBJEKT.x", ":ACTION.OBJINST(MERGE)"}, tagcode::kUnknownTag, "OBJEKT"},
    };
    for (const Case& c : cases) {
        const auto run = read(c.lines);
        EXPECT_EQ(run.end, c.code) << testing::PrintToString(c.lines);
        EXPECT_EQ(run.end.token(0), ZQSTRING(c.token));
    }
}

TEST_F(TagSetGrouping, InitOpensTheLogThenTheTagFile) {
    Euit_Tagfile reader([](Chkpid) { return ZQRC(); });
    const std::string tagFile = write({":COMMENT.x", ":ACTION.OBJINST(MERGE)"});
    // Text already in the log shows that init appends: both lines must be there after this run.
    folder.write(logDir() + "/export.log", "an earlier run\n");
    ASSERT_EQ(reader.init(tagFile.c_str(), logDir().c_str()), 0);
    EXPECT_EQ(reader.tagfile_name(), tagFile);
    EXPECT_EQ(reader.logfile_name(), folder.file("log/export.log"));
    reader.write_log("this run");
    // The log is read after close(), when everything written to it has to be in the file. The same
    // reader is then initialised again for the failures.
    reader.close();
    EXPECT_EQ(folder.read("log/export.log"), "an earlier run\nthis run\n");

    // The tag file is good and the log's folder does not exist, so the log alone can fail. The
    // token is the full log path, made from the folder and the tag file's name with .log for .tag.
    const ZQRC noLog = reader.init(tagFile.c_str(), folder.file("missing").c_str());
    EXPECT_EQ(noLog, tagcode::kImportLogOpen);
    EXPECT_EQ(noLog.token(0), ZQSTRING(folder.file("missing/export.log")));
    EXPECT_EQ(noLog.GetMethodName(), ZQSTRING("Euit_Tagfile::init"));

    const ZQRC noTagFile = reader.init(folder.file("other.tag").c_str(), logDir().c_str());
    EXPECT_EQ(noTagFile, tagcode::kTagFileOpen);
    EXPECT_EQ(noTagFile.token(0), ZQSTRING(folder.file("other.tag")));
    EXPECT_EQ(noTagFile.GetDomain(), ZQRC::WhsImport);
    EXPECT_TRUE(folder.exists("log/other.log"));  // the log opens first
}

TEST_F(TagSetGrouping, AReadErrorIs13003) {
    // The path names a folder, which opens but cannot be read, so the code is kTagFileRead and not
    // kTagFileOpen. readTagFile is called directly because read() would write a regular file
    // first.
    const auto run = readTagFile(folder.folder("a.tag"), logDir());
    EXPECT_EQ(run.end, tagcode::kTagFileRead);
    EXPECT_EQ(run.end.GetMethodName(), ZQSTRING("Euit_Tagfile::read_tag"));
}

}  // namespace
