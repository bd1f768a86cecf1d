// The database server class through the provider over a real test
// instance: the list and one instance with its state, and the methods,
// which run the real start and stop commands as the client, switch the
// current instance and put it back.
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "ScratchFolder.h"
#include "ServerInstall.h"
#include "ServerTesting.h"
#include "kvtfault.h"
#include "programrun.h"
#include "sqlomsg.h"

namespace {

using namespace mgmtprovtest;
namespace fs = std::filesystem;

// Runs the database server class against a test instance, KVTT, whose start and stop commands are
// really executed. A test names an instance and a method, exec or withOptions sends the call to
// the provider, and the outcome is read from the returned object, from the instance's Status
// property, from the service query and from the current instance. Further instances are added by
// the tests that need them. The last test repeats start and stop with kvtwmic as a separate
// program.
class DatabaseServerClass : public testing::Test {
protected:
    // The remembered administration server name and the injected faults are not members of the
    // fixture and would outlast a test, so they are cleared both before and after each one.
    void SetUp() override {
        wmiForgetAdminServerName();
        kvtFaultReset();
    }
    void TearDown() override {
        kvtFaultReset();
        wmiForgetAdminServerName();
    }
    // With in left out the method gets no in-parameters at all, which is a different case from an
    // Options property holding an empty text.
    Call exec(const std::string& instance, const std::u16string& method, IWbemClassObject* in = nullptr) {
        const std::u16string path = u"JQZKVT_DatabaseServer.Name=\"" + wide(instance) + u"\"";
        return callOn([&](IWbemObjectSink* sink) {
            return provider_->ExecMethodAsync(Text(path), Text(method), 0, nullptr, in, sink);
        });
    }
    Call withOptions(const std::string& instance, const std::u16string& method, const std::u16string& options) {
        ComRef<IWbemClassObject> in = inParameters(ns_.get(), u"JQZKVT_DatabaseServer", method.c_str());
        putText(in.get(), u"Options", options);
        return exec(instance, method, in.get());
    }
    Call get(const std::string& instance) {
        const std::u16string path = u"JQZKVT_DatabaseServer.Name=\"" + wide(instance) + u"\"";
        return callOn([&](IWbemObjectSink* s) { return provider_->GetObjectAsync(Text(path), 0, nullptr, s); });
    }
    std::map<std::u16string, std::u16string> listed() {
        const Call c = callOn([&](IWbemObjectSink* s) {
            return provider_->CreateInstanceEnumAsync(Text(u"JQZKVT_DatabaseServer"), 0, nullptr, s);
        });
        EXPECT_EQ(c.status, S_OK);
        EXPECT_TRUE(c.violations.empty());
        std::map<std::u16string, std::u16string> names;
        for (const auto& o : c.objects) names[property(o.get(), u"Name")] = property(o.get(), u"Status");
        return names;
    }
    // Whether the service manager runs the service (`zqservice query`: name, state, process, installed).
    bool serviceRuns(const std::string& service) {
        zqtest::ProgramRun program(scratch_, "query" + std::to_string(++runs_));
        const zqtest::ProgramEnd end = program.run({install_.program("zqservice"), "query", service}, {}, "");
        std::istringstream words(end.out);
        std::string name, state;
        // When the query prints nothing, state stays empty and the service counts as not running.
        words >> name >> state;
        return state == "4";
    }
    // Fetches the message for a code straight from the catalogue, so a test can compare a
    // Description without holding the text itself. The length of -1 converts up to and including
    // the terminating NUL, which the returned string relies on.
    static std::u16string catalogueText(int32_t sqlcode) {
        struct sqlca ca {};
        ca.sqlcode = sqlcode;
        char text[1025];
        EXPECT_GT(sqlaintp_api(text, sizeof text, 0, "kvtsql.mo", &ca), 0);
        char16_t out[2050];
        MultiByteToWideChar(CP_ACP, 0, text, -1, out, 2050);
        return out;
    }
    // Replaces an installed program by another.
    void replaceProgram(const std::string& name, const std::string& by) {
        // The old file has to go first, since create_symlink fails on a path that exists.
        fs::remove(install_.program(name));
        fs::create_symlink(by, install_.program(name));
    }

