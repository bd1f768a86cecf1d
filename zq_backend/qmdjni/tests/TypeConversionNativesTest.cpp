// The natives of kvt_zq_qmd.QMDDataTypeConversion, QMDFindAttributeKVT,
// QMDFindObject and QMDFindIterator in the real virtual machine: the two
// singletons borrowed under one handle, conversions with the length cut to
// its low 32 bits, rows as owning copies also without a row, listing
// positions, the find cache over a control database, and a singleton that
// cannot be built. And the sweep over the classes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AllocationHooks.h"
#include "DataTypeConversion.h"
#include "FindObject.h"
#include "NativeSweep.h"
#include "dirtesting.h"
#include "enumTable.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDataTypeConversion.h"
#include "kvt_zq_qmd_QMDFindAttributeKVT.h"
#include "kvt_zq_qmd_QMDFindIterator.h"
#include "kvt_zq_qmd_QMDFindObject.h"
#include "kvt_zq_qmd_QMDconversionElement.h"
#include "kvt_zq_qmd_QMDconvrIterator.h"
#include "kvt_zq_qmd_QMDenumTable.h"
#include "kvt_zq_qmd_QMDfindElement.h"

namespace {

using testing::IsEmpty;

// The fixed subtype for these tests. It has a row for DECIMAL but none for TINYINT, which lets one
// constant serve both the found and the not-found cases below.
constexpr int kFamily = 18;  // the database subtype whose lengths promote text types

// The base is a parameter so that the same helpers serve a machine without a control database and
// one with it. Because Base is a dependent type, inherited helpers need this-> inside the
// template; the test classes below derive from concrete types and call them plainly.
template <class Base>
class TypeConvFixture : public qmdjnitest::DirFixture<Base> {
protected:
    jclass conversion() { return this->findClass("kvt_zq_qmd/QMDDataTypeConversion"); }
    jclass findObject() { return this->findClass("kvt_zq_qmd/QMDFindObject"); }
    // Only the type name, length and text flag vary between calls, so a difference in the result
    // comes from one of those three.
    std::string toNative(const char* odbc, jlong length, jboolean isText) {
        return this->text(Java_kvt_1zq_1qmd_QMDDataTypeConversion_convertToNative(jenv(), conversion(),
                                                                                this->jstr(odbc), kFamily, length, isText));
    }
    // This function hides the inherited data member of the same name, hence the qualified
    // Base::jenv. Tests on these fixtures have to write jenv() with parentheses.
    JNIEnv* jenv() { return this->Base::jenv; }
};

class QmdjniTypeConv : public TypeConvFixture<qmdjnitest::JvmTest> {};
class QmdjniTypeConvFind : public TypeConvFixture<qmdjnitest::JvmControlDbTest> {
protected:
    void SetUp() override {
        TypeConvFixture::SetUp();
        // The reset follows the base set-up. FindObject is one instance per process, so entries
        // read by an earlier test would otherwise answer here.
        FindObject::resetForTests();  // read from this test's control database
    }
    void TearDown() override {
        // Dropped again so that entries read from this test's database do not reach a later test
        // in the same process.
        FindObject::resetForTests();
        TypeConvFixture::TearDown();
    }
};

// Flag 0 marks a wrapper that borrows its peer, flag 1 one that owns it. Both wrappers here are
// distinct Java objects over one native address, so finalising either may clear its own handle but
// must not delete the singleton.
TEST_F(QmdjniTypeConv, TwoInstancesShareOneBorrowedPeerThatOutlivesThem) {
    jobject a = Java_kvt_1zq_1qmd_QMDDataTypeConversion_getInstance(jenv(), conversion());
    jobject b = Java_kvt_1zq_1qmd_QMDDataTypeConversion_getInstance(jenv(), conversion());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(jenv()->IsSameObject(a, b));
    EXPECT_EQ(peerOf(a), peerOf(b));
    EXPECT_NE(peerOf(a), 0);
    EXPECT_EQ(flagsOf(a), 0);
    EXPECT_EQ(flagsOf(b), 0);
    // Saved before the finalisers run, because they set the wrapper's handle to 0 and the address
    // would be lost for the later comparison.
    const jint peer = peerOf(a);
    Java_kvt_1zq_1qmd_QMDDataTypeConversion_peerFinalize(jenv(), a);
    Java_kvt_1zq_1qmd_QMDDataTypeConversion_peerFinalize(jenv(), b);
    EXPECT_EQ(peerOf(a), 0);
    jobject again = Java_kvt_1zq_1qmd_QMDDataTypeConversion_getInstance(jenv(), conversion());
    EXPECT_EQ(peerOf(again), peer) << "the singleton was not freed";
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDataTypeConversion_convertToODBC(jenv(), conversion(), jstr("NUMBER"), 20)),
              "DECIMAL");
    // Its createKVTTable works on the singleton: a borrowed receiver is live.
    EXPECT_NE(DataTypeConversion::getInstance()->entries(), 0u);
}

