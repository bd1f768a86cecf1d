// The natives of kvt_zq_qmd.QMDMap, QMDOLAPCube, QMDPrimaryKey and
// QMDODBCCompatible in the real virtual machine beside a control database:
// a map copied from a source and from null; the ids of a step's maps and
// correlations appended after what the Vectors held; map types outside the
// enumeration refused; a cube's steps and graphics bytes; the compatible
// types asked in both orders, and the singleton that outlives its wrapper;
// a primary key's pairs through null, empty and filled Vectors. And the sweep.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Attribute.h"
#include "DRCorrelation.h"
#include "KeyMap.h"
#include "Map.h"
#include "NativeSweep.h"
#include "ODBCCompatible.h"
#include "PrimaryKey.h"
#include "businessviewtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "kvt_zq_qmd_QMDKey.h"
#include "kvt_zq_qmd_QMDKeyMap.h"
#include "kvt_zq_qmd_QMDMap.h"
#include "kvt_zq_qmd_QMDODBCCompatible.h"
#include "kvt_zq_qmd_QMDOLAPCube.h"
#include "kvt_zq_qmd_QMDPrimaryKey.h"
#include "kvt_zq_qmd_QMDconvrIterator.h"
#include "qmdfailure.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Optional;
using testing::UnorderedElementsAre;

// Short forms for the long JNI names: MAP(copy) becomes Java_kvt_1zq_1qmd_QMDMap_copy, where _1 is
// JNI's mangling of an underscore. With & in front they also give the function's address.
#define MAP(name) Java_kvt_1zq_1qmd_QMDMap_##name
#define CUBE(name) Java_kvt_1zq_1qmd_QMDOLAPCube_##name
#define PK(name) Java_kvt_1zq_1qmd_QMDPrimaryKey_##name
#define COMPAT(name) Java_kvt_1zq_1qmd_QMDODBCCompatible_##name

// Wrappers that own something are registered with kept(), and TearDown() finalises them, so most
// tests free nothing by hand. The stored...() helpers write an object to the database;
// loadedCube() reads one into a new native object, which shows what was really stored.
class QmdjniCubePkCompat : public qmdjnitest::StepNativesTest {
protected:
    void TearDown() override {
        // Ids, maps, cubes and keys alike go through QMDDIRBase's peerFinalize, oldest first, and
        // before the base class takes its part down. A kept wrapper that a test has already
        // finalised comes through here a second time.
        for (jobject o : made_) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
        made_.clear();
        StepNativesTest::TearDown();
    }
    // Gives its argument back, so it can be wrapped around an expression inside a call.
    jobject kept(jobject o) {
        made_.push_back(o);
        return o;
    }
    jobject newMap() { return kept(owner("kvt_zq_qmd/QMDMap", &MAP(peerInitialize))); }
    // A stored Literal map of the step name with its sequence number.
    jobject storedMap(const char* stepName, int seqNo) {
        jobject m = newMap();
        EXPECT_EQ(resultCode(MAP(setTypeOfMap)(jenv, m, Map::Literal)), 0);
        EXPECT_EQ(resultCode(MAP(setSeqNo)(jenv, m, seqNo)), 0);
        EXPECT_EQ(resultCode(MAP(create)(jenv, m, jstr(stepName), JNI_TRUE)), 0);
        return m;
    }
    jobject newCube() { return kept(owner("kvt_zq_qmd/QMDOLAPCube", &CUBE(peerInitialize))); }
    jobject storedCube(const char* name) {
        jobject c = newCube();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, c, jstr(name))), 0);
        EXPECT_EQ(resultCode(CUBE(create)(jenv, c, JNI_TRUE)), 0);
        return c;
    }
    // A new native cube filled from the database, so a test does not just read back what an
    // earlier object still holds in memory.
    jobject loadedCube(const std::string& id) {
        jobject c = newCube();
        EXPECT_EQ(resultCode(CUBE(retrieveId)(jenv, c, kept(idWrapper(id)))), 0);
        return c;
    }
    std::string idText(const DIRBase& object) { return object.getDIRId().toString().toAscii(); }
    // Made through the C++ library and not the natives. The local object ends here and only its id
    // goes back; the stored row stays.
    std::string storedCorrelation(const char* name) {
        DRCorrelation c;
        EXPECT_EQ(c.setCorrelationName(name), 0);
        EXPECT_EQ(c.create(1), 0);
        return idText(c);
    }
    std::vector<std::string> textsIn(jobject vector) {
        std::vector<std::string> out;
        for (const std::u16string& t : textsOf(vector)) out.push_back(ZQSTRING(t).toAscii());
        return out;
    }
    // A Java Vector of id wrappers. The wrappers are kept, so their handles stay live until
    // TearDown(), after the call that reads them.
    jobject idVector(const std::vector<std::string>& ids) {
        jobject v = vectorOf({});
        jmethodID add = jenv->GetMethodID(findClass("java/util/Vector"), "addElement", "(Ljava/lang/Object;)V");
        for (const std::string& id : ids) {
            jenv->CallVoidMethod(v, add, kept(idWrapper(id)));
            // Cleared after each call, because JNI allows hardly any other call while an exception
            // is pending.
            EXPECT_EQ(takeException(), "");
        }
        return v;
    }
    // Tells two answers apart: nullopt when the native returned null, an empty vector when it
    // returned an array of length 0. The code goes out through the pointer in both cases.
    std::optional<std::vector<jbyte>> cubeGraphics(jobject cube, int* code) {
        jobject rc = newRc();
        jbyteArray array = CUBE(getGraphicsData)(jenv, cube, rc);
        *code = codeOf(rc);
        Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
        if (!array) return std::nullopt;
        std::vector<jbyte> b(static_cast<std::size_t>(jenv->GetArrayLength(array)));
        jenv->GetByteArrayRegion(array, 0, static_cast<jsize>(b.size()), b.data());
        return b;
    }
    jbyteArray javaBytes(const std::vector<jbyte>& b) {
        jbyteArray array = jenv->NewByteArray(static_cast<jsize>(b.size()));
        jenv->SetByteArrayRegion(array, 0, static_cast<jsize>(b.size()), b.data());
        return array;
    }
    // The condition is appended as it stands, so it has to begin with a space and its own WHERE.
    // Without one, every row of the table counts.
    long long rows(const char* table, const std::string& where = "") {
        return db().number("SELECT count(*) FROM " + db().table(table) + ZQSTRING(where));
    }