    zqtest::KvtTestInstall install_ = serverInstall(1);
    zqtest::ScratchFolder scratch_{"mgmtserver"};
    int runs_ = 0;
    ComRef<kvt::wbem::Namespace> ns_ = providerNamespace();
    // Members are initialized in the order they are declared: provider_ is built from ns_, so it
    // must stay below it.
    ComRef<IWbemServices> provider_ = provider(ns_.get());
    kvt::wbem::ClientCall client_{selfAccount()};
};

TEST_F(DatabaseServerClass, EnumerationSkipsTheAdministrationServerAndClientOnlyInstances) {
    addInstance(install_, "KVTADM");
    setNodeType(addInstance(install_, "KVTC"), kClientOnlyNode);
    addInstance(install_, "KVTB");
    ASSERT_EQ(kvt::inst::setAdminServer("KVTADM"), 0);
    const std::map<std::u16string, std::u16string> names = listed();
    // Four instances exist and two are left: KVTADM is out as the administration server, KVTC by
    // its node type. Nothing was started, so both have Status 1; a running instance has 0.
    EXPECT_EQ(names, (std::map<std::u16string, std::u16string>{{u"KVTB", u"1"}, {u"KVTT", u"1"}}));
}

TEST_F(DatabaseServerClass, GetObjectKeepsTheClientsLettersAndAnUnknownInstanceIsNotFound) {
    const Call found = get("kvtt");
    EXPECT_EQ(found.returned, S_OK);
    ASSERT_EQ(found.objects.size(), 1u);
    // The instance is KVTT, but the object carries the name as the client wrote it.
    EXPECT_EQ(property(found.objects[0].get(), u"Name"), u"kvtt");
    EXPECT_EQ(property(found.objects[0].get(), u"Status"), u"1");
    const Call missing = get("NOSUCH");
    EXPECT_EQ(missing.returned, WBEM_E_NOT_FOUND);
    EXPECT_EQ(missing.status, WBEM_E_NOT_FOUND);
    EXPECT_TRUE(missing.objects.empty());
    // Ten characters are more than an instance name may have. That is a failure with a status
    // object quoting the key, not the plain "not found" of a name that is merely unknown.
    const Call tooLong = get("KVTLONGER9");
    EXPECT_EQ(tooLong.status, WBEM_E_FAILED);
    ASSERT_TRUE(tooLong.statusObject);
    EXPECT_EQ(property(tooLong.statusObject.get(), u"ParameterInfo"), u"Name=KVTLONGER9");
    for (const Call* c : {&found, &missing, &tooLong}) EXPECT_TRUE(c->violations.empty());
}

TEST_F(DatabaseServerClass, StartAndStopRunTheRealCommandsAsTheClient) {
    const Call started = withOptions("KVTT", u"Start", u"");
    EXPECT_EQ(started.returned, WBEM_S_NO_ERROR);
    EXPECT_EQ(started.status, WBEM_S_NO_ERROR);
    EXPECT_EQ(started.returned_(u"StatusCode"), u"0");
    EXPECT_TRUE(serviceRuns("KVTT"));
    // Using at(0) makes an empty result throw and fail the test, where an index would read past
    // the end.
    EXPECT_EQ(property(get("KVTT").objects.at(0).get(), u"Status"), u"0");

    const Call again = exec("KVTT", u"start");  // no in-parameters: no options
    // A command that fails is still a method that ran: the call's status is no error, and the
    // engine's code is in the returned object. The lower-case method name here and STOP below show
    // that letter case does not matter.
    EXPECT_EQ(again.status, WBEM_S_NO_ERROR);
    EXPECT_EQ(again.returned_(u"StatusCode"), u"-1026");
    EXPECT_EQ(again.returned_(u"Operation"), u"kvtstart");
    EXPECT_EQ(again.returned_(u"ParameterInfo"), u"kvtstart.exe DATA NOMSG");
    EXPECT_EQ(again.returned_(u"Description"), catalogueText(-1026));

    const Call stopped = withOptions("KVTT", u"Stop", u"FORCE");
    EXPECT_EQ(stopped.returned_(u"StatusCode"), u"0");
    EXPECT_EQ(property(get("KVTT").objects.at(0).get(), u"Status"), u"1");
    const Call notRunning = exec("KVTT", u"STOP");
    EXPECT_EQ(notRunning.returned_(u"StatusCode"), u"-1032");
    // Options the command refuses reach it as its words.
    const Call usage = withOptions("KVTT", u"Start", u"NOSUCHWORD");
    // ParameterInfo is the command line that was run, with the options appended after the fixed
    // words. Without options it ends at NOMSG, as above.
    EXPECT_EQ(usage.returned_(u"ParameterInfo"), u"kvtstart.exe DATA NOMSG NOSUCHWORD");
    EXPECT_NE(usage.returned_(u"StatusCode"), u"0");
    for (const Call* c : {&started, &again, &stopped, &notRunning, &usage}) EXPECT_TRUE(c->violations.empty());
}

TEST_F(DatabaseServerClass, OptionsTooLongAreRefusedAndAnExitCodeOf128IsReported) {
    const Call tooLong = withOptions("KVTT", u"Start", std::u16string(240, u'X'));
    EXPECT_EQ(tooLong.returned_(u"StatusCode"), u"87");
    EXPECT_EQ(tooLong.returned_(u"ParameterInfo"), u"Options");
    // The refusal comes before any command is run, so the service must not have started.
    EXPECT_FALSE(serviceRuns("KVTT"));

    replaceProgram("kvtstart", EXIT_WITH_128);
    const Call signalled = exec("KVTT", u"Start");
    EXPECT_EQ(signalled.returned_(u"StatusCode"), u"128");
    // The Operation is GetExitCodeProcess and not kvtstart: 128 is reported as the exit code of
    // the process, not as a result of the command.
    EXPECT_EQ(signalled.returned_(u"Operation"), u"GetExitCodeProcess");
    EXPECT_EQ(signalled.returned_(u"ParameterInfo"), u"kvtstart.exe DATA NOMSG");
}

TEST_F(DatabaseServerClass, SetCurrentInstanceStaysAndOtherMethodsPutThePreviousBack) {
    addInstance(install_, "KVTB");
    makeCurrent("KVTT");
    // KVTB is not running, so Stop fails with -1032. The previous instance must be put back after
    // a failed command too.
    EXPECT_EQ(exec("KVTB", u"Stop").returned_(u"StatusCode"), u"-1032");
    EXPECT_EQ(currentInstance(), "KVTT");
    EXPECT_EQ(exec("KVTB", u"SetCurrentInstance").returned_(u"StatusCode"), u"0");
    EXPECT_EQ(currentInstance(), "KVTB");

    makeCurrent("KVTT");
    const Call missing = exec("NOSUCH", u"Stop");
    EXPECT_EQ(missing.returned_(u"StatusCode"), wide(std::to_string(SQLE_RC_INSTANCE_NOT_VALID)));
    // The switch to the instance is what fails here, so the current instance stays as it was.
    EXPECT_EQ(missing.returned_(u"Operation"), u"sqlesins");
    EXPECT_EQ(currentInstance(), "KVTT");

    // A fault inside the method's region: the previous instance is back and the lock free.
    ASSERT_EQ(kvtFaultSet("region:1"), 0);
    const Call faulted = exec("KVTB", u"Stop");
    // Reset at once, so that the calls further down do not run into the fault.
    kvtFaultReset();
    EXPECT_EQ(faulted.status, WBEM_E_PROVIDER_FAILURE);
    EXPECT_TRUE(faulted.objects.empty());
    EXPECT_EQ(currentInstance(), "KVTT");
    // A critical section can be entered again by the thread that holds it, so trying it on this
    // thread would succeed even if the method had left it locked. Only another thread can tell.
    std::thread other([] {
        EXPECT_TRUE(TryEnterCriticalSection(&wmiInstanceLock));
        LeaveCriticalSection(&wmiInstanceLock);
    });
    other.join();
    EXPECT_EQ(exec("KVTB", u"Pause").status, WBEM_E_NOT_SUPPORTED);
}

// A user's session: kvtwmic as a program, over the real provider library
// loaded by the host, starting and stopping the test instance.
TEST_F(DatabaseServerClass, ThroughKvtwmicStartRunsTheInstanceAndStopEndsIt) {
    auto kvtwmic = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv{KVTWMIC};
        argv.insert(argv.end(), args.begin(), args.end());
        zqtest::ProgramRun program(scratch_, "kvtwmic" + std::to_string(++runs_));
        return program.run(argv, {{"KVT_WBEM_SCHEMA", MGMTPROV_SCHEMA}}, "");
    };
    // Asserted, because the runs below need the registered provider library.
    ASSERT_EQ(kvtwmic({"register", MGMTPROV_LIBRARY}).status, 0);
    const zqtest::ProgramEnd start = kvtwmic({"exec", "JQZKVT_DatabaseServer.Name=\"KVTT\"", "Start", "Options="});
    EXPECT_EQ(start.status, 0) << start.err;
    EXPECT_NE(start.out.find("ExtendedStatus.StatusCode"), std::string::npos) << start.out;
    EXPECT_TRUE(serviceRuns("KVTT"));
    const zqtest::ProgramEnd listed = kvtwmic({"enum", "JQZKVT_DatabaseServer"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("Status = 0"), std::string::npos) << listed.out;
    const zqtest::ProgramEnd again = kvtwmic({"exec", "JQZKVT_DatabaseServer.Name=\"KVTT\"", "Start"});
    // The program exits with 0 although the instance was already running: the engine's code is in
    // the output and does not become the exit status.
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("-1026"), std::string::npos) << again.out;
    const zqtest::ProgramEnd stop = kvtwmic({"exec", "JQZKVT_DatabaseServer.Name=\"KVTT\"", "Stop"});
    EXPECT_EQ(stop.status, 0) << stop.err;
    EXPECT_FALSE(serviceRuns("KVTT"));
}

}  // namespace
