// Instances as the provider reads them: the registration that creating an
// instance and writing its node file keep (`InstanceRegistry`), and the
// running state over the instance's real node services, the profile
// folder, the current instance and the commands' result file
// (`ServerStatus`).
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "RegistryKey.h"
#include "ServerInstall.h"
#include "ServerTesting.h"
#include "instancecontrol.h"
#include "kvtchannel.h"
#include "kvtfault.h"
#include "nodefile.h"

namespace {

using namespace mgmtprovtest;
namespace fs = std::filesystem;

std::u16string registryText(const zqwin::RegistryKey& key, const char16_t* name) {
    char16_t text[512] = {};
    // The size is in bytes: 512 units of two bytes less one unit is 1022. The last unit stays
    // zero, so the text is terminated even when a value fills the rest.
    size_t size = sizeof text - 2;
    if (key.queryValue(name, nullptr, text, &size) != 0) return u"<none>";
    return text;
}

// A NODES key that cannot be opened gives an empty list, the same as a key without subkeys; a test
// that must tell the two apart has to open the key itself.
std::vector<std::u16string> nodeKeys(const std::string& instance) {
    zqwin::RegistryKey nodes;
    std::vector<std::u16string> names;
    if (nodes.open(kvt::inst::instanceKeyPath(instance) + u"\\NODES") == 0) nodes.subKeys(names);
    return names;
}

// Nodes are numbered from 0 on localhost, so lines(2) describes nodes 0 and 1.
std::vector<kvt::inst::KvtNodeLine> lines(int count) {
    std::vector<kvt::inst::KvtNodeLine> out;
    for (int node = 0; node < count; ++node) out.push_back({node, "localhost", "localhost", node, {}, 4, {}});
    return out;
}

// Follows one instance's registry keys through its life: made with two nodes, its node file
// rewritten with one and then three lines, and the instance removed at the end.
TEST(InstanceRegistry, CreatingWritingNodesAndRemovingKeepTheKeysInStep) {
    zqtest::KvtTestInstall install = serverInstall(2);
    zqwin::RegistryKey key;
    ASSERT_EQ(key.open(u"SOFTWARE\\JQZ\\KVT\\PROFILES\\KVTT"), 0);
    EXPECT_EQ(registryText(key, u"KVTINSTPROF"), wide(install.root()));
    EXPECT_EQ(nodeKeys("KVTT"), (std::vector<std::u16string>{u"0", u"1"}));
    std::string path;
    ASSERT_EQ(wmiGetInstanceProfilePath("KVTT", path), 0);
    EXPECT_EQ(wmiSystemPath(path), install.layout().folder());

    // A node file of one line leaves no node subkeys at all, not a single "0". Going from two
    // nodes to one and on to three shows that keys are both taken away and made again.
    ASSERT_EQ(kvt::inst::writeKvtnodes(install.layout().nodesCfg(), lines(1)), 0);
    EXPECT_TRUE(nodeKeys("KVTT").empty());
    ASSERT_EQ(kvt::inst::writeKvtnodes(install.layout().nodesCfg(), lines(3)), 0);
    EXPECT_EQ(nodeKeys("KVTT").size(), 3u);

    // A node file that is no registered instance's touches nothing.
    const std::string loose = install.root() + "/loose/kvtnodes.cfg";
    fs::create_directories(install.root() + "/loose");
    ASSERT_EQ(kvt::inst::writeKvtnodes(loose, lines(2)), 0);
    EXPECT_NE(zqwin::RegistryKey().open(kvt::inst::instanceKeyPath("loose")), 0);

    // Removal takes the profile key with it, so opening the key and looking up the profile path
    // both answer file not found.
    ASSERT_EQ(kvt::inst::removeInstance(install.layout()), 0);
    EXPECT_EQ(zqwin::RegistryKey().open(u"SOFTWARE\\JQZ\\KVT\\PROFILES\\KVTT"), zqwin::kErrorFileNotFound);
    EXPECT_EQ(wmiGetInstanceProfilePath("KVTT", path), zqwin::kErrorFileNotFound);
}

// The name is kept for the whole process, and so is the answer that there is none: after the first
// null, setting KVTADM changes nothing until the kept value is forgotten.
TEST(InstanceRegistry, TheAdministrationServerIsReadOncePerProcess) {
    zqtest::KvtTestInstall install = serverInstall(1);
    // Another test in this process may have read the name already, so the kept value is dropped
    // before the first check.
    wmiForgetAdminServerName();
    EXPECT_EQ(wmiGetAdminServerName(), nullptr);
    ASSERT_EQ(kvt::inst::setAdminServer("KVTADM"), 0);
    EXPECT_EQ(wmiGetAdminServerName(), nullptr);  // the first read stands
    wmiForgetAdminServerName();
    ASSERT_NE(wmiGetAdminServerName(), nullptr);
    EXPECT_STREQ(wmiGetAdminServerName(), "KVTADM");
    // Leaves no KVTADM behind for later tests, whose installs have not set it.
    wmiForgetAdminServerName();
}

// Each test gets an install of its own with one node, and those that need two rewrite the node
// file. Several tests depend on its instance being called KVTT.
class ServerStatus : public testing::Test {
protected:
    int32_t status(const char* instance) {
        // A value set here, so that a call which returns 0 without writing the state does not go
        // unnoticed.
        int32_t state = 99;
        EXPECT_EQ(wmiGetServerStatus(instance, &state), 0) << instance;
        return state;
    }
    // A fatal assertion in a helper ends the helper and not the test, so the status checks that
    // follow a failed start still run and fail as well.
    void start(const kvt::inst::InstanceOptions& options = {}) {
        struct sqlca ca {};
        kvt::inst::startInstance(install_.layout(), options, ca);
        ASSERT_EQ(ca.sqlcode, 0);
    }
    // The outcome is not checked here; the callers look at the state afterwards.
    void stop() {
        struct sqlca ca {};
        kvt::inst::stopInstance(install_.layout(), {}, ca);
    }
    // A result file as the commands write it: the word, then the sqlca.
    std::string resultFile(const std::string& command, int pid, const std::string& bytes) {
        char name[64];
        // The process id is written in lower-case hexadecimal without padding: kvtstart with 0x2a
        // gives kvtstart.2a. The reader is given the same command and number and must arrive at
        // the same name.
        std::snprintf(name, sizeof name, "%s.%x", command.c_str(), unsigned(pid));
        const std::string path = install_.layout().tmpFolder() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string word(int32_t value) {
        // Four bytes, lowest first: 0x01020304 gives 04 03 02 01, and -1 gives four bytes of FF.
        // The shifts work on the unsigned value, so no sign bits come in.
        const uint32_t v = uint32_t(value);
        return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)};
    }
    zqtest::KvtTestInstall install_ = serverInstall(1);
};

