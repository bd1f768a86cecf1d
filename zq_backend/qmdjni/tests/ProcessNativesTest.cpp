// The natives of kvt_zq_qmd.QMDProcess in the real virtual machine beside a
// control database: a process with two steps, a table, a schedule, a
// subject and a security group, stored, loaded and listed to the end; the
// retrieve by subject with null texts; destroyId that always takes the
// relation rows; the graphics bytes (none, 64 kB, a damaged stored value,
// lengths outside the array); the modeller's positions held without a
// statement; the user's access; the table count whose failure reaches the
// GUI's rc; refused handles; the sweep.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BVSchedule.h"
#include "NativeSweep.h"
#include "Process.h"
#include "SecurityGroup.h"
#include "Subject.h"
#include "ZQOdbc.h"
#include "ZQOdbcCursor.h"
#include "ZQUser.h"
#include "businessviewtesting.h"
#include "commoncontroltables.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDBVSchedule.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDProcess.h"
#include "qmdfailure.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Optional;

// Pastes a method name onto the JNI prefix of the class, in which _1 stands for an underscore of
// the package name. An overloaded native carries its argument types after two underscores, so the
// two retrieves are written as PR(retrieve__Ljava_lang_String_2) and with that signature twice.
#define PR(name) Java_kvt_1zq_1qmd_QMDProcess_##name