private:
    // The wrappers to finalise in TearDown(), in the order they were kept.
    std::vector<jobject> made_;
};

// copy(src) takes src's stored fields (and id); copy(null) is the library's
// 3165 and leaves the receiver as it was.
TEST_F(QmdjniCubePkCompat, MapCopyOfASourceAndOfNull) {
    jobject src = newMap();
    ASSERT_EQ(resultCode(MAP(setTypeOfMap)(jenv, src, Map::AttributeMap)), 0);
    ASSERT_EQ(resultCode(MAP(setSeqNo)(jenv, src, 3)), 0);
    ASSERT_EQ(resultCode(MAP(setAttr1Flags)(jenv, src, -1)), 0);
    ASSERT_EQ(resultCode(MAP(setAttr2Flags)(jenv, src, 5)), 0);
    ASSERT_EQ(resultCode(MAP(setExpression)(jenv, src, jstr("S.SRC.A + 1"))), 0);
    ASSERT_EQ(resultCode(MAP(create)(jenv, src, jstr("ZQJNI step"), JNI_TRUE)), 0);

    jobject receiver = newMap();
    // Type Token and number 9 differ from the source's AttributeMap and 3, so the checks show both
    // that the refused copy changed nothing and that the good one replaced them.
    ASSERT_EQ(resultCode(MAP(setTypeOfMap)(jenv, receiver, Map::Token)), 0);
    ASSERT_EQ(resultCode(MAP(setSeqNo)(jenv, receiver, 9)), 0);
    jobject refused = MAP(copy)(jenv, receiver, nullptr);
    EXPECT_EQ(codeOf(refused), qmd::kNoLinkToCopy);
    EXPECT_EQ(MAP(getTypeOfMap)(jenv, receiver), Map::Token);
    EXPECT_EQ(MAP(getSeqNo)(jenv, receiver), 9);

    ASSERT_EQ(resultCode(MAP(copy)(jenv, receiver, src)), 0);
    EXPECT_EQ(MAP(getTypeOfMap)(jenv, receiver), Map::AttributeMap);
    EXPECT_EQ(MAP(getSeqNo)(jenv, receiver), 3);
    EXPECT_EQ(MAP(getAttr1Flags)(jenv, receiver), -1) << "all 32 bits";
    EXPECT_EQ(MAP(getAttr2Flags)(jenv, receiver), 5);
    EXPECT_EQ(text(MAP(getBVName)(jenv, receiver)), "ZQJNI step");
    jobject rc = newRc();
    EXPECT_EQ(text(MAP(getExpression)(jenv, receiver, rc)), "S.SRC.A + 1");
    EXPECT_EQ(codeOf(rc), 0);
    // The copy carries the same id, so two native objects now stand for one stored map.
    EXPECT_EQ(idOf(receiver), idOf(src));
}

