// The instance calls against real node processes (zqservice, kvtinstd) of
// test instances: attach and detach, the current instance, start and stop,
// force, and a stop that drops a node.
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <fstream>
#include <iterator>
#include <thread>

#include "AdminTesting.h"
#include "AttachHolderProcess.h"
#include "KvtTestInstall.h"
#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "nodefile.h"
#include "sqloinst.h"
#include "targetpaths.h"

namespace {

using kvtapptest::sqlcodeOf;

// Returns the whole file as bytes, or an empty string when it can't be opened.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts the current instance as a whole: the zeroed request leaves is_remote at 0 and selects
// nothing.
int32_t startAll() {
    kvtStartRequest request{};
    return sqlcodeOf([&](sqlca* ca) { return kvtInstanceStart(SQLE_API_VERSION, &request, ca); });
}

// The request only points at the options. They are this function's own copy, which lives until the
// call has returned. Passing {} zeroes every option and gives the plain stop of the instance.
int32_t stopWith(kvtStopOptions options) {
    kvtStopRequest request{};
    request.options = &options;
    return sqlcodeOf([&](sqlca* ca) { return kvtInstanceStop(SQLE_API_VERSION, &request, ca); });
}

int32_t attach(const char* node, const char* user = nullptr, const char* password = nullptr) {
    return sqlcodeOf([&](sqlca* ca) { return sqleatin_api(node, user, password, ca); });
}

int32_t detach() { return sqlcodeOf(sqledtin_api); }

// The name comes back padded with blanks to eight characters. Taking exactly eight keeps the
// padding in the result, so callers compare with "KVTT    " and not "KVTT".
std::string currentInstance() {
    char name[9] = {};
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlegins_api(name, ca); }), 0);
    return std::string(name, 8);
}

// Gives each test its own installation. The member is destroyed after TearDown, so the detach
// there still runs while the installation exists.
class KvtAttach : public testing::Test {
protected:
    explicit KvtAttach(int nodes = 1) : m_install(nodes, {KVT_INSTD, ZQ_SERVICE_TOOL}, {KVT_SYS_LIBRARY}) {}
    void TearDown() override {
        sqlca ca;
        // Checks the return value, not the SQLCODE. A test that has already detached leaves
        // SQLE_RC_NOT_ATTACHED in the sqlca here, and that is no failure.
        ASSERT_EQ(sqledtin_api(&ca), 0);  // whatever the attachment's state, none is left
    }
    zqtest::KvtTestInstall m_install;
};

class KvtAttachTwoNodes : public KvtAttach {
protected:
    KvtAttachTwoNodes() : KvtAttach(2) {}
    // Lists the node numbers in the order of their lines in the nodes file, which shows whether a
    // drop really changed the file.
    std::vector<int> nodeNumbers() {
        std::vector<kvt::inst::KvtNodeLine> lines;
        uint32_t bad = 0;
        EXPECT_EQ(kvt::inst::readKvtnodes(m_install.layout().nodesCfg(), lines, bad), 0);
        std::vector<int> numbers;
        for (const auto& line : lines) numbers.push_back(line.node);
        return numbers;
    }
};