// Holds the wrappers that a test makes and finalises them at its end. The helpers work at three
// levels: through the natives, through the library's C++ classes, and through SQL counts on the
// control database that check what the other two did.
class QmdjniProcNatives : public qmdjnitest::StepNativesTest {
protected:
    // The run history that a process's deletion and renames write into.
    void SetUp() override {
        StepNativesTest::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so without this return
        // the control tables would be created on a database that may not be there.
        if (HasFatalFailure()) return;
        ASSERT_EQ(qmdtest::createCommonControlTables(db()), 0);
    }
    void TearDown() override {
        // The wrappers are finalised before the base class takes down what it set up. The base
        // native peerFinalize serves them all, whatever their own class.
        for (jobject o : made_) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
        made_.clear();
        StepNativesTest::TearDown();
    }
    // Registers a wrapper for TearDown and hands it back, so that it can wrap a call in place. An
    // object goes in once: a second entry would be a second peerFinalize on it. newProcess and
    // schedule already register theirs.
    jobject kept(jobject o) {
        made_.push_back(o);
        return o;
    }
    jobject newProcess() { return kept(owner("kvt_zq_qmd/QMDProcess", &PR(peerInitialize))); }
    // Stores a process through the natives and returns its wrapper, also when a step failed:
    // gtest's ASSERT macros cannot be used in a function that returns a value, so a failure here
    // is recorded and the test goes on.
    jobject storedProcess(const char* name, const char* subjectName = "") {
        jobject p = newProcess();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, p, jstr(name))), 0);
        EXPECT_EQ(resultCode(PR(setSubjectName)(jenv, p, jstr(subjectName))), 0);
        EXPECT_EQ(resultCode(PR(create)(jenv, p, JNI_TRUE)), 0) << name;
        return p;
    }
    // Reads the process into a new wrapper, so that what a test then sees comes from the database
    // and not from the object on which it was set.
    jobject loadedProcess(const std::string& id) {
        jobject p = newProcess();
        EXPECT_EQ(resultCode(PR(retrieveId)(jenv, p, kept(idWrapper(id)))), 0) << id;
        return p;
    }
    // A wrapper of class className over the stored object of the id and kind.
    jobject stored(const char* className, const std::string& id, int kind) {
        // The wrapper that retrieve returns is registered, while the alias is returned without
        // being registered, so that TearDown finalises the one object behind both through one
        // wrapper.
        jobject owner = kept(retrieve(id, kind));
        return aliasAs(className, owner);
    }
    // The id of a library object as text, in the same form as idOf gives for a wrapper, so that
    // the two can be compared directly.
    std::string idText(const DIRBase& object) { return object.getDIRId().toString().toAscii(); }

    // The fixture: the process "ZQJNI process" of the subject "ZQJNI area",
    // with two steps, the source table, a schedule and a security group; a
    // second process "ZQJNI other" with none of them.
    struct Fixture {
        jobject process, other, step1, step2;
        // Kept as id texts because the Subject and SecurityGroup objects end with the helper that
        // stored them. A wrapper is made from the id where a native needs one.
        std::string subject, group;
    };
    Fixture fixture() {
        // Comes first because source is dereferenced further down.
        makeTables();
        Fixture f{};
        // The subject's name is plain text at this point: no subject of that name is stored yet,
        // and create still gives 0. The subject itself and the row that links it follow below.
        f.process = storedProcess("ZQJNI process", "ZQJNI area");
        f.other = storedProcess("ZQJNI other");
        f.step1 = kept(storedStep("ZQJNI step 1"));
        f.step2 = kept(storedStep("ZQJNI step 2"));
        EXPECT_EQ(resultCode(PR(addBusinessView)(jenv, f.process, f.step1)), 0);
        EXPECT_EQ(resultCode(PR(addBusinessView)(jenv, f.process, f.step2)), 0);
        EXPECT_EQ(resultCode(PR(addDataResource)(jenv, f.process, tableWrapper(*source))), 0);
        EXPECT_EQ(resultCode(PR(createBVSchedule)(jenv, f.process, schedule("ZQJNI daily"))), 0);
        f.subject = storedSubject("ZQJNI area");
        // The link is written directly, with the subject's id first and the process's second. The
        // list by subject is asked with this subject id.
        relate("COLL_TO_Process", f.subject, idOf(f.process));
        f.group = storedGroup("ZQJNI group");
        EXPECT_EQ(resultCode(PR(addSecurityGroup)(jenv, f.process, groupWrapper(f.group))), 0);
        return f;
    }
    // Gives a schedule with a name and a type but without a create of its own; createBVSchedule
    // gets it in this state.
    jobject schedule(const char* name) {
        jobject s = kept(owner("kvt_zq_qmd/QMDBVSchedule", &Java_kvt_1zq_1qmd_QMDBVSchedule_peerInitialize));
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, s, jstr(name))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSchedule_setSchedType(jenv, s, BVSchedule::daily)), 0);
        return s;
    }
    // Stores the subject through the library and not through a native. The local object is gone on
    // return and its id is all that the caller gets.
    std::string storedSubject(const char* name) {
        Subject s;
        EXPECT_EQ(s.setName(name), 0);
        EXPECT_EQ(s.create(1), 0);
        return idText(s);
    }
    std::string storedGroup(const char* name) {
        SecurityGroup g;
        EXPECT_EQ(g.setName(name), 0);
        EXPECT_EQ(g.create(1), 0);
        return idText(g);
    }
    jobject groupWrapper(const std::string& id) {
        return stored("kvt_zq_qmd/QMDSecurityGroup", id, DIRBase::SecurityGroupType);
    }

    // The names a list delivers from its first result on, and the code that ended it.
    std::vector<std::string> walk(jobject p, jobject first, int* end) {
        std::vector<std::string> names;
        int code = resultCode(first);
        // The name is read from p before listNext moves it on, so first must be the result of a
        // list call on the same p. Two hits give the codes 0, 0, 3142: two names, and 3142 in end.
        // If the first call already fails, the names stay empty and end holds its code.
        while (code == 0) {
            names.push_back(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, p)));
            code = resultCode(PR(listNext)(jenv, p));
        }
        *end = code;
        return names;
    }
    // Counts the rows that have the id at either end, so that a link counts whichever side the
    // process stands on.
    long long relationRows(const std::string& id) {
        return db().number("SELECT count(*) FROM " + db().table("relationship") + " WHERE source_rztid = '" +
                           ZQSTRING(id) + "' OR target_rztid = '" + ZQSTRING(id) + "'");
    }
    // For tables that name their object in rztid. The relationship table has two id columns
    // instead and needs relationRows.
    long long rowsOf(const char* table, const std::string& id) {
        return db().number("SELECT count(*) FROM " + db().table(table) + " WHERE rztid = '" + ZQSTRING(id) + "'");
    }
    // The graphics bytes as getGraphicsData gives them; none for null.
    std::optional<std::vector<jbyte>> graphics(jobject p, int* code) {
        jobject rc = newRc();
        jbyteArray array = PR(getGraphicsData)(jenv, p, rc);
        *code = codeOf(rc);
        Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
        // A null array becomes nullopt and an array of length 0 an empty vector. The tests depend
        // on the difference: no graphics is the empty vector, a damaged value is nullopt.
        if (!array) return std::nullopt;
        std::vector<jbyte> b(static_cast<std::size_t>(jenv->GetArrayLength(array)));
        jenv->GetByteArrayRegion(array, 0, static_cast<jsize>(b.size()), b.data());
        return b;
    }
    // The array is exactly as long as the vector, so a test can pass setGraphicsData a length that
    // differs from it on purpose.
    jbyteArray javaBytes(const std::vector<jbyte>& b) {
        jbyteArray array = jenv->NewByteArray(static_cast<jsize>(b.size()));
        jenv->SetByteArrayRegion(array, 0, static_cast<jsize>(b.size()), b.data());
        return array;
    }
    // Returns the flag that the native wrote and puts its result code into code. As the array
    // starts with true, a false also shows that the native wrote the flag, even when it refused
    // the handle.
    bool access(jobject p, int* code) {
        jbooleanArray flag = jenv->NewBooleanArray(1);
        const jboolean preset = JNI_TRUE;  // so that a written false shows
        jenv->SetBooleanArrayRegion(flag, 0, 1, &preset);
        *code = resultCode(PR(checkUserAccess)(jenv, p, flag));
        jboolean out = JNI_FALSE;
        jenv->GetBooleanArrayRegion(flag, 0, 1, &out);
        return out == JNI_TRUE;
    }

