// The session: its start and end, its modes, the LDAP credentials, the
// requests forwarded to a remote administration server (through the
// recording client) and the instance the session works on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CfgaTesting.h"
#include "cfgastatus.h"
#include "cfgatrace.h"
#include "instancecontrol.h"
#include "instlayout.h"
#include "kvtnumbers.h"
#include "sqlomsg.h"
#include "sqlt.h"

namespace {

using cfgatest::call;
using cfgatest::RecordingClient;
using cfgatest::session;
using kvtcfgtest::ListHolder;

// Reads the variable afresh at each call. It has to be set at that moment, because a string cannot
// be built from a null pointer.
std::string installFolder() { return getenv("KVT_INSTALL_PATH"); }

// Two upper-case digits per byte, high half first: "cn" becomes "636E". The loop takes unsigned
// characters so that bytes above 0x7F do not give a negative index.
std::string hexOf(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 0xF];
    }
    return hex;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, not an error.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets an environment variable until the object goes, with the layer's copy
// read afresh.
class ScopedVariable {
public:
    // A null `value` removes the variable. The old value is copied into a string before the
    // change, because the memory behind `getenv` need not survive `setenv`. The name is kept as a
    // pointer, so it must outlive the object; the tests pass literals.
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* old = getenv(name)) m_old = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
        sqlo_force_refresh_env();
    }
    // Puts the old value back, or removes the variable when it was not set before, and refreshes
    // the layer's copy once more so that later tests do not see the temporary value.
    ~ScopedVariable() {
        if (m_old) setenv(m_name, m_old->c_str(), 1);
        else unsetenv(m_name);
        sqlo_force_refresh_env();
    }

private:
    const char* m_name;
    // Empty when the variable was not set, which differs from a variable set to an empty text.
    std::optional<std::string> m_old;
};

class CfgSessionStart : public cfgatest::CfgaTest {};

TEST_F(CfgSessionStart, TheStartFillsTheSessionFromTheInstanceAndTheInstall) {
    startSession();
    const cfgSession& s = session();
    char host[256] = {};
    // The buffer is zeroed and its last byte is withheld from the call, so the name is terminated
    // even when it is cut.
    gethostname(host, sizeof host - 1);
    // Keeps the part before the first dot: "build7.example" gives "build7". Without a dot `find`
    // returns `npos` and the whole name stays.
    const std::string shortHost = std::string(host).substr(0, std::string(host).find('.'));
    // The session keeps at most 21 characters of the name.
    EXPECT_EQ(s.localSystemName, shortHost.substr(0, 21));
    EXPECT_STREQ(s.currentSystemName, s.localSystemName);
    EXPECT_STREQ(descriptor_.systemName, s.localSystemName);
    EXPECT_STREQ(s.instanceName, "KVTT");
    EXPECT_EQ(s.installPath, installFolder());
    EXPECT_EQ(s.binDirectory, installFolder() + "/bin/");
    EXPECT_EQ(s.instancePath, instance_.layout().folder());
    EXPECT_EQ(descriptor_.platformFamily, 2);  // this platform's number, 18
    EXPECT_EQ(s.odbcInstalled, 1);
    EXPECT_EQ(s.connectMode, CFGICA_MODE_LOCAL);
    EXPECT_EQ(s.messageBufferSize, CFG_MESSAGE_BUFFER_SIZE);
    EXPECT_NE(s.messageBuffer, nullptr);
    EXPECT_NE(s.helpArea, nullptr);
    EXPECT_STREQ(s.bindMessageFile, "");
    for (const void* slot : {static_cast<const void*>(s.dbmConfigList), static_cast<const void*>(s.profile),
                             static_cast<const void*>(s.nodeDirList), static_cast<const void*>(s.localAppc)})
        EXPECT_EQ(slot, nullptr);
}

