#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "RegistryKey.h"
#include "ScratchFolders.h"
#include "ZQIniFile.h"
#include "logdir.h"

namespace {

constexpr char16_t kKey[] = u"SOFTWARE\\JQZ\\KVT\\Tarnel\\ServiceParms\\";

class IniFile : public ScratchFolders {
protected:
    static ZQIniFile filled() {
        ZQIniFile ini;
        ini.DatabaseName = "TBC_MD";
        ini.Qualifier = "iwh";
        ini.Userid = "db2admin";
        ini.Password = u"p\u00e4ss w\u20acrd";  // odd length, non-ASCII
        ini.LogDirectory = "/var/log/zq";
        ini.InstanceName = "KVT";
        return ini;
    }
    // The stored bytes of a value of the service-parameter key.
    static std::string stored(std::u16string_view name) {
        zqwin::RegistryKey key;
        EXPECT_EQ(key.open(kKey), 0);
        std::string bytes(4096, '\0');
        std::size_t size = bytes.size();
        EXPECT_EQ(key.queryValue(name, nullptr, bytes.data(), &size), 0) << ZQSTRING(name).toAscii();
        bytes.resize(size);
        return bytes;
    }
    static void storeRaw(std::u16string_view name, zqwin::RegType type, const std::string& bytes) {
        zqwin::RegistryKey key;
        ASSERT_EQ(key.create(kKey), 0);
        ASSERT_EQ(key.setValue(name, type, bytes.data(), bytes.size()), 0);
    }
    static void expectFailure(const ZQRC& rc, int code, int secondary, const char* token,
                              const char* method) {
        EXPECT_EQ(rc.GetCode(), code);
        EXPECT_EQ(rc.GetSecondaryCode(), secondary);
        EXPECT_EQ(rc.GetDomain(), ZQRC::Windows);
        EXPECT_EQ(rc.token(0), ZQSTRING(token));
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING(method));
        EXPECT_FALSE(rc.GetExecutableName().empty());
        EXPECT_TRUE(rc.GetHostname().empty());
    }
};

TEST_F(IniFile, WriteThenReadRoundTrip) {
    ZQIniFile written = filled();
    ASSERT_EQ(written.Write().GetCode(), 0);

    ZQIniFile read;
    ASSERT_EQ(read.Read().GetCode(), 0);
    EXPECT_EQ(read.DatabaseName, ZQSTRING("TBC_MD"));
    EXPECT_EQ(read.Qualifier, ZQSTRING("IWH"));
    EXPECT_EQ(read.Userid, ZQSTRING("db2admin"));
    EXPECT_EQ(read.Password, ZQSTRING(u"p\u00e4ss w\u20acrd"));
    EXPECT_TRUE(read.InstanceName.empty()) << "never read";
    EXPECT_EQ(read.GetLogDirectory(), setupLogDir()) << "from the log folder, not the stored value";
    EXPECT_NE(read.GetLogDirectory(), ZQSTRING("/var/log/zq"));

    ZQSTRING instance;
    ASSERT_EQ(read.ReadRegValue("INSTANCENAME", instance).GetCode(), 0) << "names ignore case";
    EXPECT_EQ(instance, ZQSTRING("KVT"));
}

TEST_F(IniFile, RepeatedWritesKeepThePasswordReadable) {
    ZQIniFile ini = filled();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(ini.Write().GetCode(), 0);
        EXPECT_EQ(ini.Password, ZQSTRING(u"p\u00e4ss w\u20acrd")) << "the field stays plain";
    }
    ZQIniFile read;
    ASSERT_EQ(read.Read().GetCode(), 0);
    EXPECT_EQ(read.Password, ZQSTRING(u"p\u00e4ss w\u20acrd"));
}

TEST_F(IniFile, StoredPasswordFraming) {
    ZQIniFile ini = filled();
    ini.Password = "secret1";
    ASSERT_EQ(ini.Write().GetCode(), 0);
    const std::string bytes = stored(u"Password");
    ASSERT_EQ(bytes.size(), 2 * 7 + 2u) << "2n enciphered bytes and one zero unit";
    EXPECT_EQ(bytes.substr(14), std::string(2, '\0'));

    ini.Password.clear();
    ASSERT_EQ(ini.Write().GetCode(), 0);
    EXPECT_EQ(stored(u"Password"), std::string(2, '\0')) << "an empty password is two zero bytes";
    ZQIniFile read;
    read.Password = "old";
    ASSERT_EQ(read.Read().GetCode(), 0);
    EXPECT_TRUE(read.Password.empty());
}

