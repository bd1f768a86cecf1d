// The settings natives of kvt_zq_qmd.QMDBusinessView in the real virtual
// machine beside a control database: the setters with the library's limits,
// checked through the getters and, once the step is updated, in its stored
// row; a new step's defaults; the status texts; the update statement by its
// user flag; the binary data as byte arrays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "businessviewtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDBusinessView.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "qmdfailure.h"

namespace {

// Calls the JNI functions of the step class directly from C++ and compares up to three views of a
// setting: the object it was set on, the stored row, and a second object loaded from that row.
// What is set reaches the row when update is called, so the order is set, read, update, read back.
// The natives report through result wrappers, which the helpers turn into plain codes. Step
// wrappers come from storedStep, newStep and loadedStep, and the tests finalize them. The constant
// is the code for a text over its limit.
constexpr int kTooLong = 3110;

class QmdjniStepSettings : public qmdjnitest::StepNativesTest {
protected:
    // One stored value of the step's row: 1 when the condition holds.
    long long rowHas(jobject step, const std::string& condition) {
        // The condition goes into the SQL as it stands, so a caller quotes its own text values, as
        // in contact = 'kept'. The id limits the count to this step's row.
        return db().number("SELECT count(*) FROM " + db().table("businessview") + " WHERE rztid = '" +
                           ZQSTRING(idOf(step)) + "' AND " + ZQSTRING(condition));
    }
    long long storedTextLength(jobject step, const char* name) {
        // Adds up the pieces, so the result is the length of the whole text however many rows of
        // that name it takes.
        return db().number("SELECT sum(length(text)) FROM " + db().table("rztstrings") + " WHERE rztid = '" +
                           ZQSTRING(idOf(step)) + "' AND name = '" + name + "'");
    }
    // For getters that report through a result wrapper passed in. The text is copied and the code
    // read before peerFinalize frees the wrapper's native object; a caller that leaves out code
    // ignores the result.
    std::string withRc(jstring (*get)(JNIEnv*, jobject, jobject), jobject step, int* code = nullptr) {
        jobject rc = newRc();
        const std::string s = text(get(jenv, step, rc));
        if (code) *code = codeOf(rc);
        Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
        return s;
    }
    // Keeps two answers apart: a null array becomes nullopt, while an array of length 0 becomes an
    // empty vector. The code is read in both cases.
    std::optional<std::vector<jbyte>> blob(jobject step, int* code) {
        jobject rc = newRc();
        jbyteArray array = Java_kvt_1zq_1qmd_QMDBusinessView_getBLOBDATA(jenv, step, rc);
        *code = codeOf(rc);
        Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
        if (!array) return std::nullopt;
        std::vector<jbyte> b(static_cast<std::size_t>(jenv->GetArrayLength(array)));
        // Copies the elements into the vector, so no pointer into the java array is held and
        // nothing has to be released.
        jenv->GetByteArrayRegion(array, 0, static_cast<jsize>(b.size()), b.data());
        return b;
    }
    jbyteArray bytes(std::initializer_list<jbyte> b) {
        jbyteArray array = jenv->NewByteArray(static_cast<jsize>(b.size()));
        jenv->SetByteArrayRegion(array, 0, static_cast<jsize>(b.size()), b.begin());
        return array;
    }
    std::string name(jobject step) { return text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, step)); }
    std::string contact(jobject step) { return text(Java_kvt_1zq_1qmd_QMDBusinessView_getContact(jenv, step)); }
    jlong retryCount(jobject step) {
        jobject rc = newRc();
        const jlong n = Java_kvt_1zq_1qmd_QMDBusinessView_getRetryCount(jenv, step, rc);
        Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
        return n;
    }
};

// Each pair has one text at the limit and one a character over it. The letters differ, so a
// wrongly stored text cannot be mistaken for another.
const std::string k80(80, 'N'), k81(81, 'O'), k64(64, 'C'), k65(65, 'D');