TEST_F(CfgSessionStart, TheServerFlagFollowsTheProductsOfTheInstall) {
    struct Case {
        const char* products;  // null: no products file
        uint8_t installed;
    };
    // The file holds one product number per line, and one server product among them is enough: 3
    // followed by 1 sets the flag, while 2 and 4 do not. The last case has no line end after its
    // number, which must still be read.
    for (const Case c : {Case{nullptr, 0}, Case{"2\n4\n", 0}, Case{"16\n", 1}, Case{"3\n1\n", 1}, Case{"8", 1}}) {
        const std::string file = installFolder() + "/products";
        std::filesystem::remove(file);
        if (c.products) std::ofstream(file) << c.products;
        // The flag is worked out at the start of the session. The file therefore has to be in
        // place first, and the previous session has to be ended or the start would do nothing.
        call(1);
        startSession();
        EXPECT_EQ(session().serverInstalled, c.installed) << (c.products ? c.products : "(none)");
    }
}

TEST_F(CfgSessionStart, PlatformNumbersMapToTheirFamilies) {
    struct Case {
        int platform;
        int32_t family;
    };
    // The families do not follow ranges of numbers: 24 lies between 22 and 25, which both give 2,
    // yet it gives 0.
    for (const Case c : {Case{2, 0}, Case{29, 0}, Case{0, 0}, Case{3, 1}, Case{5, 1}, Case{15, 1}, Case{23, 1},
                         Case{4, 2}, Case{18, 2}, Case{22, 2}, Case{24, 0}, Case{25, 2}, Case{28, 2}})
        EXPECT_EQ(cfga::platformFamily(c.platform), c.family) << "platform " << c.platform;
}

TEST_F(CfgSessionStart, TheBinFolderTakesTheSeparatorOfTheInstallPath) {
    // The separator is taken from the path and not from the platform running the test. The third
    // case shows that a separator already at the end of the folder is not doubled.
    EXPECT_EQ(cfga::inFolder("D:\\prog", "bin") + cfga::separatorOf("D:\\prog"), "D:\\prog\\bin\\");
    EXPECT_EQ(cfga::inFolder("/opt/kvt", "bin") + cfga::separatorOf("/opt/kvt"), "/opt/kvt/bin/");
    EXPECT_EQ(cfga::inFolder("/opt/kvt/", "KVTIBND.MSG"), "/opt/kvt/KVTIBND.MSG");
}

TEST_F(CfgSessionStart, AStartedSessionStaysThroughASecondStartAndEndsOnce) {
    startSession(65);
    // Loads a list into the session, so that a second start that replaced or emptied the session
    // would be noticed.
    ASSERT_EQ(call(78).rc, 0);
    cfgSession* first = cfga::currentSession();
    cfgList<cfgInst>* instances = session().instanceList;
    cfgSysInst other;
    EXPECT_EQ(call(0, &other).rc, 0);
    EXPECT_EQ(cfga::currentSession(), first);
    EXPECT_EQ(session().connectMode, CFGICA_MODE_SYSTEM);
    EXPECT_EQ(session().instanceList, instances);
    EXPECT_STREQ(other.systemName, "");  // nothing ran

    // The entry is called directly here so that the test keeps hold of the message pointer. It
    // points at a local array, and an unchanged address proves that no text area was handed out.
    char sentinel[] = "x";
    char* message = sentinel;
    EXPECT_EQ(cfgica(1, nullptr, &message, nullptr), 0);
    EXPECT_EQ(message, sentinel);  // no session at the end: the texts are not written
    EXPECT_EQ(cfga::currentSession(), nullptr);
    // Ending when there is no session is accepted as well.
    EXPECT_EQ(call(1).rc, 0);
}