// The enumeration holds 0 to 3: another number refuses the call (3106, "")
// and the map keeps its type.
TEST_F(QmdjniCubePkCompat, MapTypesOutsideTheEnumerationAreRefused) {
    jobject m = newMap();
    jclass cls = findClass("kvt_zq_qmd/QMDMap");
    for (jint type : {Map::Token, Map::Literal, Map::AttributeMap, Map::None}) {
        EXPECT_EQ(resultCode(MAP(setTypeOfMap)(jenv, m, type)), 0);
        EXPECT_EQ(MAP(getTypeOfMap)(jenv, m), type);
        const std::string name = text(MAP(typeOfMapToString)(jenv, cls, type));
        // The name from the native must be the library's own, and the next line takes it back to
        // the number it came from.
        EXPECT_EQ(name, Map::typeOfMapToString(static_cast<Map::MAPTYPEN>(type)).toAscii());
        EXPECT_EQ(MAP(typeOfMapFromString)(jenv, cls, jstr(ZQSTRING(name))), type);
    }
    // The loop above ended on None. A type that is not the last one tried gives the refused calls
    // something definite to leave unchanged.
    ASSERT_EQ(resultCode(MAP(setTypeOfMap)(jenv, m, Map::Literal)), 0);
    // One below and one above the range 0 to 3, and a number far outside it.
    for (jint type : {-1, 4, 1 << 30}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(resultCode(MAP(setTypeOfMap)(jenv, m, type)), qmd::kNullObject);
        EXPECT_EQ(MAP(getTypeOfMap)(jenv, m), Map::Literal);
        EXPECT_EQ(text(MAP(typeOfMapToString)(jenv, cls, type)), "");
    }
    // No name is no error: null gives None.
    EXPECT_EQ(MAP(typeOfMapFromString)(jenv, cls, nullptr), Map::None);
}

