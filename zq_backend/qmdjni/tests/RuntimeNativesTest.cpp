// The natives of the runtime classes of kvt_zq_com, in the real virtual
// machine: ZQRC's getters, setters, tokens, comment and domain names;
// ZQResolveMessage over the shipped catalogue; ZQService over a services
// file of the test's own; ZQEnv over the process's environment. And the
// sweep over the four classes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "JvmHost.h"
#include "NativeSweep.h"
#include "ScratchFolder.h"
#include "kvt_zq_com_ZQEnv.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_com_ZQResolveMessage.h"
#include "kvt_zq_com_ZQService.h"
#include "utf8.h"

namespace {

using testing::HasSubstr;
using testing::IsEmpty;

// Each test builds Java wrappers, calls the natives on them directly and compares texts as UTF-16
// units, the form Java strings have. A wrapper holds the number of its native object in its peer
// field, which peerInitialize fills and peerFinalize sets back to 0. No Java code runs that would
// free these objects, so the tests finalize the records they make and the ones natives return to
// them. The Java references themselves are released together by the frame that SetUp opens and
// TearDown closes.
class QmdjniRuntime : public qmdjnitest::JvmTest {
protected:
    // Room for the strings and results a test makes, in a frame of its own.
    void SetUp() override {
        JvmTest::SetUp();
        // Local references are normally freed when a native method returns to Java. These tests
        // are not called from Java, so without the frame the references would pile up from test to
        // test.
        ASSERT_EQ(jenv->PushLocalFrame(512), JNI_OK);
    }
    void TearDown() override {
        // The frame goes before the base class is torn down, in reverse of SetUp. The null
        // argument means that no reference is carried out of the frame.
        jenv->PopLocalFrame(nullptr);
        JvmTest::TearDown();
    }

    // A new ZQRC wrapper that owns a fresh record, as the GUI makes one.
    jobject newRc() {
        // The wrapper has no native object until peerInitialize runs. A test further down uses one
        // in that state on purpose.
        jobject rc = allocWrapper("kvt_zq_com/ZQRC");
        Java_kvt_1zq_1com_ZQRC_peerInitialize(jenv, rc);
        return rc;
    }
    // Null selects the Java constructor without arguments and anything else the one taking a
    // String, even an empty one. As the native is overloaded, its C names carry the signature
    // after two underscores, where _2 stands for the semicolon.
    jobject newResolver(const char16_t* catalogue = nullptr) {
        jobject resolver = allocWrapper("kvt_zq_com/ZQResolveMessage");
        if (catalogue)
            Java_kvt_1zq_1com_ZQResolveMessage_peerInitialize__Ljava_lang_String_2(jenv, resolver,
                                                                                  javaString(catalogue));
        else
            Java_kvt_1zq_1com_ZQResolveMessage_peerInitialize__(jenv, resolver);
        return resolver;
    }
    // Keeps a null string apart from an empty one: null is recorded as a failure and replaced by a
    // visible text, so the test can go on without using a null reference.
    std::u16string text(jstring s) {
        EXPECT_NE(s, nullptr);
        return s ? unitsOf(s) : u"(null)";
    }
    std::u16string comment(jobject rc) { return text(Java_kvt_1zq_1com_ZQRC_getComment(jenv, rc)); }

    std::vector<std::u16string> tokens(jobject rc) { return textsOf(Java_kvt_1zq_1com_ZQRC_getZQMessage(jenv, rc)); }
};

TEST_F(QmdjniRuntime, AFreshRecordHasTenEmptyTokensAndTheServerDomain) {
    jobject rc = newRc();
    EXPECT_EQ(flagsOf(rc), 1);
    EXPECT_NE(peerOf(rc), 0);
    // There are always ten places, so an unset token reads as an empty string and the list does
    // not get shorter.
    EXPECT_EQ(tokens(rc), std::vector<std::u16string>(10));
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getCode(jenv, rc), 0);
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getSecondaryCode(jenv, rc), 0);
    // Domain 3 is the one domainTypeToString calls WhsSrv. It is the starting value, not 0, which
    // is Windows.
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getDomainType(jenv, rc), 3);
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
    EXPECT_EQ(peerOf(rc), 0);
}