TEST_F(CfgSessionStart, AFailedStartKeepsTheSessionWithTheTextOfItsFailure) {
    struct Case {
        const char* what;
        const char* variable;
        const char* value;
        int32_t result;
    };
    // Each row breaks one setting that the start depends on, and each leads to a different return
    // code.
    const Case cases[] = {
        {"an instance name that is none", "KVTINSTANCE", "not/valid", SQLE_RC_INSTANCE_NOT_VALID},
        {"no instance root", "KVT_INSTROOT", nullptr, CFGICA_RC_ENGINE},
        {"no install folder", "KVT_INSTALL_PATH", nullptr, CFGICA_RC_INTERNAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        call(1);
        // Set after the old session has ended and put back at the end of each round, so one broken
        // setting does not leak into the next case.
        const ScopedVariable variable(c.variable, c.value);
        const cfgatest::Reply reply = call(0, &descriptor_);
        EXPECT_EQ(reply.rc, c.result);
        ASSERT_NE(cfga::currentSession(), nullptr);
        ASSERT_NE(session().messageBuffer, nullptr);
        EXPECT_FALSE(reply.message.empty());
        // The text of the status, the engine's catalogue first for -3999.
        const sqlca ca = cfga::lastCallStatusForTests();
        // The expected text is formatted here from the status of the failed start, before another
        // call can replace that status. The third argument is true for the engine's return code
        // alone.
        char expected[CFG_MESSAGE_BUFFER_SIZE] = {};
        cfga::formatMessageText(expected, nullptr, reply.rc == CFGICA_RC_ENGINE, ca);
        EXPECT_EQ(reply.message, expected);
        if (c.result == CFGICA_RC_INTERNAL) {
            // The token is the text 72 closed by a 0xFF byte, read by its length.
            EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), "72\xFF");
        }
        // A second start does not run the initialisation again.
        EXPECT_EQ(call(0, &descriptor_).rc, 0);
    }
}

TEST_F(CfgSessionStart, MemoryThatCannotBeHadEndsTheStartInOrder) {
    // The record itself: no session, no texts.
    kvtFaultFailAllocation(1, nullptr, sizeof(cfgSession));
    cfgatest::Reply reply = call(0, &descriptor_);
    EXPECT_EQ(reply.rc, CFGICA_RC_NO_MEMORY);
    EXPECT_EQ(cfga::currentSession(), nullptr);
    EXPECT_FALSE(reply.textsWritten);
    // The help area: the session stays, without text areas.
    kvtFaultReset();
    // Again the first match, but by the size of the help area. The session record has been
    // allocated by then and stays, while both text areas remain null.
    kvtFaultFailAllocation(1, nullptr, CFG_HELP_AREA_SIZE);
    reply = call(0, &descriptor_);
    EXPECT_EQ(reply.rc, CFGICA_RC_NO_MEMORY);
    ASSERT_NE(cfga::currentSession(), nullptr);
    EXPECT_EQ(session().messageBuffer, nullptr);
    EXPECT_EQ(session().helpArea, nullptr);
    EXPECT_EQ(call(5).rc, CFGICA_RC_INTERNAL);  // later calls still answer
}

class CfgSessionModes : public cfgatest::CfgaTest {};

TEST_F(CfgSessionModes, EachModeCodeChangesTheModeOnly) {
    startSession();
    struct Case {
        int code;
        int32_t mode;
    };
    for (const Case c : {Case{76, CFGICA_MODE_REMOTE}, Case{65, CFGICA_MODE_SYSTEM}, Case{64, CFGICA_MODE_LOCAL}}) {
        // The copy is given the two changes that are expected, the mode and the current code, and
        // is then compared byte for byte. A change to another field, or a replaced list pointer,
        // would show as a difference.
        cfgSession before = session();
        EXPECT_EQ(call(c.code).rc, 0);
        before.connectMode = c.mode;
        before.currentCode = c.code;
        EXPECT_EQ(std::memcmp(&before, &session(), sizeof before), 0) << "code " << c.code;
    }
}