// New ids go after what the Vectors held; a step without maps leaves both as
// they were; a missing Vector is the library's 3104, an object that is no
// Vector refused before the library runs.
TEST_F(QmdjniCubePkCompat, MapIdsAndCorrelationIdsAreAppendedToTheVectors) {
    jobject step = kept(storedStep("ZQJNI step"));
    jobject empty = kept(storedStep("ZQJNI empty step"));
    // Three maps of one step, of which m3 never gets a correlation; it must be missing from the
    // lists below.
    jobject m1 = storedMap("ZQJNI step", 1), m2 = storedMap("ZQJNI step", 2), m3 = storedMap("ZQJNI step", 3);
    for (jobject m : {m1, m2, m3}) relate("BV_TO_Map", idOf(m), idOf(step));
    const std::string a = storedCorrelation("A"), b = storedCorrelation("B");
    ASSERT_EQ(resultCode(MAP(setCorrelationName)(jenv, m1, kept(idWrapper(a)))), 0);
    ASSERT_EQ(resultCode(MAP(setCorrelationName)(jenv, m2, kept(idWrapper(b)))), 0);
    jobject rc = newRc();
    jobject correlation = MAP(getCorrelationObjectId)(jenv, m1, rc);
    ASSERT_NE(correlation, nullptr);
    // The flag distinguishes this id from borrowed wrappers: it does not go stale with the map.
    EXPECT_EQ(flagsOf(correlation), 1) << "an owning copy";
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, correlation)), a);

    jclass cls = findClass("kvt_zq_qmd/QMDMap");
    // Filled beforehand with one and two texts, different counts, so that Vectors emptied or
    // swapped by the call would show.
    jobject maps = textVector({u"kept map"});
    jobject cors = textVector({u"kept 1", u"kept 2"});
    ASSERT_EQ(resultCode(MAP(getMapIdsCorrelationIds)(jenv, cls, kept(idWrapper(idOf(step))), maps, cors)), 0);
    std::vector<std::string> mapIds = textsIn(maps), corIds = textsIn(cors);
    // One kept text and the ids of m1 and m2 make three; m3 has no correlation and is not listed.
    ASSERT_EQ(mapIds.size(), 3U);
    EXPECT_EQ(mapIds[0], "kept map");
    EXPECT_THAT(std::vector<std::string>(mapIds.begin() + 1, mapIds.end()), UnorderedElementsAre(idOf(m1), idOf(m2)));
    // Two kept texts and the correlations A and B make four.
    ASSERT_EQ(corIds.size(), 4U);
    EXPECT_EQ(corIds[0], "kept 1");
    EXPECT_EQ(corIds[1], "kept 2");
    EXPECT_THAT(std::vector<std::string>(corIds.begin() + 2, corIds.end()), UnorderedElementsAre(a, b));

    ASSERT_EQ(resultCode(MAP(getMapIdsCorrelationIds)(jenv, cls, kept(idWrapper(idOf(empty))), maps, cors)), 0);
    EXPECT_EQ(textsIn(maps), mapIds) << "a step without maps adds nothing";
    EXPECT_EQ(textsIn(cors), corIds);

    // With the first Vector missing, the second one is not touched either.
    EXPECT_EQ(resultCode(MAP(getMapIdsCorrelationIds)(jenv, cls, kept(idWrapper(idOf(step))), nullptr, cors)),
              qmd::kNotStored);
    EXPECT_EQ(textsIn(cors), corIds);
    jobject notAVector = jstr("no Vector");
    // Here the maps Vector is good and only the other argument is wrong, yet nothing is added to
    // the good one: both are checked before either is filled.
    EXPECT_EQ(resultCode(MAP(getMapIdsCorrelationIds)(jenv, cls, kept(idWrapper(idOf(step))), maps, notAVector)),
              qmd::kNullObject);
    EXPECT_EQ(textsIn(maps), mapIds);
}

// The receiver is the cursor: the step's maps by sequence number, then 3142.
TEST_F(QmdjniCubePkCompat, MapListingsWalkTheStepsMapsToTheEnd) {
    jobject step = kept(storedStep("ZQJNI step"));
    // Number 2 is stored before number 1, so a listing in the order of creation would give 2, 1
    // and not the expected 1, 2.
    jobject m2 = storedMap("ZQJNI step", 2), m1 = storedMap("ZQJNI step", 1);
    for (jobject m : {m1, m2}) relate("BV_TO_Map", idOf(m), idOf(step));
    jobject cursor = newMap();
    std::vector<int> seqNos;
    // The cursor holds the map just listed, so its number is read only while the code is 0. The
    // calls go: map 1, map 2, then kNotFound, which stays in code for the check below.
    int code = resultCode(MAP(listFirstSeqOrder)(jenv, cursor, step));
    for (; code == 0; code = resultCode(MAP(listNext)(jenv, cursor))) seqNos.push_back(MAP(getSeqNo)(jenv, cursor));
    EXPECT_THAT(seqNos, ElementsAre(1, 2));
    EXPECT_EQ(code, qmd::kNotFound);
    EXPECT_EQ(idOf(cursor), idOf(m2)) << "the last map listed stays loaded";
    EXPECT_EQ(resultCode(MAP(listFirstSeqOrder)(jenv, cursor, nullptr)), qmd::kNotStored) << "the library's answer";
    EXPECT_EQ(resultCode(MAP(listFirstSeqOrder)(jenv, cursor, aliasAs("kvt_zq_qmd/QMDBusinessView", m1))),
              qmd::kNullObject)
        << "a map's wrapper is no step";
    // m1 was related to its step but to no output, and validate() says so.
    EXPECT_EQ(resultCode(MAP(validate)(jenv, m1)), qmd::kMapWithoutOutput);
}

