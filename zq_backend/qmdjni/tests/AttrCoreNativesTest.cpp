// The life cycle, properties and type conversions of kvt_zq_qmd.QMDAttribute
// in the real virtual machine beside a control database: a column created
// in a stored table, updated, loaded again and removed; the properties as a
// table of cases; the conversions with their Java widths. And the sweep.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include "DIRBase.h"
#include "NativeSweep.h"
#include "ZQOdbc.h"
#include "dirtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDAttribute.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "qmdfailure.h"

namespace {

using testing::IsEmpty;

class QmdjniAttrCore : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    void SetUp() override {
        DirFixture::SetUp();
        if (HasFatalFailure()) return;
        attribute = findClass("kvt_zq_qmd/QMDAttribute");
    }

    jobject newColumn() { return owner("kvt_zq_qmd/QMDAttribute", &Java_kvt_1zq_1qmd_QMDAttribute_peerInitialize); }
    // A column of the stored table ZQJNI.T1, created through the natives.
    jobject storedColumn(const char* name, int seqNo) {
        jobject c = newColumn();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setName(jenv, c, jstr(name))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setBusinessName(jenv, c, jstr(ZQSTRING("column ") + name))),
                  0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setIRName(jenv, c, jstr("ZQJNI source"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setDRName(jenv, c, jstr("ZQJNI.T1"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setNativeDataType(jenv, c, jstr("INTEGER"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setSeqNo(jenv, c, seqNo)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_create(jenv, c, 1, 3, JNI_FALSE, JNI_TRUE, JNI_FALSE)), 0)
            << name;
        return c;
    }

    jclass attribute = nullptr;
};

TEST_F(QmdjniAttrCore, CreatedUpdatedLoadedAndRemoved) {
    const qmdjnitest::StoredObjects stored = qmdjnitest::storeTableAndStep(db());
    const unsigned before = DIRBase::getInstCounter(DIRBase::AttributeType);
    jobject c = storedColumn("C1", 1);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDAttribute_isValid(jenv, c));
    // Tied to its table, through which update finds the source's rules.
    ASSERT_EQ(db().exec("INSERT INTO " + db().table("relationship") +
                        " (relation_name, source_rztid, target_rztid) VALUES ('DR_TO_Attr_Rel', '" +
                        ZQSTRING(stored.table) + "', '" + ZQSTRING(idOf(c)) + "')"),
              0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setOffset(jenv, c, 7)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_update(jenv, c)), 0);
    const std::string id = idOf(c);
    Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, c);

    jobject loaded = newColumn();
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDAttribute_isValid(jenv, loaded));
    jobject wanted = idWrapper(id);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_retrieveId(jenv, loaded, wanted)), 0);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDAttribute_isValid(jenv, loaded));
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttribute_getOffset(jenv, loaded), 7);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttribute_getName(jenv, loaded)), "C1");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttribute_getBusinessName(jenv, loaded)), "column C1");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, loaded)), "column C1") << "the DIRBase name";
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttribute_getDRName(jenv, loaded)), "ZQJNI.T1");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttribute_getDRSchemaName(jenv, loaded)), "ZQJNI");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttribute_getDRTableName(jenv, loaded)), "T1");
    Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, loaded);

    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_destroyID(jenv, attribute, wanted, JNI_TRUE)), 0);
    EXPECT_EQ(db().number("SELECT COUNT(*) FROM " + db().table("attribute") + " WHERE rztid = '" + ZQSTRING(id) + "'"),
              0);
    jobject gone = newColumn();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_retrieveId(jenv, gone, wanted)), qmd::kNotFound);
    Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, gone);
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, wanted);
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::AttributeType), before);
}

// A stored column whose table row does not tie it: update has no case rule
// and no types to write it with, and says so rather than answer success.
TEST_F(QmdjniAttrCore, UpdateOfAColumnNotTiedToItsTableIsRefused) {
    (void)qmdjnitest::storeTableAndStep(db());
    jobject c = storedColumn("C1", 1);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setOffset(jenv, c, 9)), 0);
    jobject rc = Java_kvt_1zq_1qmd_QMDAttribute_update(jenv, c);
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getMethodName(jenv, rc)), "Attribute::update");
    jobject id = idWrapper(idOf(c));
    jobject read = newColumn();
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_retrieveId(jenv, read, id)), 0);
    EXPECT_NE(Java_kvt_1zq_1qmd_QMDAttribute_getOffset(jenv, read), 9) << "nothing written";
    for (jobject o : {c, read}) Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, o);
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, id);
}

