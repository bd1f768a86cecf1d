// The natives of kvt_zq_qmd.QMDBVSchedule in the real virtual machine beside
// a control database: the years in the library's form, the recurring types,
// the next run as a new owning QMDTimeStamp (also when the library cannot
// compute it), the owning step and process, and populateListOrder, which
// hands the schedules it reads to Java as owning wrappers. And the sweep.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BVSchedule.h"
#include "DIRBase.h"
#include "NativeSweep.h"
#include "ZQOdbc.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDBVSchedule.h"
#include "kvt_zq_qmd_QMDCalendarDate.h"
#include "kvt_zq_qmd_QMDCustomCalendar.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "qmdfailure.h"
#include "results.h"
#include "scheduletesting.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Calls the schedule natives directly as C functions on real Java wrappers and checks them against
// database rows, literal values and the library's own answers. Wrappers come from newSchedule and
// go through finalizeSchedule, and DIRBase's instance counter shows whether a call made or freed
// library objects. The list tests share one data set: stepWithSchedules stores a step and links
// three schedules to it, and keeps the step's owning wrapper until TearDown. Refusals are told
// apart by the comment or method name in the ZQRC, because the binding and the library answer with
// the same code. Two sweeps run over whole classes, the second after ZQOdbc::free.
class QmdjniSchedule : public qmdjnitest::ScheduleFixture {
protected:
    // The library's count of BVSchedule objects alive at this moment. It includes those of the
    // test's own wrappers, so only the difference between two readings says anything.
    unsigned liveSchedules() { return DIRBase::getInstCounter(DIRBase::BVScheduleType); }

    // A stored daily schedule of the step, starting at the date and time.
    std::string storeStepSchedule(const std::string& step, const char* name, int year, int month, int day, int hour,
                                  int minute, int second) {
        jobject s = newSchedule();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, s, jstr(name))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setSchedType(jenv, s, BVSchedule::daily)), 0);
        // The first element fixes the pair type and lets the others be bare braces, which works
        // because the six setters have the same signature.
        for (auto [set, value] : {std::pair{&Java_kvt_1zq_1qmd_QMDBVSchedule_setYear, year},
                                  {&Java_kvt_1zq_1qmd_QMDBVSchedule_setMonthOfYear, month},
                                  {&Java_kvt_1zq_1qmd_QMDBVSchedule_setDayOfMonth, day},
                                  {&Java_kvt_1zq_1qmd_QMDBVSchedule_setHour, hour},
                                  {&Java_kvt_1zq_1qmd_QMDBVSchedule_setMinute, minute},
                                  {&Java_kvt_1zq_1qmd_QMDBVSchedule_setSecond, second}})
            EXPECT_EQ(resultCode(set(jenv, s, value)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_create(jenv, s, JNI_TRUE)), 0);
        // The id is copied to a string before the wrapper is finalised; after that the wrapper no
        // longer gives access to the schedule, while the row and the link below need only the id.
        const std::string id = idOf(s);
        finalizeSchedule(s);
        relate("BV_TO_Schedule", step, id);
        return id;
    }
    // The step of storeTableAndStep, with three schedules stored out of run order.
    jobject stepWithSchedules() {
        const qmdjnitest::StoredObjects stored = qmdjnitest::storeTableAndStep(db());
        // The three are chosen so that a wrong sort key shows. "next year" has the smallest month,
        // day and hour, so only a sort that starts with the year puts it last. 09:15:59 has the
        // larger second but the smaller minute, so it comes before 09:30:00 only if minutes are
        // compared before seconds.
        storeStepSchedule(stored.step, "next year", 2005, 1, 1, 0, 0, 0);
        storeStepSchedule(stored.step, "09:30:00", 2004, 3, 1, 9, 30, 0);
        storeStepSchedule(stored.step, "09:15:59", 2004, 3, 1, 9, 15, 59);
        stepOwner_ = retrieve(stored.step, DIRBase::BusinessViewType);
        EXPECT_NE(stepOwner_, nullptr);
        // The caller gets the step under the class populateListOrder takes, while stepOwner_ stays
        // the wrapper that is finalised. The returned wrapper must not be used after TearDown.
        return aliasAs("kvt_zq_qmd/QMDBusinessView", stepOwner_);
    }
    void TearDown() override {
        // Null in tests that never ask for the step. The step is released before the base
        // teardown, while the fixture's environment is still up.
        if (stepOwner_) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, stepOwner_);
        ScheduleFixture::TearDown();
    }
    // Keeps the Vector's order, so an ElementsAre on the result checks the order as well as the
    // names.
    std::vector<std::string> namesFrom(jobject vector, jint first) {
        std::vector<std::string> names;
        for (jint i = first; i < sizeOf(vector); ++i)
            names.push_back(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, elementAt(vector, i))));
        return names;
    }

    // The owning wrapper behind the result of stepWithSchedules. There is room for one, so a test
    // calls that method once: a second call would overwrite the first owner and leave it
    // unfinalised.
    jobject stepOwner_ = nullptr;
};

