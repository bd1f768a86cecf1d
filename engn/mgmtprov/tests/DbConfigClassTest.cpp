// The database configuration class over a store database of the back end
// that ZQ_TEST_DB chooses: its table against the engine's parameter table,
// GetObject's values and refusals, and PutInstance from the context in one
// sqlfudb or none, with the write-only password never shown nor traced.
#include <strings.h>

#include <filesystem>

#include "ConfigClassTesting.h"
#include "databaseconfig.h"
#include "kvtstorebackend.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

using namespace mgmtprovtest;
namespace ki = kvt::inst;

// The alias goes between the quotes as it is, with no escaping, so it must hold no quote or
// backslash. For sample the path is JQZKVT_DatabaseConfig.Name="sample".
std::u16string configPath(const std::string& alias) { return u"JQZKVT_DatabaseConfig.Name=\"" + wide(alias) + u"\""; }

// Each test gets its own SAMPLE, made and dropped through the engine's API. The helpers that read
// and set parameters also call the engine directly, so a value put through the provider is checked
// by a way that doesn't pass through it, and a value the provider shows was stored without its
// help.
class DbConfigClass : public ConfigClassTest {
protected:
    void SetUp() override {
        // Has to come before the create call, which makes the database in the store chosen here.
        zqtest::chooseStoreBackend(zqtest::testBackend(), scratch_);
        sqlca ca{};
        sqlecrea_api("SAMPLE", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca);
        ASSERT_EQ(ca.sqlcode, 0);
    }
    void TearDown() override {
        sqlca ca{};
        // The drop comes while the test's back end is still chosen; forgetting it first would send
        // the drop elsewhere. The code in ca is not looked at, because TearDown also runs after a
        // SetUp whose create failed.
        sqledrpd_api("SAMPLE", nullptr, &ca);
        zqtest::forgetStoreBackend();
        ConfigClassTest::TearDown();
    }
    // The engine writes through a bare pointer and is told no size, so T must have the parameter's
    // own width: int64_t for LOCKLIST, int16_t for LOCKTIMEOUT. A narrower T would be overrun. The
    // check is an EXPECT because an ASSERT can't be used in a function that returns a value.
    template <class T>
    static T engineValue(uint16_t token) {
        T value{};
        sqlfupd item{token, reinterpret_cast<char*>(&value)};
        sqlca ca{};
        sqlfxdb("SAMPLE", 1, &item, &ca);
        EXPECT_EQ(ca.sqlcode, 0) << token;
        return value;
    }
    // The buffer is zeroed and the result ends at the first null. Its 300 bytes must hold the
    // longest text asked for, as the engine isn't told the size.
    static std::string engineText(uint16_t token) {
        char text[300] = {};
        sqlfupd item{token, text};
        sqlca ca{};
        sqlfxdb("SAMPLE", 1, &item, &ca);
        EXPECT_EQ(ca.sqlcode, 0) << token;
        return text;
    }
    // T is named by the caller so that the bytes sent have the parameter's width; a plain literal
    // would be sent as an int. A failed ASSERT leaves only this helper, and the test body goes on.
    template <class T>
    static void setEngine(uint16_t token, T value) {
        sqlfupd item{token, reinterpret_cast<char*>(&value)};
        sqlca ca{};
        sqlfudb("SAMPLE", 1, &item, &ca);
        ASSERT_EQ(ca.sqlcode, 0) << token;
    }
    // The values travel in the context alone: the instance named by the alias is given no other
    // properties here.
    Call putContext(const std::string& alias, LONG flags, IWbemContext* context) {
        return put(u"JQZKVT_DatabaseConfig", wide(alias), flags, context);
    }

    zqtest::ScratchFolder scratch_{"mgmtdbconfig"};
};