TEST_F(QmdjniTypeConv, ConvertToNativeTakesTheLowBitsOfTheLengthAndTheTextFlag) {
    // 4294967296, whose low 32 bits are all zero. Added to a length it changes the jlong but not
    // what is left after the cut: high + 4001 is 4294971297 and arrives as 4001.
    const jlong high = jlong{1} << 32;
    // The rows pair up. 32701 with and without the high bit must give the same CLOB, and clearing
    // only the text flag turns that into BLOB. 4001 is already past the limit for CHAR but still
    // below the one for CLOB. A length of -1 stays negative after the cut and promotes nothing,
    // and high alone arrives as 0.
    const struct {
        const char* odbc;
        jlong length;
        jboolean isText;
        const char* native;
    } cases[] = {
        {"CHAR", high + 9, JNI_TRUE, "CHAR"},          // 9, not a length past every limit
        {"CHAR", high + 4001, JNI_TRUE, "LONG VARCHAR"},
        {"CHAR", 32701, JNI_TRUE, "CLOB"},
        {"CHAR", high + 32701, JNI_TRUE, "CLOB"},
        {"CHAR", high + 32701, JNI_FALSE, "BLOB"},
        {"CHAR", 32701, 2, "BLOB"},                    // only the byte 1 is true
        {"CHAR", -1, JNI_TRUE, "CHAR"},
        {"TINYINT", high, JNI_FALSE, "SMALLINT"},
    };
    // The flag is printed through int because jboolean is an unsigned char, which a stream would
    // write as a raw character.
    for (const auto& c : cases)
        EXPECT_EQ(toNative(c.odbc, c.length, c.isText), c.native) << c.odbc << " " << c.length << " " << int(c.isText);
}

TEST_F(QmdjniTypeConv, TypeSpecsAreAnOwningCopyAlsoWithoutARow) {
    jobject rc = newRc();
    // TINYINT has no row for this subtype. The caller still gets a non-null element with empty
    // texts, so rc is the place to learn of the miss, and the element has to be finalised like a
    // filled one.
    jobject none = Java_kvt_1zq_1qmd_QMDDataTypeConversion_getNativeTypeSpecs(jenv(), conversion(), jstr("TINYINT"),
                                                                             kFamily, rc);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(flagsOf(none), 1);
    EXPECT_NE(peerOf(none), 0);
    EXPECT_EQ(codeOf(rc), 3142);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDconversionElement_getNativeDataType(jenv(), none)), "");
    Java_kvt_1zq_1qmd_QMDconversionElement_peerFinalize(jenv(), none);

    // A fresh rc, so that the 0 expected below cannot be confused with the 3142 left in the first
    // one.
    jobject kept = newRc();
    jobject decimal = Java_kvt_1zq_1qmd_QMDDataTypeConversion_getNativeTypeSpecs(jenv(), conversion(), jstr("DECIMAL"),
                                                                                kFamily, kept);
    EXPECT_EQ(codeOf(kept), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDconversionElement_getNativeDataType(jenv(), decimal)), "DECIMAL");
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDconversionElement_getDefaultPrecision(jenv(), decimal), 5);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDconversionElement_getDefaultScale(jenv(), decimal), 2);
    // The copy is the element's own: finalising it deletes it once.
    {
        // Counts deletes of blocks of this size while in scope, so only the two finalisers are
        // measured. The first frees the copy and clears the handle; the second finds no peer and
        // leaves the count at 1.
        qmdjnitest::DeleteCounter deletes(sizeof(conversionElement));
        Java_kvt_1zq_1qmd_QMDconversionElement_peerFinalize(jenv(), decimal);
        EXPECT_EQ(deletes.count(), 1);
        Java_kvt_1zq_1qmd_QMDconversionElement_peerFinalize(jenv(), decimal);
        EXPECT_EQ(deletes.count(), 1);
    }
    EXPECT_EQ(peerOf(decimal), 0);
    // An invalid rc refuses the call: no element.
    jobject stale = newRc();
    // The Java object stays non-null, but its native handle is gone. The refusal therefore depends
    // on the handle and not on a null argument. This rc is left out of the clean-up loop because
    // it is already finalised.
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv(), stale);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDataTypeConversion_getNativeTypeSpecs(jenv(), conversion(), jstr("DECIMAL"),
                                                                        kFamily, stale),
              nullptr);
    for (jobject r : {rc, kept}) Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv(), r);
}