// The Vectors of maps: a null one is no list (the library's 3104), an
// element that is no live QMDMap refuses the call.
TEST_F(QmdjniCubePkCompat, MapVectorsRefuseForeignElements) {
    jobject m1 = storedMap("ZQJNI step", 1);
    jobject cursor = newMap();
    EXPECT_EQ(resultCode(MAP(listFirstOtherBVMaps)(jenv, cursor, nullptr)), qmd::kNotStored);
    // An empty Vector is a list with nothing in it and gives kNotFound, where null gives
    // kNotStored.
    EXPECT_EQ(resultCode(MAP(listFirstOtherBVMaps)(jenv, cursor, vectorOf({}))), qmd::kNotFound);
    jobject finalised = newMap();
    MAP(peerFinalize)(jenv, finalised);
    jobject cube = newCube();
    jclass cls = findClass("kvt_zq_qmd/QMDMap");
    // Three ways to be wrong: a map already finalised, a live object of another class, and a null
    // element. The cast gives the null the type of the other two, without which the list's type
    // could not be deduced.
    for (jobject foreign : {finalised, cube, static_cast<jobject>(nullptr)}) {
        // The good map comes first, so the call has to look at the whole Vector and not just its
        // first element.
        jobject listed = vectorOf({m1, foreign});
        EXPECT_EQ(resultCode(MAP(listFirstOtherBVMaps)(jenv, cursor, listed)), qmd::kNullObject);
        // The step and the table are null too, but the answer is the one for the bad element in
        // the Vector.
        jobject removed = MAP(removeTargetMapsBVDR)(jenv, cls, nullptr, nullptr, listed);
        EXPECT_EQ(codeOf(removed), qmd::kNullObject);
        EXPECT_EQ(commentOf(removed), "invalid native handle");
    }
    // m1 is the only map stored here, and it is still there: the refused removals did not begin
    // with the good element.
    EXPECT_EQ(rows("map"), 1);
}

// A cube without steps has an empty Vector; one never stored has none (rc
// says why); a step that uses the cube comes as a borrowed wrapper.
TEST_F(QmdjniCubePkCompat, CubeStepsAsAVector) {
    jobject cube = storedCube("ZQJNI cube");
    jobject rc = newRc();
    jobject steps = CUBE(getBusinessViewList)(jenv, cube, rc);
    ASSERT_NE(steps, nullptr);
    EXPECT_THAT(elements(steps), IsEmpty());
    EXPECT_EQ(codeOf(rc), 0);
    // A cube that was never stored gives null and kNotStored, where the stored cube without steps
    // gave an empty Vector and 0.
    EXPECT_EQ(CUBE(getBusinessViewList)(jenv, newCube(), rc), nullptr);
    EXPECT_EQ(codeOf(rc), qmd::kNotStored);

    jobject step = kept(storedStep("ZQJNI step"));
    relate("BV_TO_OLAPCube", idOf(step), idOf(cube));
    // The first cube object has already listed its steps and found none; the new relation is read
    // through a freshly loaded one.
    jobject loaded = loadedCube(idOf(cube));
    EXPECT_THAT(idsIn(CUBE(getBusinessViewList)(jenv, loaded, rc)), ElementsAre(idOf(step)));
    // The answer is a code and not a flag: kObjectInUse as long as a step is related to the cube.
    EXPECT_EQ(resultCode(CUBE(isInUse)(jenv, loaded)), qmd::kObjectInUse);
    EXPECT_TRUE(CUBE(isValid)(jenv, loaded));
}