TEST_F(QmdjniAttrCore, Properties) {
    jobject c = newColumn();
    // Texts: what the setter stores, the getter gives.
    const struct {
        jobject (*set)(JNIEnv*, jobject, jstring);
        jstring (*get)(JNIEnv*, jobject);
        const char* value;
    } texts[] = {
        {&Java_kvt_1zq_1qmd_QMDAttribute_setName, &Java_kvt_1zq_1qmd_QMDAttribute_getName, "COL_A"},
        {&Java_kvt_1zq_1qmd_QMDAttribute_setIRName, &Java_kvt_1zq_1qmd_QMDAttribute_getIRName, "a source"},
        {&Java_kvt_1zq_1qmd_QMDAttribute_setElmntName, &Java_kvt_1zq_1qmd_QMDAttribute_getElmntName, "element"},
        {&Java_kvt_1zq_1qmd_QMDAttribute_setColType, &Java_kvt_1zq_1qmd_QMDAttribute_getColType, "D"},
        {&Java_kvt_1zq_1qmd_QMDAttribute_setNativeDataType, &Java_kvt_1zq_1qmd_QMDAttribute_getNativeDataType, "CHAR"},
        {&Java_kvt_1zq_1qmd_QMDAttribute_setODBCDataType, &Java_kvt_1zq_1qmd_QMDAttribute_getODBCDataType, "CHAR"},
    };
    for (const auto& t : texts) {
        EXPECT_EQ(resultCode(t.set(jenv, c, jstr(t.value))), 0) << t.value;
        EXPECT_EQ(text(t.get(jenv, c)), t.value);
    }
    // The table of the column: a null text is "", no schema gives no ".".
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setDRName(jenv, c, nullptr)), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttribute_getDRName(jenv, c)), "");
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setDRName(jenv, c, jstr("T2"))), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttribute_getDRName(jenv, c)), "T2");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttribute_getDRSchemaName(jenv, c)), "");
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setBusinessName(jenv, c, jstr("shown"))), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttribute_getBusinessName(jenv, c)),
              text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, c)));

    const struct {
        jobject (*set)(JNIEnv*, jobject, jint);
        jint (*get)(JNIEnv*, jobject);
    } numbers[] = {
        {&Java_kvt_1zq_1qmd_QMDAttribute_setColLength, &Java_kvt_1zq_1qmd_QMDAttribute_getColLength},
        {&Java_kvt_1zq_1qmd_QMDAttribute_setOffset, &Java_kvt_1zq_1qmd_QMDAttribute_getOffset},
        {&Java_kvt_1zq_1qmd_QMDAttribute_setOrdinalNo, &Java_kvt_1zq_1qmd_QMDAttribute_getOrdinalNo},
        {&Java_kvt_1zq_1qmd_QMDAttribute_setPrecDigits, &Java_kvt_1zq_1qmd_QMDAttribute_getPrecDigits},
        {&Java_kvt_1zq_1qmd_QMDAttribute_setScale, &Java_kvt_1zq_1qmd_QMDAttribute_getScale},
        {&Java_kvt_1zq_1qmd_QMDAttribute_setSegLevel, &Java_kvt_1zq_1qmd_QMDAttribute_getSegLevel},
        {&Java_kvt_1zq_1qmd_QMDAttribute_setSeqNo, &Java_kvt_1zq_1qmd_QMDAttribute_getSeqNo},
        {&Java_kvt_1zq_1qmd_QMDAttribute_setUomType, &Java_kvt_1zq_1qmd_QMDAttribute_getUomType},
        {&Java_kvt_1zq_1qmd_QMDAttribute_setUomValue, &Java_kvt_1zq_1qmd_QMDAttribute_getUomValue},
    };
    jint value = 3;
    for (const auto& n : numbers) {
        (void)resultCode(n.set(jenv, c, value));
        EXPECT_EQ(n.get(jenv, c), value);
        ++value;
    }
    // Flags: true only for the byte 1.
    const struct {
        jobject (*set)(JNIEnv*, jobject, jboolean);
        jboolean (*get)(JNIEnv*, jobject);
    } flags[] = {
        {&Java_kvt_1zq_1qmd_QMDAttribute_setIsNull, &Java_kvt_1zq_1qmd_QMDAttribute_getIsNull},
        {&Java_kvt_1zq_1qmd_QMDAttribute_setIsText, &Java_kvt_1zq_1qmd_QMDAttribute_getIsText},
        {&Java_kvt_1zq_1qmd_QMDAttribute_setIsEditionCol, &Java_kvt_1zq_1qmd_QMDAttribute_getIsEditionCol},
    };
    for (const auto& f : flags) {
        EXPECT_EQ(resultCode(f.set(jenv, c, JNI_TRUE)), 0);
        EXPECT_TRUE(f.get(jenv, c));
        (void)resultCode(f.set(jenv, c, 2));
        EXPECT_FALSE(f.get(jenv, c)) << "the byte 2 is false";
    }
    Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, c);
}