// Each setter on a stored step: its code, what the getter then reads, and
// what the row holds after update.
TEST_F(QmdjniStepSettings, SettersKeepTheLibrarysLimits) {
    using Step = std::remove_reference_t<decltype(*this)>;
    // The lambdas take the fixture as Step, the class of this very test: the protected members of
    // the base classes can be reached through an object of that type, but not through a
    // QmdjniStepSettings reference. read is applied twice, to the step that was set and to the one
    // loaded from the row.
    const struct {
        const char* what;
        std::function<int(Step&, jobject)> set;
        int code;
        std::function<std::string(Step&, jobject)> read;
        std::string expected;
        std::string stored;  // a condition on the row, or "" for a long text's length
    } cases[] = {
        {"80-character name",
         [](Step& t, jobject s) {
             return t.resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_setName(t.jenv, s, t.jstr(k80)));
         },
         0, &Step::name, k80, "name = '" + k80 + "'"},
        {"81-character name",
         [](Step& t, jobject s) {
             // One character too many: the call is refused and the name that storedStep gave
             // stays, both in the object and, after update, in the row.
             return t.resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_setName(t.jenv, s, t.jstr(k81)));
         },
         kTooLong, &Step::name, "ZQJNI settings", "name = 'ZQJNI settings'"},
        {"64-character contact",
         [](Step& t, jobject s) {
             return t.resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_setContact(t.jenv, s, t.jstr(k64)));
         },
         0, &Step::contact, k64, "contact = '" + k64 + "'"},
        {"65-character contact",
         [](Step& t, jobject s) {
             // Gives the contact a known value first, so that the refused call after it has
             // something to leave unchanged.
             EXPECT_EQ(t.resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_setContact(t.jenv, s, t.jstr("kept"))), 0);
             return t.resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_setContact(t.jenv, s, t.jstr(k65)));
         },
         kTooLong, &Step::contact, "kept", "contact = 'kept'"},
        {"retry count 2^32 + 1",
         [](Step& t, jobject s) {
             // The argument is 64 bits wide. 4294967297 is 2^32 + 1, whose low 32 bits are 1, and
             // 1 is what both the getter and the row show.
             return t.resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_setRetryCount(t.jenv, s, 4294967297LL));
         },
         0, [](Step& t, jobject s) { return std::to_string(t.retryCount(s)); }, "1", "BVRetryCount = 1"},
        {"type 0",
         [](Step& t, jobject s) {
             // This setter returns no result, so the lambda supplies the 0 that the table
             // compares. Type 0 is not kept: the step reads 2 afterwards.
             Java_kvt_1zq_1qmd_QMDBusinessView_setBVType(t.jenv, s, 0);
             return 0;
         },
         0, [](Step& t, jobject s) { return std::to_string(Java_kvt_1zq_1qmd_QMDBusinessView_getBVType(t.jenv, s)); },
         "2", "bvType = 2"},
        {"must have data",
         [](Step& t, jobject s) {
             // The call reports success, yet the flag reads 0 afterwards, as does the behavior for
             // missing data; the two are joined to "0/0" so that one comparison covers both.
             return t.resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_setMustHaveData(t.jenv, s, JNI_TRUE));
         },
         0,
         [](Step& t, jobject s) {
             return std::to_string(Java_kvt_1zq_1qmd_QMDBusinessView_getMustHaveData(t.jenv, s)) + "/" +
                    std::to_string(Java_kvt_1zq_1qmd_QMDBusinessView_getDataNotPresentBehavior(t.jenv, s));
         },
         "0/0", "must_have_data = 0"},
        {"select of 128000 characters",
         [](Step& t, jobject s) {
             // The longest text that update accepts; the next test goes one character further.
             // Only the length is compared, so the expected "128000" serves for the getter and for
             // the stored length alike.
             Java_kvt_1zq_1qmd_QMDBusinessView_setSelectStmt(t.jenv, s, t.jstr(std::string(128000, 'S')));
             return 0;
         },
         0,
         [](Step& t, jobject s) {
             return std::to_string(t.withRc(&Java_kvt_1zq_1qmd_QMDBusinessView_getSelectStmt, s).size());
         },
         "128000", ""},
        {"empty select",
         [](Step& t, jobject s) {
             // Sets a real text before the empty one, to show that the empty one does not replace
             // it: the getter still reads "SELECT 1".
             Java_kvt_1zq_1qmd_QMDBusinessView_setSelectStmt(t.jenv, s, t.jstr("SELECT 1"));
             Java_kvt_1zq_1qmd_QMDBusinessView_setSelectStmt(t.jenv, s, t.jstr(""));
             return 0;
         },
         0, [](Step& t, jobject s) { return t.withRc(&Java_kvt_1zq_1qmd_QMDBusinessView_getSelectStmt, s); },
         "SELECT 1", ""},
    };
    // Every case gets a stored step of its own under the same name and destroys its row at the
    // end, so no setting carries over to the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        jobject step = storedStep("ZQJNI settings");
        EXPECT_EQ(c.set(*this, step), c.code);
        EXPECT_EQ(c.read(*this, step), c.expected);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_update(jenv, step)), 0);
        // Long texts are checked by length. The 128000 case has the length itself as its expected
        // value, while "SELECT 1" is a text of 8 characters.
        if (c.stored.empty())
            EXPECT_EQ(std::to_string(storedTextLength(step, "BVselect")), c.expected == "SELECT 1" ? "8" : c.expected);
        else
            EXPECT_EQ(rowHas(step, c.stored), 1);
        // A second object filled from the database: the same getter now shows what was stored, not
        // what the first object still holds in memory.
        jobject loaded = loadedStep(idOf(step));
        EXPECT_EQ(c.read(*this, loaded), c.expected) << "read back";
        finalize(loaded);
        const jobject id = idWrapper(idOf(step));
        // A static native, so it takes the class and an id instead of a step. The id is taken from
        // the step, which is why the step is finalized last.
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_destroyId(jenv, stepClass(), id, JNI_TRUE)), 0);
        Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, id);
        finalize(step);
    }
}