TEST_F(CfgSessionModes, TheLdapCredentialsComeWithCode57AndGoWithCode187) {
    startSession();
    cfgLdapLogon logon{};
    std::strcpy(logon.bindName, "cn=admin,o=test");
    std::strcpy(logon.password, "ldap-secret");
    ASSERT_EQ(call(57, &logon).rc, 0);
    EXPECT_STREQ(session().ldapBindName, "cn=admin,o=test");
    EXPECT_STREQ(session().ldapPassword, "ldap-secret");
    ASSERT_EQ(call(187).rc, 0);
    const cfgSession& s = session();
    // Looks at the whole array and not just at its first byte, since a string that is merely cut
    // at the front would leave the rest of the password in memory.
    EXPECT_TRUE(std::all_of(std::begin(s.ldapPassword), std::end(s.ldapPassword), [](char c) { return c == 0; }));
    EXPECT_TRUE(std::all_of(std::begin(s.ldapBindName), std::end(s.ldapBindName), [](char c) { return c == 0; }));

    for (int mode : {76, 65}) {
        ASSERT_EQ(call(mode).rc, 0);
        // The call is refused with the code that belongs to the mode, and the refused credentials
        // are not stored: the bind name is still empty from code 187.
        EXPECT_EQ(call(57, &logon).rc, mode == 76 ? CFGICA_RC_REMOTE_MODE : CFGICA_RC_SYSTEM_MODE);
        EXPECT_STREQ(session().ldapBindName, "");
    }
}

TEST_F(CfgSessionModes, TheEnvironmentIsRefreshedLocallyOnly) {
    startSession();
    EXPECT_EQ(call(222).rc, 0);
    // Makes a refresh fail locally. The variable is still broken when the mode changes to remote,
    // yet the answer there is the mode's refusal, so the mode is checked before the environment is
    // read.
    const ScopedVariable variable("KVTINSTANCE", "not/valid");
    EXPECT_EQ(call(222).rc, SQLE_RC_INSTANCE_NOT_VALID);
    ASSERT_EQ(call(76).rc, 0);
    EXPECT_EQ(call(222).rc, CFGICA_RC_REMOTE_MODE);
}

TEST_F(CfgSessionModes, NoPasswordReachesTheTraceOrTheDiagnosticLog) {
    zqtest::ScratchFolder logs{"cfgatrace"};
    sqltSetDiagPath(logs.path().c_str());
    // Tracing with data is switched on before the session starts, so that the start and all the
    // calls below are recorded.
    sqltSetTraceFlags(cfga::kTraceWord, SQLT_TRACE_ALL | SQLT_TRACE_DATA | SQLT_TRACE_ERROR);
    startSession();
    cfgLdapLogon logon{};
    std::strcpy(logon.bindName, "cn=tracer");
    std::strcpy(logon.password, "ldap-pw-traced");
    call(57, &logon);
    ASSERT_EQ(call(76).rc, 0);
    cfgSwitchRequest request{};
    std::strcpy(request.remoteUser, "remote");
    std::strcpy(request.remotePassword, "remote-pw-9");
    std::strcpy(request.remoteAddress, "host.example");
    call(79, &request);
    // The forwarded call is made to fail, so that what is written on an error is searched for the
    // passwords too.
    RecordingClient::instance().script({.rc = -1, .sqlcode = -30081});
    cfgSysInst descriptor;
    call(32, &descriptor);
    call(187);
    // Tracing ends and the log path is released before the files are read.
    sqltSetTraceFlags(cfga::kTraceWord, 0);
    sqltSetDiagPath(nullptr);

    std::string all;
    for (const auto& file : std::filesystem::directory_iterator(logs.path())) all += readAll(file.path().string());
    // The bind name travels in the same record as the password. Finding it in hexadecimal proves
    // that the record's data was traced in that form, without which the missing passwords below
    // would prove nothing.
    EXPECT_NE(all.find(hexOf("cn=tracer")), std::string::npos) << "the trace was not written";
    for (const std::string secret : {"ldap-pw-traced", "remote-pw-9"}) {
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
        // A password is looked for both as plain text and as the hexadecimal digits of a data
        // dump.
        EXPECT_EQ(all.find(hexOf(secret)), std::string::npos) << secret;
    }
}