TEST_F(QmdjniAttrCore, ConversionsAndTheirJavaWidths) {
    jbooleanArray isText = jenv->NewBooleanArray(3);
    const jboolean marks[] = {JNI_TRUE, JNI_TRUE, JNI_TRUE};
    const struct {
        jlong code;
        const char* name;
        jboolean text;
    } codes[] = {{12, "VARCHAR", JNI_TRUE}, {4, "INTEGER", JNI_FALSE}, {(1LL << 32) + 4, "INTEGER", JNI_FALSE},
                 {-8, "WCHAR", JNI_TRUE}, {99999, "", JNI_FALSE}};
    for (const auto& k : codes) {
        jenv->SetBooleanArrayRegion(isText, 0, 3, marks);
        EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttribute_convertFromSQLSym(jenv, attribute, k.code, isText)), k.name)
            << k.code;
        jboolean got[3];
        jenv->GetBooleanArrayRegion(isText, 0, 3, got);
        EXPECT_EQ(got[0], k.text) << k.code << ": element 0 written in every call";
        EXPECT_EQ(got[1], JNI_TRUE);
        EXPECT_EQ(got[2], JNI_TRUE);
    }
    // 32-bit codes, sign-extended.
    const jlong varchar = Java_kvt_1zq_1qmd_QMDAttribute_convertToSQLSym(jenv, attribute, jstr("VARCHAR"), JNI_TRUE);
    EXPECT_EQ(varchar, 12);
    jobject c = newColumn();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setODBCDataType(jenv, c, jstr("VARCHAR"))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setIsText(jenv, c, JNI_TRUE)), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttribute_getODBCSQLSymType(jenv, c), varchar);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setIsText(jenv, c, JNI_FALSE)), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttribute_getODBCSQLSymType(jenv, c),
              Java_kvt_1zq_1qmd_QMDAttribute_convertToSQLSym(jenv, attribute, jstr("VARCHAR"), JNI_FALSE))
        << "the isText member as set, no update";
    for (const char* type : {"VARCHAR", "WCHAR", "LONG VARCHAR", "BINARY", "INTEGER", "NOSUCH"}) {
        for (jboolean t : {JNI_FALSE, JNI_TRUE}) {
            const jlong sym = Java_kvt_1zq_1qmd_QMDAttribute_convertToSQLSym(jenv, attribute, jstr(type), t);
            EXPECT_GE(sym, -1000) << type << ": no 32-bit code reads as a large unsigned one";
            EXPECT_LE(sym, 1000) << type;
        }
    }
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttribute_getODBCCSymType(jenv, c),
              Java_kvt_1zq_1qmd_QMDAttribute_convertToCSym(jenv, attribute, jstr("VARCHAR")));
    // The member answers 1 or 0 for an ordered pair: true only for its 1.
    const struct {
        const char *source, *compare;
        jboolean compatible;
    } pairs[] = {{"INTEGER", "SMALLINT", JNI_TRUE}, {"SMALLINT", "INTEGER", JNI_FALSE},
                 {"CHAR", "VARCHAR", JNI_TRUE},     {"VARCHAR", "CHAR", JNI_FALSE},
                 {"NOSUCH", "VARCHAR", JNI_FALSE},  {"integer", "smallint", JNI_FALSE}};
    for (const auto& p : pairs)
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttribute_isCompatible(jenv, c, jstr(p.source), jstr(p.compare)), p.compatible)
            << p.source << " " << p.compare;
    Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, c);
}

// Java longs against the library's 32-bit values: an argument as its low 32
// bits, a signed code sign-extended.
TEST_F(QmdjniAttrCore, LongArgumentsAndCodesAsTheirJavaWidths) {
    const struct {
        jlong given;
        const char* name;
    } arguments[] = {
        {0xFFFFFFFFLL, "LONG VARCHAR"},    // -1
        {(1LL << 32) + 5, "SMALLINT"},     // 5
        {-1, "LONG VARCHAR"},
        {(1LL << 32) - 4, "LONG VARBINARY"},  // -4
        {1LL << 32, ""},                   // 0
    };
    jbooleanArray isText = jenv->NewBooleanArray(1);
    for (const auto& a : arguments)
        EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAttribute_convertFromSQLSym(jenv, attribute, a.given, isText)), a.name)
            << a.given;
    const struct {
        const char* type;
        jboolean isText;
        jlong code;
    } codes[] = {{"LONG VARCHAR", JNI_TRUE, -1}, {"LONG VARCHAR", JNI_FALSE, -4}, {"VARCHAR", JNI_TRUE, 12}};
    for (const auto& k : codes)
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAttribute_convertToSQLSym(jenv, attribute, jstr(k.type), k.isText), k.code)
            << k.type << ": not " << (k.code & 0xFFFFFFFFLL);
    // The ODBC length: 2^32 + 5 reaches the library as 5.
    const auto nativeFor = [&](jlong length) {
        jobject c = newColumn();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setNativeDataTypeViaODBC(jenv, c, jstr("CHAR"), 3,
                                                                                      length, JNI_TRUE)),
                  0);
        const std::string type = text(Java_kvt_1zq_1qmd_QMDAttribute_getNativeDataType(jenv, c));
        Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, c);
        return type;
    };
    EXPECT_EQ(nativeFor((1LL << 32) + 5), nativeFor(5));
    EXPECT_NE(nativeFor(5), "");
}

