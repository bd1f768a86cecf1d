// The error record's recorders, the __ExtendedStatus built from it and the
// status a call ends with.
#include <cstring>

#include "MgmtprovTesting.h"
#include "sqlomsg.h"
#include "winbase32.h"
#include "wmiErrorRecord.h"

using namespace mgmtprovtest;
using kvt::wbem::Variant;

namespace {

// err_ takes one failure from a recorder to wmiReturnStatus, which builds the status object from
// it and ends the call on a sink. The record owns its operation and parameter strings until a
// status is built or it is reset, and TearDown releases what a test leaves. local_ stands for the
// SQLCA of a calling method, which some recorders set as well.
class ExtendedStatus : public ::testing::Test {
protected:
    void SetUp() override { ns_ = providerNamespace(); }
    void TearDown() override { wmiResetErrorRecord(err_); }

    // A property of the status object: its text, "<null>" or its number.
    static std::u16string value(IWbemClassObject* status, const char16_t* name) {
        // A number's decimal text is plain ASCII and can be widened character by character. A type
        // other than null, VT_I4 or BSTR gives "<other>", so it fails any comparison with an
        // expected text.
        Variant v;
        EXPECT_EQ(status->Get(name, 0, &v, nullptr, nullptr), S_OK) << narrow(name);
        if (v.vt == VT_NULL) return u"<null>";
        if (v.vt == VT_I4) {
            std::string n = std::to_string(v.lVal);
            return std::u16string(n.begin(), n.end());
        }
        return v.vt == VT_BSTR ? str(v.bstrVal) : u"<other>";
    }
    static std::u16string wide(const char* text) {
        char16_t out[2050];
        // The length -1 has the ending zero converted too, so out can be returned as a string.
        MultiByteToWideChar(CP_ACP, 0, text, -1, out, 2050);
        return out;
    }
    static std::u16string systemText(DWORD code) {
        char16_t text[2050];
        // The expected text comes from the system itself and so holds in any language. Inserts are
        // ignored because no arguments are passed to fill a message's placeholders.
        EXPECT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                 LANG_USER_DEFAULT, text, 2050, nullptr),
                  0u);
        return text;
    }
    // Builds the text from the same catalogue the status should use, with nothing but the SQLCODE
    // set in the SQLCA.
    static std::u16string catalogueText(const char* catalogue, int32_t sqlcode) {
        struct sqlca ca{};
        ca.sqlcode = sqlcode;
        char text[1025];
        EXPECT_GT(sqlaintp_api(text, sizeof text, 0, catalogue, &ca), 0);
        return wide(text);
    }
    // The call's end on a sink, with what it carried.
    struct Ended {
        HRESULT result;
        ComRef<IWbemClassObject> status;
        std::vector<std::string> violations;
    };
    // Ends the call as a provider's method does and hands out what the sink received. Close comes
    // last, once the status has been copied, and its list names each breach of the sink's rules.
    Ended end(IWbemServices* ns) {
        ComRef<kvt::wbem::SinkRecorder> sink = recorder();
        wmiReturnStatus(ns, nullptr, sink.get(), &err_);
        kvt::wbem::RecordedStatus s = sink->Status();
        EXPECT_TRUE(s.set);
        // The extra reference is for the ComRef made next, so the status object stays valid when
        // the sink is gone.
        if (s.object) s.object->AddRef();
        Ended ended{s.result, ComRef<IWbemClassObject>(s.object), {}};
        ended.violations = sink->Close();
        return ended;
    }

    ComRef<kvt::wbem::Namespace> ns_;
    wmiErrorRecord err_{};
    struct sqlca local_{};
};

TEST_F(ExtendedStatus, ASystemErrorCarriesItsCodeTextAndTheProviderName) {
    wmiRecordSystemError(err_, local_, u"OpenThreadToken", u"KVT1", 5);
    // The recorder sets the caller's SQLCA too, so a caller that tests only its SQLCODE also sees
    // the failure.
    EXPECT_EQ(local_.sqlcode, kSqlSystemFailure);
    EXPECT_TRUE(wmiHoldsError(err_));
    Ended e = end(ns_.get());
    EXPECT_EQ(e.result, WBEM_E_FAILED);
    ASSERT_TRUE(e.status);
    EXPECT_EQ(value(e.status.get(), u"StatusCode"), u"5");
    EXPECT_EQ(value(e.status.get(), u"Description"), systemText(5));
    EXPECT_EQ(value(e.status.get(), u"ProviderName"), u"KVT WMI");
    EXPECT_EQ(value(e.status.get(), u"Operation"), u"OpenThreadToken");
    EXPECT_EQ(value(e.status.get(), u"ParameterInfo"), u"KVT1");
    EXPECT_TRUE(e.violations.empty());
    EXPECT_EQ(err_.operation, nullptr) << "storing consumed the record's strings";
}