TEST_F(DbConfigClass, TheTableAgreesWithTheEnginesParameters) {
    const auto params = wmiDatabaseConfigParams();
    ASSERT_EQ(params.size(), 87u);
    int updatable = 0, notRead = 0;
    // An empty instance of the class, used below to see that the schema has a property for every
    // row of the table.
    ComRef<IWbemClassObject> instance = instanceOf(ns_.get(), u"JQZKVT_DatabaseConfig");
    for (const wmiConfigParam& p : params) {
        const std::string shown = narrow(p.property);
        const ki::ParamInfo* info = ki::findParam(ki::ConfigScope::Database, int(p.token));
        ASSERT_NE(info, nullptr) << shown;
        // Names may differ in case only; the token is what ties a row to the engine's parameter.
        EXPECT_EQ(strcasecmp(info->name, shown.c_str()), 0) << shown << " is token " << p.token;
        // The engine fills info->size bytes, so a narrower read would be overrun and a wider one
        // would keep bytes that were never filled.
        EXPECT_EQ(wmiReadWidth(p), info->size) << shown;
        // Whatever is not one of the four integer kinds must be text to the engine. That takes in
        // NotRead, so the write-only password is expected to be TEXT.
        const ki::ParamType expected = p.read == wmiReadKind::Unsigned16 ? ki::ParamType::U16
                                       : p.read == wmiReadKind::Signed16 ? ki::ParamType::S16
                                       : p.read == wmiReadKind::Int32    ? ki::ParamType::S32
                                       : p.read == wmiReadKind::Int64    ? ki::ParamType::S64
                                                                         : ki::ParamType::TEXT;
        EXPECT_EQ(info->type, expected) << shown;
        const bool canUpdate = p.update != wmiUpdateKind::ReadOnly;
        updatable += canUpdate;
        notRead += p.read == wmiReadKind::NotRead;
        // Comparing two truths checks both directions: a write-only parameter must not be read,
        // and a parameter that isn't read must be write-only. The next line does the same for
        // read-only and updates.
        EXPECT_EQ(info->access == ki::ParamAccess::WRITEONLY, p.read == wmiReadKind::NotRead) << shown;
        EXPECT_EQ(info->access == ki::ParamAccess::READONLY, !canUpdate) << shown;
        if (p.update == wmiUpdateKind::Text) {
            // The width must leave room for the terminating null: a longest text of 8 characters
            // needs at least 9 bytes.
            EXPECT_LE(p.updateMax + 1u, wmiUpdateWidth(p)) << shown;
        } else if (canUpdate) {
            EXPECT_EQ(wmiUpdateWidth(p), info->size) << shown;
        }
        EXPECT_NE(property(instance.get(), p.property), u"<missing>") << shown;
    }
    // Of the 87 rows 70 can be updated, which leaves 17 read-only. A row that changes its kind
    // shows up in these totals.
    EXPECT_EQ(updatable, 70);
    EXPECT_EQ(notRead, 1);
}

TEST_F(DbConfigClass, GetObjectShowsTheValuesInTheirWidthsAndThePasswordNever) {
    // The two 16-bit values tell signed from unsigned reading: 65535 read as signed would show as
    // -1, and -1 read as unsigned as 65535.
    setEngine<int16_t>(ki::SQLF_DBTN_LOCKTIMEOUT, -1);
    setEngine<uint16_t>(ki::SQLF_DBTN_APP_CTL_HEAP_SZ, 65535);
    // This is 3 times 2 to the 32nd, plus 7, so cutting it to 32 bits leaves the 7 expected below.
    setEngine<int64_t>(ki::SQLF_DBTN_DBHEAP, 0x300000007LL);
    char owner[65] = "owner   ";
    sqlfupd item{ki::SQLF_DBTN_KWF_OWNER, owner};
    sqlca ca{};
    // Sent by hand because setEngine would take the array as a pointer and send the pointer's own
    // bytes. The trailing blanks are there to be gone from the property.
    sqlfudb("SAMPLE", 1, &item, &ca);
    ASSERT_EQ(ca.sqlcode, 0);
    const Call c = get(provider_.get(), configPath("sample"));
    ASSERT_EQ(c.status, S_OK) << narrow(statusOf(c, u"Description"));
    ASSERT_EQ(c.objects.size(), 1u);
    IWbemClassObject* o = c.objects[0].get();
    // The key comes back as the caller spelled it, not as the database was created.
    EXPECT_EQ(property(o, u"Name"), u"sample");
    EXPECT_EQ(property(o, u"locktimeout"), u"-1");
    EXPECT_EQ(property(o, u"app_ctl_heap_sz"), u"65535");
    EXPECT_EQ(property(o, u"dbheap"), u"7") << "the low 32 bits";
    EXPECT_EQ(property(o, u"kwf_owner"), u"owner");
    EXPECT_EQ(property(o, u"codeset"), u"UTF-8");
    EXPECT_EQ(property(o, u"kwf_password"), u"<null>");
    EXPECT_EQ(property(o, u"newlogpath"), u"<null>") << "an empty text";
}