class CfgSessionRemote : public cfgatest::CfgaTest {
protected:
    void switchRemote(const std::string& address, const char* user = "admin", const char* password = "pw") {
        cfgSwitchRequest request{};
        std::strcpy(request.remoteUser, user);
        std::strcpy(request.remotePassword, password);
        // The address may be longer than its field, so it is copied with the field's size as the
        // limit. The user and the password are copied without one and must fit.
        cfgSetText(request.remoteAddress, sizeof request.remoteAddress, address.c_str());
        request.target.setSystemName("FARSYS");
        request.target.setInstanceName("FARINST");
        ASSERT_EQ(call(79, &request).rc, 0);
    }
};

TEST_F(CfgSessionRemote, TheAttachRecordCarriesTheSessionsCredentialsWithTheAddressCut) {
    startSession(76);
    const std::string address(60, 'a');
    // Ten times a and fifty times b, 60 characters in all. Two different letters let the check
    // below see where the address was cut.
    switchRemote(address.substr(0, 10) + std::string(50, 'b'), "admin", "secret");
    cfgSysInst descriptor;
    RecordingClient::instance().script({.fill = [](void* data) {
        auto* remote = static_cast<cfgSysInst*>(data);
        remote->setSystemName("FARSYS");
        remote->setInstanceName("FARINST");
        cfgSetText(remote->instancePath, sizeof remote->instancePath, "/far/FARINST");
    }});
    ASSERT_EQ(call(32, &descriptor).rc, 0);
    EXPECT_STREQ(descriptor.instanceName, "FARINST");
    EXPECT_STREQ(descriptor.instancePath, "/far/FARINST");
    const auto& calls = RecordingClient::instance().calls();
    // One call is recorded although two were made: the switch only stores the credentials in the
    // session, and the request after it is what goes out.
    ASSERT_EQ(calls.size(), 1u);
    const cfgAttachDasInfo& attach = calls[0].attach;
    EXPECT_EQ(calls[0].task, 32);
    // 57 characters arrive, the ten a and 47 of the fifty b, and position 57 holds the terminator.
    EXPECT_EQ(std::string(attach.address), std::string(10, 'a') + std::string(47, 'b'));
    EXPECT_EQ(attach.address[57], 0);
    EXPECT_STREQ(attach.user, "admin");
    EXPECT_STREQ(attach.password, "secret");
    EXPECT_STREQ(attach.instance, "FARINST");
    // The unused parts are checked byte by byte, so that no stray memory content is sent along.
    for (char c : attach.profile) EXPECT_EQ(c, 0);
    for (char c : attach.reserved2) EXPECT_EQ(c, 0);
}

TEST_F(CfgSessionRemote, TheServersTextsAreKeptWhenItLeftTheSqlcodeEmpty) {
    startSession(76);
    switchRemote("server");
    auto& client = RecordingClient::instance();
    // With an sqlcode of 0 there is nothing to make a text from, so the server's own message and
    // help are passed on.
    client.script({.rc = -5, .sqlcode = 0, .message = "the server's message", .help = "the server's help"});
    cfgSysInst descriptor;
    descriptor.setSystemName("MINE");
    cfgatest::Reply reply = call(32, &descriptor);
    EXPECT_EQ(reply.rc, -5);
    EXPECT_EQ(reply.message, "the server's message");
    EXPECT_EQ(reply.help, "the server's help");
    EXPECT_STREQ(descriptor.systemName, "MINE");  // a failed forward writes nothing

    // With an sqlcode the texts are made from it.
    client.script({.rc = -30081, .sqlcode = -30081, .message = "the server's message"});
    reply = call(32, &descriptor);
    char expected[CFG_MESSAGE_BUFFER_SIZE] = {};
    cfga::formatMessageText(expected, nullptr, false, cfga::lastCallStatusForTests());
    EXPECT_EQ(reply.message, expected);
    EXPECT_NE(reply.message, "the server's message");

    // An empty server text leaves its buffer as the entry cleared it.
    client.script({.rc = -5, .message = "", .help = "help only"});
    reply = call(32, &descriptor);
    EXPECT_EQ(reply.message, "");
    EXPECT_EQ(reply.help, "help only");
}