TEST_F(QmdjniRuntime, SetZQMessageTakesTheFirstTenStringsAndEmptiesTheRest) {
    // The counts lie below, above and at the bottom of the ten places: some left over, two too
    // many, and none given.
    const struct {
        int given;
    } cases[] = {{3}, {12}, {0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        jobject rc = newRc();
        // Tokens set before: a shorter Vector must empty them.
        Java_kvt_1zq_1com_ZQRC_setZQMessage(jenv, rc, textVector(std::vector<std::u16string>(10, u"old")));
        std::vector<std::u16string> given;
        // Gives each string its own letter, ta, tb and so on, so that a token in the wrong place
        // shows. Twelve strings run to tl, of which ta to tj are kept.
        for (int i = 0; i < c.given; ++i) given.push_back(u"t" + std::u16string(1, u'a' + i));
        Java_kvt_1zq_1com_ZQRC_setZQMessage(jenv, rc, textVector(given));
        // Starts as ten empty strings, and the loop fills in the ones that should be kept. For 3
        // that leaves ta, tb, tc and seven empties, and for 0 all ten stay empty.
        std::vector<std::u16string> expected(10);
        for (int i = 0; i < std::min(c.given, 10); ++i) expected[i] = given[i];
        EXPECT_EQ(tokens(rc), expected);
        Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
    }
}

TEST_F(QmdjniRuntime, AddCommentAppendsALineAndReturnsAnOwningCopy) {
    jobject rc = newRc();
    // The result is a copy of the record made after the text was added, and it has to be finalized
    // apart from the receiver.
    jobject first = Java_kvt_1zq_1com_ZQRC_addComment(jenv, rc, javaString(u"first"));
    jobject second = Java_kvt_1zq_1com_ZQRC_addComment(jenv, rc, javaString(u"second"));
    // The newline stands between comments only, with none before the first or after the last.
    EXPECT_EQ(comment(rc), u"first\nsecond");
    for (jobject copy : {first, second}) {
        EXPECT_EQ(flagsOf(copy), 1);
        EXPECT_NE(peerOf(copy), 0);
        EXPECT_NE(peerOf(copy), peerOf(rc)) << "a record of its own";
    }
    // The second comment was added after this copy was made, so it must not appear here.
    EXPECT_EQ(comment(first), u"first") << "the copy as the receiver was then";
    EXPECT_EQ(comment(second), u"first\nsecond");
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, first);
    EXPECT_EQ(comment(rc), u"first\nsecond") << "freeing the copy leaves the receiver";
    // The first copy was finalized above, so only the receiver and the second copy are left to
    // free.
    for (jobject r : {rc, second}) Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, r);
}

