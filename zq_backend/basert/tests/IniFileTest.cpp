/*
 * Stores service parameters through ZQIniFile and checks them two ways: read back through a second
 * ZQIniFile, and as raw bytes through zqwin::RegistryKey. Expected passwords are enciphered here
 * with the cipher functions, so the stored format is checked on its own and not only by a round
 * trip. Steps inside a test build on each other, since later expectations often name a value that
 * an earlier Write left in the key. The last test carries a stored parameter on into the listen
 * address of the process, which has to be reset afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "RegistryKey.h"
#include "RuntimeFolders.h"
#include "ZQIniFile.h"
#include "cipher.h"
#include "listenaddress.h"
#include "logdir.h"

namespace {

// The 9154 failure carries this exact text as its first token, trailing backslash included, so the
// spelling matters beyond opening the key.
constexpr char16_t kKey[] = u"SOFTWARE\\JQZ\\KVT\\Tarnel\\ServiceParms\\";

class IniFile : public RuntimeFolders {
protected:
    // Nothing is stored until the caller runs Write. The lower-case qualifier serves the round
    // trip, which expects it back as RZT.
    static ZQIniFile filled() {
        ZQIniFile ini;
        ini.DatabaseName = "TBC_MD";
        ini.Qualifier = "rzt";
        ini.Userid = "whadmin";
        // Nine UTF-16 units make 18 bytes, two 8-byte blocks and a rest of 2. The euro sign needs
        // its high byte, so dropping high bytes would show.
        ini.Password = u"p\u00e4ss w\u20acrd";  // odd length, non-ASCII
        ini.LogDirectory = "/var/log/zq";
        ini.InstanceName = "KVT";
        return ini;
    }
    // The stored bytes of a value of the service-parameter key.
    static std::string stored(std::u16string_view name) {
        zqwin::RegistryKey key;
        EXPECT_EQ(key.open(kKey), 0);
        // 4096 bytes are ample: the longest text ZQIniFile accepts, 511 units and a zero unit,
        // takes 1024. The size goes in as the room available and comes back as the stored length,
        // to which the string is then cut.
        std::string bytes(4096, '\0');
        std::size_t size = bytes.size();
        EXPECT_EQ(key.queryValue(name, nullptr, bytes.data(), &size), 0) << ZQSTRING(name).toAscii();
        bytes.resize(size);
        return bytes;
    }
    static void storeRaw(std::u16string_view name, zqwin::RegType type, const std::string& bytes) {
        zqwin::RegistryKey key;
        // Creating instead of opening lets a test call this before any Write has made the key. A
        // failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(key.create(kKey), 0);
        ASSERT_EQ(key.setValue(name, type, bytes.data(), bytes.size()), 0);
    }
    // The method name is part of the check because one value can fail in different places: a
    // refused key file reports Password from Write, an overlong password reports it from
    // WriteRegBinValue.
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
    EXPECT_EQ(read.Qualifier, ZQSTRING("RZT"));
    EXPECT_EQ(read.Userid, ZQSTRING("whadmin"));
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
    // If Write left the enciphered text in the field, the second pass would encipher it again and
    // Read would return the result of an earlier pass instead of the password.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(ini.Write().GetCode(), 0);
        EXPECT_EQ(ini.Password, ZQSTRING(u"p\u00e4ss w\u20acrd")) << "the field stays plain";
    }
    ZQIniFile read;
    ASSERT_EQ(read.Read().GetCode(), 0);
    EXPECT_EQ(read.Password, ZQSTRING(u"p\u00e4ss w\u20acrd"));
}

// The password as the framing stores it: its UTF-16 units as little-endian
// bytes, without terminator, enciphered with the given key and a zero
// chaining block, then one zero unit.
std::string enciphered(const std::u16string& password, const unsigned char key[8]) {
    std::string bytes;
    // The low byte goes first whatever the machine's byte order: 0x20AC becomes AC, then 20.
    for (char16_t u : password) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    std::uint32_t schedule[64];
    initktab(key, schedule);
    const unsigned char chain[8] = {};
    encstring(1, schedule, chain, static_cast<unsigned>(bytes.size()),
              reinterpret_cast<unsigned char*>(bytes.data()));
    // The cipher works in place on the password bytes alone, so the zero unit is added afterwards
    // and stays plain. "secret1" gives 14 enciphered bytes and 2 zero bytes.
    return bytes + std::string(2, '\0');
}

// Expected where no key file is named. It has to equal the default that ZQIniFile uses, or the
// comparison in StoredPasswordFraming fails.
const unsigned char kDefaultKey[8] = {0x3A, 0x7E, 0x11, 0xC4, 0x58, 0x9D, 0x02, 0xF6};

TEST_F(IniFile, StoredPasswordFraming) {
    ZQIniFile ini = filled();
    // Lengths of 7, 8 and 10 units give 14, 16 and 20 bytes, so both a whole number of 8-byte
    // blocks and an incomplete last block are covered.
    for (const std::u16string password : {u"secret1", u"12345678", u"p\u00e4ss w\u20acrd!"}) {
        ini.Password = password;
        ASSERT_EQ(ini.Write().GetCode(), 0);
        const std::string bytes = stored(u"Password");
        ASSERT_EQ(bytes.size(), 2 * password.size() + 2) << "2n enciphered bytes and one zero unit";
        EXPECT_EQ(bytes, enciphered(password, kDefaultKey));
        EXPECT_EQ(bytes.find(std::string("s\0e\0c\0", 6)), std::string::npos) << "never in plain text";
    }

    ini.Password.clear();
    ASSERT_EQ(ini.Write().GetCode(), 0);
    EXPECT_EQ(stored(u"Password"), std::string(2, '\0')) << "an empty password is two zero bytes";
    ZQIniFile read;
    // The old content proves that Read overwrites the field with the empty password and does not
    // just skip it.
    read.Password = "old";
    ASSERT_EQ(read.Read().GetCode(), 0);
    EXPECT_TRUE(read.Password.empty());
}

TEST_F(IniFile, SystemKeyComesFromTheKeySetting) {
    const auto keyFile = base_ / "system.key";
    std::ofstream(keyFile) << "0123456789ABCDEF\n";
    chmod(keyFile.c_str(), 0600);
    setenv("ZQ_SYSTEM_KEY_FILE", keyFile.c_str(), 1);
    ZQIniFile ini = filled();
    ASSERT_EQ(ini.Write().GetCode(), 0);
    // The file's 16 hex digits taken in pairs; the line end after them is not part of the key.
    const unsigned char key[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(stored(u"Password"), enciphered(ini.Password, key));
    ZQIniFile read;
    ASSERT_EQ(read.Read().GetCode(), 0);
    EXPECT_EQ(read.Password, ini.Password);

    // A key file open to others is refused: nothing is enciphered with a key
    // that anyone could have set, and nothing is deciphered with it.
    chmod(keyFile.c_str(), 0644);
    ini.Password = "another";
    const ZQRC written = ini.Write();
    expectFailure(written, 9155, EACCES, "Password", "ZQIniFile::Write");
    EXPECT_FALSE(written.GetComment().empty()) << "the comment says why";
    // The earlier password is spelled out because ini.Password already holds "another", which the
    // refused Write did not store.
    EXPECT_EQ(stored(u"Password"), enciphered(u"p\u00e4ss w\u20acrd", key)) << "left as it was";
    expectFailure(read.Read(), 9160, EACCES, "Password", "ZQIniFile::Read");
    unsetenv("ZQ_SYSTEM_KEY_FILE");
}

// A plain qualifier is turned to upper case, in the object as well as in the store. The two given
// with a quote character, around the name or inside it, keep their case.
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
    // This has to follow the loop: "&&&" stores nothing, so the qualifier of the loop's last case
    // is what must still be found.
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
    // Read creates the missing key, so the failure comes from the first value it looks for and not
    // from opening the key.
    expectFailure(rc, 9160, zqwin::kErrorFileNotFound, "DatabaseName", "ZQIniFile::ReadRegValue");
    zqwin::RegistryKey key;
    EXPECT_EQ(key.open(kKey), 0) << "the empty key now exists";
}

TEST_F(IniFile, ReadStopsAtTheFirstMissingValue) {
    ZQIniFile writer;
    // With only the first value stored, Read gets one step further and stops at Qualifier.
    // DatabaseName is already replaced by then, while the fields that come later keep their old
    // content.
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
    // The password is still 512 units long here, yet Userid is reported: Write reaches Userid
    // first.
    expectFailure(ini.Write(), 9155, EOVERFLOW, "Userid", "ZQIniFile::WriteRegValue");
    ASSERT_EQ(read.Read().GetCode(), 0);
    EXPECT_EQ(read.Password, ZQSTRING(std::u16string(511, u'k')));

    // A longer value stored by another writer cannot be read.
    storeRaw(u"Userid", zqwin::RegType::String, std::string(1026, 'x'));
    // The 1026 bytes are 513 units, one more than 511 characters and their zero unit take.
    expectFailure(read.Read(), 9160, zqwin::kErrorMoreData, "Userid", "ZQIniFile::ReadRegValue");
}

TEST_F(IniFile, TextValueEndsAtItsFirstZeroUnit) {
    // Eight bytes hold the units A, B, zero and C. The length is passed explicitly because the
    // literal contains zero bytes, and C must not show up in the value.
    storeRaw(u"DatabaseName", zqwin::RegType::String, std::string("A\0B\0\0\0C\0", 8));
    ZQIniFile ini;
    ZQSTRING value;
    ASSERT_EQ(ini.ReadRegValue("DatabaseName", value).GetCode(), 0);
    EXPECT_EQ(value, ZQSTRING("AB"));
}

TEST_F(IniFile, UnusableRegistryGives9154AndWritesNothing) {
    const auto file = base_ / "not-a-folder";
    std::ofstream(file) << "x";
    // The root now names a regular file, under which no key can be opened or created, so both
    // Write and Read fail before any value is touched.
    setenv("ZQ_REGISTRY_ROOT", file.c_str(), 1);
    ZQIniFile ini = filled();
    const ZQRC rc = ini.Write();
    EXPECT_EQ(rc.GetCode(), 9154);
    EXPECT_EQ(rc.token(0), ZQSTRING(kKey));
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQIniFile::WriteRegValue"));
    EXPECT_EQ(ini.Read().GetCode(), 9154);
}

// The service parameter ListenAddress sets where the programs listen.
class IniFileListenAddress : public IniFile {
protected:
    // The listen address belongs to the process and would otherwise carry over into the next test.
    void TearDown() override { resetListenAddressForTests(); }
};

TEST_F(IniFileListenAddress, TheParameterNamesTheAddressElseLoopback) {
    EXPECT_EQ(useListenAddressParameter(), 0) << "no key, no value";
    EXPECT_EQ(listenAddressText(), "127.0.0.1");
    ZQIniFile ini;
    // A stored but empty parameter counts as none, so loopback stays in force without an error.
    ASSERT_EQ(ini.WriteRegValue(ZQIniFile::kListenAddress, ""), 0);
    EXPECT_EQ(useListenAddressParameter(), 0);
    EXPECT_EQ(listenAddressText(), "127.0.0.1");
    for (const char* address : {"127.0.0.2", "*"}) {
        ASSERT_EQ(ini.WriteRegValue(ZQIniFile::kListenAddress, address), 0);
        EXPECT_EQ(useListenAddressParameter(), 0) << address;
    }
    EXPECT_TRUE(listensEverywhere());
    // A host name is refused. The check after it relies on "*" having been the loop's last
    // address.
    ASSERT_EQ(ini.WriteRegValue(ZQIniFile::kListenAddress, "somehost"), 0);
    EXPECT_EQ(useListenAddressParameter().GetCode(), 6103);
    EXPECT_TRUE(listensEverywhere()) << "unchanged";
}

}  // namespace
