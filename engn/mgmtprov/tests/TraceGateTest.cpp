// The trace gates of the provider's word and what its records never hold.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "MgmtprovTesting.h"
#include "ScratchFolder.h"
#include "objectpath.h"
#include "properties.h"
#include "sqlt.h"

using namespace mgmtprovtest;

namespace {

class TraceGate : public ::testing::Test {
protected:
    void SetUp() override { sqltSetDiagPath(folder_.path().c_str()); }
    void TearDown() override {
        sqltSetTraceFlags(120, 0);
        sqltSetDiagPath(nullptr);
    }
    std::string trace() {
        std::ifstream file(folder_.file("kvttrace." + std::to_string(getpid()) + ".trc"));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static bool has(const std::string& trace, const std::string& what) { return trace.find(what) != std::string::npos; }

    zqtest::ScratchFolder folder_{"mgmtprovtrace"};
};

// Each bit opens its own kind of record; the word is read anew for every record.
TEST_F(TraceGate, EachBitOfWord120OpensItsKindOfRecord) {
    struct Case {
        uint32_t mask;
        bool entry, exit, data, error;
    };
    const Case cases[] = {
        {0x00, false, false, false, false}, {0x01, true, false, false, false}, {0x02, false, true, false, false},
        {0x04, false, false, true, false},  {0x08, false, false, false, true}, {0x80, true, true, true, false},
        {0x8F, true, true, true, true},
    };
    ComRef<kvt::wbem::Namespace> ns = providerNamespace();
    ComRef<IWbemServices> p = provider(ns.get());
    size_t seen = 0;
    for (const Case& c : cases) {
        sqltSetTraceFlags(120, c.mask);
        ComRef<kvt::wbem::SinkRecorder> sink = recorder();
        // A column is never deleted through its class: the call stays unoffered.
        EXPECT_EQ(p->DeleteInstanceAsync(Text(u"JQZKVT_Column.Name=\"S\""), 0, nullptr, sink.get()), WBEM_E_NOT_SUPPORTED);
        char16_t key[kPathWorkUnits];
        EXPECT_EQ(wmiParseObjectPathW(u"JQZKVT_TapeBackupDevice.Name=\"open", nullptr, key), S_OK);  // error point 10
        sqltSetTraceFlags(120, 0);
        const std::string all = trace();
        const std::string records = all.substr(seen);
        seen = all.size();
        EXPECT_EQ(has(records, "0x1BC2000B 1BC2000B entry"), c.entry) << c.mask;
        EXPECT_EQ(has(records, "0x1BC2000B 1BC2000B exit rc:" + std::to_string(int32_t(WBEM_E_NOT_SUPPORTED))), c.exit)
            << c.mask;
        EXPECT_EQ(has(records, "0x1BC2000B 1BC2000B data probe:10"), c.data) << c.mask;
        EXPECT_EQ(has(records, "0x1BC000C7 1BC000C7 error probe:10"), c.error) << c.mask;
    }
    // A rejected call's error point goes under 0x1BC0.
    sqltSetTraceFlags(120, 0x08);
    ComRef<kvt::wbem::SinkRecorder> sink = recorder();
    EXPECT_EQ(p->GetObjectAsync(nullptr, 0, nullptr, sink.get()), WBEM_E_INVALID_PARAMETER);
    EXPECT_TRUE(has(trace(), "0x1BC0000D 1BC0000D error probe:10"));
}

std::string hex(const void* data, size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char b = static_cast<const unsigned char*>(data)[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST_F(TraceGate, NoRecordHoldsAPasswordGivenToAGetter) {
    const char kSchema[] = "class Test_Logon { [key] string Name; string Password; sint32 Number; };";
    ComRef<kvt::wbem::Namespace> ns;
    kvt::wbem::SchemaError error;
    ASSERT_EQ(kvtWbemOpenNamespace(kSchema, sizeof kSchema - 1, ns.out(), &error), S_OK);
    ComRef<IWbemClassObject> logon = instanceOf(ns.get(), u"Test_Logon");
    const std::u16string password = u"Pw-s3cret-42";
    for (const char16_t* name : {u"Password", u"Number"}) {
        kvt::wbem::Variant v;
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(password.c_str());
        (void)logon->Put(name, 0, &v, 0);
    }
    sqltSetTraceFlags(120, 0xFF);
    char fits[64], small[4];
    LONG number = 0;
    BYTE code = 0;
    EXPECT_NE(wmiGetStringProperty(logon.get(), u"Password", fits, sizeof fits), nullptr);
    EXPECT_NE(wmiGetStringProperty(logon.get(), u"Password", small, sizeof small), nullptr);
    EXPECT_EQ(wmiGetStringPropertyEx(logon.get(), u"Password", small, sizeof small), wmiStringProperty::TooLong);
    EXPECT_EQ(wmiGetByteProperty(logon.get(), u"Password", &code), 1);
    (void)wmiGetIntProperty(logon.get(), u"Number", &number);
    (void)wmiGetStringProperty(logon.get(), u"NoSuch", fits, sizeof fits);
    sqltSetTraceFlags(120, 0);
    const std::string records = trace();
    EXPECT_TRUE(has(records, "0x1BC000E5 1BC000E5 entry")) << "the getters were traced";
    const std::string plain(password.begin(), password.end());
    for (const std::string& secret : {plain, hex(plain.data(), plain.size()),
                                      hex(password.data(), password.size() * 2), hex(plain.data(), 4)})
        EXPECT_FALSE(has(records, secret)) << secret;
}

}  // namespace