TEST_F(IniFile, QualifierCaseRules) {
    struct Case {
        const char* given;
        const char* storedAs;
    } cases[] = {{"abc", "ABC"}, {"\"MixedCase\"", "\"MixedCase\""}, {"Ab\"c", "Ab\"c"}};
    for (const Case& c : cases) {
        ZQIniFile ini = filled();
        ini.Qualifier = c.given;
        ASSERT_EQ(ini.Write().GetCode(), 0);
        EXPECT_EQ(ini.Qualifier, ZQSTRING(c.storedAs)) << c.given;
        ZQSTRING back;
        ASSERT_EQ(ini.ReadRegValue("Qualifier", back).GetCode(), 0);
        EXPECT_EQ(back, ZQSTRING(c.storedAs)) << c.given;
    }
    ZQIniFile keep = filled();
    keep.Qualifier = "&&&";
    ASSERT_EQ(keep.Write().GetCode(), 0);
    ZQSTRING back;
    ASSERT_EQ(keep.ReadRegValue("Qualifier", back).GetCode(), 0);
    EXPECT_EQ(back, ZQSTRING("Ab\"c")) << "the stored qualifier is left as it was";
}

TEST_F(IniFile, ReadWithoutTheKeyCreatesItAndFailsOnTheDatabaseName) {
    ZQIniFile ini;
    const ZQRC rc = ini.Read();
    expectFailure(rc, 9160, zqwin::kErrorFileNotFound, "DatabaseName", "ZQIniFile::ReadRegValue");
    zqwin::RegistryKey key;
    EXPECT_EQ(key.open(kKey), 0) << "the empty key now exists";
}

TEST_F(IniFile, ReadStopsAtTheFirstMissingValue) {
    ZQIniFile writer;
    ASSERT_EQ(writer.WriteRegValue("DatabaseName", "TBC_MD").GetCode(), 0);
    ZQIniFile ini;
    ini.Userid = "previous user";
    ini.Password = "previous password";
    const ZQRC rc = ini.Read();
    expectFailure(rc, 9160, zqwin::kErrorFileNotFound, "Qualifier", "ZQIniFile::ReadRegValue");
    EXPECT_EQ(ini.DatabaseName, ZQSTRING("TBC_MD"));
    EXPECT_EQ(ini.Userid, ZQSTRING("previous user"));
    EXPECT_EQ(ini.Password, ZQSTRING("previous password"));
    EXPECT_TRUE(ini.LogDirectory.empty());
}

TEST_F(IniFile, ValueLimitIs511Characters) {
    ZQIniFile ini = filled();
    ini.Password = ZQSTRING(std::u16string(511, u'k'));
    ini.DatabaseName = ZQSTRING(std::u16string(511, u'd'));
    ASSERT_EQ(ini.Write().GetCode(), 0);
    ZQIniFile read;
    ASSERT_EQ(read.Read().GetCode(), 0);
    EXPECT_EQ(read.Password, ini.Password);
    EXPECT_EQ(read.DatabaseName, ini.DatabaseName);

    // Longer values are refused by Write, and the stored ones stay.
    ini.Password = ZQSTRING(std::u16string(512, u'k'));
    expectFailure(ini.Write(), 9155, EOVERFLOW, "Password", "ZQIniFile::WriteRegBinValue");
    ini.Userid = ZQSTRING(std::u16string(512, u'u'));
    expectFailure(ini.Write(), 9155, EOVERFLOW, "Userid", "ZQIniFile::WriteRegValue");
    ASSERT_EQ(read.Read().GetCode(), 0);
    EXPECT_EQ(read.Password, ZQSTRING(std::u16string(511, u'k')));

    // A longer value stored by another writer cannot be read.
    storeRaw(u"Userid", zqwin::RegType::String, std::string(1026, 'x'));
    expectFailure(read.Read(), 9160, zqwin::kErrorMoreData, "Userid", "ZQIniFile::ReadRegValue");
}

TEST_F(IniFile, TextValueEndsAtItsFirstZeroUnit) {
    storeRaw(u"DatabaseName", zqwin::RegType::String, std::string("A\0B\0\0\0C\0", 8));
    ZQIniFile ini;
    ZQSTRING value;
    ASSERT_EQ(ini.ReadRegValue("DatabaseName", value).GetCode(), 0);
    EXPECT_EQ(value, ZQSTRING("AB"));
}

TEST_F(IniFile, UnusableRegistryGives9154AndWritesNothing) {
    const auto file = base_ / "not-a-folder";
    std::ofstream(file) << "x";
    setenv("ZQ_REGISTRY_ROOT", file.c_str(), 1);
    ZQIniFile ini = filled();
    const ZQRC rc = ini.Write();
    EXPECT_EQ(rc.GetCode(), 9154);
    EXPECT_EQ(rc.token(0), ZQSTRING(kKey));
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQIniFile::WriteRegValue"));
    EXPECT_EQ(ini.Read().GetCode(), 9154);
}

TEST_F(IniFile, OlderInterfaceDoesNothing) {
    ZQIniFile ini;
    ZQSTRING value = "unchanged";
    EXPECT_EQ(ini.ReadRegValue2(u"DatabaseName", value, 0).GetCode(), 0);
    EXPECT_EQ(ini.WriteRegValue2(u"DatabaseName", u"x", 0).GetCode(), 0);
    EXPECT_EQ(value, ZQSTRING("unchanged"));
    EXPECT_EQ(ini.ReadRegValue("DatabaseName", value).GetCode(), 9160);
}

}  // namespace
