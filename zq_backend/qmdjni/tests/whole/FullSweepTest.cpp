// QmdjniFullSweep: the sweep over every bound class that java/natives.txt
// names, each with the options its own tests give it, logged on to a
// control database that holds a source, a table and a step, and again with
// no log-on at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "NativeList.h"
#include "NativeSweep.h"
#include "ZQOdbc.h"
#include "businessviewtesting.h"
#include "dirtesting.h"
#include "programtesting.h"
#include "targetpaths.h"

namespace {

using testing::IsEmpty;

// The classes whose natives include copies (owning results) or answers the
// sweep takes for faults that their own tests cover.
const std::map<std::string, qmdjnitest::SweepOptions>& classOptions() {
    static const std::map<std::string, qmdjnitest::SweepOptions> options = {
        {"QMDDIRBase", {.copies = {"getDIRId", "getUpdateTs", "retrieveIdBase"}, .skipped = {}}},
        {"QMDDataResource", {.copies = {"getCreated"}, .skipped = {}}},
        {"QMDCalendarDate", {.copies = {"getSpecificDate"}, .skipped = {}}},
        {"QMDRelationCollectionBase", {.copies = {"getId"}, .skipped = {}}},
        {"QMDRelationElement", {.copies = {"getId"}, .skipped = {}}},
        {"QMDSearchCriteria", {.copies = {"getId"}, .skipped = {}}},
        {"QMDMap", {.copies = {"getCorrelationObjectId"}, .skipped = {}}},
        {"QMDBVSchedule", {.copies = {"calcNextSchedule"}, .skipped = {}}},
        {"QMDProgFunc", {.copies = {"getProgType"}, .skipped = {}}},
        {"QMDUDPBaseFunc", {.copies = {"getProgFuncId"}, .skipped = {}}},
        {"QMDDataTypeConversion", {.copies = {"getNativeTypeSpecs", "getPrecisionScale"}, .skipped = {}}},
        {"QMDFindAttributeKVT", {.copies = {"getFindInformation"}, .skipped = {}}},
        {"QMDFindObject", {.copies = {"getFindInformation"}, .skipped = {}}},
        {"QMDBusinessView", {.copies = qmdjnitest::kStepCopies, .skipped = qmdjnitest::kStepPeerZero}},
        {"QMDTrigFunc", {.copies = {}, .skipped = qmdjnitest::kInstancePeerZero}},
        {"QMDUDPInstance", {.copies = {}, .skipped = qmdjnitest::kInstancePeerZero}},
    };
    return options;
}

// Every class of the list, "kvt_zq_qmd/QMDApp" last: its log-off ends the log-on.
std::vector<std::string> listedClasses() {
    std::vector<std::string> classes;
    bool app = false;
    for (const std::string& name : qmdjnitest::listedClasses(qmdjnitest::readNativeList(ZQ_QMDJNI_NATIVE_LIST))) {
        if (name == "kvt_zq_qmd/QMDApp") app = true;
        else classes.push_back(name);
    }
    if (app) classes.push_back("kvt_zq_qmd/QMDApp");
    return classes;
}

std::vector<std::string> sweepEveryClass(JNIEnv* env) {
    std::vector<std::string> faults;
    for (const std::string& name : listedClasses()) {
        std::string dotted = name;
        dotted[dotted.find('/')] = '.';
        const auto own = classOptions().find(name.substr(name.find('/') + 1));
        const auto found = qmdjnitest::sweepNatives(env, {dotted}, own == classOptions().end() ? qmdjnitest::SweepOptions{}
                                                                                             : own->second);
        faults.insert(faults.end(), found.begin(), found.end());
    }
    return faults;
}

class QmdjniFullSweep : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {};

TEST_F(QmdjniFullSweep, EveryListedClassIsSwept) {
    // The list holds the runtime classes, QMDApp and the metadata classes.
    const auto classes = listedClasses();
    EXPECT_GE(classes.size(), 60u);
    EXPECT_THAT(classes, testing::Contains("kvt_zq_com/ZQRC"));
    EXPECT_THAT(classes, testing::Contains("kvt_zq_qmd/QMDBusinessView"));
    EXPECT_EQ(classes.back(), "kvt_zq_qmd/QMDApp");
}

TEST_F(QmdjniFullSweep, EveryClassLoggedOnToAPopulatedDatabase) {
    (void)qmdjnitest::storeTableAndStep(db());
    EXPECT_THAT(sweepEveryClass(jenv), IsEmpty());
}

TEST_F(QmdjniFullSweep, EveryClassWithoutALogOn) {
    ZQOdbc::free();
    EXPECT_THAT(sweepEveryClass(jenv), IsEmpty());
}

}  // namespace