TEST_F(ExtendedStatus, EachKindEndsTheCallWithItsResultAndDescription) {
    // For engine errors and diagnostic texts the sign decides: -204 fails the call, while 100 ends
    // it with WBEM_S_NO_ERROR and still carries the status object. A command error fails it with a
    // positive code too, as 1036 and 1000 show.
    struct Case {
        int kind;
        int32_t sqlcode;
        HRESULT result;
        const char* catalogue;  // null: the recorded text
    };
    const Case cases[] = {
        {wmiEngineError, -204, WBEM_E_INVALID_OPERATION, "kvtsql.mo"},
        {wmiEngineError, 100, WBEM_S_NO_ERROR, "kvtsql.mo"},  // a warning still carries its object
        {wmiCommandError, 1036, WBEM_E_INVALID_OPERATION, "kvtclp.mo"},
        {wmiCommandError, 1000, WBEM_E_INVALID_OPERATION, "kvtclp.mo"},
        {wmiDiagnosticText, -803, WBEM_E_INVALID_OPERATION, nullptr},
        {wmiDiagnosticText, 1, WBEM_S_NO_ERROR, nullptr},
    };
    for (const Case& c : cases) {
        struct sqlca ca{};
        ca.sqlcode = c.sqlcode;
        if (c.kind == wmiEngineError) wmiRecordEngineError(err_, u"sqlesins", nullptr, ca);
        if (c.kind == wmiCommandError) wmiRecordCommandError(err_, u"sqloInitTape", nullptr, c.sqlcode);
        if (c.kind == wmiDiagnosticText) {
            // This kind is put together by hand here, so the record is cleared first to leave no
            // operation or parameter from elsewhere.
            wmiResetErrorRecord(err_);
            err_.kind = wmiDiagnosticText;
            err_.sqlca = ca;
            std::strcpy(err_.text, "[driver] UNIQUE constraint failed");
        }
        Ended e = end(ns_.get());
        EXPECT_EQ(e.result, c.result) << c.kind << " " << c.sqlcode;
        ASSERT_TRUE(e.status);
        std::string code = std::to_string(c.sqlcode);
        EXPECT_EQ(value(e.status.get(), u"StatusCode"), std::u16string(code.begin(), code.end()));
        EXPECT_EQ(value(e.status.get(), u"Description"),
                  c.catalogue ? catalogueText(c.catalogue, c.sqlcode) : u"[driver] UNIQUE constraint failed");
        EXPECT_EQ(value(e.status.get(), u"ParameterInfo"), u"<null>");
        wmiResetErrorRecord(err_);
    }
}

TEST_F(ExtendedStatus, AnUntouchedRecordGivesStatusZeroWithTheSystemTextAndNoOperation) {
    ComRef<IWbemClassObject> status;
    // A zeroed record counts as a system error with code 0: the status can be built although
    // nothing has failed.
    ASSERT_EQ(wmiCreateExtendedStatus(ns_.get(), nullptr, status.out(), &err_), S_OK);
    EXPECT_FALSE(wmiHoldsError(err_));
    EXPECT_EQ(value(status.get(), u"StatusCode"), u"0");
    EXPECT_EQ(value(status.get(), u"Description"), systemText(0));
    EXPECT_EQ(value(status.get(), u"Operation"), u"<null>");
    EXPECT_EQ(value(status.get(), u"ParameterInfo"), u"<null>");
}

TEST_F(ExtendedStatus, AStatusThatCannotBeBuiltStillEndsTheCallOnce) {
    // A namespace whose GetObject fails: a provider's own service object.
    ComRef<IWbemServices> noClasses = provider(nullptr);
    wmiRecordBadPath(err_, local_, u"GetObjectAsync", u"JQZKVT_Database.Name=");
    ComRef<IWbemClassObject> status;
    // The error of the failed GetObject comes back to the caller and no object is handed out.
    EXPECT_EQ(wmiCreateExtendedStatus(noClasses.get(), nullptr, status.out(), &err_), WBEM_E_NOT_SUPPORTED);
    EXPECT_FALSE(status);
    Ended e = end(noClasses.get());
    // The result still follows from the recorded bad path, a system error, and not from the
    // failure to build the status. The client only loses the details.
    EXPECT_EQ(e.result, WBEM_E_FAILED);
    EXPECT_FALSE(e.status);
    EXPECT_TRUE(e.violations.empty()) << "exactly one SetStatus";
}

TEST_F(ExtendedStatus, TheRecordersFillTheFieldsEveryClassReliesOn) {
    wmiRecordBadPath(err_, local_, u"DeleteInstanceAsync", u"JQZKVT_Table");
    EXPECT_EQ(err_.kind, wmiSystemError);
    EXPECT_EQ(wmiSystemCode(err_), 87u);
    EXPECT_EQ(str(err_.operation), u"DeleteInstanceAsync");
    EXPECT_EQ(str(err_.parameterInfo), u"JQZKVT_Table");
    // Recorded over the previous error without a reset between, so each recorder has to replace
    // all the fields. A missing property is shown by its name with "=(null)".
    wmiRecordMissingProperty(err_, local_, u"CreateTable", u"Password");
    EXPECT_EQ(str(err_.parameterInfo), u"Password=(null)");
    EXPECT_EQ(wmiSystemCode(err_), 87u);
    struct sqlca ca{};
    ca.sqlcode = -1013;
    // An SQLSTATE is five characters without an ending zero, so it is copied by length.
    std::memcpy(ca.sqlstate, "42705", 5);
    wmiRecordEngineError(err_, u"sqlerstd_api", u"SAMPLE", ca);
    EXPECT_EQ(err_.kind, wmiEngineError);
    // The SQLCA is kept whole, not just its SQLCODE.
    EXPECT_EQ(std::memcmp(&err_.sqlca, &ca, sizeof ca), 0);
    wmiRecordCommandError(err_, u"sqloSetTapePosition", nullptr, -2032);
    EXPECT_EQ(err_.kind, wmiCommandError);
    EXPECT_EQ(err_.sqlca.sqlcode, -2032);
    // A null parameter clears the SAMPLE of the record before it.
    EXPECT_EQ(err_.parameterInfo, nullptr);
}

}  // namespace
