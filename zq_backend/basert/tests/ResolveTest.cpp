#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netdb.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

#include "RegistryKey.h"
#include "RuntimeFolders.h"
#include "ZQResolveMessage.h"
#include "codecatalogue.h"
#include "socketerror.h"

namespace {

class Resolve : public RuntimeFolders {
protected:
    void SetUp() override {
        RuntimeFolders::SetUp();
        writeCatalogue("tst",
                       "100 t1=%1 t2=%2 t3=%3 t4=%4 t5=%5 t6=%6 t7=%7 text=%8 num=%9 "
                       "t8=%10 t9=%11 t10=%12\n"
                       "101 [%1]\n"
                       "102 num=%9\n"
                       "10061 refused %1 %9\n");
    }
    static ZQRC withTokens() {
        ZQRC rc(100, 0, ZQRC::WhsQMD);
        rc.SetZQMessage("a", "b", "c", "d", "e", "f", "g", "h", "i", "j");
        rc.SetSystemMessage("carried system text");
        return rc;
    }
    // Resolves rc with the test catalogue; returns the message text.
    static std::string resolve(ZQRC rc, const ZQSTRING& text = {}, std::uint32_t number = 0,
                               ZQSTRING* secondary = nullptr, ZQRC* result = nullptr) {
        ZQResolveMessage resolver("tst.mo");
        ZQSTRING sec, msg;
        const ZQRC r = resolver.ResolveMsgs(rc, sec, msg, text, number);
        if (secondary) *secondary = sec;
        if (result) *result = r;
        return msg.toAscii();
    }
};

TEST_F(Resolve, InsertsFollowTheCatalogueOrder) {
    ZQSTRING secondary;
    ZQRC result(-1);
    EXPECT_EQ(resolve(withTokens(), "step", 42, &secondary, &result),
              "t1=a t2=b t3=c t4=d t5=e t6=f t7=g text=step num=42 t8=h t9=i t10=j");
    EXPECT_EQ(result.GetCode(), 0);
    EXPECT_EQ(result.GetDomain(), ZQRC::WhsSrv);
    EXPECT_EQ(secondary, ZQSTRING("carried system text")) << "metadata domain: carried unchanged";
}

TEST_F(Resolve, EmptyInsertsBecomeQuestionMarks) {
    EXPECT_EQ(resolve(ZQRC(100)),
              "t1=? t2=? t3=? t4=? t5=? t6=? t7=? text=? num=0 t8=? t9=? t10=?");
}

TEST_F(Resolve, NumberInsertIsSigned32Bit) {
    struct Case {
        std::uint32_t number;
        const char* text;
    } cases[] = {{0, "num=0"}, {2147483647u, "num=2147483647"}, {2147483648u, "num=-2147483648"},
                 {4294967295u, "num=-1"}};
    for (const Case& c : cases) EXPECT_EQ(resolve(ZQRC(102), {}, c.number), c.text) << c.number;
}

TEST_F(Resolve, LongInsertsAreCutAt512BytesOnACharacterBoundary) {
    ZQRC rc(101);
    rc.SetZQMessage(ZQSTRING(std::string(600, 'x')));
    EXPECT_EQ(resolve(rc), "[" + std::string(512, 'x') + "]");

    // 300 euro signs need 900 bytes: 170 whole ones (510 bytes) fit.
    rc.SetZQMessage(ZQSTRING(std::u16string(300, u'\u20ac')));
    std::string euros;
    for (int i = 0; i < 170; ++i) euros += "\xE2\x82\xAC";
    EXPECT_EQ(resolve(rc), "[" + euros + "]");

    // A character outside the 16-bit range is never split.
    std::u16string mixed = std::u16string(510, u'y') + u"\U0001F600";
    rc.SetZQMessage(ZQSTRING(mixed));
    EXPECT_EQ(resolve(rc), "[" + std::string(510, 'y') + "]");
}

TEST_F(Resolve, SocketDomainExplainsTheSecondaryCodeFromTheCatalogue) {
    ZQRC rc(101, 10061, ZQRC::Sockets);
    rc.SetZQMessage("host1");
    ZQSTRING secondary;
    EXPECT_EQ(resolve(rc, {}, 7, &secondary), "[host1]");
    EXPECT_EQ(secondary, ZQSTRING("refused host1 7")) << "same inserts as the main text";
}

TEST_F(Resolve, WindowsDomainUsesTheSystemText) {
    struct Case {
        int secondary;
        bool known;
    } cases[] = {{EACCES, true}, {ENOENT, true}, {zqwin::kErrorMoreData, true}, {99999, false},
                 {-5, false}};
    for (const Case& c : cases) {
        ZQSTRING secondary = "before";
        ZQRC result;
        const std::string text = resolve(ZQRC(101, c.secondary, ZQRC::Windows), {}, 0, &secondary, &result);
        EXPECT_EQ(text, "[?]") << "the message text is filled either way";
        if (c.known) {
            EXPECT_EQ(result.GetCode(), 0) << c.secondary;
            EXPECT_FALSE(secondary.empty());
            EXPECT_NE(secondary, ZQSTRING("before"));
        } else {
            EXPECT_EQ(result.GetCode(), 9152) << c.secondary;
            EXPECT_EQ(result.GetDomain(), ZQRC::Windows);
            EXPECT_EQ(result.token(0), ZQSTRING::number(c.secondary));
            EXPECT_EQ(result.GetMethodName(), ZQSTRING("ZQResolveMessage::LookupSysMsg"));
            EXPECT_FALSE(result.GetExecutableName().empty());
        }
    }
}

TEST_F(Resolve, ResolveEventHasEveryInsertAsQuestionMark) {
    ZQResolveMessage resolver("tst.mo");
    ZQSTRING text;
    ASSERT_EQ(resolver.ResolveEvent(100, text).GetCode(), 0);
    EXPECT_EQ(text.toAscii(), "t1=? t2=? t3=? t4=? t5=? t6=? t7=? text=? num=? t8=? t9=? t10=?");
}

TEST_F(Resolve, LookupFileMsgHandsOutAMallocBuffer) {
    ZQResolveMessage resolver("tst");
    const char16_t* inserts[12] = {u"one", nullptr, u""};
    char16_t* buffer = nullptr;
    ASSERT_EQ(resolver.LookupFileMsg(101, &buffer, inserts).GetCode(), 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::u16string(buffer), u"[one]");
    std::free(buffer);

    buffer = nullptr;
    ASSERT_EQ(resolver.LookupFileMsg(101, &buffer, nullptr).GetCode(), 0);
    EXPECT_EQ(std::u16string(buffer), u"[?]");
    std::free(buffer);
}

TEST_F(Resolve, UnknownNumberAndUnknownCatalogueNeverFail) {
    ZQRC rc(4711);
    rc.SetZQMessage("token one");
    const std::string text = resolve(rc);
    EXPECT_NE(text.find("4711"), std::string::npos) << text;
    EXPECT_NE(text.find("token one"), std::string::npos) << text;

    ZQResolveMessage missing("nowhere.mo");
    ZQSTRING secondary, message;
    EXPECT_EQ(missing.ResolveMsgs(rc, secondary, message, {}, 0).GetCode(), 0);
    EXPECT_NE(message.toAscii().find("4711"), std::string::npos);
}

TEST_F(Resolve, ShippedCatalogueResolvesTheRuntimeCodes) {
    unsetenv("ZQ_MSG_DIR");  // the configured default folder
    ZQResolveMessage resolver("");
    ZQRC rc(9160, zqwin::kErrorFileNotFound, ZQRC::Windows);
    rc.SetZQMessage("Qualifier");
    ZQSTRING secondary, message;
    ASSERT_EQ(resolver.ResolveMsgs(rc, secondary, message, {}, 0).GetCode(), 0);
    EXPECT_NE(message.toAscii().find("Qualifier"), std::string::npos) << message.toAscii();
    EXPECT_EQ(message.toAscii().find("not in the message catalogue"), std::string::npos);
    EXPECT_FALSE(secondary.empty());

    ZQRC sock(6106, 10061, ZQRC::Sockets);
    sock.SetZQMessage("agenthost", "12005", "5", "1000");
    ASSERT_EQ(resolver.ResolveMsgs(sock, secondary, message, {}, 0).GetCode(), 0);
    EXPECT_NE(message.toAscii().find("agenthost"), std::string::npos);
    EXPECT_NE(message.toAscii().find("12005"), std::string::npos);
    EXPECT_EQ(secondary.toAscii().find("not in the message catalogue"), std::string::npos)
        << secondary.toAscii();
}

TEST(ShippedCatalogue, HasATextForEveryRuntimeCode) {
    EXPECT_THAT(zqtest::codesWithoutText(runtimeCodes()), testing::IsEmpty());
    EXPECT_THAT(zqtest::sharedNumbers({runtimeCodes()}), testing::IsEmpty());
}

// Every number that the transport records as the secondary code of a record in
// domain Sockets: what the mappings make of any system error.
TEST(ShippedCatalogue, HasATextForEverySocketErrorNumber) {
    std::set<int> numbers;
    for (int error = 1; error < 256; ++error) numbers.insert(winsockError(error));
    for (int eai :
         {EAI_AGAIN, EAI_BADFLAGS, EAI_FAIL, EAI_FAMILY, EAI_MEMORY, EAI_NONAME, EAI_SERVICE,
          EAI_SOCKTYPE, EAI_SYSTEM, EAI_OVERFLOW, EAI_NODATA, EAI_ADDRFAMILY})
        numbers.insert(resolverError(eai));
    unsetenv("ZQ_MSG_DIR");  // the configured default folder
    for (int number : numbers) {
        if (number < 10000) continue;  // a system error number, reported in domain Windows
        EXPECT_TRUE(kvt::hasMessage("kvttkl.mo", number)) << number;
    }
}

}  // namespace