TEST_F(ServerStatus, ASingleNodeInstanceReadsStoppedThenRunningThenStopped) {
    // Never started: no service is installed, so the attachment answers.
    EXPECT_EQ(status("KVTT"), wmiServerStopped);
    start();
    EXPECT_EQ(status("KVTT"), wmiServerRunning);
    EXPECT_EQ(status("kvtt"), wmiServerRunning);  // the service's name is upper case
    EXPECT_EQ(wmiGetServiceState("KVTT", nullptr), wmiServerRunning);
    stop();
    EXPECT_EQ(status("KVTT"), wmiServerStopped);
    EXPECT_EQ(wmiGetServiceState("KVTT", "7"), wmiServerUnknown);  // no such node service, no fallback
}

TEST_F(ServerStatus, TwoNodesWithOneRunningArePartlyRunning) {
    // The install starts with one node; the second line is what gives the status two node services
    // to look at.
    ASSERT_EQ(kvt::inst::writeKvtnodes(install_.layout().nodesCfg(), lines(2)), 0);
    start();
    EXPECT_EQ(status("KVTT"), wmiServerRunning);
    struct sqlca ca {};
    // Stops node 1 alone. Node 0 goes on running, and one of two is what partly running means
    // here.
    kvt::inst::stopInstance(install_.layout(), {.partition = 1}, ca);
    ASSERT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(status("KVTT"), wmiServerPartlyRunning);
    EXPECT_EQ(wmiGetServiceState("KVTT", "1"), wmiServerStopped);
    stop();
    EXPECT_EQ(status("KVTT"), wmiServerStopped);
    // A NODES key without nodes tells nothing.
    ASSERT_EQ(zqwin::deleteKey(kvt::inst::instanceKeyPath("KVTT") + u"\\NODES"), 0);
    zqwin::RegistryKey empty;
    // Deleting the key and making it again drops the node subkeys but leaves NODES itself in
    // place.
    ASSERT_EQ(empty.create(kvt::inst::instanceKeyPath("KVTT") + u"\\NODES"), 0);
    EXPECT_EQ(status("KVTT"), wmiServerUnknown);
}