// A full year above 1900 is kept as years since 1900, any other as given:
// read back plus 1900, from the object and from its row.
TEST_F(QmdjniSchedule, YearsInTheLibrarysForm) {
    // 2024 is kept as 2024 - 1900 = 124 and read as 124 + 1900. 99 is not above 1900, so it is
    // kept as it is and comes back as 1999, not as the 99 that was set. 2000 gives 100, which
    // shows that the stored form is an offset and not the last two digits.
    const struct {
        int set, stored, read;
    } cases[] = {{2024, 124, 2024}, {99, 99, 1999}, {2000, 100, 2000}, {1970, 70, 1970}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        jobject s = newSchedule();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setYear(jenv, s, c.set)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setEndDateYear(jenv, s, c.set)), 0);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBVSchedule_getYear(jenv, s), c.read);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBVSchedule_getEndDateYear(jenv, s), c.read);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_create(jenv, s, JNI_TRUE)), 0);
        // The row is read with SQL because a setter and a getter that were wrong in matching ways
        // would still agree with each other. Only the start year is looked up here; the end year
        // is checked through its getter alone.
        EXPECT_EQ(db().number("SELECT year FROM " + db().table("bvschedule") + " WHERE rztid = '" +
                              ZQSTRING(idOf(s)) + "'"),
                  c.stored);
        finalizeSchedule(s);
    }
}

TEST_F(QmdjniSchedule, RecurringAreTheTypesTwoToSeven) {
    jobject s = newSchedule();
    // The loop goes past both ends of the recurring range. The setter accepts all ten values, so
    // isRecurring alone separates them, and one schedule is reused to show that its answer follows
    // the type set last.
    for (int type = 0; type <= 9; ++type) {
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setSchedType(jenv, s, type)), 0);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBVSchedule_getSchedType(jenv, s), type);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBVSchedule_isRecurring(jenv, s) == JNI_TRUE, type >= 2 && type <= 7) << type;
    }
    finalizeSchedule(s);
}