TEST_F(QmdjniTypeConv, PrecisionScaleOfAKindWithTheDecimalRuleKeepsTheCallersNumbers) {
    jobject rc = newRc();
    // The negative numbers come back unchanged with code 0. Comparing with jlong{-1} also checks
    // the sign: a value widened without it would read 4294967295.
    jobject row = Java_kvt_1zq_1qmd_QMDDataTypeConversion_getPrecisionScale(
        jenv(), conversion(), jstr("column X"), jstr("table Y"), -1, -1, jstr("CHAR"), kFamily, rc);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDconversionElement_getDefaultPrecision(jenv(), row), jlong{-1});
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDconversionElement_getDefaultScale(jenv(), row), jlong{-1});
    Java_kvt_1zq_1qmd_QMDconversionElement_peerFinalize(jenv(), row);
    // Precision 40 is over the limit, so the row carries 31 and rc reports 3120. The same rc held
    // 0 after the previous call, which shows that each call sets its own code.
    jobject over = Java_kvt_1zq_1qmd_QMDDataTypeConversion_getPrecisionScale(
        jenv(), conversion(), jstr("column X"), jstr("table Y"), 40, 10, jstr("DECIMAL"), kFamily, rc);
    EXPECT_EQ(codeOf(rc), 3120);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDconversionElement_getDefaultPrecision(jenv(), over), 31);
    Java_kvt_1zq_1qmd_QMDconversionElement_peerFinalize(jenv(), over);
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv(), rc);
}