TEST_F(QmdjniRuntime, SettersReadBackAndResetLeavesAFreshRecord) {
    jobject rc = newRc();
    // Every field gets a value of its own, so that a setter writing to the wrong field shows in
    // the getters below.
    Java_kvt_1zq_1com_ZQRC_setCode(jenv, rc, 9162);
    Java_kvt_1zq_1com_ZQRC_setSecondaryCode(jenv, rc, -7);
    Java_kvt_1zq_1com_ZQRC_setDomainType(jenv, rc, 77);
    Java_kvt_1zq_1com_ZQRC_setIsWarning(jenv, rc, JNI_TRUE);
    Java_kvt_1zq_1com_ZQRC_setMethodName(jenv, rc, javaString(u"M"));
    Java_kvt_1zq_1com_ZQRC_setExecutableName(jenv, rc, javaString(u"E"));
    Java_kvt_1zq_1com_ZQRC_setSystemMessage(jenv, rc, javaString(u"S"));
    Java_kvt_1zq_1com_ZQRC_setHostName(jenv, rc, javaString(u"H"));
    Java_kvt_1zq_1com_ZQRC_setSQLState(jenv, rc, javaString(u"42S02"));
    Java_kvt_1zq_1com_ZQRC_setZQMessage(jenv, rc, textVector({u"a"}));
    (void)Java_kvt_1zq_1com_ZQRC_addComment(jenv, rc, javaString(u"C"));
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getCode(jenv, rc), 9162);
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getSecondaryCode(jenv, rc), -7);
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getDomainType(jenv, rc), 77) << "any number is stored";
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getIsWarning(jenv, rc), JNI_TRUE);
    EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getMethodName(jenv, rc)), u"M");
    EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getExecutableName(jenv, rc)), u"E");
    EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getSystemMessage(jenv, rc)), u"S");
    EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getHostName(jenv, rc)), u"H");
    EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getSQLState(jenv, rc)), u"42S02");
    // A byte other than 1 is no true, as for every boolean argument.
    Java_kvt_1zq_1com_ZQRC_setIsWarning(jenv, rc, 2);
    // The flag was true before, so the byte 2 must have cleared it and not merely been ignored.
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getIsWarning(jenv, rc), JNI_FALSE);

    Java_kvt_1zq_1com_ZQRC_reset(jenv, rc);
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getCode(jenv, rc), 0);
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getSecondaryCode(jenv, rc), 0);
    // A reset brings back the starting domain 3, as in a new record, and does not set every number
    // to 0.
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getDomainType(jenv, rc), 3);
    for (jstring t : {Java_kvt_1zq_1com_ZQRC_getMethodName(jenv, rc), Java_kvt_1zq_1com_ZQRC_getSystemMessage(jenv, rc),
                      Java_kvt_1zq_1com_ZQRC_getComment(jenv, rc), Java_kvt_1zq_1com_ZQRC_getSQLState(jenv, rc)})
        EXPECT_EQ(text(t), u"");
    EXPECT_EQ(tokens(rc), std::vector<std::u16string>(10));
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_isRetryableImmediate(jenv, rc), 0);
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_isRetryableWithDelay(jenv, rc), 0);
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
}

TEST_F(QmdjniRuntime, DomainNamesAndWhsInvDomForAnyOtherNumber) {
    jclass cls = findClass("kvt_zq_com/ZQRC");
    // The names run from 0 to 5. The last two rows try the numbers just outside, 6 and -1, which
    // share one name.
    const struct {
        jint domain;
        std::u16string name;
    } cases[] = {{0, u"Windows"}, {1, u"ODBC"}, {2, u"WhsQMD"},   {3, u"WhsSrv"},
                 {4, u"WhsClnt"}, {5, u"Sockets"}, {6, u"WhsInvDom"}, {-1, u"WhsInvDom"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.domain);
        EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_domainTypeToString(jenv, cls, c.domain)), c.name);
        // Only the six real domains are turned back into numbers, because WhsInvDom stands for
        // more than one number and has no single answer.
        if (c.domain >= 0 && c.domain <= 5) {
            EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_domainTypeFromString(jenv, cls, javaString(c.name)), c.domain);
        }
    }
}