TEST_F(DbConfigClass, GetObjectRefusesAnUnknownAliasAndAKeyLongerThanAnAlias) {
    const Call unknown = get(provider_.get(), configPath("NOSUCH"));
    EXPECT_TRUE(unknown.objects.empty());
    EXPECT_EQ(unknown.status, WBEM_E_INVALID_OPERATION);
    EXPECT_EQ(statusOf(unknown, u"Operation"), u"sqlfxdb");
    EXPECT_EQ(statusOf(unknown, u"StatusCode"), u"-1013");
    // Nine characters are refused before the engine is asked, which is why the Operation is
    // GetObjectAsync here and sqlfxdb for the alias above.
    const Call tooLong = get(provider_.get(), configPath("SAMPLE123"));
    EXPECT_TRUE(tooLong.objects.empty());
    EXPECT_EQ(tooLong.status, WBEM_E_FAILED);
    EXPECT_EQ(statusOf(tooLong, u"Operation"), u"GetObjectAsync");
    EXPECT_EQ(statusOf(tooLong, u"ParameterInfo"), u"Name");
}

TEST_F(DbConfigClass, PutInstanceSendsTheContextInOneCallOrNothing) {
    // The context is built from pointers to these Values, so they are named variables that outlive
    // the call. LOGFILSIZ in capitals also shows that names match without regard to case.
    const Value size = Value::i4(1000 + 24), path = Value::text(u"/var/kvtlogs");
    const Call c = putContext("SAMPLE", 1, contextOf({{u"LOGFILSIZ", &size}, {u"newlogpath", &path}}).get());
    ASSERT_EQ(c.status, S_OK) << narrow(statusOf(c, u"Description"));
    EXPECT_EQ(engineValue<int32_t>(ki::SQLF_DBTN_LOGFILSIZ), 1024);
    EXPECT_EQ(engineText(ki::SQLF_DBTN_NEWLOGPATH), "/var/kvtlogs");

    // The 2048 is good by itself and would be stored if the parameters went one by one. The
    // Operation sqlfupd marks the refusal as the engine's answer, unlike the provider's own
    // refusals, which name UpdateDatabaseConfig.
    const Value other = Value::i4(2048), locks = Value::i4(200);  // maxlocks ends at 100
    const Call refused = putContext("SAMPLE", 1, contextOf({{u"logfilsiz", &other}, {u"maxlocks", &locks}}).get());
    EXPECT_EQ(refused.status, WBEM_E_INVALID_OPERATION);
    EXPECT_EQ(statusOf(refused, u"Operation"), u"sqlfupd");
    EXPECT_EQ(engineValue<int32_t>(ki::SQLF_DBTN_LOGFILSIZ), 1024) << "one call: nothing stored";

    // 100000 doesn't fit 16 bits and would come back as 34464 if cut. The -1 goes to two widths:
    // in the 64-bit dbheap its 32 bits are filled up with zeros, giving 4294967295, while the
    // 16-bit locktimeout keeps -1.
    const Value wide32 = Value::i4(100000), minusOne = Value::i4(-1);
    const Call values = putContext("sample", 1,
                                   contextOf({{u"sheapthres_shr", &wide32}, {u"locklist", &wide32},
                                              {u"dbheap", &minusOne}, {u"locktimeout", &minusOne}})
                                       .get());
    ASSERT_EQ(values.status, S_OK) << narrow(statusOf(values, u"Description"));
    EXPECT_EQ(engineValue<int32_t>(ki::SQLF_DBTN_SHEAPTHRES_SHR), 100000);
    EXPECT_EQ(engineValue<int64_t>(ki::SQLF_DBTN_LOCKLIST), 100000);
    EXPECT_EQ(engineValue<int64_t>(ki::SQLF_DBTN_DBHEAP), 4294967295LL) << "zero-extended";
    EXPECT_EQ(engineValue<int16_t>(ki::SQLF_DBTN_LOCKTIMEOUT), -1);
}