// None is an empty array; a length outside the array stores nothing; what
// update stores reads back; a damaged stored value is null with its code.
TEST_F(QmdjniCubePkCompat, CubeGraphicsDataAsByteArrays) {
    jobject cube = storedCube("ZQJNI cube");
    // Starts at -1, so the 0 expected below must have been written by the call.
    int code = -1;
    EXPECT_THAT(cubeGraphics(loadedCube(idOf(cube)), &code), Optional(IsEmpty()));
    EXPECT_EQ(code, 0);
    // A negative byte and a zero at the end: the sign has to survive, and the zero counts as data
    // and does not end it.
    ASSERT_EQ(resultCode(CUBE(setGraphicsData)(jenv, cube, 3, javaBytes({4, -4, 0}))), 0);
    // Length 4 for an array of 3 would read past its end, and -1 is no length. Both are refused
    // and the 3 bytes set before stay, as the read after update() shows.
    EXPECT_EQ(resultCode(CUBE(setGraphicsData)(jenv, cube, 4, javaBytes({1, 2, 3}))), qmd::kNullObject);
    EXPECT_EQ(resultCode(CUBE(setGraphicsData)(jenv, cube, -1, javaBytes({1, 2, 3}))), qmd::kNullObject);
    ASSERT_EQ(resultCode(CUBE(update)(jenv, cube)), 0);
    jobject again = loadedCube(idOf(cube));
    jobject rc = newRc();
    EXPECT_EQ(CUBE(getGraphicsDataLength)(jenv, again, rc), 3);
    EXPECT_THAT(cubeGraphics(again, &code), Optional(ElementsAre(4, -4, 0)));

    jobject damaged = storedCube("ZQJNI damaged cube");
    // A row put in by hand, numbered 2, with no other row stored for this cube. Reading the
    // graphics then fails.
    exec("INSERT INTO " + db().table("binarydata").toAscii() + " (name, rztid, seqno) VALUES ('graphicsData', '" +
         idOf(damaged) + "', 2)");
    // Begins with a space because rows() appends it straight after the table's name.
    const std::string where = " WHERE rztid = '" + idOf(damaged) + "'";
    const long long before = rows("binarydata", where);
    EXPECT_EQ(cubeGraphics(loadedCube(idOf(damaged)), &code), std::nullopt);
    // Any code but 0 will do: it tells this null from a good answer.
    EXPECT_NE(code, 0);
    EXPECT_EQ(rows("binarydata", where), before) << "a failed read writes nothing";
}

// Each pair asked in the order given, the answers the library's; the pair
// (a, b) and (b, a) are two questions.
TEST_F(QmdjniCubePkCompat, IsCompatibleAsksInTheOrderGiven) {
    jclass cls = findClass("kvt_zq_qmd/QMDODBCCompatible");
    // The last two are there for the edges: an empty name, and CHAR in lower case.
    const char* types[] = {"CHAR", "VARCHAR", "INTEGER", "SMALLINT", "DECIMAL", "DATE", "TIMESTAMP", "BIGINT", "", "char"};
    int asymmetric = 0;
    for (const char* a : types)
        for (const char* b : types) {
            SCOPED_TRACE(std::string(a) + ", " + b);
            const bool ab = COMPAT(isCompatible)(jenv, cls, jstr(a), jstr(b)) == JNI_TRUE;
            const bool ba = COMPAT(isCompatible)(jenv, cls, jstr(b), jstr(a)) == JNI_TRUE;
            // The expected answer comes from the library itself, asked with the same two names in
            // the same order.
            EXPECT_EQ(ab, ODBCCompatible::isCompatible(a, b) != 0);
            // Each unequal pair is counted twice, once as (a, b) and once as (b, a).
            if (ab != ba) ++asymmetric;
        }
    // If every pair gave the same answer both ways, a native that swapped its arguments would pass
    // the loop unnoticed. This makes sure that some pair tells the difference.
    EXPECT_GT(asymmetric, 0);
    // Fixed answers beside the comparison with the library: CHAR to VARCHAR holds and the reverse
    // does not, and likewise INTEGER to SMALLINT.
    EXPECT_TRUE(COMPAT(isCompatible)(jenv, cls, jstr("CHAR"), jstr("VARCHAR")));
    EXPECT_FALSE(COMPAT(isCompatible)(jenv, cls, jstr("VARCHAR"), jstr("CHAR")));
    EXPECT_TRUE(COMPAT(isCompatible)(jenv, cls, jstr("INTEGER"), jstr("SMALLINT")));
    EXPECT_FALSE(COMPAT(isCompatible)(jenv, cls, jstr("SMALLINT"), jstr("INTEGER")));
    EXPECT_FALSE(COMPAT(isCompatible)(jenv, cls, nullptr, nullptr));

    // The listing keeps its place in the iterator's native position.
    jobject index = kept(owner("kvt_zq_qmd/QMDconvrIterator", &Java_kvt_1zq_1qmd_QMDconvrIterator_peerInitialize));
    std::vector<std::string> listed;
    // The end of the list is the empty text. The type asked for comes first in its own list, and
    // the order is checked too.
    for (jstring t = COMPAT(listFirstCompType)(jenv, cls, jstr("DECIMAL"), index); text(t) != "";
         t = COMPAT(listNextCompType)(jenv, cls, jstr("DECIMAL"), index))
        listed.push_back(text(t));
    EXPECT_THAT(listed, ElementsAre("DECIMAL", "FLOAT", "INTEGER", "NUMERIC", "SMALLINT", "DOUBLE"));
}

