// The binding's own failure records and the operation they name, read off
// the native's function name as the JNI rules write it.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "failures.h"
#include "qmdfailure.h"
#include "zqcodes.h"

namespace {

// The strings have the shape that std::source_location gives for a function: return type, name,
// then parameters in brackets. JNI writes an underscore in a name as _1, so get_1code gives
// get_code, and a double underscore starts the signature of an overload, which is no part of the
// method. ZQRCX shows that the class must match as a whole: it begins with ZQRC but yields an
// empty name, as does a function that is no native.
TEST(QmdjniConventionsFailures, TheOperationIsTheMethodWhoseNativeRan) {
    const struct {
        const char* function;
        const char* javaClass;
        std::u16string method;
    } cases[] = {
        {"_jobject* Java_kvt_1zq_1qmd_QMDBusinessView_setName(JNIEnv*, jobject, jstring)", "kvt_zq_qmd/QMDBusinessView",
         u"setName"},
        {"void Java_kvt_1zq_1qmd_QMDDIRId_peerInitialize__Ljava_lang_String_2(JNIEnv*, jobject, jstring)",
         "kvt_zq_qmd/QMDDIRId", u"peerInitialize"},
        {"jint Java_kvt_1zq_1com_ZQRC_get_1code(JNIEnv*, jobject)", "kvt_zq_com/ZQRC", u"get_code"},
        {"jstring Java_QmdjniProbe_getText(JNIEnv*, jobject)", "QmdjniProbe", u"getText"},
        {"jint Java_kvt_1zq_1com_ZQRCX_get(JNIEnv*, jobject)", "kvt_zq_com/ZQRC", u""},
        {"void helper()", "kvt_zq_com/ZQRC", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string(qmdjni::methodOfNative(c.function, c.javaClass)), c.method) << c.function;
}

// The record of what f throws, as a native's barrier makes it.
template <class F>
ZQRC recordOf(F f) {
    try {
        f();
    } catch (...) {
        // The call has to stay inside the handler, since there is a current exception only while
        // one is being handled.
        return qmdjni::recordOfCurrentException(std::source_location::current(), "kvt_zq_qmd/QMDBusinessView");
    }
    // Reached only when f throws nothing.
    return ZQRC();
}

TEST(QmdjniConventionsFailures, EveryExceptionBecomesARecordOfItsKind) {
    // A thrown ZQRC keeps its own code and secondary code.
    const ZQRC thrown = recordOf([] { throw ZQRC(3119, 4, ZQRC::WhsQMD); });
    EXPECT_EQ(thrown.GetCode(), 3119);
    EXPECT_EQ(thrown.GetSecondaryCode(), 4);
    const ZQRC memory = recordOf([] { throw std::bad_alloc(); });
    EXPECT_EQ(memory.GetCode(), zqcode::kOutOfMemory);
    EXPECT_EQ(memory.GetDomain(), ZQRC::WhsSrv);
    EXPECT_EQ(memory.GetExecutableName(), ZQSTRING("QMDJNI"));
    const ZQRC other = recordOf([] { throw std::length_error("too long"); });
    EXPECT_EQ(other.GetCode(), qmd::kNullObject);
    EXPECT_EQ(other.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(other.GetComment(), ZQSTRING("unexpected exception: too long"));
    // The first token is the class without its package: kvt_zq_qmd/QMDBusinessView gives
    // QMDBusinessView.
    EXPECT_EQ(other.token(0), ZQSTRING("QMDBusinessView"));
}

}  // namespace