// The next run of a daily schedule is the library's own; a monthly one has
// none: the wrapper is still a new owning stamp (the time given), and rc
// carries the library's 3700.
TEST_F(QmdjniSchedule, TheNextRunIsANewOwningStampAlsoWhenItCannotBeComputed) {
    // Noon lies after the 10:30 run time set below, so that day's run is already over and a daily
    // schedule has to move on to 11 June.
    const TimeStamp after = localTime(2024, 6, 10, 12, 0, 0);
    jobject afterStamp = stampWrapper(after);
    for (int type : {BVSchedule::daily, BVSchedule::monthly}) {
        SCOPED_TRACE(type);
        // A plain library object gets the same settings as the wrapper further down. Its stamp and
        // code are the expected values, so the native is held to what the library does for each
        // type.
        BVSchedule own;
        ASSERT_EQ(own.setSchedType(static_cast<BVSchedule::schedtype>(type)), 0);
        (void)own.setFrequencyType(1);
        ASSERT_EQ(own.setHour(10), 0);
        ASSERT_EQ(own.setMinute(30), 0);
        ASSERT_EQ(own.setYear(2024), 0);
        ZQRC ownRc;
        // A stamp comes back even when no run can be computed, so failure can be seen only in
        // ownRc.
        const TimeStamp expected = own.calcNextSchedule(after, ownRc);

        jobject s = newSchedule();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setSchedType(jenv, s, type)), 0);
        (void)resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setFrequencyType(jenv, s, 1));
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setHour(jenv, s, 10)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setMinute(jenv, s, 30)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setYear(jenv, s, 2024)), 0);
        jobject rc = newRc();
        jobject next = Java_kvt_1zq_1qmd_QMDBVSchedule_calcNextSchedule(jenv, s, afterStamp, rc);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(flagsOf(next), 1) << "owning";
        // In the monthly case the result has the same value as the stamp passed in, so only the
        // peers can show that it is a separate object. Two owning wrappers on one peer would free
        // it twice.
        EXPECT_NE(peerOf(next), peerOf(afterStamp));
        EXPECT_EQ(codeOf(rc), ownRc.GetCode());
        EXPECT_EQ(stampValue(next).get_Stamp(), expected.get_Stamp());
        finalizeSchedule(s);
        // Up to here the native was only compared with the library. These literals fix the
        // library's answer too: 10:30 on the next day for the daily type, the unchanged input time
        // for the monthly one.
        if (type == BVSchedule::daily) {
            EXPECT_EQ(ownRc, 0);
            EXPECT_EQ(expected.get_Stamp(), localTime(2024, 6, 11, 10, 30, 0).get_Stamp());
        } else {
            EXPECT_EQ(ownRc, qmd::kNoNextRunForType);
            EXPECT_EQ(expected.get_Stamp(), after.get_Stamp());
        }
    }
}

// A schedule's next run as the GUI shows it: a GregorianCalendar of the
// stamp (the binding's calendar result), read back field by field in Java.
TEST_F(QmdjniSchedule, TheNextRunAsAGregorianCalendar) {
    jobject s = newSchedule();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setSchedType(jenv, s, BVSchedule::daily)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setFrequencyType(jenv, s, 1)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setHour(jenv, s, 23)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setMinute(jenv, s, 59)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setSecond(jenv, s, 58)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setYear(jenv, s, 2001)), 0);
    jobject rc = newRc();
    // The run at 23:59:58 is still ahead at 08:00, so the next run falls on the same day, two
    // seconds before the year ends. A conversion that slips by an hour or a time zone would change
    // the hour, and one that slips forward would also change day, month and year.
    jobject after = stampWrapper(localTime(2001, 12, 31, 8, 0, 0));
    jobject next = Java_kvt_1zq_1qmd_QMDBVSchedule_calcNextSchedule(jenv, s, after, rc);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    // The conversion is called as a C++ function of the binding, on the value held by the stamp
    // wrapper; no native is involved in this step.
    jobject calendar = qmdjni::javaCalendar(jenv, stampValue(next));
    ASSERT_NE(calendar, nullptr);
    jclass cls = findClass("java/util/Calendar");
    jmethodID get = jenv->GetMethodID(cls, "get", "(I)I");
    // Looks up the static constant of java.util.Calendar by name and passes its value to get(int),
    // so no constant is copied into the test. The exception check comes straight after the call,
    // because a pending Java exception must be cleared before most other JNI functions may be
    // used.
    const auto field = [&](const char* name) {
        const jint value =
            jenv->CallIntMethod(calendar, get, jenv->GetStaticIntField(cls, jenv->GetStaticFieldID(cls, name, "I")));
        EXPECT_EQ(takeException(), "") << name;
        return value;
    };
    EXPECT_EQ(field("YEAR"), 2001);
    // Calendar counts months from 0, so December is 11.
    EXPECT_EQ(field("MONTH"), 11);
    EXPECT_EQ(field("DAY_OF_MONTH"), 31);
    EXPECT_EQ(field("HOUR_OF_DAY"), 23);
    EXPECT_EQ(field("MINUTE"), 59);
    EXPECT_EQ(field("SECOND"), 58);
    finalizeSchedule(s);
}