TEST_F(QmdjniRuntime, AnInvalidHandleGetsTheNullObjectRecordOrANeutralResult) {
    jobject forged = allocWrapper("kvt_zq_com/ZQRC");
    // Writes a number straight into the peer field, one that no peerInitialize gave. The natives
    // must recognise it as no object of theirs before using it.
    jenv->SetIntField(forged, jenv->GetFieldID(findClass("kvt_zq_com/ZQRC"), "peer", "I"), 0x7fff0001);
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getCode(jenv, forged), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getComment(jenv, forged)), u"");
    // addComment has to return a record even when it refuses, so the refusal arrives as a new
    // record with its own code and comment, which the test then frees.
    jobject refused = Java_kvt_1zq_1com_ZQRC_addComment(jenv, forged, javaString(u"x"));
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getCode(jenv, refused), 3106);
    EXPECT_THAT(std::string(rw::utf16ToUtf8(comment(refused))), HasSubstr("invalid native handle"));
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, refused);
    jobject resolver = allocWrapper("kvt_zq_com/ZQResolveMessage");  // no object
    jobject rc = newRc();
    // Code 1006 has a text in the catalogue, as the next test shows, so the empty answer comes
    // from the resolver having no object and not from an unknown code.
    Java_kvt_1zq_1com_ZQRC_setCode(jenv, rc, 1006);
    EXPECT_EQ(text(Java_kvt_1zq_1com_ZQResolveMessage_ResolveZQMessage(jenv, resolver, rc)), u"");
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
}

TEST_F(QmdjniRuntime, TheResolverTurnsARecordIntoTheCataloguesTexts) {
    jobject rc = newRc();
    Java_kvt_1zq_1com_ZQRC_setCode(jenv, rc, 1006);
    Java_kvt_1zq_1com_ZQRC_setZQMessage(jenv, rc, textVector({u"zqjni-user"}));
    // The default, and the two names the runtime takes for it.
    for (const char16_t* catalogue : {static_cast<const char16_t*>(nullptr), u"", u"RZT2MSG.DLL"}) {
        SCOPED_TRACE(catalogue ? rw::utf16ToUtf8(catalogue) : "default");
        jobject resolver = newResolver(catalogue);
        const std::u16string message = text(Java_kvt_1zq_1com_ZQResolveMessage_ResolveZQMessage(jenv, resolver, rc));
        // Looks only for the token inside the message, so the wording of the catalogue may change
        // without breaking the test.
        EXPECT_NE(message.find(u"zqjni-user"), std::u16string::npos) << rw::utf16ToUtf8(message);
        EXPECT_EQ(text(Java_kvt_1zq_1com_ZQResolveMessage_ResolveZQMessage2(jenv, resolver, rc, nullptr, 0)), message)
            << "a null extra text is the empty one";
        EXPECT_EQ(text(Java_kvt_1zq_1com_ZQResolveMessage_ResolveZQMessage2(jenv, resolver, rc, javaString(u""), 0)),
                  message);
        // A null record gives an empty text, not a null string, which text() would report.
        EXPECT_EQ(text(Java_kvt_1zq_1com_ZQResolveMessage_ResolveZQMessage(jenv, resolver, nullptr)), u"");
        EXPECT_EQ(text(Java_kvt_1zq_1com_ZQResolveMessage_ResolveSystemMessage(jenv, resolver, nullptr)), u"");
        EXPECT_NE(text(Java_kvt_1zq_1com_ZQResolveMessage_ResolveEvent(jenv, resolver, 1007)), u"");
        // A socket error number as the secondary code: its text of the catalogue.
        jobject socketRc = newRc();
        // Domain 5 is Sockets, which tells whose number the secondary code is.
        Java_kvt_1zq_1com_ZQRC_setDomainType(jenv, socketRc, 5);
        Java_kvt_1zq_1com_ZQRC_setSecondaryCode(jenv, socketRc, 10013);
        EXPECT_NE(text(Java_kvt_1zq_1com_ZQResolveMessage_ResolveSystemMessage(jenv, resolver, socketRc)), u"");
        Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, socketRc);
        Java_kvt_1zq_1com_ZQResolveMessage_peerFinalize(jenv, resolver);
        EXPECT_EQ(peerOf(resolver), 0);
    }
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
}

