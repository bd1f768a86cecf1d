// The file program group: the five programs created in order, and each
// program's own rule for a stored definition: "zqprcpy" renamed, completed
// with parameter 7 where it lacks it and corrected; "zqpftp" refreshed
// only when its flag or bean class differs; "zqpkwb" found by program name
// and rewritten on every run; "zqpexpt2" moved into the given group unless
// it is in a group of type 7; "File_Wait" left as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cataloguetesting.h"
#include "fileprograms.h"
#include "grouptesting.h"
#include "qmdfailure.h"

namespace {

using cattest::shipped;
using drivertest::Earlier;
using progtest::idOf;
using progtest::text;
using Rows = std::vector<std::string>;

class FilePrograms : public grouptest::GroupCatalogue {
protected:
    ZQRC run() { return createFileGroupZQPS(runSite(), groupOf(FILE_GROUP)); }
    // A definition under the display name of message, as an earlier release stored it.
    std::unique_ptr<ProgFunc> stored(int message, const char* programName, std::vector<int> orders,
                                     const char* beanClass = "EarlierBean") {
        return earlier(Earlier{.name = shipped(message),
                               .programName = programName,
                               .beanClass = beanClass,
                               .orders = std::move(orders)});
    }
    std::string typeOf(UDPBaseFunc& owner, int order) {
        return text(ProgParm::parmTypeToString(parmOf(owner, order).getParmDataType()));
    }
    Rows ordersOf(UDPBaseFunc& owner) {
        Rows out;
        for (const std::string& line : parmsOf(owner))
            out.push_back(line.substr(0, line.find('|')));
        return out;
    }
};

TEST_F(FilePrograms, AnEmptyCatalogueGetsTheFiveInOrder) {
    ASSERT_EQ(run(), 0);
    Rows names;
    for (const auto& r :
         zqtest::queryRows(db.connection(),
                           "SELECT programName FROM " + db.table("progfunc2") + " ORDER BY rztid"))
        names.push_back(r[0]);
    EXPECT_EQ(names, (Rows{"zqprcpy", "zqpftp", "zqpkwb", "zqpexpt2", "File_Wait"}));
    EXPECT_EQ(links("UDP_TO_Grouping", "", idOf(*groupOf(FILE_GROUP))), 5);
    EXPECT_EQ(parmsOf(*programNamed("zqprcpy")).size(), 7u);
}

// "zqprcpy.exe" with six parameters and two instances: renamed and
// refreshed; it and each instance get parameter 7 and a PASSWORD parameter
// 4 (its value only enciphered); only the definition gets the tokens.
TEST_F(FilePrograms, TheFtpCopyUnderItsEarlierNameIsCompletedAndCorrected) {
    auto old = stored(45131, "zqprcpy.exe", {1, 2, 3, 4, 5, 6});
    AggreFunc& first = instanceOf(*old, "STEPRCPY01");
    AggreFunc& second = instanceOf(*old, "STEPRCPY02");
    ASSERT_EQ(run(), 0);
    auto now = programNamed("zqprcpy");
    EXPECT_EQ(idOf(*now), idOf(*old));
    EXPECT_EQ(text(now->getBeanClassName()), "CopyFileUsingFTP");
    EXPECT_EQ(text(now->getShortDescription()), shipped(45132));
    const std::string seventh = "7|" + shipped(45345) + "|" + shipped(45345) + "|1|CHARACTER";
    EXPECT_EQ(dataOf(*now), (Rows{"1=v1", "2=v2", "3=v3", "4=v4", "5=&STBNS", "6=&TTBN", "7=1"}));
    for (AggreFunc* instance : {&first, &second}) {
        EXPECT_EQ(dataOf(*instance), (Rows{"1=v1", "2=v2", "3=v3", "4=v4", "5=v5", "6=v6", "7=1"}));
        EXPECT_EQ(parmsOf(*instance).back(), seventh);
        EXPECT_EQ(typeOf(*instance, 4), "PASSWORD");
        EXPECT_EQ(valueColumns(*instance, 4), "||1");
    }
    EXPECT_EQ(typeOf(*now, 4), "PASSWORD");
    EXPECT_EQ(valueColumns(*now, 4), "||1");
}

// Parameter 7 is added only where it is missing, whatever the count.
TEST_F(FilePrograms, TheFtpCopyGetsParameter7OnlyWhereItIsMissing) {
    auto old = stored(45131, "zqprcpy", {1, 2, 3, 4, 5, 6, 8}, "CopyFileUsingFTP");
    AggreFunc& without = instanceOf(*old, "STEPRCPY01");
    auto with7 = parmList({7});
    ASSERT_EQ(ProgParm().createProgParms(with7, old.get()), 0);
    AggreFunc& with = instanceOf(*old, "STEPRCPY02");
    ASSERT_EQ(run(), 0);
    const Rows all{"1", "2", "3", "4", "5", "6", "7", "8"};
    EXPECT_EQ(ordersOf(*old), all);
    EXPECT_EQ(ordersOf(without), all);
    EXPECT_EQ(ordersOf(with), all);
    EXPECT_EQ(text(parmOf(with, 7).getParmData()), "v7");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(ordersOf(*old), all);
}

// "zqpftp": a differing description alone asks for nothing; a program
// name that differs from "zqpftp.exe" in case is no earlier name.
TEST_F(FilePrograms, TheFtpCommandFileIsRefreshedOnlyForItsFlagOrBeanClass) {
    auto ftp = stored(45188, "ZQPFTP.EXE", {}, "RunFTPCommandFileProgram");
    ASSERT_EQ(run(), 0);
    auto now = programNamed("ZQPFTP.EXE");
    EXPECT_EQ(text(now->getShortDescription()), "earlier description");
    ASSERT_EQ(now->setJQZDefined(0), 0);
    ASSERT_EQ(now->update(), 0);
    ASSERT_EQ(run(), 0);
    now = programNamed("ZQPFTP.EXE");
    EXPECT_EQ(now->getJQZDefined(), 1);
    EXPECT_EQ(text(now->getShortDescription()), shipped(45189));
}

// "zqpkwb" is found by program name and rewritten, its parameter 3 and its
// instances' becoming PASSWORD; one under another program name is not
// found, and its display name keeps the program from being created.
TEST_F(FilePrograms, TheJobStreamIsFoundByProgramNameOnly) {
    auto job = earlier({.name = "earlier job stream", .programName = "zqpkwb", .orders = {3}});
    AggreFunc& instance = instanceOf(*job, "STEPKWB001");
    ASSERT_EQ(run(), 0);
    auto now = programNamed("zqpkwb");
    EXPECT_EQ(text(now->getName()), shipped(45190));
    EXPECT_EQ(text(now->getBeanClassName()), "SubmitKWBJCLJobstream");
    EXPECT_EQ(typeOf(*now, 3), "PASSWORD");
    EXPECT_EQ(typeOf(instance, 3), "PASSWORD");
}

TEST_F(FilePrograms, AJobStreamUnderAnotherProgramNameIsLeftAsItIs) {
    auto job = stored(45190, "zqpkwb.exe", {1});
    ASSERT_EQ(run(), 0);
    auto now = programNamed("zqpkwb.exe");
    EXPECT_EQ(text(now->getBeanClassName()), "EarlierBean");
    EXPECT_EQ(dataOf(*now), (Rows{"1=v1"}));
    ProgFunc none;
    EXPECT_EQ(none.retrieveByProgramName("zqpkwb"), qmd::kNotFound);
}

// "zqpexpt2" in a group of another type moves into the given group; its
// parameter 4 gets "," and its instance keeps its data. One in another
// group of type 7 stays there.
TEST_F(FilePrograms, TheOdbcExportMovesIntoTheGroupUnlessItsGroupHasType7) {
    auto old = stored(45200, "zqpexpt2.exe", {4});
    ASSERT_EQ(old->setUDPGrouping(groupOf(ESS_BAS_GROUP)), 0);
    AggreFunc& instance = instanceOf(*old, "STEPEXP201");
    ASSERT_EQ(run(), 0);
    auto now = programNamed("zqpexpt2");
    EXPECT_EQ(links("UDP_TO_Grouping", idOf(*now)), 1);
    EXPECT_EQ(cattest::linked(db, "UDP_TO_Grouping", *now, *groupOf(FILE_GROUP)), 1);
    EXPECT_EQ(dataOf(*now), (Rows{"4=,"}));
    EXPECT_EQ(dataOf(instance), (Rows{"4=v4"}));

    auto otherFiles = group("Other file programs");
    const gType fileType = FILE_GROUP;
    ASSERT_EQ(otherFiles->setGroupType(fileType), 0);
    ASSERT_EQ(otherFiles->update(), 0);
    ASSERT_EQ(now->setUDPGrouping(otherFiles.get()), 0);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(cattest::linked(db, "UDP_TO_Grouping", *now, *otherFiles), 1);
}

TEST_F(FilePrograms, AStoredFileWaitIsLeftExactlyAsItIs) {
    auto wait = stored(45630, "filewait.exe", {1}, "Earlier");
    ASSERT_EQ(wait->setJQZDefined(0), 0);
    ASSERT_EQ(wait->update(), 0);
    ASSERT_EQ(run(), 0);
    auto now = programNamed("filewait.exe");
    EXPECT_EQ(now->getJQZDefined(), 0);
    EXPECT_EQ(text(now->getBeanClassName()), "Earlier");
    EXPECT_EQ(dataOf(*now), (Rows{"1=v1"}));
}

}  // namespace
