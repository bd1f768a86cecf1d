// An instance's quiesce over the real node of a test instance: the
// administration calls, the node refusing another user's ATTACH while it
// stands and serving the quiesce user and group, and the database server
// class's methods, which leave the current instance as they found it.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AttachHolderProcess.h"
#include "ServerInstall.h"
#include "ServerTesting.h"
#include "TestDataSources.h"
#include "connection.h"
#include "instancecontrol.h"
#include "quiescefile.h"

namespace {

using namespace mgmtprovtest;

// The passwd entry of the real uid lives in static storage, so its name is copied into the result
// at once; an account without an entry gives an empty string.
std::string ownUser() {
    const passwd* own = getpwuid(getuid());
    return own ? own->pw_name : "";
}
std::string ownGroup() {
    const group* own = getgrgid(getgid());
    return own ? own->gr_name : "";
}

class InstanceQuiesce : public testing::Test {
protected:
    // install_ is a member and so is built before this runs. The ASSERT is fatal in SetUp, so a
    // node that didn't start keeps the test body from running at all.
    void SetUp() override {
        struct sqlca ca {};
        kvt::inst::startInstance(install_.layout(), {}, ca);
        ASSERT_EQ(ca.sqlcode, 0);
    }
    // Returns the SQLCODE left in the sqlca, not the return value of the call. user and group may
    // each be null, and force fills both of the last two fields of the request, so 1 asks for a
    // forced and immediate quiesce together.
    int32_t quiesce(const char* instance, const char* user, const char* group, uint32_t force = 0) {
        kvtInstanceQuiesceRequest request{const_cast<char*>(instance), const_cast<char*>(user),
                                          const_cast<char*>(group), force, force};
        struct sqlca ca {};
        kvtInstanceQuiesce(SQLE_API_VERSION, &request, &ca);
        return ca.sqlcode;
    }
    int32_t unquiesce(const char* instance) {
        kvtInstanceUnquiesceRequest request{const_cast<char*>(instance)};
        struct sqlca ca {};
        kvtInstanceUnquiesce(SQLE_API_VERSION, &request, &ca);
        return ca.sqlcode;
    }
    // An attachment of the process's own account: its SQL code, detached again.
    static int32_t attachCode() {
        struct sqlca ca {};
        sqleatin_api("KVTT", nullptr, nullptr, &ca);
        const int32_t code = ca.sqlcode;
        struct sqlca detach {};
        // Detaches only what was attached, with a sqlca of its own; otherwise the attachment would
        // stay open into the next call of attachCode().
        if (code == 0) sqledtin_api(&detach);
        return code;
    }
    bool quiesced() { return kvt::inst::readQuiesce(install_.layout()).has_value(); }
    zqtest::KvtTestInstall install_ = serverInstall(1);
};

TEST_F(InstanceQuiesce, AnotherUsersAttachIsRefusedWhileTheQuiesceStands) {
    // The baseline: the account can attach before the quiesce, so the refusal further down comes
    // from the quiesce and from nothing else.
    ASSERT_EQ(attachCode(), 0);
    ASSERT_EQ(quiesce("KVTT", "kvtnosuchuser", nullptr), 0);
    struct stat st {};
    ASSERT_EQ(stat(kvt::inst::quiesceFile(install_.layout()).c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(attachCode(), SQLE_RC_QUIESCED);
    // A second quiesce replaces user and group: the quiesce user, then its group, is served.
    ASSERT_EQ(quiesce("KVTT", ownUser().c_str(), nullptr), 0);
    EXPECT_EQ(attachCode(), 0);
    // With a null user, only the group can admit this process, so the earlier quiesce user plays
    // no part in the attach that follows.
    ASSERT_EQ(quiesce("KVTT", nullptr, ownGroup().c_str()), 0);
    EXPECT_EQ(attachCode(), 0);
    // Neither the own user nor the own group of the two calls before may linger: if one did, the
    // next attach would still be served.
    ASSERT_EQ(quiesce("KVTT", nullptr, "kvtnosuchgroup"), 0);
    EXPECT_EQ(attachCode(), SQLE_RC_QUIESCED);
    EXPECT_EQ(unquiesce("KVTT"), 0);
    EXPECT_EQ(attachCode(), 0);
    EXPECT_EQ(unquiesce("KVTT"), 0);  // not quiesced: nothing to end
}

TEST_F(InstanceQuiesce, AnAttachmentAlreadyOpenRunsOnUnlessForced) {
    // Another process's attachment runs on through a quiesce ...
    zqtest::AttachHolderProcess other(KVT_ATTACH_HOLDER);
    ASSERT_EQ(other.code(), 0);
    ASSERT_EQ(quiesce("KVTT", "kvtnosuchuser", nullptr), 0);
    // Shows that the quiesce stands for new attachments while the other process keeps the one it
    // opened earlier.
    EXPECT_EQ(attachCode(), SQLE_RC_QUIESCED);
    // ... until a forced, immediate one ends it.
    ASSERT_EQ(quiesce("KVTT", "kvtnosuchuser", nullptr, 1), 0);
    other.release();
    // The same object gave 0 after its attach; read again after release(), it has to report the
    // forced end.
    EXPECT_EQ(other.code(), SQLE_RC_FORCED);
    EXPECT_EQ(unquiesce("KVTT"), 0);
    EXPECT_EQ(attachCode(), 0);
}

TEST_F(InstanceQuiesce, AnotherVersionOrNoSuchInstanceIsRefused) {
    kvtInstanceQuiesceRequest request{const_cast<char*>("KVTT"), nullptr, nullptr, 0, 0};
    struct sqlca ca {};
    // A marker value: were it 0, a call that cleared the sqlca would look the same as one that
    // left it alone. For an unknown version the return value of -1 is the only sign of failure.
    ca.sqlcode = 77;
    EXPECT_EQ(kvtInstanceQuiesce(SQLE_API_VERSION + 1, &request, &ca), -1);
    EXPECT_EQ(ca.sqlcode, 77);
    EXPECT_FALSE(quiesced());
    EXPECT_EQ(quiesce("NOSUCH", nullptr, nullptr), SQLE_RC_INSTANCE_NOT_VALID);
    EXPECT_EQ(unquiesce("NOSUCH"), SQLE_RC_INSTANCE_NOT_VALID);
    EXPECT_EQ(quiesce("KVTT", "two\nlines", nullptr), SQLE_RC_PARAMETER_NOT_VALID);
    EXPECT_FALSE(quiesced());
}

TEST_F(InstanceQuiesce, TheServerClassQuiescesAndPutsTheCurrentInstanceBack) {
    addInstance(install_, "KVTB");
    // KVTB is current while the methods address KVTT by path. With KVTT current, a method that
    // failed to put the instance back would go unnoticed.
    makeCurrent("KVTB");
    ComRef<kvt::wbem::Namespace> ns = providerNamespace();
    ComRef<IWbemServices> provider = mgmtprovtest::provider(ns.get());
    kvt::wbem::ClientCall client(selfAccount());
    ComRef<IWbemClassObject> in = inParameters(ns.get(), u"JQZKVT_DatabaseServer", u"Quiesce");
    putText(in.get(), u"UserName", u"kvtnosuchuser");
    auto exec = [&](const char16_t* method, IWbemClassObject* parameters) {
        return callOn([&](IWbemObjectSink* sink) {
            return provider->ExecMethodAsync(Text(u"JQZKVT_DatabaseServer.Name=\"KVTT\""), Text(method), 0, nullptr,
                                             parameters, sink);
        });
    };
    // This local hides the fixture's quiesced(), which is why the end of the test calls
    // readQuiesce itself.
    const Call quiesced = exec(u"Quiesce", in.get());
    EXPECT_EQ(quiesced.status, WBEM_S_NO_ERROR);
    EXPECT_EQ(quiesced.returned_(u"StatusCode"), u"0");
    EXPECT_EQ(currentInstance(), "KVTB");
    // attachCode() names KVTT, so the refusal proves that the quiesce reached the instance of the
    // path and not the current one.
    EXPECT_EQ(attachCode(), SQLE_RC_QUIESCED);
    const Call ended = exec(u"unquiesce", nullptr);
    EXPECT_EQ(ended.returned_(u"StatusCode"), u"0");
    EXPECT_EQ(attachCode(), 0);
    // A name of more than 255 bytes is refused, not cut.
    putText(in.get(), u"UserName", std::u16string(300, u'u'));
    const Call tooLong = exec(u"Quiesce", in.get());
    EXPECT_EQ(tooLong.returned_(u"StatusCode"), u"87");
    EXPECT_EQ(tooLong.returned_(u"ParameterInfo"), u"UserName");
    // The earlier quiesce was ended above, so one found here could only come from the refused
    // call.
    EXPECT_FALSE(kvt::inst::readQuiesce(install_.layout()).has_value());
    EXPECT_EQ(currentInstance(), "KVTB");
}

// The instance's SQL-store data sources refuse a connect of another user
// while the quiesce stands: here the provider's own connection.
TEST_F(InstanceQuiesce, TheInstancesStoreRefusesAnotherUsersConnect) {
    const std::string folder = install_.layout().databaseFolder(0, 1);
    std::filesystem::create_directories(folder);
    // The process id keeps the data source names of test runs going on side by side apart.
    const std::string source = "QSTORE" + std::to_string(getpid());
    zqtest::addDataSource(source, {{"Driver", zqtest::kSqliteDriver}, {"Database", folder + "/main.db"},
                                   {"KvtStore", "sqlite"}, {"KvtSchemaFolder", folder}, {"KvtDatabaseFolder", folder}});
    kvt::wbem::ClientCall client(selfAccount());
    // Takes on the account of the ClientCall above, which therefore has to exist first;
    // CoRevertToSelf at the end undoes it.
    ASSERT_EQ(CoImpersonateClient(), S_OK);
    ASSERT_EQ(quiesce("KVTT", "kvtnosuchuser", nullptr), 0);
    struct sqlca ca {};
    wmiErrorRecord err{};
    EXPECT_EQ(DB_Connect(source.c_str(), nullptr, nullptr, &ca, &err), -1);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_QUIESCED);
    EXPECT_EQ(str(err.operation), u"SQLConnect");
    EXPECT_EQ(wmiConnectionState, wmiNotConnected);
    // Clears what the failed connect recorded before err is handed to the next one.
    wmiResetErrorRecord(err);
    // The quiesce still stands, now with the own user named, so the connect succeeds because of
    // the user and not because the quiesce was lifted.
    ASSERT_EQ(quiesce("KVTT", ownUser().c_str(), nullptr), 0);
    ca = {};
    EXPECT_EQ(DB_Connect(source.c_str(), nullptr, nullptr, &ca, &err), 0) << err.text;
    EXPECT_EQ(wmiDisconnect(&ca, &err), 0);
    wmiResetErrorRecord(err);
    CoRevertToSelf();
}

}  // namespace