TEST_F(DbConfigClass, PutInstanceRefusesBeforeSendingAnything) {
    const Value one = Value::i4(1), text = Value::text(u"1000"), real = Value::r4(1000);
    const Value longPath = Value::text(u"/" + std::u16string(261, u'p'));
    // Two kinds of refusal: a name that can't be updated gives -5060 with
    // WBEM_E_INVALID_OPERATION, and a value of the wrong type or length gives 87 with
    // WBEM_E_FAILED. The path is 262 characters, the slash included.
    struct Case {
        const char* what;
        const char16_t* name;
        const Value* value;
        HRESULT status;
        std::u16string operation, parameter, code;
    } cases[] = {
        {"a read-only name", u"codepage", &one, WBEM_E_INVALID_OPERATION, u"UpdateDatabaseConfig", u"codepage", u"-5060"},
        {"an unknown name", u"nosuch", &one, WBEM_E_INVALID_OPERATION, u"UpdateDatabaseConfig", u"nosuch", u"-5060"},
        {"a number as text", u"logfilsiz", &text, WBEM_E_FAILED, u"UpdateDatabaseConfig", u"logfilsiz", u"87"},
        {"a real", u"logfilsiz", &real, WBEM_E_FAILED, u"UpdateDatabaseConfig", u"logfilsiz", u"87"},
        {"a path over its maximum", u"newlogpath", &longPath, WBEM_E_FAILED, u"UpdateDatabaseConfig", u"newlogpath",
         u"87"},
    };
    setEngine<int32_t>(ki::SQLF_DBTN_LOGFILSIZ, 3000);
    for (const Case& c : cases) {
        // A good value stands ahead of the bad one, so an update that sent items before checking
        // them all would leave 4000 instead of 3000.
        const Value first = Value::i4(4000);
        const Call call = putContext("SAMPLE", 1, contextOf({{u"logfilsiz", &first}, {c.name, c.value}}).get());
        EXPECT_EQ(call.status, c.status) << c.what;
        EXPECT_EQ(statusOf(call, u"Operation"), c.operation) << c.what;
        EXPECT_EQ(statusOf(call, u"ParameterInfo"), c.parameter) << c.what;
        EXPECT_EQ(statusOf(call, u"StatusCode"), c.code) << c.what;
        EXPECT_EQ(engineValue<int32_t>(ki::SQLF_DBTN_LOGFILSIZ), 3000) << c.what << ": something was sent";
    }
    const Value size = Value::i4(5000);
    // Only the flag differs from a put that succeeds, so the refusal is about the flag: of 0, 1
    // and 2, the provider takes 1.
    EXPECT_EQ(putContext("SAMPLE", 0, contextOf({{u"logfilsiz", &size}}).get()).status, WBEM_E_INVALID_PARAMETER);
    EXPECT_EQ(putContext("SAMPLE", 2, contextOf({{u"logfilsiz", &size}}).get()).status, WBEM_E_INVALID_PARAMETER);
    // An empty context and a null one both mean nothing to change, which counts as success.
    EXPECT_EQ(putContext("SAMPLE", 1, contextOf({}).get()).status, S_OK);
    EXPECT_EQ(putContext("SAMPLE", 1, nullptr).status, S_OK);
    EXPECT_EQ(engineValue<int32_t>(ki::SQLF_DBTN_LOGFILSIZ), 3000);
    // The key is checked apart from the parameters, so these refusals name PutInstanceAsync and
    // Name although the context is good. The read after the loop shows that its 5000 was never
    // stored.
    for (const std::string& name : {std::string(), std::string("SAMPLE123")}) {
        const Call noName = putContext(name, 1, contextOf({{u"logfilsiz", &size}}).get());
        EXPECT_EQ(noName.status, WBEM_E_FAILED) << name;
        EXPECT_EQ(statusOf(noName, u"Operation"), u"PutInstanceAsync") << name;
        EXPECT_EQ(statusOf(noName, u"ParameterInfo"), u"Name") << name;
    }
    EXPECT_EQ(engineValue<int32_t>(ki::SQLF_DBTN_LOGFILSIZ), 3000);
}

TEST_F(DbConfigClass, ThePasswordIsAcceptedShownAsNullAndAbsentFromTheTrace) {
    const std::u16string password = u"Kwf-s3cret-77";
    const Value secret = Value::text(password), size = Value::i4(1500);
    // The trace covers both the put and the get, as either could give the password away.
    startTrace();
    const Call c = putContext("SAMPLE", 1, contextOf({{u"kwf_password", &secret}, {u"logfilsiz", &size}}).get());
    const Call got = get(provider_.get(), configPath("SAMPLE"));
    // Switched off before the first ASSERT, so that a failure can't leave tracing on for later
    // tests.
    sqltSetTraceFlags(120, 0);
    ASSERT_EQ(c.status, S_OK) << narrow(statusOf(c, u"Description"));
    ASSERT_EQ(got.objects.size(), 1u);
    EXPECT_EQ(property(got.objects[0].get(), u"kwf_password"), u"<null>");
    EXPECT_EQ(property(got.objects[0].get(), u"logfilsiz"), u"1500");
    const std::string trace = traceText();
    // Shows that the update was traced at all; without this the searches for the password would
    // also succeed on an empty trace.
    EXPECT_NE(trace.find("0x1BC00033 1BC00033 data probe:2"), std::string::npos) << "the other values are traced";
    EXPECT_NE(trace.find(traceHex(u"kwf_password")), std::string::npos) << "its name is";
    const std::string plain(password.begin(), password.end());
    // The first four characters are "Kwf-", which the traced name kwf_password doesn't contain, so
    // the name can't be taken for the password.
    for (const std::string& shown : {plain, traceHex(plain), traceHex(password), traceHex(plain.substr(0, 4))})
        EXPECT_EQ(trace.find(shown), std::string::npos) << shown;
}

}  // namespace