// The step holds a longer text as it was given, and its update refuses it
// (3110) before anything is written: the stored text stays as it was.
TEST_F(QmdjniStepSettings, ALongTextOverTheLimitIsRefusedAtUpdate) {
    jobject step = storedStep("ZQJNI long select");
    Java_kvt_1zq_1qmd_QMDBusinessView_setSelectStmt(jenv, step, jstr("SELECT 1"));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_update(jenv, step)), 0);
    // One character over the limit. This setter returns nothing, so the refusal can only show in
    // the result of update.
    Java_kvt_1zq_1qmd_QMDBusinessView_setSelectStmt(jenv, step, jstr(std::string(128001, 'S')));
    EXPECT_EQ(withRc(&Java_kvt_1zq_1qmd_QMDBusinessView_getSelectStmt, step).size(), 128001u);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_update(jenv, step)), kTooLong);
    // 8 is the length of "SELECT 1", which the first update stored.
    EXPECT_EQ(storedTextLength(step, "BVselect"), 8);
    jobject loaded = loadedStep(idOf(step));
    EXPECT_EQ(withRc(&Java_kvt_1zq_1qmd_QMDBusinessView_getSelectStmt, loaded), "SELECT 1");
    finalize(loaded);
    finalize(step);
}

TEST_F(QmdjniStepSettings, ANewStepsDefaultsAndInlineFlags) {
    // This step is never stored; the flags below are set and read in the object alone.
    jobject step = newStep();
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getStepType(jenv, step), 8);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDBusinessView_getDependencyFlag(jenv, step));
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDBusinessView_getExternallyPopulated(jenv, step));
    Java_kvt_1zq_1qmd_QMDBusinessView_setExternallyPopulated(jenv, step, JNI_TRUE);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDBusinessView_getExternallyPopulated(jenv, step));
    // Both values in turn, so a getter with a fixed answer would fail in one of the rounds.
    for (jboolean b : {JNI_TRUE, JNI_FALSE}) {
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_setCommitDelete(jenv, step, b)), 0);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getCommitDelete(jenv, step), b);
    }
    // Success is reported although the 9 is not taken, so the code alone does not tell whether the
    // value changed.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_setMaxEditions(jenv, step, 9)), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getMaxEditions(jenv, step), 0) << "unchanged";
    finalize(step);
}

// Each call gives a new owning id; changing one leaves the step's alone.
TEST_F(QmdjniStepSettings, ProgramFunctionIdsAreOwnedCopies) {
    jobject step = newStep();
    jobject wanted = idWrapper("ZQJNIPF001");
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_setProgFuncId(jenv, step, wanted)), 0);
    jobject a = Java_kvt_1zq_1qmd_QMDBusinessView_getProgFuncId(jenv, step);
    jobject b = Java_kvt_1zq_1qmd_QMDBusinessView_getProgFuncId(jenv, step);
    ASSERT_NE(a, nullptr);
    // Two java objects do not yet prove two native ids. That follows from finalizing a and then
    // still reading the value through b.
    EXPECT_FALSE(jenv->IsSameObject(a, b));
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, a)), "ZQJNIPF001");
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, a);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, b)), "ZQJNIPF001") << "the other copy lives on";
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_setProgFuncId(jenv, step, nullptr)), qmd::kNullObject);
    // a was finalized above and must not be freed again; b and the id passed in are still owned
    // here.
    for (jobject o : {b, wanted}) Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, o);
    finalize(step);
}

TEST_F(QmdjniStepSettings, StatusTexts) {
    jobject step = newStep();
    // The match depends on case: "Test" is 2 but "test" is 0. The first three rows stand in the
    // order of their status, which the loop for the other direction relies on.
    const struct {
        const char* text;
        jint status;
    } cases[] = {{"Development", 1}, {"Test", 2}, {"Production", 3}, {"test", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_statusEnumFromString(jenv, step, jstr(c.text), JNI_FALSE), c.status)
            << c.text;
    // Status n belongs to row n - 1, so 2 gives cases[1], "Test".
    for (jint status : {1, 2, 3})
        EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_statusEnumToString(jenv, stepClass(), status, JNI_FALSE)),
                  cases[status - 1].text);
    // A number outside the three known ones gives a text as well, not null or an error.
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_statusEnumToString(jenv, stepClass(), 7, JNI_FALSE)), "None");
    finalize(step);
}

