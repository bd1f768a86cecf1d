// The export of program groups, programs and their parameters: the golden
// file of a user group with two programs (a stored password written
// nowhere, in clear or enciphered: its parameter has no PRMDATA line), read
// back the same; a built-in group and program listed but not written, a
// user program in it still related by key; a program without its group or
// its type passed over with a warning; a listing of a group's programs that
// fails ending the run.
#include <gtest/gtest.h>

#include "ProgFunc.h"
#include "ProgParm.h"
#include "ProgType.h"
#include "Tag_ExpList.h"
#include "UDPGrouping.h"
#include "exportpartstesting.h"
#include "exportprograms.h"

namespace {

using namespace exportdatatest;
using namespace exportpartstest;

constexpr const char* kPassword = "s3cret-value";

class ExportProgramTags : public ExportPartsTest {
protected:
    // Gives the imported PASSWORD parameter a value, as a user would.
    void storePassword() {
        ProgFunc program;
        ASSERT_EQ(program.retrieve("Load (fast)"), 0);
        ZQRC rc;
        ZQLIST<ProgParm*>* parms = program.getProgParmList(rc);
        ASSERT_EQ(rc, 0);
        ASSERT_NE(parms, nullptr);
        for (std::size_t i = 0; i < parms->entries(); ++i) {
            ProgParm* parm = (*parms)[i];
            if (parm->getParmDataType() != PASSWORD) continue;
            ASSERT_EQ(parm->setParmData(kPassword), 0);
            ASSERT_EQ(parm->update(), 0);
        }
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // A program of the group (none: of no group) and of the type (0: none).
    void storeProgram(const char* name, const char* groupName, int typeNumber) {
        ProgFunc program;
        ASSERT_EQ(program.setName(name), 0);
        ASSERT_EQ(program.setProgramName("run"), 0);
        ASSERT_EQ(program.create(true), 0);
        if (groupName != nullptr) {
            UDPGrouping group;
            ASSERT_EQ(group.retrieve(groupName), 0) << groupName;
            ASSERT_EQ(program.setUDPGrouping(&group), 0);
        }
        if (typeNumber != 0) {
            ProgType type;
            ASSERT_EQ(type.retrieveProgramNum(typeNumber), 0);
            ASSERT_EQ(program.setProgTypeObj(&type), 0);
        }
        ASSERT_EQ(db.connection().commit(), 0);
    }
};

TEST_F(ExportProgramTags, AUserGroupWithTwoProgramsGivesItsGoldenFileAndNoPassword) {
    ASSERT_EQ(importTags(golden("programs.in")), 0) << importLog();
    storePassword();
    expectGoldenRun("programs", {}, {"<UDP>", "Loaders"});

    const std::string text = folder.read("names.tag");
    EXPECT_EQ(text.find(kPassword), std::string::npos);
    const Lines lines = tagLines();
    std::vector<Lines> passwords;
    for (const Lines& parm : instances(lines, "RZTPARM"))
        if (countLines(parm, "PRMTYPE(3)") == 1) passwords.push_back(parm);
    ASSERT_EQ(passwords.size(), 1u);
    ASSERT_EQ(passwords[0].size(), 5u);
    EXPECT_EQ(Lines(passwords[0].begin(), passwords[0].end() - 1),
              (Lines{"NAME(PASS)", "SHRTDESC(its password)", "PRMORDER(2)", "PRMTYPE(3)"}));
    EXPECT_TRUE(passwords[0].back().starts_with("PRMID(")) << passwords[0].back();
}

TEST_F(ExportProgramTags, ItsGoldenFileReadBackIsExportedTheSame) {
    expectGoldenRun("programs", {"programs.tag"}, {"<UDP>", "Loaders"});
}

TEST_F(ExportProgramTags, ABuiltInGroupAndProgramAreRelatedByKeyAndNeverWritten) {
    storeProgram("Mine", kBuiltInGroup, 2);
    ASSERT_EQ(exportLines({"<UDP>", kBuiltInGroup, kBuiltInGroup}), 0);
    const Lines lines = tagLines();
    EXPECT_TRUE(instances(lines, "RZTUDPGR").empty());
    const std::vector<Lines> programs = instances(lines, "RZTPROGF");
    ASSERT_EQ(programs.size(), 1u) << "the user program only, and once";
    EXPECT_EQ(programs[0].front(), "NAME(Mine)");
    EXPECT_EQ(countLines(lines, "    SOURCEKEY(NAME(Warehouse Programs) )"), 1);
    EXPECT_EQ(countLines(lines, "    TARGETKEY(NAME(Mine) )"), 1);
    for (const std::string& line : lines) EXPECT_EQ(line.find(kBuiltInProgram), std::string::npos) << line;
}

TEST_F(ExportProgramTags, AProgramWithoutItsGroupOrItsTypeIsPassedOverWithAWarning) {
    const struct {
        const char* name;
        const char* group;
        int type;
        const char* missing;
    } cases[] = {
        {"No group", nullptr, 2, "its program group"},
        {"No type", kBuiltInGroup, 0, "its program type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeProgram(c.name, c.group, c.type);
        ProgFunc program;
        ASSERT_EQ(program.retrieve(c.name), 0);
        Euit_ParmList keys;
        const Lines lines = exportDirect([&](Tag_File& file) { ASSERT_EQ(export_UDP(file, program, keys), 0); });
        EXPECT_EQ(keys.toString(), ZQSTRING("NAME(") + c.name + ") ");
        EXPECT_TRUE(instances(lines, "RZTPROGF").empty());
        EXPECT_EQ(lines, (Lines{":COMMENT. *** Warning: skipping the RZTPROGF " + std::string(c.name) + " (" +
                                program.getDIRId().toString().toAscii() + "): " + c.missing +
                                " is not in the control database"}));
        EXPECT_EQ(Tag_ExpList::getList().qmdInList(&program), 0) << "a program passed over is not listed";
    }
}

TEST_F(ExportProgramTags, AListingOfTheGroupsProgramsThatFailsEndsTheRun) {
    programGroup("Empty");
    dropTable("ProgFunc2");
    const ZQRC rc = exportLines({"<UDP>", "Empty"});
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc.GetCode(), 3142);
    EXPECT_NE(feedback().find(":RC."), std::string::npos);
    EXPECT_EQ(instances(tagLines(), "RZTUDPGR").size(), 1u) << "the group was written before the listing";
}

}  // namespace