TEST_F(KvtAttach, AttachesToARunningInstanceOnly) {
    EXPECT_EQ(attach("KVTT"), SQLE_RC_NOT_STARTED);
    ASSERT_EQ(startAll(), 0);
    // The name is accepted in lower case, while the current instance is still reported in upper
    // case.
    EXPECT_EQ(attach("kvtt"), 0);
    EXPECT_EQ(currentInstance(), "KVTT    ");
    // A wrong password is refused by the node's log-on, and reaches no log.
    const passwd* me = getpwuid(geteuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(attach("KVTT", me->pw_name, "wrong-s3cret"), SQLE_RC_LOGON_REFUSED);
    // Succeeds because the refused log-on left the earlier attachment in place. The second detach
    // then finds nothing to end.
    EXPECT_EQ(detach(), 0);
    EXPECT_EQ(detach(), SQLE_RC_NOT_ATTACHED);
    EXPECT_EQ(attach("NOSUCH"), SQLE_RC_NODE_NOT_FOUND);
    EXPECT_EQ(stopWith({}), 0);
    EXPECT_EQ(attach("KVTT"), SQLE_RC_NOT_STARTED);
    // Both logs are searched as one text, so the password must be absent from the diagnostic log
    // and from the service's own log.
    const std::string logs = fileText(m_install.layout().logFolder() + "/kvtdiag.log") +
                             fileText(m_install.serviceFolder() + "/kvtt.log");
    EXPECT_EQ(logs.find("wrong-s3cret"), std::string::npos);
}

TEST_F(KvtAttach, AnAttachThatWouldChangeThePasswordIsRefused) {
    ASSERT_EQ(startAll(), 0);
    auto attachChanging = [](const char* newPassword) {
        return sqlcodeOf([&](sqlca* ca) { return sqleatcp_api("KVTT", nullptr, nullptr, newPassword, ca); });
    };
    EXPECT_EQ(attachChanging("new-pw"), SQLE_RC_PARAMETER_NOT_VALID);
    // The refusal must come without attaching first: had an attachment been made, this detach
    // would return 0.
    EXPECT_EQ(detach(), SQLE_RC_NOT_ATTACHED);
    // Without a new password it is the plain attach.
    for (const char* none : {static_cast<const char*>(nullptr), ""}) {
        // A null pointer and an empty string both count as no new password. The detach after each
        // attach shows that it really took place.
        EXPECT_EQ(attachChanging(none), 0);
        EXPECT_EQ(detach(), 0);
    }
}

TEST_F(KvtAttach, NodeDirectoryEntriesNameTheInstance) {
    ASSERT_EQ(startAll(), 0);
    ASSERT_EQ(kvtapptest::catalogLocal("LOC1", "KVTT"), 0);
    ASSERT_EQ(kvtapptest::catalogTcpip("FAR1", "SRVHOST01", "50000"), 0);
    EXPECT_EQ(attach("loc1"), 0);
    EXPECT_EQ(attach("FAR1"), SQLE_RC_COMM_ERROR);
    // Ends the attachment made through LOC1, which the failed attach to FAR1 didn't disturb.
    EXPECT_EQ(detach(), 0);
    kvtStartRequest remote{};
    remote.is_remote = 1;
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return kvtInstanceStart(SQLE_API_VERSION, &remote, ca); }),
              SQLE_RC_COMM_ERROR);
}

TEST_F(KvtAttach, CurrentInstanceSwitchesOnlyWhenNotAttachedElsewhere) {
    // A second instance under the same root. It is created but not started, which is enough for
    // sqlesins to accept its name later on.
    const auto other = kvt::inst::InstanceLayout::make(m_install.root(), "KVTU");
    ASSERT_EQ(kvt::inst::createInstance(*other), 0);
    ASSERT_EQ(startAll(), 0);
    ASSERT_EQ(attach("KVTT"), 0);
    // While attached to KVTT, naming another instance is refused but naming KVTT again is allowed.
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlesins("KVTU", ca); }), SQLE_RC_ATTACHED_ELSEWHERE);
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlesins("KVTT", ca); }), 0);
    ASSERT_EQ(detach(), 0);
    // An unknown name, a path that would lead to a real instance folder, and twelve characters
    // that would become the valid KVTU followed by more if only the front were looked at.
    for (const char* bad : {"NOPE", "../KVTU", "KVTUKVTUKVTU"})
        EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlesins(bad, ca); }), SQLE_RC_INSTANCE_NOT_VALID) << bad;
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlesins("KVTU    ", ca); }), 0);
    EXPECT_EQ(currentInstance(), "KVTU    ");
    // The switch must also move the path lookup: "this instance" now has to give KVTU's folder.
    char path[SQLO_PATH_SIZE];
    ASSERT_EQ(sqloInstancePath(SQLO_THIS_INSTANCE, path), 0);
    EXPECT_EQ(std::string(path), other->folder());
    // Switches back first, because the stop below acts on the current instance and only KVTT was
    // started.
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlesins("KVTT", ca); }), 0);
    EXPECT_EQ(stopWith({}), 0);
}

// The attach holder (attachholder.cpp) run as another process.
class HolderProcess : public zqtest::AttachHolderProcess {
public:
    HolderProcess() : AttachHolderProcess(KVT_ATTACH_HOLDER) {}
};