TEST_F(CfgSessionRemote, EachSwitchReplacesTheCredentialsAndALocalOneEmptiesThem) {
    startSession();
    cfgSwitchRequest local{};
    local.target.setInstanceName("KVTT");
    // A password in a local switch must not be taken over.
    std::strcpy(local.remotePassword, "ignored");
    ASSERT_EQ(call(79, &local).rc, 0);
    EXPECT_STREQ(session().remotePassword, "");
    ASSERT_EQ(call(76).rc, 0);
    switchRemote("second", "user2", "pw2");
    EXPECT_STREQ(session().currentSystemName, "FARSYS");
    EXPECT_STREQ(session().instanceName, "FARINST");
    ASSERT_EQ(call(78).rc, 0);
    // Neither the switches nor the mode changes were forwarded, so the request for the instance
    // list is the single call. It carries the credentials of the latest switch.
    ASSERT_EQ(RecordingClient::instance().calls().size(), 1u);
    EXPECT_STREQ(RecordingClient::instance().calls()[0].attach.password, "pw2");
    EXPECT_STREQ(RecordingClient::instance().calls()[0].attach.user, "user2");

    ASSERT_EQ(call(64).rc, 0);
    ASSERT_EQ(call(79, &local).rc, 0);
    const cfgSession& s = session();
    for (const auto* field : {&s.remoteUser[0], &s.remotePassword[0]}) EXPECT_EQ(*field, 0);
    // The whole password array must be zero after the local switch, since "pw2" was stored in it
    // before.
    EXPECT_TRUE(std::all_of(std::begin(s.remotePassword), std::end(s.remotePassword), [](char c) { return c == 0; }));
    EXPECT_STREQ(s.remoteAddress, "");
    EXPECT_STREQ(s.instanceName, "KVTT");
    EXPECT_STREQ(s.currentSystemName, s.localSystemName);
}

class CfgSessionInstances : public cfgatest::CfgaTest {};

TEST_F(CfgSessionInstances, ALocalSwitchMovesTheProcessToTheOtherInstance) {
    const auto other = kvt::inst::InstanceLayout::make(instance_.root(), "KVTU");
    ASSERT_TRUE(other);
    // Creates the second instance under the same root as the test's own, where the switch can find
    // it.
    ASSERT_EQ(kvt::inst::createInstance(*other), 0);
    startSession();
    cfgSwitchRequest request{};
    request.target.setInstanceName("KVTU");
    ASSERT_EQ(call(79, &request).rc, 0);
    cfgSysInst current;
    ASSERT_EQ(call(32, &current).rc, 0);
    EXPECT_STREQ(current.instanceName, "KVTU");
    EXPECT_STREQ(current.systemName, session().localSystemName);
    // The instance path is the one of the session's start.
    EXPECT_EQ(current.instancePath, instance_.layout().folder());

    // A refused switch leaves the session on the instance it had, KVTU, and not on the one it was
    // started with.
    request.target.setInstanceName("NOSUCH");
    const cfgatest::Reply refused = call(79, &request);
    EXPECT_EQ(refused.rc, SQLE_RC_INSTANCE_NOT_VALID);
    EXPECT_FALSE(refused.message.empty());
    EXPECT_STREQ(session().instanceName, "KVTU");
}

TEST_F(CfgSessionInstances, InSystemOnlyModeTheSessionNamesTheSystemOnly) {
    startSession(65);
    cfgSwitchRequest request{};
    request.target.setSystemName("OTHERSYS");
    request.target.setInstanceName("KVTT");
    ASSERT_EQ(call(79, &request).rc, 0);
    // The request named KVTT, but in this mode the instance part of the request is dropped.
    EXPECT_STREQ(session().instanceName, "");
    cfgSysInst current;
    // Set beforehand to show that code 32 leaves the caller's instance name alone in this mode and
    // fills in the system name.
    current.setInstanceName("GIVEN");
    ASSERT_EQ(call(32, &current).rc, 0);
    EXPECT_STREQ(current.systemName, "OTHERSYS");
    EXPECT_STREQ(current.instanceName, "GIVEN");
    EXPECT_STREQ(current.instancePath, "");

    ASSERT_EQ(call(78).rc, 0);
    ASSERT_NE(session().instanceList, nullptr);
    EXPECT_EQ(session().instanceList->count, 0);
    // The session holds a list with no elements, and code 3 turns that into null. The marker
    // address shows that null was really written.
    cfgList<cfgInst>* copy = reinterpret_cast<cfgList<cfgInst>*>(1);
    EXPECT_EQ(call(3, &copy).rc, 0);
    EXPECT_EQ(copy, nullptr);
}