// A step's schedule: its step is a borrowed wrapper, its process null.
TEST_F(QmdjniSchedule, AStepsScheduleHasItsStepAndNoProcess) {
    jobject step = stepWithSchedules();
    jobject schedules = newVector();
    // The receiver only carries the call. The schedules that are read go into the Vector and not
    // into the receiver.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_populateListOrder(jenv, newSchedule(), schedules, step)), 0);
    ASSERT_EQ(sizeOf(schedules), 3);
    jobject s = elementAt(schedules, 0);
    jobject rc = newRc();
    // Null with code 0 means that the schedule has no process. The refused calls in the invalid
    // handle test also return null, so a caller has to look at rc to tell the two apart.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBVSchedule_getProcess(jenv, s, rc), nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    jobject own = Java_kvt_1zq_1qmd_QMDBVSchedule_getBusinessView(jenv, s, rc);
    ASSERT_NE(own, nullptr);
    // Flags 0 means that the wrapper does not own its peer, so the test does not finalise it. It
    // is read before the loop below finalises the schedule it came from.
    EXPECT_EQ(flagsOf(own), 0) << "borrowed";
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, own)), "ZQJNI step");
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBVSchedule_getCustomCalendar(jenv, s, rc), nullptr);
    for (jint i = 0; i < 3; ++i) finalizeSchedule(elementAt(schedules, i));
}

// The step's schedules in run order (year, month, day, weekday, hour,
// minute, second) at the end of the Vector, each a new owning wrapper that
// its peerFinalize frees; the Vector's own element stays as it was.
TEST_F(QmdjniSchedule, PopulateListOrderAppendsOwningWrappersInRunOrder) {
    jobject step = stepWithSchedules();
    jobject kept = newSchedule();
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, kept, jstr("already there"))), 0);
    // Noted before the call, to show afterwards that the existing element still has the same peer
    // and was neither reloaded nor replaced.
    const jint keptPeer = peerOf(kept);
    // Taken after the kept schedule and before the filler, so the kept one is part of the number.
    // After the call the count must be higher by the filler and the three schedules read, and at
    // the end it must be back at this value.
    const unsigned before = liveSchedules();
    jobject schedules = newVector({kept});
    jobject filler = newSchedule();
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_populateListOrder(jenv, filler, schedules, step)), 0);
    ASSERT_EQ(sizeOf(schedules), 4);
    // Compares object identity: a new wrapper around the same peer would pass the peer check but
    // fail this one.
    EXPECT_TRUE(jenv->IsSameObject(elementAt(schedules, 0), kept));
    EXPECT_EQ(peerOf(kept), keptPeer);
    EXPECT_EQ(flagsOf(kept), 1);
    EXPECT_THAT(namesFrom(schedules, 0), ElementsAre("already there", "09:15:59", "09:30:00", "next year"));
    EXPECT_EQ(liveSchedules(), before + 1 + 3) << "the filler and the three read";
    for (jint i = 1; i < 4; ++i) {
        jobject s = elementAt(schedules, i);
        EXPECT_EQ(flagsOf(s), 1) << "owning";
        EXPECT_NE(peerOf(s), 0);
        EXPECT_TRUE(jenv->IsInstanceOf(s, findClass("kvt_zq_qmd/QMDBVSchedule")));
    }
    // Index 0 is the kept element, so index 1 is the 09:15:59 schedule and index 3 the one of
    // 2005. Reading their fields shows that the whole row was loaded and not just the name.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBVSchedule_getHour(jenv, elementAt(schedules, 1)), 9);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBVSchedule_getSecond(jenv, elementAt(schedules, 1)), 59);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBVSchedule_getYear(jenv, elementAt(schedules, 3)), 2005);
    for (jint i = 1; i < 4; ++i) finalizeSchedule(elementAt(schedules, i));
    finalizeSchedule(filler);
    // Four wrappers were finalised, the three that were read and the filler, and the count fell by
    // four. So each of them owned exactly one library object.
    EXPECT_EQ(liveSchedules(), before);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, kept)), "already there");
    finalizeSchedule(kept);
}