// The attachments node 0 holds open, from its STATE answer.
uint32_t openAttachments() {
    // Asks over a connection of its own, which isn't counted. The answer must be exactly two
    // 32-bit words, and the second is the count. A failed connect, send or receive also gives 0,
    // so 0 alone doesn't prove that the node answered.
    int connection = -1;
    if (kvtChannelConnect("KVTT", 0, &connection) != 0) return 0;
    unsigned char reply[KVT_CHANNEL_MAX_BODY];
    uint32_t kind = 0, length = 0, words[2] = {0, 0};
    if (kvtChannelSend(connection, KVT_CHANNEL_STATE, nullptr, 0) == 0 &&
        kvtChannelReceive(connection, &kind, reply, sizeof reply, &length, 30000) == 0 && length == sizeof words)
        std::memcpy(words, reply, sizeof words);  // little-endian, as this machine
    kvtChannelClose(connection);
    return words[1];
}

TEST_F(KvtAttach, ForceEndsAnotherProcesssAttachment) {
    ASSERT_EQ(startAll(), 0);
    ASSERT_EQ(attach("KVTT"), 0);
    HolderProcess other;
    ASSERT_EQ(other.code(), 0);
    // One attachment is this process's and the other is the holder's.
    EXPECT_EQ(openAttachments(), 2u);
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlefrce_api(SQLE_FORCE_ALL, nullptr, 0, ca); }), 0);
    // The node ends the other attachment before it answers; the caller's stays.
    EXPECT_EQ(openAttachments(), 1u);
    other.release();
    EXPECT_EQ(other.code(), SQLE_RC_FORCED);
    // The caller's own attachment survived the force, and an open attachment is enough to refuse
    // the stop. After the detach the same stop goes through.
    EXPECT_EQ(stopWith({}), SQLE_RC_STOP_REFUSED);
    EXPECT_EQ(detach(), 0);
    EXPECT_EQ(stopWith({}), 0);
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlefrce_api(SQLE_FORCE_ALL, nullptr, 0, ca); }), SQLE_RC_NOT_STARTED);
}

TEST_F(KvtAttach, ConcurrentAttachmentsLeaveOneBehind) {
    ASSERT_EQ(startAll(), 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            // Four threads attach five times each, 20 attaches with no detach between them. The
            // single detach after the join must end whatever is left, and the stop proves it,
            // since a remaining attachment would refuse it.
            for (int k = 0; k < 5; ++k) {
                EXPECT_EQ(attach("KVTT"), 0);
                EXPECT_EQ(currentInstance(), "KVTT    ");
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(detach(), 0);
    EXPECT_EQ(stopWith({}), 0);
}

TEST_F(KvtAttachTwoNodes, StartStopAndDropANode) {
    EXPECT_EQ(startAll(), 0);
    EXPECT_EQ(startAll(), SQLE_RC_ALREADY_STARTED);
    kvtStopOptions drop{};
    drop.is_partition = 1;
    drop.partition_num = 1;
    drop.stop_option = SQLE_STOP_DROP;
    drop.caller_action = SQLE_DROP_ASK;
    // The drop is driven by caller_action. Asking only returns the warning, and declining returns
    // 0 with nodes 0 and 1 still in the file. Confirming, done here once the instance is stopped,
    // takes node 1 out and leaves node 0.
    EXPECT_EQ(stopWith(drop), SQLE_RC_DROP_NODE_WARNING);
    drop.caller_action = SQLE_DROP_DECLINED;
    EXPECT_EQ(stopWith(drop), 0);
    EXPECT_EQ(nodeNumbers(), (std::vector<int>{0, 1}));
    EXPECT_EQ(stopWith({}), 0);
    EXPECT_EQ(stopWith({}), SQLE_RC_NOT_STARTED);
    drop.caller_action = SQLE_DROP_CONFIRMED;
    EXPECT_EQ(stopWith(drop), 0);
    EXPECT_EQ(nodeNumbers(), (std::vector<int>{0}));
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return kvtInstanceStop(7, nullptr, ca); }), SQLE_RC_PARAMETER_NOT_VALID);
}

}  // namespace