// The singleton is borrowed: finalising its wrapper frees nothing, and it
// answers on; a list of the GUI's own is freed by its wrapper.
TEST_F(QmdjniCubePkCompat, FinalisingTheInstanceWrapperLeavesTheSingleton) {
    jclass cls = findClass("kvt_zq_qmd/QMDODBCCompatible");
    jobject first = COMPAT(getInstance)(jenv, cls);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(flagsOf(first), 0);
    const jint handle = peerOf(first);
    COMPAT(peerFinalize)(jenv, first);
    EXPECT_EQ(peerOf(first), 0);
    // A second time on a wrapper whose handle is already 0.
    COMPAT(peerFinalize)(jenv, first);
    ASSERT_NE(ODBCCompatible::Instance, nullptr);
    // The list still has all its entries, so the two finalise calls emptied nothing.
    EXPECT_EQ(ODBCCompatible::Instance->entries(), 39U);
    EXPECT_TRUE(COMPAT(isCompatible)(jenv, cls, jstr("CHAR"), jstr("VARCHAR")));
    jobject second = COMPAT(getInstance)(jenv, cls);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(peerOf(second), handle) << "the same object, the same handle";

    // A second list beside the singleton, owned by its wrapper and filled by initialization().
    // After peerFinalize() the same call finds no object behind the wrapper and is refused.
    jobject own = allocWrapper("kvt_zq_qmd/QMDODBCCompatible");
    COMPAT(peerInitialize)(jenv, own);
    EXPECT_EQ(flagsOf(own), 1);
    EXPECT_EQ(resultCode(COMPAT(initialization)(jenv, own)), 0);
    COMPAT(peerFinalize)(jenv, own);
    EXPECT_EQ(peerOf(own), 0);
    EXPECT_EQ(resultCode(COMPAT(initialization)(jenv, own)), qmd::kNullObject);
    // Asked after the private list has been freed: the static question does not depend on it.
    EXPECT_TRUE(COMPAT(isCompatible)(jenv, cls, jstr("DATE"), jstr("DATE")));
}

