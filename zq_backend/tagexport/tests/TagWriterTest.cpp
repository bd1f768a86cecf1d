// The writer's fixed blocks byte for byte: header, footer, object frame and
// relation record, the type names they carry, and the refusals that leave
// the file as it was.
#include <gtest/gtest.h>

#include <chrono>

#include "NameNType.h"
#include "RuntimeClock.h"
#include "tagcodes.h"
#include "tagframes.h"
#include "tagvalues.h"
#include "tagwritertesting.h"
#include "zonescope.h"

namespace {

using zqtest::crlfLines;
using namespace std::chrono;

const std::string kSeparator = ":COMMENT.------------------------------";

class TagWriter : public zqtest::TagFileTest {
protected:
    void TearDown() override { RuntimeClock::resetForTests(); }

    // The clock at 1 July 2003, 06:30:00 UTC.
    static void stopClock() { RuntimeClock::setManual(sys_days{year{2003} / 7 / 1} + 6h + 30min); }

    static Euit_ParmList keys(std::initializer_list<std::pair<const char*, ZQSTRING>> pairs) {
        Euit_ParmList list;
        for (const auto& [name, value] : pairs) list.insertElem(name, value);
        return list;
    }
};

TEST_F(TagWriter, HeaderAndFooterCarryTheirFixedLinesAndTheLocalTime) {
    const zqtest::ZoneScope zone("XST-2");  // two hours ahead of UTC
    stopClock();
    export_header(file_, "CTLDB");
    export_footer(file_);
    EXPECT_EQ(written(), crlfLines({":DISKCNTL.SEQUENCE( 1,-)", ":COMMENT.SYSTEM(V8.1.0)", kSeparator,
                                    ":COMMENT. KVT Palimerax 8.1 ", ":COMMENT. Source Database name: CTLDB",
                                    ":COMMENT. Output File name: " + path_, ":COMMENT. Time: 07/01/03 08:30:00",
                                    kSeparator, kSeparator, ":COMMENT. End of Tag file: " + path_,
                                    ":COMMENT. Time:  07/01/03 08:30:00", kSeparator}));
}

TEST_F(TagWriter, TheTimeStampIsTakenWhenEachBlockIsWritten) {
    const zqtest::ZoneScope zone("UTC0");
    stopClock();
    EXPECT_EQ(tag_time_stamp(), ZQSTRING("07/01/03 06:30:00"));
    RuntimeClock::step(17h + 29min + 59s);
    EXPECT_EQ(tag_time_stamp(), ZQSTRING("07/01/03 23:59:59"));
    RuntimeClock::step(1s);
    EXPECT_EQ(tag_time_stamp(), ZQSTRING("07/02/03 00:00:00"));
}

TEST_F(TagWriter, ANameWithALineBreakStaysOnItsCommentLine) {
    export_header(file_, "CTL\n:ACTION.OBJINST(MERGE)");
    EXPECT_NE(written().find(":COMMENT. Source Database name: CTL:NL. :ACTION.OBJINST(MERGE)\r\n"), std::string::npos);
    const zqtest::TagFileRun run = readBack();
    EXPECT_EQ(run.sets, 0);
    EXPECT_EQ(run.end, tagcode::kNoTagSet);
}

TEST_F(TagWriter, ObjectFrameAroundParameterLines) {
    export_objHeader(file_, 5);
    file_.write_parm(u"TABLES", tag_encode("orders (eu)", ValueForm::Text));
    export_objFooter(file_, 5);
    EXPECT_EQ(written(), crlfLines({kSeparator, ":COMMENT.  Begin TABLES Instance", ":COMMENT.",
                                    ":ACTION.OBJINST(MERGE)", ":OBJECT.TYPE(TABLES)", ":INSTANCE.",
                                    "    TABLES(orders '('eu')')", ":COMMENT.", ":COMMENT.  End TABLES Instance",
                                    kSeparator}));
}

TEST_F(TagWriter, FramesNameRelationKindsAndNoneForUnknownNumbers) {
    struct Case {
        int type;
        std::string name;
    };
    for (const Case& c : {Case{130, "BVOUTTBL"}, Case{153, "CTRLINFO"}, Case{999, "None"}, Case{-1, "None"}}) {
        zqtest::ScratchFolder folder("tagframe");
        Tag_File file;
        ASSERT_EQ(file.init(folder.file("f.tag")), 0);
        export_objHeader(file, c.type);
        export_objFooter(file, c.type);
        ASSERT_EQ(file.flush(), 0);
        const std::string text = folder.read("f.tag");
        EXPECT_NE(text.find(":COMMENT.  Begin " + c.name + " Instance\r\n"), std::string::npos) << c.type;
        EXPECT_NE(text.find(":OBJECT.TYPE(" + c.name + ")\r\n"), std::string::npos) << c.type;
        EXPECT_NE(text.find(":COMMENT.  End " + c.name + " Instance\r\n"), std::string::npos) << c.type;
    }
}

TEST_F(TagWriter, RelationRecordWithBothKeyLists) {
    const Euit_ParmList step = keys({{"NAME", tag_encode("Sales (EU)", ValueForm::Text)}});
    const Euit_ParmList table = keys({{"DBNAME", "Sales"}, {"OWNER", "dbo"}, {"TABLES", "orders"}});
    export_relation(file_, 1, step, 130, step, true);
    export_relation(file_, 130, step, 5, table, false);
    EXPECT_EQ(written(),
              crlfLines({kSeparator, ":COMMENT.  Relation: RZTSAVU to BVOUTTBL", ":COMMENT.", ":ACTION.RELATION(ADD)",
                         ":RELTYPE.TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(BVOUTTBL)", ":INSTANCE.",
                         "    SOURCEKEY(NAME(Sales '('EU')') )", "    TARGETKEY(NAME(Sales '('EU')') )", kSeparator,
                         kSeparator, ":COMMENT.  Relation: BVOUTTBL to TABLES", ":COMMENT.", ":ACTION.RELATION(ADD)",
                         ":RELTYPE.TYPE(LINK) SOURCETYPE(BVOUTTBL) TARGETYPE(TABLES)", ":INSTANCE.",
                         "    SOURCEKEY(NAME(Sales '('EU')') )", "    TARGETKEY(DBNAME(Sales) OWNER(dbo) TABLES(orders) )",
                         kSeparator}));
}

TEST_F(TagWriter, EmptyKeyListsGiveEmptyKeyLines) {
    export_relation(file_, 4, Euit_ParmList(), 12, Euit_ParmList(), false);
    EXPECT_NE(written().find("    SOURCEKEY()\r\n    TARGETKEY()\r\n"), std::string::npos);
}

TEST_F(TagWriter, ARelationThatCannotBeWrittenLeavesTheFileAsItWas) {
    export_objHeader(file_, 1);
    const std::string before = written();
    const Euit_ParmList good = keys({{"NAME", "s"}});
    const Euit_ParmList raw = keys({{"KEYID", "id(1"}});
    struct Case {
        int src, targ;
        const Euit_ParmList *srcKeys, *targKeys;
        int code;
        const char* token;
    };
    for (const Case& c : {Case{999, 5, &good, &good, tagcode::kUnnamedRelationType, ""},
                          Case{1, 999, &good, &good, tagcode::kUnnamedRelationType, ""},
                          Case{1, 23, &good, &raw, tagcode::kValueNotWritable, "KEYID"}}) {
        try {
            export_relation(file_, c.src, *c.srcKeys, c.targ, *c.targKeys, true);
            ADD_FAILURE() << "no failure for " << c.src << " to " << c.targ;
        } catch (const ZQRC& rc) {
            EXPECT_EQ(rc.GetCode(), c.code);
            EXPECT_EQ(rc.GetDomain(), ZQRC::WhsImport);
            EXPECT_EQ(rc.GetMethodName(), ZQSTRING("export_relation"));
            EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("TAGXOBJ"));
            EXPECT_EQ(rc.token(0), ZQSTRING(c.token));
        }
        EXPECT_EQ(written(), before);
    }
}