namespace {

using namespace mgmtprovtest;
namespace ki = kvt::inst;
namespace fs = std::filesystem;

// kvtwmic as its own process with the provider's trace on: the password
// from standard input is stored, shown as NULL and in no trace file.
TEST_F(DbConfigClass, ThroughKvtwmicThePasswordFromStandardInputIsInNoTraceFile) {
    // Numbers the runs, so that each has its own program name and input file.
    int run = 0;
    const std::string traces = scratch_.folder("traces");
    auto kvtwmic = [&](const std::vector<std::string>& args, const std::string& input) {
        std::vector<std::string> argv{KVTWMIC};
        argv.insert(argv.end(), args.begin(), args.end());
        zqtest::ProgramRun program(scratch_, "kvtwmic" + std::to_string(++run));
        // The input file lies in the scratch folder that is searched below, but its name doesn't
        // start with kvttrace., so the password it must hold isn't counted as a leak.
        const std::string file = input.empty() ? "" : scratch_.write("in" + std::to_string(run), input);
        return program.run(argv, {{"KVT_WBEM_SCHEMA", MGMTPROV_SCHEMA}, {"KVT_TRACE", "120:0xFF"},
                                  {"KVT_DIAGPATH", traces}},
                           file);
    };
    // Registration comes first: the put and the get are processes of their own and need the
    // provider registered.
    ASSERT_EQ(kvtwmic({"register", MGMTPROV_LIBRARY}, "").status, 0);
    const std::string password = "Kwf-wmic-s3cret";
    // The dash has the password read from standard input, so it isn't among the arguments either.
    // The size goes along in the same put, to prove that the update was made.
    const zqtest::ProgramEnd put = kvtwmic({"put", "--flags", "1", "--ctx", "kwf_password=-", "--ctx",
                                            "logfilsiz=2222", "JQZKVT_DatabaseConfig.Name=\"SAMPLE\""},
                                           password + "\n");
    EXPECT_EQ(put.status, 0) << put.out << put.err;
    // Read in the test's own process, so the child's update reached the same store.
    EXPECT_EQ(engineValue<int32_t>(ki::SQLF_DBTN_LOGFILSIZ), 2222);
    const zqtest::ProgramEnd got = kvtwmic({"get", "JQZKVT_DatabaseConfig.Name=\"SAMPLE\""}, "");
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_NE(got.out.find("logfilsiz = 2222;"), std::string::npos) << got.out;
    EXPECT_EQ(got.out.find("kwf_password ="), std::string::npos) << "a NULL property is not shown: " << got.out;
    int files = 0;
    bool updaterTraced = false;
    // Three folders are searched because a trace file could land outside the path given to the
    // children.
    for (const std::string& root : {std::string(install_.root()), std::string(scratch_.path()), std::string(traceFolder_.path())})
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.path().filename().string().starts_with("kvttrace.")) {
                ++files;
                const std::string text = fileText(entry.path().string());
                // One file with the update's probe is enough: the run that only gets the instance
                // has no update to trace.
                updaterTraced = updaterTraced || text.find("0x1BC00035 1BC00035 data probe:1") != std::string::npos;
                for (const std::string& shown : {password, traceHex(password), traceHex(password.substr(0, 5))})
                    EXPECT_EQ(text.find(shown), std::string::npos) << entry.path() << ": " << shown;
            }
    // With no trace file found, the loop above would have checked nothing and passed.
    EXPECT_GT(files, 0) << "the children traced";
    EXPECT_TRUE(updaterTraced) << "the update's names are traced";
}

}  // namespace