// With no element to check or to keep, the schedules start at index 0. An empty Vector is valid
// input, unlike the null Vector refused in the next test.
TEST_F(QmdjniSchedule, PopulateListOrderWithAnEmptyVectorRunsTheMember) {
    jobject step = stepWithSchedules();
    jobject schedules = newVector();
    jobject filler = newSchedule();
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_populateListOrder(jenv, filler, schedules, step)), 0);
    EXPECT_THAT(namesFrom(schedules, 0), ElementsAre("09:15:59", "09:30:00", "next year"));
    for (jint i = 0; i < sizeOf(schedules); ++i) finalizeSchedule(elementAt(schedules, i));
    finalizeSchedule(filler);
}

// An element that is no live QMDBVSchedule refuses the call before the
// library runs: nothing is read or appended. A null Vector or step is the
// member's own 3106.
TEST_F(QmdjniSchedule, PopulateListOrderRefusesForeignElementsAndAppendsNothing) {
    jobject step = stepWithSchedules();
    // A wrapper of the right class whose library object has already been released.
    jobject finalised = newSchedule();
    finalizeSchedule(finalised);
    jobject date = newDate();
    jobject forged = allocWrapper("kvt_zq_qmd/QMDBVSchedule");
    // This wrapper has the right class too, but its peer field holds a number that belongs to no
    // object. A class check alone would let it pass, so the native has to recognise live peers
    // without following the value.
    jenv->SetIntField(forged, jenv->GetFieldID(findClass("kvt_zq_qmd/QMDDIRBase"), "peer", "I"), 12345);
    jobject filler = newSchedule();
    // The filler is included here. The finalised schedule is not, since its object is already
    // gone.
    const unsigned before = liveSchedules();
    for (jobject bad : {finalised, date, forged, static_cast<jobject>(jstr("text"))}) {
        jobject live = newSchedule();
        // The bad element stands behind a live one, so a check that looked at the first element
        // only would let the call through.
        jobject schedules = newVector({live, bad});
        jobject rc = Java_kvt_1zq_1qmd_QMDBVSchedule_populateListOrder(jenv, filler, schedules, step);
        EXPECT_EQ(codeOf(rc), qmd::kNullObject);
        // The code equals the member's own answer to a null argument, so the comment text is what
        // shows that the refusal came from the binding. The ZQRC is held in rc to read this text
        // and is therefore finalised by hand.
        EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getComment(jenv, rc)), "invalid native handle");
        Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
        EXPECT_EQ(sizeOf(schedules), 2);
        // The one extra object is the live element made in this round. The step has three
        // schedules, so a call that had read them before refusing would show a higher count.
        EXPECT_EQ(liveSchedules(), before + 1);
        finalizeSchedule(live);
    }
    // One argument is null in each pair: first the step, with an empty Vector, then the Vector,
    // with a real step. The method name in the result shows that these calls did reach the library
    // member.
    for (auto [vector, stepArg] : {std::pair{newVector(), jobject{}}, std::pair{jobject{}, step}}) {
        jobject rc = Java_kvt_1zq_1qmd_QMDBVSchedule_populateListOrder(jenv, filler, vector, stepArg);
        EXPECT_EQ(codeOf(rc), qmd::kNullObject);
        EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getMethodName(jenv, rc)), "BVSchedule::populateListOrder");
        Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
        if (vector) EXPECT_EQ(sizeOf(vector), 0);
        EXPECT_EQ(liveSchedules(), before);
    }
    finalizeSchedule(filler);
    Java_kvt_1zq_1qmd_QMDCalendarDate_peerFinalize(jenv, date);
}