TEST_F(QmdjniRuntime, GetPortByNameWritesElementZeroWhateverTheOutcome) {
    const zqtest::ScratchFolder folder("qmdjniservices");
    // Points the lookup at a file with a single service, so the result does not depend on the
    // services of the machine.
    setenv("ZQS_SERVICES", folder.write("services", "zqjnisvc 11123/tcp\n").c_str(), 1);
    jclass cls = findClass("kvt_zq_com/ZQService");
    const struct {
        const char16_t* service;
        int code, domain;
        jint port;
    } cases[] = {{u"zqjnisvc", 0, 3, 11123}, {u"zqjninone", 6115, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(rw::utf16ToUtf8(c.service));
        jintArray port = jenv->NewIntArray(2);
        // Both elements start with numbers that no case expects in element 0. For the unknown
        // service 99 must therefore become 0, which shows that a failure writes the port as well.
        const jint preset[2] = {99, 98};
        jenv->SetIntArrayRegion(port, 0, 2, preset);
        jobject rc = Java_kvt_1zq_1com_ZQService_getPortByName(jenv, cls, javaString(c.service), port);
        EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getCode(jenv, rc), c.code);
        EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getDomainType(jenv, rc), c.domain);
        jint got[2];
        jenv->GetIntArrayRegion(port, 0, 2, got);
        EXPECT_EQ(got[0], c.port);
        EXPECT_EQ(got[1], 98) << "only element 0 is written";
        Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
    }
    // The environment belongs to the whole process, so the setting would otherwise reach the tests
    // that run later.
    unsetenv("ZQS_SERVICES");
}

TEST_F(QmdjniRuntime, GetenvConvertsAValueOfAnyLengthAndGivesEmptyForNone) {
    jclass cls = findClass("kvt_zq_com/ZQEnv");
    // Long enough that a value cut off at a small fixed buffer would show in the comparison.
    const std::string big(10 * 1024, 'v');
    setenv("ZQJNI_EMPTY", "", 1);
    setenv("ZQJNI_BIG", big.c_str(), 1);
    // The literal is split because b is a hex digit and would be read as part of the escape before
    // it. The bytes ff and fe never occur in UTF-8, and each becomes one U+FFFD.
    setenv("ZQJNI_BAD", "a\xff\xfe" "b", 1);
    // Here the name is outside ASCII too, so it must be converted to UTF-8 before the lookup, just
    // as the value is converted back.
    setenv("ZQJNI_\xc3\xa9T\xc3\xa9", "\xe2\x82\xac", 1);
    unsetenv("ZQJNI_UNSET");
    // An unset variable and an empty one look the same to the caller. The last name contains an
    // equals sign: the entry for ZQJNI_BIG begins with just these characters, but no variable has
    // that name, so the answer is empty.
    const struct {
        std::u16string name, value;
    } cases[] = {{u"ZQJNI_UNSET", u""},
                 {u"ZQJNI_EMPTY", u""},
                 {u"ZQJNI_BIG", std::u16string(big.begin(), big.end())},
                 {u"ZQJNI_BAD", u"a\uFFFD\uFFFDb"},
                 {u"ZQJNI_\u00e9T\u00e9", u"\u20ac"},
                 {u"", u""},
                 {u"ZQJNI_BIG=v", u""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(rw::utf16ToUtf8(c.name));
        EXPECT_EQ(text(Java_kvt_1zq_1com_ZQEnv_getenv(jenv, cls, javaString(c.name))), c.value);
    }
    EXPECT_EQ(text(Java_kvt_1zq_1com_ZQEnv_getenv(jenv, cls, nullptr)), u"");
    for (const char* name : {"ZQJNI_EMPTY", "ZQJNI_BIG", "ZQJNI_BAD", "ZQJNI_\xc3\xa9T\xc3\xa9"}) unsetenv(name);
}

TEST_F(QmdjniRuntime, Sweep) {
    // The sweep takes class names with dots, as Java writes them, whereas findClass above takes
    // the form with slashes.
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_com.ZQRC", "kvt_zq_com.ZQResolveMessage",
                                                "kvt_zq_com.ZQService", "kvt_zq_com.ZQEnv"}),
                IsEmpty());
}

}  // namespace