// The pairs through Vectors: null and empty ones are the library's to
// answer (as its own call answers them), a filled one stores the pairs; the
// pairs stay the GUI's. The key's table is a borrowed wrapper.
TEST_F(QmdjniCubePkCompat, PrimaryKeyPairsThroughNullEmptyAndFilledVectors) {
    makeTables();
    jobject key = kept(owner("kvt_zq_qmd/QMDPrimaryKey", &PK(peerInitialize)));
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, key, jstr("ZQJNI PK"))), 0);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKey_setIRName(jenv, key, jstr("ZQJNI warehouse"))), 0);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKey_setDRName(jenv, key, jstr("S.SRC"))), 0);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDKey_create(jenv, key, JNI_TRUE)), 0);
    // The ids of the source table's columns, read through the library. The two of them are matched
    // with the two key maps created below.
    std::vector<std::string> columns;
    ZQRC walk;
    RelationCollection<Attribute>* list = source->getAttributeList(walk);
    ASSERT_NE(list, nullptr);
    for (Attribute* a = list->getFirst(walk); a; a = list->getNext(walk)) columns.push_back(idText(*a));
    ASSERT_EQ(columns.size(), 2U);

    // A second key used without the natives. It gets the same calls as the wrapped key, and its
    // answers are the expected values, so no code has to be written down here.
    PrimaryKey direct;
    ASSERT_EQ(direct.setName("ZQJNI direct"), 0);
    ASSERT_EQ(direct.create(1), 0);
    ZQLIST<KeyMap*> noPairs;
    ZQLIST<DIRId> noIds;
    // Null lists and empty lists are asked separately, as the library may answer them differently.
    const int nullCode = direct.createKeyMaps(nullptr, nullptr).GetCode();
    const int emptyCode = direct.createKeyMaps(&noPairs, &noIds).GetCode();
    EXPECT_EQ(resultCode(PK(createKeyMaps)(jenv, key, nullptr, nullptr)), nullCode);
    EXPECT_EQ(resultCode(PK(createKeyMaps)(jenv, key, vectorOf({}), vectorOf({}))), emptyCode);

    jobject first = kept(owner("kvt_zq_qmd/QMDKeyMap", &Java_kvt_1zq_1qmd_QMDKeyMap_peerInitialize));
    jobject second = kept(owner("kvt_zq_qmd/QMDKeyMap", &Java_kvt_1zq_1qmd_QMDKeyMap_peerInitialize));
    // Not kept, because it is finalised on the next line; it serves as the dead element in a
    // Vector.
    jobject finalised = owner("kvt_zq_qmd/QMDKeyMap", &Java_kvt_1zq_1qmd_QMDKeyMap_peerInitialize);
    Java_kvt_1zq_1qmd_QMDKeyMap_peerFinalize(jenv, finalised);
    const long long pairsBefore = rows("KeyMap");
    // The first pair is good and the second one dead. The row count afterwards shows that the good
    // one was not stored before the refusal.
    EXPECT_EQ(resultCode(PK(createKeyMaps)(jenv, key, vectorOf({first, finalised}), idVector(columns))),
              qmd::kNullObject);
    EXPECT_EQ(rows("KeyMap"), pairsBefore);
    // The same first pair is used again: the refused call has not taken it.
    ASSERT_EQ(resultCode(PK(createKeyMaps)(jenv, key, vectorOf({first, second}), idVector(columns))), 0);
    EXPECT_EQ(rows("KeyMap"), pairsBefore + 2);
    EXPECT_EQ(flagsOf(first), 1) << "the GUI's pair";

    jobject rc = newRc();
    EXPECT_FALSE(PK(compareKeyMaps)(jenv, key, vectorOf({}), rc)) << "two pairs stored, none given";
    EXPECT_EQ(codeOf(rc), 0);
    // False again, but for another reason: here the code says the Vector was refused, where the
    // call before gave false with code 0. A caller needs both to tell "different" from "not
    // compared".
    EXPECT_FALSE(PK(compareKeyMaps)(jenv, key, vectorOf({finalised}), rc));
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    EXPECT_EQ(resultCode(PK(isInUse)(jenv, key)), 0);
    // Takes the two pairs away, so the count is back at its earlier value and the key, like
    // direct, has none. That makes the comparisons with direct below a fair match.
    EXPECT_EQ(resultCode(PK(removeKeyMaps)(jenv, key)), 0);
    EXPECT_EQ(rows("KeyMap"), pairsBefore);
    ZQLIST<KeyMap*> none;
    ZQRC directRc;
    EXPECT_EQ(PK(compareKeyMaps)(jenv, key, vectorOf({}), rc) == JNI_TRUE, direct.compareKeyMaps(&none, directRc) != 0);
    EXPECT_EQ(PK(compareKeyMaps)(jenv, key, nullptr, rc) == JNI_TRUE, direct.compareKeyMaps(nullptr, directRc) != 0)
        << "a null Vector: the library's answer without a list";

    // The key carries the table's name but is not yet related to it, and the relation is what
    // counts here.
    EXPECT_EQ(PK(getDataResource)(jenv, key, rc), nullptr);
    relate("DR_TO_PrimaryKey_Rel", idText(*source), idOf(key));
    // Loaded anew after the relation was stored, because the first key object has already been
    // asked for its table and found none.
    jobject loaded = kept(retrieve(idOf(key), DIRBase::PrimaryKeyType));
    ASSERT_NE(loaded, nullptr);
    // retrieve() is followed by an alias under the class the native expects. The alias borrows the
    // handle from loaded, which is kept until TearDown().
    jobject table = PK(getDataResource)(jenv, aliasAs("kvt_zq_qmd/QMDPrimaryKey", loaded), rc);
    ASSERT_NE(table, nullptr) << recordTexts(rc);
    EXPECT_EQ(flagsOf(table), 0);
    EXPECT_EQ(idOf(table), idText(*source));
}

TEST_F(QmdjniCubePkCompat, Sweep) {
    // getCorrelationObjectId is named under copies because its id is owned by the wrapper, as the
    // Vector test above shows with flag 1.
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv,
                                         {"kvt_zq_qmd.QMDMap", "kvt_zq_qmd.QMDOLAPCube", "kvt_zq_qmd.QMDPrimaryKey",
                                          "kvt_zq_qmd.QMDODBCCompatible"},
                                         {.copies = {"getCorrelationObjectId"}, .skipped = {}}),
                IsEmpty());
}

}  // namespace