TEST_F(QmdjniAttrCore, StepNameListsExistFromTheStart) {
    (void)qmdjnitest::storeTableAndStep(db());
    jobject c = storedColumn("C1", 1);
    const auto names = [&](jobject (*list)(JNIEnv*, jobject)) {
        jobject v = list(jenv, c);
        EXPECT_NE(v, nullptr);
        return v ? textsOf(v) : std::vector<std::u16string>{u"(null)"};
    };
    EXPECT_THAT(names(&Java_kvt_1zq_1qmd_QMDAttribute_getBVNamesInputError), IsEmpty());
    EXPECT_THAT(names(&Java_kvt_1zq_1qmd_QMDAttribute_getBVNamesInputWarning), IsEmpty());
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_isInUseTargetList(jenv, c)), 0) << "no step uses it";
    EXPECT_THAT(names(&Java_kvt_1zq_1qmd_QMDAttribute_getBVNamesInputError), IsEmpty());
    jobject fresh = newColumn();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_isInUseTargetList(jenv, fresh)), qmd::kNotStored);
    for (jobject o : {c, fresh}) Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, o);
}

// A step whose map reads the column: the column is used by relation.
TEST_F(QmdjniAttrCore, StepNameListsAfterAStepUsesTheColumn) {
    const qmdjnitest::StoredObjects stored = qmdjnitest::storeTableAndStep(db());
    jobject c = storedColumn("C1", 1);
    ASSERT_EQ(db().exec("INSERT INTO " + db().table("map") +
                        " (rztid, updated_by, update_ts, name, typeOfMap, seqNo, BVName, iAttrCRELName) VALUES"
                        " ('M000000071', 'test', CURRENT_TIMESTAMP, 'map', 'Attribute', 1, 'ZQJNI step', '')"),
              0);
    for (const auto& [relation, source, target] :
         {std::tuple<const char*, std::string, std::string>{"BV_TO_Map", "M000000071", stored.step},
          {"Attr_TO_MapIn_Rel", "M000000071", idOf(c)}})
        ASSERT_EQ(db().exec("INSERT INTO " + db().table("relationship") +
                            " (relation_name, source_rztid, target_rztid) VALUES ('" + ZQSTRING(relation) + "', '" +
                            ZQSTRING(source) + "', '" + ZQSTRING(target) + "')"),
                  0);
    ASSERT_EQ(db().connection().commit(), 0);
    EXPECT_THAT(textsOf(Java_kvt_1zq_1qmd_QMDAttribute_getBVNamesInputError(jenv, c)), IsEmpty()) << "before";
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_isInUseTargetList(jenv, c)), qmd::kColumnUsedByRelation);
        EXPECT_EQ(textsOf(Java_kvt_1zq_1qmd_QMDAttribute_getBVNamesInputError(jenv, c)),
                  std::vector<std::u16string>{u"ZQJNI step"})
            << "call " << call;
        EXPECT_THAT(textsOf(Java_kvt_1zq_1qmd_QMDAttribute_getBVNamesInputWarning(jenv, c)), IsEmpty());
    }
    jobject rc = newRc();
    jobject maps = Java_kvt_1zq_1qmd_QMDAttribute_getMapInputList(jenv, c, rc);
    ASSERT_NE(maps, nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(jenv->CallIntMethod(maps, jenv->GetMethodID(findClass("java/util/Vector"), "size", "()I")), 1);
    EXPECT_EQ(takeException(), "");
    Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, c);
}

TEST_F(QmdjniAttrCore, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDAttribute"}), IsEmpty());
}

TEST_F(QmdjniAttrCore, SweepWithoutALogOn) {
    ZQOdbc::free();
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDAttribute"}), IsEmpty());
}

}  // namespace