// A schedule's calendar: set through the natives, read back borrowed.
TEST_F(QmdjniSchedule, ItsCustomCalendar) {
    jobject calendar = newCalendar();
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, calendar, jstr("ZQJNI holidays"))), 0);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDCustomCalendar_create(jenv, calendar, JNI_TRUE)), 0);
    jobject s = newSchedule();
    // The schedule has no row yet, so the calendar cannot be linked to it and the answer is
    // kNotStored. The same call succeeds further down, once create has stored the schedule.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setCustomCalendar(jenv, s, calendar)), qmd::kNotStored);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_create(jenv, s, JNI_TRUE)), 0);
    jobject rc = Java_kvt_1zq_1qmd_QMDBVSchedule_setCustomCalendar(jenv, s, nullptr);
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    // Code 3106 could come from the binding or from the member, so the test makes sure that the
    // text is not the binding's.
    EXPECT_NE(text(Java_kvt_1zq_1com_ZQRC_getComment(jenv, rc)), "invalid native handle") << "the member's own";
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setCustomCalendar(jenv, s, calendar)), 0);
    // A second object is loaded by id, so the calendar it returns comes from the database and not
    // from what the first object has in memory.
    jobject loaded = newSchedule();
    jobject id = idWrapper(idOf(s));
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_retrieveId(jenv, loaded, id)), 0);
    jobject got = Java_kvt_1zq_1qmd_QMDBVSchedule_getCustomCalendar(jenv, loaded, rc);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(flagsOf(got), 0) << "borrowed";
    EXPECT_TRUE(jenv->IsInstanceOf(got, findClass("kvt_zq_qmd/QMDCustomCalendar")));
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, got)), "ZQJNI holidays");
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDCustomCalendar_isValid(jenv, got));
    for (jobject o : {s, loaded}) finalizeSchedule(o);
    Java_kvt_1zq_1qmd_QMDCustomCalendar_peerFinalize(jenv, calendar);
}

// Invalid receivers and arguments: 3106 ZQRC results and neutral values.
TEST_F(QmdjniSchedule, InvalidHandlesGetTheInvalidHandleRecordOrANeutralResult) {
    jobject finalised = newSchedule();
    finalizeSchedule(finalised);
    jobject rc = newRc();
    jobject stamp = stampWrapper(localTime(2020, 1, 1, 0, 0, 0));
    // The setter can report the bad receiver in its ZQRC. The two getters below have no place for
    // a code, so the caller just gets 0 and false, which a valid schedule can return as well.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setYear(jenv, finalised, 2024)), qmd::kNullObject);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBVSchedule_getYear(jenv, finalised), 0);
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDBVSchedule_isRecurring(jenv, finalised));
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBVSchedule_calcNextSchedule(jenv, finalised, stamp, rc), nullptr);
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    jobject live = newSchedule();
    // rc still holds the 3106 of the call before. It is set back to 0 so that the check below
    // proves that the second call wrote its own code.
    Java_kvt_1zq_1com_ZQRC_setCode(jenv, rc, 0);
    // The wrapper is allocated without a library stamp behind it: the receiver is live this time
    // and the argument is the invalid one.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBVSchedule_calcNextSchedule(jenv, live, allocWrapper("kvt_zq_qmd/QMDTimeStamp"), rc),
              nullptr)
        << "no stamp";
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_copyIn(jenv, live, finalised)), qmd::kNullObject);
    // The year is a marker. copyOut into a finalised target is refused, and the year read
    // afterwards shows that the source kept its value.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setYear(jenv, live, 2024)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_copyOut(jenv, live, finalised)), qmd::kNullObject);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBVSchedule_getYear(jenv, live), 2024);
    finalizeSchedule(live);
}

// calcNextSchedule is listed under copies; as tested above, its result is a new owning stamp and
// not a borrowed wrapper. The sweep returns its findings, so an empty result is a pass.
TEST_F(QmdjniSchedule, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDBVSchedule"}, {.copies = {"calcNextSchedule"}}),
                IsEmpty());
}

TEST_F(QmdjniSchedule, SweepWithoutALogOn) {
    // Released before the sweep, so the natives of the three classes run without the library's
    // database environment.
    ZQOdbc::free();
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDBVSchedule", "kvt_zq_qmd.QMDCalendarDate",
                                                "kvt_zq_qmd.QMDCustomCalendar"},
                                         {.copies = {"calcNextSchedule", "getSpecificDate"}}),
                IsEmpty());
}

}  // namespace