private:
    std::vector<jobject> made_;
};

TEST_F(QmdjniProcNatives, TheFixtureProcessIsStoredRetrievedAndListedToTheEnd) {
    const Fixture f = fixture();
    jobject p = newProcess();
    ASSERT_EQ(resultCode(PR(retrieve__Ljava_lang_String_2)(jenv, p, jstr("ZQJNI process"))), 0);
    EXPECT_EQ(idOf(p), idOf(f.process));
    EXPECT_TRUE(PR(isValid)(jenv, p));
    EXPECT_TRUE(PR(validateTimeStamp)(jenv, p));
    EXPECT_EQ(text(PR(getSubjectName)(jenv, p)), "ZQJNI area");
    EXPECT_EQ(resultCode(PR(isInUse)(jenv, p)), qmd::kObjectInUse) << "it has steps";
    EXPECT_EQ(resultCode(PR(isInUse)(jenv, f.other)), 0);
    // A wrapper into which nothing was retrieved is not valid.
    EXPECT_FALSE(PR(isValid)(jenv, newProcess()));

    jobject bySubject = newProcess();
    ASSERT_EQ(resultCode(PR(retrieve__Ljava_lang_String_2Ljava_lang_String_2)(jenv, bySubject, jstr("ZQJNI area"),
                                                                                 jstr("ZQJNI process"))),
              0);
    EXPECT_EQ(idOf(bySubject), idOf(f.process));

    // Each list to its end, 3142, the receiver the cursor.
    struct Case {
        // The four list natives share one signature: the receiver, which is also the cursor, and
        // the wrapper of the id to list by.
        const char* name;
        jobject (*first)(JNIEnv*, jobject, jobject);
        std::string id;
    };
    // Each id leads to the first process alone, since the second has no links. The process was
    // given the table source, yet the list by source is asked with the id of warehouse.
    const Case lists[] = {
        {"by subject", &PR(listFirstBySubject), f.subject},
        {"by step", &PR(listFirstByBV), idOf(f.step2)},
        {"by source", &PR(listFirstByIR), idText(*warehouse)},
        {"by group", &PR(listFirstBySG), f.group},
    };
    // One wrapper serves all the lists in turn: a new first call starts over after the list before
    // it ended with 3142.
    jobject cursor = newProcess();
    int end = 0;
    // The order counts here: "ZQJNI other" comes first although "ZQJNI process" was stored before
    // it.
    EXPECT_THAT(walk(cursor, PR(listFirst)(jenv, cursor), &end), ElementsAre("ZQJNI other", "ZQJNI process"));
    EXPECT_EQ(end, qmd::kNotFound);
    for (const Case& c : lists) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(walk(cursor, c.first(jenv, cursor, kept(idWrapper(c.id))), &end), ElementsAre("ZQJNI process"));
        EXPECT_EQ(end, qmd::kNotFound);
    }
    // The id of a step handed to the list by subject is no error of its own: the first call
    // already answers 3142 and no name is delivered.
    EXPECT_THAT(walk(cursor, PR(listFirstBySubject)(jenv, cursor, kept(idWrapper(idOf(f.step1)))), &end), IsEmpty());
    EXPECT_EQ(end, qmd::kNotFound);
}