TEST_F(QmdjniTypeConv, IteratorsStartAtZeroKeepWhatIsSetAndCarryAListing) {
    jobject it = owner("kvt_zq_qmd/QMDconvrIterator", &Java_kvt_1zq_1qmd_QMDconvrIterator_peerInitialize);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDconvrIterator_getListIndex(jenv(), it), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDconvrIterator_getRangelimit(jenv(), it), 0);
    Java_kvt_1zq_1qmd_QMDconvrIterator_setListIndex(jenv(), it, 7);
    Java_kvt_1zq_1qmd_QMDconvrIterator_setRangelimit(jenv(), it, 9);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDconvrIterator_getListIndex(jenv(), it), 7);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDconvrIterator_getRangelimit(jenv(), it), 9);

    // Two listings with two iterators do not disturb each other.
    jobject other = owner("kvt_zq_qmd/QMDconvrIterator", &Java_kvt_1zq_1qmd_QMDconvrIterator_peerInitialize);
    std::vector<std::string> oracle, family;
    // The position lives in the iterator passed as at, since these natives are static. An empty
    // text marks the end of a listing.
    auto step = [&](jobject at, int subtype, bool first) {
        return text(first ? Java_kvt_1zq_1qmd_QMDDataTypeConversion_listFirstNativeType(jenv(), conversion(), subtype, at)
                          : Java_kvt_1zq_1qmd_QMDDataTypeConversion_listNextNativeType(jenv(), conversion(), subtype, at));
    };
    // Both listings are opened before either advances, and they then take turns. A position kept
    // in the shared singleton would make one listing skip or repeat names of the other.
    oracle.push_back(step(it, 20, true));
    family.push_back(step(other, kFamily, true));
    // The loop ends when subtype 20 has no more names, before the other listing steps again. With
    // five names that is one first call and four next calls for each vector, hence the size 5
    // checked below.
    for (std::string t; !(t = step(it, 20, false)).empty();) {
        oracle.push_back(t);
        family.push_back(step(other, kFamily, false));
    }
    EXPECT_EQ(oracle, (std::vector<std::string>{"CHAR", "VARCHAR2", "NUMBER", "DATE", "RAW"}));
    EXPECT_EQ(family.front(), "CHAR");
    EXPECT_EQ(family.size(), 5u);

    jobject position = owner("kvt_zq_qmd/QMDFindIterator", &Java_kvt_1zq_1qmd_QMDFindIterator_peerInitialize);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDFindIterator_getListIndex(jenv(), position), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDFindIterator_getRangelimit(jenv(), position), 0);
    Java_kvt_1zq_1qmd_QMDFindIterator_setListIndex(jenv(), position, 12);
    // A negative limit is stored as given, without clamping.
    Java_kvt_1zq_1qmd_QMDFindIterator_setRangelimit(jenv(), position, -3);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDFindIterator_getListIndex(jenv(), position), 12);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDFindIterator_getRangelimit(jenv(), position), -3);
    Java_kvt_1zq_1qmd_QMDconvrIterator_peerFinalize(jenv(), it);
    Java_kvt_1zq_1qmd_QMDconvrIterator_peerFinalize(jenv(), other);
    Java_kvt_1zq_1qmd_QMDFindIterator_peerFinalize(jenv(), position);
    // The index was 12 before finalising. A getter on a wrapper without a peer answers 0 and does
    // not touch freed memory.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDFindIterator_getListIndex(jenv(), position), 0) << "stale: neutral";
}

// Without a log-on the cache cannot be read: the element still comes, owning
// and empty, and rc carries the failure.
TEST_F(QmdjniTypeConv, FindInformationWithoutACacheIsAnElementAndTheCode) {
    // Without this, a cache already loaded in the process could answer and the failure would not
    // occur.
    FindObject::resetForTests();
    jobject rc = newRc();
    jobject e = Java_kvt_1zq_1qmd_QMDFindObject_getFindInformation(jenv(), findObject(), jstr("Name"), jstr("View"), rc);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(flagsOf(e), 1);
    EXPECT_NE(codeOf(rc), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDfindElement_getColumnName(jenv(), e)), "");
    Java_kvt_1zq_1qmd_QMDfindElement_peerFinalize(jenv(), e);
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv(), rc);
    // Leaves no instance from the failed load behind for the next test.
    FindObject::resetForTests();
}