TEST_F(ServerStatus, TheResultFileIsReadWithinItsSizeAndAlwaysDeleted) {
    struct sqlca written {};
    // A code other than zero, so that finding it in ca shows the structure came from the file.
    written.sqlcode = -1026;
    unsigned char bytes[KVT_SQLCA_SIZE];
    kvtSqlcaToBytes(&written, bytes);
    const std::string whole = word(0) + std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
    // The word decides how much is needed. With 0 a whole sqlca must follow: "short" makes 4 + 5 =
    // 9 bytes and gives -1652, while bytes after a whole one are ignored. With -1 the word is the
    // result by itself. Fewer than four bytes give -1652 too.
    const struct {
        std::string bytes;
        int32_t result;
    } cases[] = {{whole, 0}, {whole + "trailing", 0}, {word(-1), -1}, {word(-1) + "x", -1},
                 {word(0) + "short", -1652}, {"ab", -1652}, {"", -1652}};
    for (const auto& c : cases) {
        const std::string path = resultFile("kvtstart", 0x2a, c.bytes);
        struct sqlca ca {};
        EXPECT_EQ(wmiReadCommandResult(u"kvtstart", 0x2a, "KVTT", &ca), c.result) << c.bytes.size();
        if (c.result == 0) {
            EXPECT_EQ(ca.sqlcode, -1026);
        }
        // The file must be gone after each read, including those that fail.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << c.bytes.size();
    }
    // A link is not followed, and goes; a missing file or instance fails.
    const std::string target = install_.layout().folder() + "/target";
    std::ofstream(target, std::ios::binary) << whole;
    const std::string link = install_.layout().tmpFolder() + "/kvtstop.1f";
    fs::create_symlink(target, link);
    struct sqlca ca {};
    EXPECT_EQ(wmiReadCommandResult(u"kvtstop", 0x1f, "KVTT", &ca), -1652);
    // symlink_status looks at the link itself, so a link that was merely left dangling would still
    // count as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_TRUE(fs::exists(target));
    // The link went with the call before, so this one finds no file and gives the same -1652; an
    // unknown instance has a code of its own.
    EXPECT_EQ(wmiReadCommandResult(u"kvtstop", 0x1f, "KVTT", &ca), -1652);
    EXPECT_EQ(wmiReadCommandResult(u"kvtstop", 0x1f, "NOSUCH", &ca), -1390);
}

TEST_F(ServerStatus, CurrentInstanceIsTrimmedAndANameTooLongIsRefusedBeforeTheEngine) {
    // Eight characters fill the name completely, the case where the ninth byte of the buffer has
    // to hold the terminator.
    addInstance(install_, "KVTLONG8");
    makeCurrent("KVTLONG8");
    char name[9] = "xxxxxxxx";
    struct sqlca ca {};
    wmiErrorRecord err{};
    wmiGetCurrentInstance(name, ca, err);
    EXPECT_STREQ(name, "KVTLONG8");
    makeCurrent("KVTT");
    wmiGetCurrentInstance(name, ca, err);
    // The buffer still held KVTLONG8; the shorter name must leave neither trailing blanks nor the
    // rest of the old one.
    EXPECT_STREQ(name, "KVTT");

    // Ten characters are too many. The refusal carries system code 87 and names the parameter, and
    // the current instance stays KVTT.
    wmiSetCurrentInstance("KVTLONGER9", ca, err);
    EXPECT_EQ(ca.sqlcode, -1042);
    EXPECT_EQ(wmiSystemCode(err), 87u);
    EXPECT_EQ(str(err.parameterInfo), u"Name=KVTLONGER9");
    EXPECT_EQ(currentInstance(), "KVTT");
    // The record and the sqlca are cleared between the two refusals, so the values checked next
    // can only come from the second.
    wmiResetErrorRecord(err);
    ca = {};
    wmiSetCurrentInstance("NOSUCH", ca, err);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_INSTANCE_NOT_VALID);
    EXPECT_EQ(str(err.operation), u"sqlesins");
    // When the engine refuses, the record names the engine call and holds the bare name, without
    // the "Name=" of the length check.
    EXPECT_EQ(str(err.parameterInfo), u"NOSUCH");
    wmiResetErrorRecord(err);
}

TEST_F(ServerStatus, NodeTypeSwitchesForAMomentAndLeavesTheCurrentInstance) {
    const kvt::inst::InstanceLayout client = addInstance(install_, "KVTC");
    // The two instances must differ in type: otherwise an answer read from the current instance,
    // without any switch, would look right.
    setNodeType(client, kClientOnlyNode);
    makeCurrent("KVTT");
    int16_t type = 0;
    EXPECT_EQ(wmiGetNodeType("KVTC", &type), S_OK);
    EXPECT_EQ(type, kClientOnlyNode);
    EXPECT_EQ(currentInstance(), "KVTT");
    EXPECT_EQ(wmiGetNodeType("KVTT", &type), S_OK);
    EXPECT_NE(type, kClientOnlyNode);
    EXPECT_EQ(currentInstance(), "KVTT");
    // A fault inside the region: the switch is undone and the lock free.
    ASSERT_EQ(kvtFaultSet("region:1"), 0);
    EXPECT_EQ(wmiGetNodeType("KVTC", &type), WBEM_E_PROVIDER_FAILURE);
    // The fault is cleared first, so the checks that follow run without it.
    kvtFaultReset();
    EXPECT_EQ(currentInstance(), "KVTT");
    // A critical section can be entered again by the thread that owns it, so a lock left held
    // would go unnoticed here. Only a second thread can tell that it is free.
    std::thread other([] {
        EXPECT_TRUE(TryEnterCriticalSection(&wmiInstanceLock));
        LeaveCriticalSection(&wmiInstanceLock);
    });
    other.join();
}

}  // namespace