// Without the user flag the update statement is generated (and kept); with
// it, the text last given.
TEST_F(QmdjniStepSettings, TheUpdateStatementByItsUserFlag) {
    makeTables();
    jobject step = storedStep("ZQJNI update");
    tie(step);
    // Loaded after tie, so the step is read with its tables already related to it; the statement
    // is generated from this object.
    jobject loaded = loadedStep(idOf(step));
    const std::string mine = "UPDATE T.TGT SET K = 1";
    Java_kvt_1zq_1qmd_QMDBusinessView_setUpdateStmt(jenv, loaded, jstr(mine));
    int code = -1;
    const std::string generated = withRc(&Java_kvt_1zq_1qmd_QMDBusinessView_getUpdateStmt, loaded, &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(generated, mine);
    EXPECT_EQ(withRc(&Java_kvt_1zq_1qmd_QMDBusinessView_getUpdateStmt, loaded), generated) << "kept";

    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_setUserGenUpdateStmt(jenv, loaded, JNI_TRUE)), 0);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDBusinessView_getUserGenUpdateStmt(jenv, loaded));
    // The text is given again now that the flag is set, so the check does not depend on what
    // became of the one given before it.
    Java_kvt_1zq_1qmd_QMDBusinessView_setUpdateStmt(jenv, loaded, jstr(mine));
    EXPECT_EQ(withRc(&Java_kvt_1zq_1qmd_QMDBusinessView_getUpdateStmt, loaded), mine);
    finalize(loaded);
    finalize(step);
}

// The binary data: none is an empty array; a length outside the array
// stores nothing; what is set is stored by update; a damaged stored value
// is null with its code.
TEST_F(QmdjniStepSettings, BinaryDataAsByteArrays) {
    jobject step = storedStep("ZQJNI bytes");
    int code = -1;
    EXPECT_THAT(blob(step, &code), testing::Optional(testing::IsEmpty()));
    EXPECT_EQ(code, 0);
    // All cases run on one step, so their order matters: the first two refusals leave it empty,
    // length 3 stores 1, 2, 3, length 2 stores the first two of them, and the last refusal leaves
    // 1, 2 in place.
    const struct {
        jint length;
        int code;
        std::vector<jbyte> held;
    } cases[] = {{-1, qmd::kNullObject, {}},   {4, qmd::kNullObject, {}}, {0, 0, {}}, {3, 0, {1, 2, 3}}, {2, 0, {1, 2}},
                 {4, qmd::kNullObject, {1, 2}}};
    for (const auto& c : cases) {
        // The array has 3 elements, so lengths 0 to 3 fit, while -1 and 4 lie outside it.
        jobject rc = Java_kvt_1zq_1qmd_QMDBusinessView_setBLOBDATA(jenv, step, c.length, bytes({1, 2, 3}));
        EXPECT_EQ(codeOf(rc), c.code) << c.length;
        EXPECT_THAT(blob(step, &code), testing::Optional(c.held)) << c.length;
    }
    // A null array is refused even with length 0, and the bytes held so far stay: the step loaded
    // after update still has 1, 2.
    EXPECT_EQ(codeOf(Java_kvt_1zq_1qmd_QMDBusinessView_setBLOBDATA(jenv, step, 0, nullptr)), qmd::kNullObject);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_update(jenv, step)), 0);
    jobject loaded = loadedStep(idOf(step));
    EXPECT_THAT(blob(loaded, &code), testing::Optional(std::vector<jbyte>{1, 2}));
    finalize(loaded);

    jobject other = storedStep("ZQJNI damaged bytes");
    // Writes a single row with sequence number 2 behind the library's back. The step is loaded
    // only afterwards, so that it meets this row.
    exec("INSERT INTO " + db().table("binarydata").toAscii() + " (name, rztid, seqno) VALUES ('BLOBDATA', '" +
         idOf(other) + "', 2)");
    jobject damaged = loadedStep(idOf(other));
    // nullopt stands for a null array, which sets this apart from the empty array of a step
    // without data.
    EXPECT_EQ(blob(damaged, &code), std::nullopt);
    EXPECT_NE(code, 0);
    for (jobject o : {damaged, other, step}) finalize(o);
}

}  // namespace