// A definition stored through QMDFindAttributeKVT reaches the cache, and its
// entry comes out as an owning copy; an unknown class gives an empty one.
TEST_F(QmdjniTypeConvFind, AStoredDefinitionIsFoundAndAnUnknownClassGivesAnEmptyElement) {
    jobject def = owner("kvt_zq_qmd/QMDFindAttributeKVT", &Java_kvt_1zq_1qmd_QMDFindAttributeKVT_peerInitialize);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDFindAttributeKVT_setColumnName(jenv(), def, jstr("largeTableName"))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDFindAttributeKVT_setQMDClass(jenv(), def, jstr("View"))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDFindAttributeKVT_setFindIdentifier(jenv(), def, 2)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDFindAttributeKVT_setOrderNo(jenv(), def, -1)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDFindAttributeKVT_setQuotes(jenv(), def, JNI_TRUE)), 0);
    // The setter accepts 2 and returns 0, but the value stored is false, as for the text flag of
    // convertToNative. The cached entry repeats this further down, where isLogicalOper is false.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDFindAttributeKVT_setLogicalOper(jenv(), def, 2)), 0);
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDFindAttributeKVT_getLogicalOper(jenv(), def)) << "2 is not true";
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDFindAttributeKVT_getOrderNo(jenv(), def), -1);
    // The display name is the DIRBase name.
    jobject asBase = aliasAs("kvt_zq_qmd/QMDDIRBase", def);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv(), asBase, jstr("Name"))), 0);
    // The definition must be stored before FindObject is first used below, because the cache is
    // filled from the database when its instance is built.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDFindAttributeKVT_create(jenv(), def, JNI_TRUE)), 0);

    // A second object, so the values checked next come from the database and not from what def
    // still holds in memory.
    jobject read = owner("kvt_zq_qmd/QMDFindAttributeKVT", &Java_kvt_1zq_1qmd_QMDFindAttributeKVT_peerInitialize);
    // The class comes first and the name second here, while getFindInformation takes the name
    // first. Both are plain texts, so a swap compiles and simply finds nothing.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDFindAttributeKVT_retrieve(jenv(), read, jstr("View"), jstr("Name"))), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDFindAttributeKVT_getColumnName(jenv(), read)), "largeTableName");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDFindAttributeKVT_getQMDClass(jenv(), read)), "View");
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDFindAttributeKVT_getFindIdentifier(jenv(), read), 2);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDFindAttributeKVT_getQuotes(jenv(), read));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDFindAttributeKVT_retrieve(jenv(), read, jstr("View"), jstr("None"))), 3142);

    jobject rc = newRc();
    jobject a = Java_kvt_1zq_1qmd_QMDFindObject_getInstance(jenv(), findObject(), rc);
    jobject b = Java_kvt_1zq_1qmd_QMDFindObject_getInstance(jenv(), findObject(), rc);
    EXPECT_EQ(codeOf(rc), 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(peerOf(a), peerOf(b));
    EXPECT_EQ(flagsOf(a), 0);
    // Both wrappers only borrow the cache, so the lookup that follows still works after they are
    // finalised.
    Java_kvt_1zq_1qmd_QMDFindObject_peerFinalize(jenv(), a);
    Java_kvt_1zq_1qmd_QMDFindObject_peerFinalize(jenv(), b);

    jobject found = Java_kvt_1zq_1qmd_QMDFindObject_getFindInformation(jenv(), findObject(), jstr("Name"), jstr("View"), rc);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(flagsOf(found), 1);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDfindElement_getAttributeName(jenv(), found)), "Name");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDfindElement_getColumnName(jenv(), found)), "largeTableName");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDfindElement_getqmdClass(jenv(), found)), "View");
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDfindElement_getFindIdentifier(jenv(), found), 2);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDfindElement_useQuotes(jenv(), found));
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDfindElement_isLogicalOper(jenv(), found));
    {
        qmdjnitest::DeleteCounter deletes(sizeof(findElement));
        Java_kvt_1zq_1qmd_QMDfindElement_peerFinalize(jenv(), found);
        Java_kvt_1zq_1qmd_QMDfindElement_peerFinalize(jenv(), found);
        EXPECT_EQ(deletes.count(), 1);
    }

    // Unlike retrieve, which gives 3142 for a missing name, this lookup leaves rc at 0. A caller
    // recognises the miss by the empty attribute name.
    jobject unknown = Java_kvt_1zq_1qmd_QMDFindObject_getFindInformation(jenv(), findObject(), jstr("Name"),
                                                                        jstr("NoSuchClass"), rc);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(flagsOf(unknown), 1);
    EXPECT_EQ(codeOf(rc), 0) << "the library reports no code for an entry it does not hold";
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDfindElement_getAttributeName(jenv(), unknown)), "");
    Java_kvt_1zq_1qmd_QMDfindElement_peerFinalize(jenv(), unknown);

    // The iterator carries the position from the first call to the next. Only one definition is
    // stored for View, so the second call gives the empty text that ends the listing.
    jobject position = owner("kvt_zq_qmd/QMDFindIterator", &Java_kvt_1zq_1qmd_QMDFindIterator_peerInitialize);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDFindObject_listFirstByAttribute(jenv(), findObject(), jstr("View"), position, rc)),
              "Name");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDFindObject_listNextByAttribute(jenv(), findObject(), jstr("View"), position, rc)),
              "");
    Java_kvt_1zq_1qmd_QMDFindIterator_peerFinalize(jenv(), position);
    for (jobject o : {def, read}) Java_kvt_1zq_1qmd_QMDFindAttributeKVT_peerFinalize(jenv(), o);
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv(), rc);
}