TEST_F(CfgSessionInstances, TheInstanceListIsReadKeptAndCopiedOut) {
    startSession();
    cfgList<cfgInst>* copy = reinterpret_cast<cfgList<cfgInst>*>(1);
    EXPECT_EQ(call(3, &copy).rc, 0);  // nothing read yet
    EXPECT_EQ(copy, nullptr);

    const auto other = kvt::inst::InstanceLayout::make(instance_.root(), "KVTU");
    ASSERT_TRUE(other);
    ASSERT_EQ(kvt::inst::createInstance(*other), 0);
    ASSERT_EQ(call(78).rc, 0);
    ASSERT_EQ(call(3, &copy).rc, 0);
    ASSERT_NE(copy, nullptr);
    // Takes ownership of the copy, while `copy` stays usable for the checks below.
    ListHolder<cfgInst> held(copy);
    ASSERT_EQ(copy->count, 2);
    EXPECT_STREQ(copy->first()->name, "KVTT");
    EXPECT_STREQ(copy->next()->name, "KVTU");
    // Different element addresses show that the caller's list does not share elements with the
    // session's.
    EXPECT_NE(copy->head->element, session().instanceList->head->element);

    // Memory for the copy running out: the caller's variable is left alone.
    cfgList<cfgInst>* untouched = reinterpret_cast<cfgList<cfgInst>*>(2);
    // The second allocation fails, so the copy has already begun and must be given up as a whole.
    kvtFaultFailAllocation(2, nullptr, 0);
    EXPECT_EQ(call(3, &untouched).rc, CFGICA_RC_NO_MEMORY);
    EXPECT_EQ(untouched, reinterpret_cast<cfgList<cfgInst>*>(2));
    EXPECT_EQ(session().instanceList->count, 2);
}

TEST_F(CfgSessionInstances, ARemoteInstanceListIsKeptOnlyWithInstances) {
    startSession(76);
    auto& client = RecordingClient::instance();
    // The server's answer is a list pointer written through the data argument, which the session
    // then keeps as its own.
    client.script({.fill = [](void* data) { *static_cast<cfgList<cfgInst>**>(data) = cfgList<cfgInst>::create(); }});
    ASSERT_EQ(call(78).rc, 0);
    ASSERT_NE(session().instanceList, nullptr);
    EXPECT_EQ(session().instanceList->count, 0);

    client.script({.fill = [](void* data) {
        auto* list = cfgList<cfgInst>::create();
        list->append()->setName("FAR1");
        list->append()->setName("FAR2");
        *static_cast<cfgList<cfgInst>**>(data) = list;
    }});
    ASSERT_EQ(call(78).rc, 0);
    ASSERT_EQ(session().instanceList->count, 2);
    EXPECT_STREQ(session().instanceList->first()->name, "FAR1");

    // The session still holds FAR1 and FAR2 from the previous load. A failed load must not leave
    // them behind, so an empty list takes their place.
    client.script({.rc = -30081, .sqlcode = -30081});
    EXPECT_EQ(call(78).rc, -30081);
    ASSERT_NE(session().instanceList, nullptr);
    EXPECT_EQ(session().instanceList->count, 0);
}

TEST_F(CfgSessionInstances, TheValidParametersAreTheClassLibrarysList) {
    startSession(65);  // in every mode
    cfgList<cfgString>* list = nullptr;
    ASSERT_EQ(call(196, &list).rc, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->count, 0);
    // The list belongs to the caller, who gives it back with code 171, the release for lists of
    // strings.
    EXPECT_EQ(call(171, list).rc, 0);
}

}  // namespace
