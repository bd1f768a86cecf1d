// ReadRegValueCurrentVersion over a registry of the test's own: values up to
// 1024 bytes as text cut at their first zero, and the failures that leave
// the output alone and create no key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "RegistryKey.h"
#include "ScratchFolder.h"
#include "currentversion.h"
#include "passwordcipher.h"

namespace {

constexpr char16_t kKey[] = u"SOFTWARE\\JQZ\\KVT\\Tarnel\\CurrentVersion";

class CurrentVersionValue : public testing::Test {
protected:
    void SetUp() override {
        if (const char* root = std::getenv("ZQ_REGISTRY_ROOT")) before_ = root;
        setenv("ZQ_REGISTRY_ROOT", scratch_.path().c_str(), 1);
    }
    void TearDown() override {
        if (before_)
            setenv("ZQ_REGISTRY_ROOT", before_->c_str(), 1);
        else
            unsetenv("ZQ_REGISTRY_ROOT");
    }
    static void store(std::u16string_view name, zqwin::RegType type, const std::string& bytes) {
        zqwin::RegistryKey key;
        ASSERT_EQ(key.create(kKey), 0);
        ASSERT_EQ(key.setValue(name, type, bytes.data(), bytes.size()), 0);
    }
    static std::string withEnd(const std::u16string& text) {
        return littleEndianBytes(text + u'\0');
    }
    static void expectFailure(const ZQRC& rc, int code, int secondary, const ZQSTRING& token) {
        EXPECT_EQ(rc.GetCode(), code);
        EXPECT_EQ(rc.GetSecondaryCode(), secondary);
        EXPECT_EQ(rc.GetDomain(), ZQRC::Windows);
        EXPECT_EQ(rc.token(0), token);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ReadRegValueCurrentVersion"));
        EXPECT_FALSE(rc.GetExecutableName().empty());
    }

    const zqtest::ScratchFolder scratch_{"zqcurrentversion"};
    std::optional<std::string> before_;
};

// What comes back for what is stored: whole up to 511 characters, cut at
// the first zero, and read alike whatever the value's type.
TEST_F(CurrentVersionValue, ValuesComeBackAsTextUpToTheirFirstZero) {
    const std::u16string longest(511, u'v');
    struct Case {
        const char16_t* name;
        zqwin::RegType type;
        std::string stored;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"Install Path", zqwin::RegType::String, withEnd(u"/opt/kvt/tarnel"), u"/opt/kvt/tarnel"},
        {u"Longest", zqwin::RegType::String, withEnd(longest), longest},
        {u"No end", zqwin::RegType::String, littleEndianBytes(std::u16string(512, u'n')),
         std::u16string(512, u'n')},
        {u"Inner zero", zqwin::RegType::String, withEnd(std::u16string(u"front\0back", 10)),
         u"front"},
        {u"Binary", zqwin::RegType::Binary, withEnd(u"b\u00e4r"), u"b\u00e4r"},
        {u"Odd", zqwin::RegType::Binary, std::string("abc"), u"\u6261c"},
        {u"Empty", zqwin::RegType::String, std::string(), u""},
    };
    for (const Case& c : cases) store(c.name, c.type, c.stored);
    for (const Case& c : cases) {
        SCOPED_TRACE(ZQSTRING(c.name).toAscii());
        ZQSTRING value = "before";
        ASSERT_EQ(ReadRegValueCurrentVersion(c.name, value), 0);
        EXPECT_EQ(value, ZQSTRING(c.expected));
    }
}

TEST_F(CurrentVersionValue, AValueOverItsRoomOrMissingFails9160) {
    store(u"Too long", zqwin::RegType::String, withEnd(std::u16string(512, u'x')));
    for (const char16_t* name : {u"Too long", u"Missing"}) {
        ZQSTRING value = "before";
        const ZQRC rc = ReadRegValueCurrentVersion(name, value);
        expectFailure(rc, 9160,
                      name == std::u16string_view(u"Missing") ? zqwin::kErrorFileNotFound
                                                              : zqwin::kErrorMoreData,
                      name);
        EXPECT_EQ(value, ZQSTRING("before"));
    }
}

// The key is opened, never created: a missing key fails and stays missing.
TEST_F(CurrentVersionValue, AMissingKeyFails9154AndIsNotCreated) {
    ZQSTRING value = "before";
    const ZQRC rc = ReadRegValueCurrentVersion("Install Path", value);
    expectFailure(rc, 9154, zqwin::kErrorFileNotFound, ZQSTRING(kKey));
    EXPECT_EQ(value, ZQSTRING("before"));
    EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));
    zqwin::RegistryKey key;
    EXPECT_EQ(key.open(kKey), zqwin::kErrorFileNotFound);
}

}  // namespace