TEST_F(TagWriter, InitOnAMissingFolderKeepsNothing) {
    Tag_File file;
    const std::string missing = folder_.file("no/such/exp.tag");
    const ZQRC rc = file.init(missing);
    EXPECT_EQ(rc.GetCode(), tagcode::kTagFileOpen);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsImport);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("Tag_File::init"));
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("TAGXOBJ"));
    EXPECT_EQ(rc.token(0), ZQSTRING(missing));
    EXPECT_EQ(rc.token(1), ZQSTRING());
    EXPECT_EQ(file.tagfile_name(), "");
}

TEST_F(TagWriter, TheImportReadsAWholeFileBack) {
    export_header(file_, "CTLDB");
    export_objHeader(file_, NameNType2::CTRLINFO);
    file_.write_parm(u"SCHEXP", tag_flag(true));
    export_objFooter(file_, NameNType2::CTRLINFO);
    export_objHeader(file_, 1);
    file_.write_parm(u"NAME", tag_encode("Sales (EU)", ValueForm::Text));
    file_.write_parm(u"RZTDESC", tag_encode("two\nlines", ValueForm::LongText));
    export_objFooter(file_, 1);
    file_.write_chkpid();
    export_relation(file_, 1, keys({{"NAME", tag_encode("Sales (EU)", ValueForm::Text)}}), 5,
                    keys({{"DBNAME", "db"}, {"OWNER", "o"}, {"TABLES", "t"}}), true);
    file_.write_chkpid();
    export_footer(file_);
    const zqtest::TagFileRun run = readBack();
    EXPECT_EQ(run.end, tagcode::kTagFileEnd);
    EXPECT_EQ(run.events,
              (std::vector<std::string>{
                  "set 1 ACTION OBJINST(MERGE) | OBJECT TYPE(CTRLINFO) | INSTANCE SCHEXP(Y)",
                  "set 1 ACTION OBJINST(MERGE) | OBJECT TYPE(RZTSAVU) | INSTANCE NAME(Sales '('EU')') "
                  "RZTDESC(two:NL. lines)",
                  "commit 10",
                  "set 2 ACTION RELATION(ADD) | RELTYPE TYPE(CONTAIN) SOURCETYPE(RZTSAVU) TARGETYPE(TABLES) | "
                  "INSTANCE SOURCEKEY{NAME(Sales '('EU')')} TARGETKEY{DBNAME(db) OWNER(o) TABLES(t)}",
                  "commit 20"}));
}

}  // namespace