// The library's answer for "" is the native's for null, in either place.
TEST_F(QmdjniProcNatives, RetrieveWithANullSubjectOrNameSearchesTheEmptyText) {
    jobject stored = storedProcess("ZQJNI plain");
    // The two processes differ in having a subject name or not, so the cases cover a null subject
    // both for a process without one and for a process with one.
    jobject filed = storedProcess("ZQJNI filed", "ZQJNI area");
    struct Case {
        const char* name;
        jstring subject, processName;
        ZQSTRING librarySubject, libraryName;
    };
    const Case cases[] = {
        {"null subject", nullptr, jstr("ZQJNI plain"), "", "ZQJNI plain"},
        {"null subject, a filed process", nullptr, jstr("ZQJNI filed"), "", "ZQJNI filed"},
        {"null name", jstr("ZQJNI area"), nullptr, "ZQJNI area", ""},
        {"both null", nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Process direct;
        // The expected code is taken from the library at run time and not written down, so the
        // test holds the native to the same answer whatever that answer is.
        const ZQRC expected = direct.retrieve(c.librarySubject, c.libraryName);
        jobject p = newProcess();
        EXPECT_EQ(resultCode(PR(retrieve__Ljava_lang_String_2Ljava_lang_String_2)(jenv, p, c.subject, c.processName)),
                  expected.GetCode());
        EXPECT_EQ(PR(isValid)(jenv, p) == JNI_TRUE, direct.isValid() == 1);
        // There is an id to compare only where the library found a process; otherwise the code and
        // isValid are the whole comparison.
        if (expected == 0) {
            EXPECT_EQ(idOf(p), idText(direct));
        }
    }
    EXPECT_NE(idOf(stored), idOf(filed));
}

// destroyId(id, false) takes the relation rows, the graphics data and the
// positions as destroyId(id, true) does; the library's own call without
// relations would leave them behind.
TEST_F(QmdjniProcNatives, DestroyIdWithoutRelationsStillRemovesTheRelationRows) {
    makeTables();
    const std::string subject = storedSubject("ZQJNI area");
    const std::string group = storedGroup("ZQJNI group");
    // Makes a process with something in each place that destroyId has to clear, and returns its
    // id. The counts at its end make sure that the later zeros mean removed rows and not rows that
    // were missing from the start.
    const auto linked = [&](const char* name) {
        jobject p = storedProcess(name);
        EXPECT_EQ(resultCode(PR(addDataResource)(jenv, p, tableWrapper(*source))), 0);
        EXPECT_EQ(resultCode(PR(createBVSchedule)(jenv, p, schedule(name))), 0);
        EXPECT_EQ(resultCode(PR(addSecurityGroup)(jenv, p, groupWrapper(group))), 0);
        relate("COLL_TO_Process", subject, idOf(p));
        EXPECT_EQ(resultCode(PR(setGraphicsData)(jenv, p, 3, javaBytes({1, 2, 3}))), 0);
        PR(setGUIPositions)(jenv, p, jstr("x=1"));
        // The positions are only held until an update, so they reach the database here, together
        // with the graphics bytes.
        EXPECT_EQ(resultCode(PR(update)(jenv, p)), 0);
        const std::string id = idOf(p);
        // One row each for the table, the schedule, the security group and the subject.
        EXPECT_EQ(relationRows(id), 4) << name;
        EXPECT_GT(rowsOf("binarydata", id), 0) << name;
        return id;
    };
    // Three processes built alike, one for each way of deleting. They share the group and the
    // subject, so deleting one must not depend on these being gone.
    const std::string withoutFlag = linked("ZQJNI false");
    const std::string withFlag = linked("ZQJNI true");
    const std::string byLibrary = linked("ZQJNI library");
    jclass cls = findClass("kvt_zq_qmd/QMDProcess");
    // destroyId is a static native: it takes the class where the others take a receiver, and the
    // process is named by the id alone.
    jobject destroyed = PR(destroyId)(jenv, cls, kept(idWrapper(withoutFlag)), JNI_FALSE);
    ASSERT_EQ(codeOf(destroyed), 0) << recordTexts(destroyed);
    ASSERT_EQ(resultCode(PR(destroyId)(jenv, cls, kept(idWrapper(withFlag)), JNI_TRUE)), 0);
    for (const std::string& id : {withoutFlag, withFlag}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(rowsOf("Process", id), 0);
        EXPECT_EQ(relationRows(id), 0);
        EXPECT_EQ(rowsOf("binarydata", id), 0);
    }
    DIRId libraryId;
    libraryId.setValue(byLibrary.c_str());
    // The control for the checks above: the same kind of process, deleted by the library with the
    // flag 0, keeps its four links, so their removal under JNI_FALSE is the native's doing.
    ASSERT_EQ(Process::destroyId(libraryId, 0), 0);
    EXPECT_EQ(rowsOf("Process", byLibrary), 0);
    EXPECT_EQ(relationRows(byLibrary), 4) << "the library's call without relations leaves them";
    // A process with steps stays, with all its rows.
    jobject busy = storedProcess("ZQJNI busy");
    ASSERT_EQ(resultCode(PR(addBusinessView)(jenv, busy, kept(storedStep("ZQJNI step")))), 0);
    EXPECT_EQ(resultCode(PR(destroyId)(jenv, cls, kept(idWrapper(idOf(busy))), JNI_FALSE)), qmd::kObjectInUse);
    EXPECT_EQ(rowsOf("Process", idOf(busy)), 1);
    // The one row is the link to the step. Had the relation rows been taken before the refusal,
    // this would be 0.
    EXPECT_EQ(relationRows(idOf(busy)), 1);
}

// None is an empty array; a length outside the array stores nothing; 64 kB
// come back equal from the database; a damaged stored value is null with
// its code in rc, and the read writes nothing.
TEST_F(QmdjniProcNatives, GraphicsDataAsByteArrays) {
    jobject p = storedProcess("ZQJNI graphics");
    int code = -1;
    EXPECT_THAT(graphics(loadedProcess(idOf(p)), &code), Optional(IsEmpty()));
    EXPECT_EQ(code, 0);

    // The length argument decides, not the array: a length of 2 with the three bytes 5, 6, 7 keeps
    // 5 and 6.
    ASSERT_EQ(resultCode(PR(setGraphicsData)(jenv, p, 2, javaBytes({5, 6, 7}))), 0);
    // One length below zero, one just past the array's three bytes, and one far past it. After
    // each refusal the earlier 5 and 6 must still be there.
    for (jint length : {-1, 4, 1 << 20}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(resultCode(PR(setGraphicsData)(jenv, p, length, javaBytes({1, 2, 3}))), qmd::kNullObject);
        EXPECT_THAT(graphics(p, &code), Optional(ElementsAre(5, 6)));
    }
    EXPECT_EQ(resultCode(PR(setGraphicsData)(jenv, p, 0, nullptr)), qmd::kNullObject) << "no array";

    std::vector<jbyte> large(64 * 1024);
    // Makes each block of 256 bytes differ from the others: 7 * 256 is a multiple of 256, so block
    // k starts with the byte k. Byte 256, for example, is 1792 + 1 = 1793, cut to 1. A piece lost,
    // repeated or swapped on the way through the database therefore shows.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<jbyte>(i * 7 + i / 256);
    ASSERT_EQ(resultCode(PR(setGraphicsData)(jenv, p, static_cast<jint>(large.size()), javaBytes(large))), 0);
    ASSERT_EQ(resultCode(PR(update)(jenv, p)), 0);
    // A wrapper of its own for the length, and another one below for the bytes, so that each
    // native has to work from a freshly loaded process.
    jobject again = loadedProcess(idOf(p));
    jobject rc = newRc();
    EXPECT_EQ(PR(getGraphicsDataLength)(jenv, again, rc), static_cast<jint>(large.size()));
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_THAT(graphics(loadedProcess(idOf(p)), &code), Optional(large));
    EXPECT_EQ(code, 0);

    jobject damaged = storedProcess("ZQJNI damaged");
    // Written past the library, as a row with the sequence number 2 that gives no data, to get a
    // stored value the natives would not write in this test.
    exec("INSERT INTO " + db().table("binarydata").toAscii() + " (name, rztid, seqno) VALUES ('graphicsData', '" +
         idOf(damaged) + "', 2)");
    const long long rows = rowsOf("binarydata", idOf(damaged));
    EXPECT_EQ(graphics(loadedProcess(idOf(damaged)), &code), std::nullopt);
    EXPECT_NE(code, 0);
    EXPECT_EQ(rowsOf("binarydata", idOf(damaged)), rows);
}

TEST_F(QmdjniProcNatives, GUIPositionsAreHeldWithoutAStatementUntilUpdate) {
    jobject p = storedProcess("ZQJNI positions");
    // The counter is shared by all cursors of the program, so between this line and the comparison
    // there may be nothing but the two calls under test.
    const std::uint32_t before = ZQOdbcCursor::executeCount.load();
    PR(setGUIPositions)(jenv, p, jstr("step 1: 10,20; step 2: 30,40"));
    jobject rc = newRc();
    EXPECT_EQ(text(PR(getGUIPositions)(jenv, p, rc)), "step 1: 10,20; step 2: 30,40");
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(ZQOdbcCursor::executeCount.load(), before) << "no statement ran";
    // Stands after the comparison because this check is itself a statement on the database.
    EXPECT_EQ(rowsOf("RZTSTRINGS", idOf(p)), 0);

    ASSERT_EQ(resultCode(PR(update)(jenv, p)), 0);
    EXPECT_EQ(text(PR(getGUIPositions)(jenv, loadedProcess(idOf(p)), rc)), "step 1: 10,20; step 2: 30,40");
    EXPECT_EQ(codeOf(rc), 0);
}

// The library's flag 1 is true, 0 false; without a logged-on user the flag
// stays 0 (the library's 3834) and is false.
TEST_F(QmdjniProcNatives, CheckUserAccessIsTrueOnlyForFlagOne) {
    const Fixture f = fixture();
    ZQUser user;
    ASSERT_EQ(user.setName("zqjniuser"), 0);
    ASSERT_EQ(user.setUserid("zqjniuser"), 0);
    ASSERT_EQ(user.create(1), 0);
    SecurityGroup group;
    // The fixture keeps just the group's id text, so the group is read again here to add the user
    // to it.
    DIRId groupId;
    groupId.setValue(f.group.c_str());
    ASSERT_EQ(group.retrieveId(groupId), 0);
    ASSERT_EQ(group.addUser(&user), 0);

    int code = -1;
    // The user is already in the process's group but nobody is logged on, so the refusal comes
    // from the missing logon and not from missing membership.
    EXPECT_FALSE(access(f.process, &code));
    EXPECT_EQ(code, qmd::kNoLoggedOnUser);
    ASSERT_EQ(ZQUser::setLoggedOnUser(&user), 0);
    EXPECT_TRUE(access(f.process, &code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(access(f.other, &code)) << "a process without groups";
    EXPECT_EQ(code, 0);
    // The logged-on user is set by a static call and outlasts this test's objects, so it is taken
    // back before user goes out of scope.
    ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
}

// The count's outcome is written into the GUI's rc: a count that failed is
// not reported as success.
TEST_F(QmdjniProcNatives, DRCountReachesTheGUIsRcAlsoWhenItFails) {
    const Fixture f = fixture();
    jobject rc = newRc();
    // The one table that the fixture added.
    EXPECT_EQ(PR(getDRCount)(jenv, f.process, rc), 1);
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(PR(getDRCount)(jenv, f.other, rc), 0);
    EXPECT_EQ(codeOf(rc), 0);

    // Loaded while the connection is still there; the count itself then has to run without it.
    jobject unread = loadedProcess(idOf(f.process));
    ZQOdbc::free();
    // The count is 0 here just as for the process without tables, so the caller can tell a failure
    // from an empty process by rc alone.
    EXPECT_EQ(PR(getDRCount)(jenv, unread, rc), 0);
    EXPECT_NE(codeOf(rc), 0) << recordTexts(rc);
}

TEST_F(QmdjniProcNatives, AForgedHandleOrForeignWrapperRefusesTheCall) {
    jobject p = storedProcess("ZQJNI refused");
    jobject forged = allocWrapper("kvt_zq_qmd/QMDProcess");
    // A peer number that no native gave out. The field is an int that the wrapper class has from
    // its base, and GetFieldID finds inherited fields too.
    jenv->SetIntField(forged, jenv->GetFieldID(jenv->GetObjectClass(forged), "peer", "I"), 12345);
    jobject rc = newRc();
    EXPECT_EQ(PR(getDRCount)(jenv, forged, rc), 0);
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    EXPECT_EQ(PR(getGraphicsData)(jenv, forged, rc), nullptr);
    EXPECT_EQ(resultCode(PR(setGraphicsData)(jenv, forged, 1, javaBytes({1}))), qmd::kNullObject);
    EXPECT_EQ(text(PR(getGUIPositions)(jenv, forged, rc)), "");
    int code = -1;
    EXPECT_FALSE(access(forged, &code));
    EXPECT_EQ(code, qmd::kNullObject);
    // A step's wrapper is no process, and a process no step.
    jobject step = kept(storedStep("ZQJNI step"));
    // The Java class of the alias is the right one and the object behind it is live but of another
    // kind, so the native has to check the object and not the wrapper's class.
    EXPECT_EQ(resultCode(PR(insertPostCascadeToPR)(jenv, p, aliasAs("kvt_zq_qmd/QMDProcess", step))),
              qmd::kNullObject);
    EXPECT_EQ(resultCode(PR(addBusinessView)(jenv, p, aliasAs("kvt_zq_qmd/QMDBusinessView", p))), qmd::kNullObject);
    // A null one is the library's own answer.
    EXPECT_EQ(resultCode(PR(addBusinessView)(jenv, p, nullptr)), qmd::kNotStored);
}

TEST_F(QmdjniProcNatives, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDProcess"}), IsEmpty());
}

}  // namespace