// Run in a child of its own (no singleton built yet): a getInstance whose
// table cannot be built gives null, nothing thrown into the machine, and the
// next call builds it.
TEST_F(QmdjniTypeConv, DISABLED_ASingletonThatCannotBeBuiltIsNullAndTheNextCallBuildsIt) {
    // Both singletons must still be unbuilt, otherwise getInstance would hand out the existing one
    // and the armed failure would not hit its construction.
    ASSERT_EQ(DataTypeConversion::Instance, nullptr);
    ASSERT_EQ(enumTable::Instance, nullptr);
    // The classes are looked up before a failure is armed, so that an allocation made by the
    // lookup cannot use it up.
    jclass cls = conversion();
    jclass table = findClass("kvt_zq_qmd/QMDenumTable");
    qmdjnitest::failNextNew();
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDataTypeConversion_getInstance(jenv(), cls), nullptr);
    // False means the armed failure was really hit, so the null above comes from the failed
    // allocation and not from some other cause.
    EXPECT_FALSE(qmdjnitest::newFailureWasMissed());
    EXPECT_FALSE(jenv()->ExceptionCheck());
    EXPECT_NE(Java_kvt_1zq_1qmd_QMDDataTypeConversion_getInstance(jenv(), cls), nullptr);
    // Armed again because the failure is spent on one allocation; the successful call just before
    // already ran without it.
    qmdjnitest::failNextNew();
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDenumTable_getInstance(jenv(), table), nullptr);
    EXPECT_FALSE(qmdjnitest::newFailureWasMissed());
    EXPECT_FALSE(jenv()->ExceptionCheck());
    EXPECT_NE(Java_kvt_1zq_1qmd_QMDenumTable_getInstance(jenv(), table), nullptr);
}

// The DISABLED_ prefix keeps the body out of ordinary runs, where earlier tests may have built the
// singletons. This test starts it by its full name in a new process.
TEST_F(QmdjniTypeConv, ASingletonThatCannotBeBuiltIsNullAndTheNextCallBuildsIt) {
    const qmdjnitest::HostChildEnd end =
        qmdjnitest::runHostChild("QmdjniTypeConv.DISABLED_ASingletonThatCannotBeBuiltIsNullAndTheNextCallBuildsIt");
    // The status alone is not enough: a filter that matches no test also ends with 0. The PASSED
    // line for one test shows that the body ran.
    EXPECT_EQ(end.status, 0) << end.output;
    EXPECT_THAT(end.output, testing::HasSubstr("[  PASSED  ] 1 test"));
}

// The names under copies are the natives whose elements own their peer, the ones the tests above
// finalise. A native added later that returns an owning element belongs in this list too.
TEST_F(QmdjniTypeConv, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv(),
                                         {"kvt_zq_qmd.QMDDataTypeConversion", "kvt_zq_qmd.QMDFindIterator",
                                          "kvt_zq_qmd.QMDconvrIterator"},
                                         {.copies = {"getNativeTypeSpecs", "getPrecisionScale"}}),
                IsEmpty());
}

// These two classes are swept on the fixture with a control database, since their natives store to
// it and read from it.
TEST_F(QmdjniTypeConvFind, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv(), {"kvt_zq_qmd.QMDFindAttributeKVT", "kvt_zq_qmd.QMDFindObject"},
                                         {.copies = {"getFindInformation"}}),
                IsEmpty());
}

}  // namespace
