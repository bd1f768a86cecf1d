// Remote administration end to end: a configuration session of this
// process in remote mode on the instance KVTB, which a kvtadmhost process
// serves beside the test's own KVTT; the log-on, the frames' bounds, the
// uploads and the communication failure of cfgClient.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "AdminHostProcess.h"
#include "CfgTesting.h"
#include "cfgica.h"
#include "cfgremote.h"
#include "cfgserver.h"
#include "dirstore.h"
#include "sqle.h"
#include "targetpaths.h"

namespace {

using namespace zqtest;

// The session in remote mode on the host's instance, with `password`.
inline int attachRemote(const AdminHostProcess& host, const char* password = kPassword) {
    cfgSysInst descriptor;
    if (int rc = cfgica(0, &descriptor, nullptr, nullptr)) return rc;
    if (int rc = cfgica(76, nullptr, nullptr, nullptr)) return rc;
    cfgSwitchRequest request{};
    std::snprintf(request.remoteUser, sizeof request.remoteUser, "%s", host.user().c_str());
    std::snprintf(request.remotePassword, sizeof request.remotePassword, "%s", password);
    std::snprintf(request.remoteAddress, sizeof request.remoteAddress, "%s", host.address().c_str());
    request.target.setInstanceName(host.served().name().c_str());
    return cfgica(79, &request, nullptr, nullptr);
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text of an instance's directory and configuration files (not its
// logs and work files).
std::string instanceFiles(const kvt::inst::InstanceLayout& layout) {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(layout.folder())) {
        const std::string path = entry.path().string();
        if (entry.is_regular_file() && path.rfind(layout.logFolder() + "/", 0) != 0 &&
            path.rfind(layout.tmpFolder() + "/", 0) != 0)
            all += fileText(path);
    }
    return all;
}

struct Call {
    int rc;
    std::string message;
};
Call call(int32_t code, void* data = nullptr) {
    char* message = nullptr;
    char* help = nullptr;
    Call result{cfgica(code, data, &message, &help), message ? message : ""};
    return result;
}

cfgNode tcpipNode(const char* name, const char* comment = "") {
    cfgNode node;
    node.setName(name);
    node.setComment(comment);
    node.setTCPIPInfo("db.example", "50000", 0);
    return node;
}

class AdminHost : public testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "pam_wrapper's preloading and ThreadSanitizer's runtime exclude each other";
#endif
        kvtcfgtest::odbcKindsFolder();
        setenv("KVT_ODBC_DRIVER", kvtcfgtest::testDriver(), 1);
        scratch_.write("services", "other 40000/tcp\n");
        setenv("ZQS_SERVICES", scratch_.file("services").c_str(), 1);
        cfgica(1, nullptr, nullptr, nullptr);
        host_ = std::make_unique<AdminHostProcess>(instance_.root());
    }
    void TearDown() override {
        cfgica(1, nullptr, nullptr, nullptr);
        host_.reset();
        unsetenv("ZQS_SERVICES");
        unsetenv("KVT_ODBC_DRIVER");
    }
    // A raw connection to the host.
    int connectRaw() const {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(host_->port()));
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const timeval bound{30, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        return fd;
    }

    kvtcfgtest::CfgInstance instance_{{}, {ADMCFG_LIBRARY}};
    zqtest::ScratchFolder scratch_{"adminhost"};
    std::unique_ptr<AdminHostProcess> host_;
};

TEST_F(AdminHost, ForwardedCodesChangeTheServedInstanceAndNotTheCallers) {
    ASSERT_EQ(attachRemote(*host_), 0);
    const std::string callersBefore = instanceFiles(instance_.layout());
    ASSERT_EQ(call(60).rc, 0) << "the reload reads every cache through the host";

    cfgNode node = tcpipNode("RNODE");
    cfgNode changed = tcpipNode("RNODE", "changed");
    cfgChgNode nodeChange{&node, changed};
    cfgNode admin = tcpipNode("RADMIN");
    cfgNodeName adminName;
    adminName.setName("RADMIN");
    cfgDB database;
    database.setName("RDB");
    database.setDbname("RDB");
    database.setNodename("RNODE");
    database.setType("REMOTE");
    cfgDCS dcs;
    dcs.setName("RDB");
    dcs.setTdb("HOSTDB");
    cfgDCS renamedDcs = dcs;
    renamedDcs.setComment("moved");
    cfgChgDCS dcsChange{&dcs, renamedDcs};
    cfgbTCPIP lookup;
    lookup.setHostName("localhost");
    cfgDcsName dcsName;
    dcsName.setName("RDB");
    cfgDBMCFG svcename;
    svcename.setName("SVCENAME");
    svcename.setValue("kvtb_svc");
    cfgRegVarRequest variable{};
    std::strcpy(variable.name, "KVTCOMM");
    std::strcpy(variable.value, "TCPIP");
    variable.scope = 7;
    char variableName[] = "KVTCOMM";
    cfgbTCPIP tcpip;
    tcpip.setServiceName("kvtb_svc");
    tcpip.setPortNumber("50020");
    cfgSysInst current;
    uint8_t flags[5] = {9, 9, 9, 9, 9};
    char alias[] = "RDB";
    cfgNodeName nodeName;
    nodeName.setName("RNODE");
    struct Step {
        const char* what;
        int code;
        void* data;
    };
    const Step steps[] = {
        {"add a node", 9, &node},          {"read the nodes", 74, nullptr},
        {"change the node", 63, &nodeChange}, {"add an administration node", 80, &admin},
        {"read them", 82, nullptr},         {"delete it", 33, &adminName},
        {"add a database", 8, &database},  {"read the databases", 73, nullptr},
        {"add a DCS entry", 88, &dcs},     {"read the DCS entries", 86, nullptr},
        {"change it", 45, &dcsChange},     {"delete it", 89, &dcsName},       {"change a parameter", 93, &svcename},
        {"read the parameters", 91, nullptr}, {"set a variable", 69, &variable},
        {"read the variables", 197, nullptr}, {"delete it", 128, variableName},
        {"the instance", 32, &current},    {"the protocol flags", 134, flags},
        {"read TCP/IP", 137, nullptr},     {"verify a services entry", 212, &tcpip},
        {"add it", 138, &tcpip},           {"its port", 140, &tcpip},
        {"delete it", 139, &tcpip},        {"delete the database", 10, alias},
        {"read the instances", 78, nullptr}, {"an IP address", 136, &lookup},
        {"unset the instance's variables", 144, nullptr}, {"reset the DCS directory", 87, nullptr},
        {"reset the administration nodes", 84, nullptr},
    };
    for (const Step& step : steps) {
        const Call done = call(step.code, step.data);
        EXPECT_EQ(done.rc, 0) << step.what << " (" << step.code << "): " << done.message;
    }
    if (HasFailure()) ADD_FAILURE() << "the host's log:\n" << host_->log();
    EXPECT_STREQ(current.instanceName, "KVTB");
    for (uint8_t flag : flags) EXPECT_LE(flag, 1);
    const std::string served = instanceFiles(host_->served());
    EXPECT_NE(served.find("RNODE"), std::string::npos);
    EXPECT_NE(served.find("changed"), std::string::npos);
    EXPECT_NE(served.find("kvtb_svc"), std::string::npos);
    EXPECT_EQ(instanceFiles(instance_.layout()), callersBefore) << "the caller's instance is left alone";
    // The node goes last, through the cache the reads filled.
    EXPECT_EQ(call(11, &nodeName).rc, 0);
    EXPECT_EQ(instanceFiles(host_->served()).find("RNODE"), std::string::npos);
}

TEST_F(AdminHost, AProfileIsExportedAndImportedThroughTheWorkFolder) {
    ASSERT_EQ(attachRemote(*host_), 0);
    ASSERT_EQ(call(60).rc, 0);
    cfgNode node = tcpipNode("PNODE");
    ASSERT_EQ(call(9, &node).rc, 0);
    cfgRegVarRequest variable{};
    std::strcpy(variable.name, "KVTCOMM");
    std::strcpy(variable.value, "TCPIP");
    variable.scope = 7;
    ASSERT_EQ(call(69, &variable).rc, 0);
    const std::string local = scratch_.file("exported.prf");
    cfgExportRequest request{};
    request.profileName = const_cast<char*>(local.c_str());
    const Call exported = call(47, &request);
    ASSERT_EQ(exported.rc, 0) << exported.message;
    EXPECT_NE(fileText(local).find("PNODE"), std::string::npos) << "the export was fetched";
    EXPECT_TRUE(std::filesystem::exists(host_->served().tmpFolder() + "/exported.prf"));
    // The node goes, and comes back from the uploaded profile.
    cfgNodeName name;
    name.setName("PNODE");
    ASSERT_EQ(call(11, &name).rc, 0);
    cfgProfile profile;
    profile.setName(local.c_str());
    const Call read = call(4, &profile);
    ASSERT_EQ(read.rc, 0) << read.message;
    EXPECT_EQ(fileText(host_->served().tmpFolder() + "/import.spf"), fileText(local));
    const Call imported = call(48);
    EXPECT_TRUE(imported.rc == 0 || imported.rc == CFGICA_RC_IMPORT_INCOMPLETE) << imported.message;
    EXPECT_NE(instanceFiles(host_->served()).find("PNODE"), std::string::npos);

    // A selected export (150): the node sections alone.
    const std::string selected = scratch_.file("nodes.prf");
    cfgExportRequest nodes{};
    nodes.profileName = const_cast<char*>(selected.c_str());
    nodes.exportKind = 1;
    nodes.nodes = 1;
    const Call chosen = call(150, &nodes);
    ASSERT_EQ(chosen.rc, 0) << chosen.message;
    EXPECT_NE(fileText(selected).find("[NODE>PNODE]"), std::string::npos) << fileText(selected);
    // The server import (143) of the uploaded file, its instance's registry
    // variables selected.
    char variableName[] = "KVTCOMM";
    ASSERT_EQ(call(128, variableName).rc, 0);
    ASSERT_EQ(instanceFiles(host_->served()).find("KVTCOMM"), std::string::npos);
    ASSERT_EQ(call(4, &profile).rc, 0);
    cfgProfiled selection;
    selection.flags[CFG_SECTION_REGISTRY_LOCAL] = 1;
    const Call serverImport = call(143, &selection);
    EXPECT_TRUE(serverImport.rc == 0 || serverImport.rc == CFGICA_RC_IMPORT_INCOMPLETE) << serverImport.message;
    EXPECT_NE(instanceFiles(host_->served()).find("KVTCOMM"), std::string::npos);
}

TEST_F(AdminHost, AWrongPasswordIsRefusedAndNothingRuns) {
    ASSERT_EQ(attachRemote(*host_, "wrong"), 0);
    const std::string before = instanceFiles(host_->served());
    const Call refused = call(74);
    EXPECT_EQ(refused.rc, SQLE_RC_LOGON_REFUSED);
    EXPECT_NE(refused.message.find("log-on"), std::string::npos) << "the server's text: " << refused.message;
    EXPECT_EQ(instanceFiles(host_->served()), before);
    EXPECT_EQ(host_->log().find("wrong"), std::string::npos) << "the password is not logged";
}

TEST_F(AdminHost, MalformedFramesAndUploadsOutsideTheWorkFolderAreRefused) {
    auto receivesNothing = [](int fd) {
        char byte;
        // Closed with unread bytes, the connection may also end in a reset.
        const ssize_t n = recv(fd, &byte, 1, 0);
        close(fd);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    };
    // A frame cut short: the length says more than comes.
    int fd = connectRaw();
    const unsigned char cut[] = {40, 0, 0, 0, 4, 0, 0, 0, 9, 0};
    ASSERT_EQ(send(fd, cut, sizeof cut, 0), static_cast<ssize_t>(sizeof cut));
    shutdown(fd, SHUT_WR);
    EXPECT_TRUE(receivesNothing(fd)) << "a truncated frame closes the connection";
    // A frame larger than the cap, and a field larger than its own.
    fd = connectRaw();
    const uint32_t huge = CFG_FRAME_CAP + 1;
    ASSERT_EQ(send(fd, &huge, sizeof huge, 0), 4);
    EXPECT_TRUE(receivesNothing(fd)) << "an oversized frame closes the connection";
    fd = connectRaw();
    cfgFrame frame;
    frame.fields[0] = cfgFrameNumber(32);
    frame.fields[2] = std::string(31, 'u');  // the user field holds at most 30
    ASSERT_EQ(cfgSendFrame(fd, frame, CFG_REQUEST_FIELDS), CFG_FRAME_OK);
    EXPECT_TRUE(receivesNothing(fd)) << "an oversized field closes the connection";
    EXPECT_TRUE(host_->running()) << "the host goes on serving";

    // An upload named outside the work folder.
    fd = connectRaw();
    cfgFrame upload;
    upload.fields[0] = cfgFrameNumber(4);
    upload.fields[1] = host_->served().folder() + "/cfg/profile.env";
    upload.fields[2] = host_->user();
    upload.fields[3] = kPassword;
    upload.fields[4] = "KVTB";
    upload.fields[5] = "[REGISTRY_LOCAL]\r\nKVTPATH=/evil\r\n";
    ASSERT_EQ(cfgSendFrame(fd, upload, CFG_REQUEST_FIELDS), CFG_FRAME_OK);
    static constexpr uint32_t kCaps[CFG_REPLY_FIELDS] = {4, CFG_FRAME_CAP, 65536, 65536, CFG_PROFILE_CAP};
    cfgFrame reply;
    ASSERT_EQ(cfgReceiveFrame(fd, reply, CFG_REPLY_FIELDS, kCaps), CFG_FRAME_OK);
    close(fd);
    EXPECT_EQ(cfgFrameNumberOf(reply.fields[0]), ADMCFG_RC_FILE);
    EXPECT_EQ(fileText(host_->served().folder() + "/cfg/profile.env").find("evil"), std::string::npos);

    // An import file planted as a link is replaced, never written through.
    const std::string importFile = host_->served().tmpFolder() + "/import.spf";
    const std::string victim = scratch_.write("victim", "keep");
    std::filesystem::create_symlink(victim, importFile);
    fd = connectRaw();
    upload.fields[1] = importFile;
    ASSERT_EQ(cfgSendFrame(fd, upload, CFG_REQUEST_FIELDS), CFG_FRAME_OK);
    ASSERT_EQ(cfgReceiveFrame(fd, reply, CFG_REPLY_FIELDS, kCaps), CFG_FRAME_OK);
    close(fd);
    EXPECT_EQ(cfgFrameNumberOf(reply.fields[0]), 0);
    EXPECT_EQ(fileText(victim), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(importFile));
    EXPECT_EQ(fileText(importFile), upload.fields[5]);
    EXPECT_EQ(std::filesystem::status(importFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(AdminHost, TheServerConfigurationTasksWorkOnTheServedInstance) {
    ASSERT_EQ(attachRemote(*host_), 0);
    const std::string callersBefore = instanceFiles(instance_.layout());
    cfgServerValues values;
    Call done = call(29, &values);
    ASSERT_EQ(done.rc, 0) << done.message;
    EXPECT_STREQ(values.instanceName, "KVTB");
    EXPECT_STRNE(values.hostName, "");
    cfgsUpdServerValues update;
    std::strcpy(update.serviceName, "kvtb_admin");
    std::strcpy(update.portNumber, "50030");
    std::strcpy(update.protocols, "TCPIP,NPIPE");
    update.discover = 1;
    done = call(42, &update);
    EXPECT_EQ(done.rc, 0) << done.message;
    cfgsUpdServerValues unknown = update;
    std::strcpy(unknown.protocols, "TCPIP,CARRIERPIGEON");
    done = call(42, &unknown);
    EXPECT_EQ(done.rc, SQLE_RC_PARAMETER_NOT_VALID);
    EXPECT_NE(done.message.find("CARRIERPIGEON"), std::string::npos) << "the server's text: " << done.message;
    done = call(43, &update);
    ASSERT_EQ(done.rc, 0) << done.message;
    ASSERT_EQ(call(29, &values).rc, 0);
    EXPECT_STREQ(values.serviceName, "kvtb_admin");
    EXPECT_STREQ(values.portNumber, "50030");
    EXPECT_STREQ(values.protocols, "TCPIP,NPIPE");
    // The SPM parameters, read and written.
    cfgsUpdSPMParms spm;
    ASSERT_EQ(call(51, &spm).rc, 0);
    std::strcpy(spm.parms.name, "SPMB");
    spm.parms.maxResync = 42;
    ASSERT_EQ(call(52, &spm).rc, 0);
    cfgsUpdSPMParms again;
    ASSERT_EQ(call(51, &again).rc, 0);
    EXPECT_STREQ(again.parms.name, "SPMB");
    EXPECT_EQ(again.parms.maxResync, 42);
    // KVTCOMM from a mask.
    int32_t mask = 5;
    ASSERT_EQ(call(35, &mask).rc, 0);
    ASSERT_EQ(call(29, &values).rc, 0);
    EXPECT_STREQ(values.protocols, "NETBIOS,APPC");
    // The generated profile goes to this machine's administration server:
    // the services file's "kvtadm" port.
    std::ofstream(scratch_.file("services"), std::ios::app) << "kvtadm " << host_->port() << "/tcp\n";
    cfgsGenProfile profile;
    std::strcpy(profile.instance, "KVTB");
    std::strcpy(profile.fileName, scratch_.file("generated.prf").c_str());
    done = call(19, &profile);
    ASSERT_EQ(done.rc, 0) << done.message;
    const std::string generated = fileText(scratch_.file("generated.prf"));
    EXPECT_NE(generated.find("[INST>KVTB]"), std::string::npos) << generated;
    EXPECT_NE(generated.find("KVTCOMM=NETBIOS,APPC"), std::string::npos) << generated;
    EXPECT_EQ(instanceFiles(instance_.layout()), callersBefore) << "the caller's instance is left alone";
}

TEST_F(AdminHost, DatabaseConfigurationDataSourcesAndCliSettingsTravelToo) {
    // A local database of the served instance, catalogued through the host.
    const kvt::inst::InstanceLayout& served = host_->served();
    ASSERT_EQ(kvt::inst::createDatabaseFolder(served, 0, 1), 0);
    ASSERT_EQ(kvt::inst::addEntry(served.localDatabaseDirectoryFile(0), kvt::inst::DirectoryKind::LocalDatabase,
                                  {{"alias", "RLOCAL"}, {"database", "RLOCAL"}, {"internalName", "DB00001"}}),
              0);
    ASSERT_EQ(attachRemote(*host_), 0);
    ASSERT_EQ(call(60).rc, 0);
    const std::string callersBefore = instanceFiles(instance_.layout());
    cfgDB local;
    local.setName("RLOCAL");
    local.setDbname("RLOCAL");
    local.setType('0');
    cfgDB renamed = local;
    renamed.setComment("renamed");
    cfgChgDB dbChange{&local, renamed};
    cfgDbcListRequest read;
    read.connection.setDbName("RLOCAL");
    cfgDbcParmChange change;
    change.parameter.setName("LOGBUFSZ");
    change.parameter.setValue("16");
    change.connection.setDbName("RLOCAL");
    cfgDbcInfoRequest describe;
    describe.parameter.setName("LOGFILSIZ");
    cfgDbmInfoRequest describeManager;
    describeManager.parameter.setName("SVCENAME");
    cfgList<cfgDBMCFG>* defaults = nullptr;
    cfgList<cfgString>* names = nullptr;
    cfgLocalDbDirRecord directory{};
    std::strcpy(directory.path, "");
    cfgODBC source;
    source.setName("RSOURCE");
    cfgODBC moved;
    moved.setName("RMOVED");
    cfgChgODBC sourceChange{&source, moved};
    cfgGetODBC found{};
    found.name.setName("RMOVED");
    cfgDsnName movedName;
    movedName.setName("RMOVED");
    cfgCliDsn cli;
    cli.setName("RCLI");
    cli.addParm("TXNISOLATION", "2");
    cfgGetCliReq cliFound{};
    cliFound.dsn.setName("RCLI");
    cfgDsnName cliName;
    cliName.setName("RCLI");
    struct Step {
        const char* what;
        int code;
        void* data;
    };
    const Step steps[] = {
        {"add the database", 8, &local},
        {"change it", 72, &dbChange},
        {"its configuration", 209, &read},
        {"its defaults", 203, &read},
        {"change a parameter", 204, &change},
        {"describe one", 207, &describe},
        {"describe a manager parameter", 151, &describeManager},
        {"the manager's defaults", 152, &defaults},
        {"the registry names", 111, &names},
        {"add a data source", 119, &source},
        {"read the data sources", 113, nullptr},
        {"rename it", 125, &sourceChange},
        {"read it", 123, &found},
        {"remove it", 121, &movedName},
        {"add CLI settings", 101, &cli},
        {"read them", 95, nullptr},
        {"one source's settings", 108, &cliFound},
        {"remove them", 103, &cliName},
    };
    for (const Step& step : steps) {
        const Call done = call(step.code, step.data);
        EXPECT_EQ(done.rc, 0) << step.what << " (" << step.code << "): " << done.message;
    }
    EXPECT_NE(read.result, nullptr);
    EXPECT_NE(defaults, nullptr);
    EXPECT_NE(found.entry, nullptr);
    EXPECT_NE(cliFound.result, nullptr);
    // The served database's configuration holds the change.
    cfgDbcListRequest again;
    again.connection.setDbName("RLOCAL");
    ASSERT_EQ(call(209, &again).rc, 0);
    ASSERT_EQ(call(206, &again).rc, 0);
    std::string logbufsz;
    for (cfgDBCCFG* parm = again.result ? again.result->first() : nullptr; parm; parm = again.result->next())
        if (std::string(parm->name.text()) == "LOGBUFSZ") logbufsz = parm->value.text();
    EXPECT_EQ(logbufsz, "16");
    cfgList<cfgDBCCFG>::release(again.result);
    EXPECT_EQ(instanceFiles(instance_.layout()), callersBefore) << "the caller's instance is left alone";
    // A connection test that fails comes back with its entry's texts.
    cfgList<cfgCLItest>* tests = cfgList<cfgCLItest>::create();
    tests->append()->setdbAlias("NOSUCHDB");
    EXPECT_NE(call(94, &tests).rc, 0);
    ASSERT_NE(tests, nullptr);
    ASSERT_NE(tests->first(), nullptr);
    EXPECT_STRNE(tests->first()->msgString.text(), "") << "the server's text of the failed connection";
    cfgList<cfgCLItest>::release(tests);
    cfgList<cfgDBCCFG>::release(read.result);
    cfgList<cfgDBMCFG>::release(defaults);
    cfgList<cfgString>::release(names);
    delete found.entry;
    delete cliFound.result;
}

using CfgClient = AdminHost;

// Needs no host: it runs under every sanitizer.
TEST(CfgClientTransport, AHostThatIsNotListeningGivesTheCommunicationError) {
    // A port that was free a moment ago: nobody listens on it.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    cfgAttachDasInfo attach{};
    std::snprintf(attach.address, sizeof attach.address, "127.0.0.1:%u", ntohs(address.sin_port));
    cfgString message, help;
    sqlca ca{};
    cfgSysInst instance;
    EXPECT_EQ(cfgClient(32, &instance, &attach, &message, &help, &ca), SQLE_RC_COMM_ERROR);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_COMM_ERROR);
    const std::string tokens(ca.sqlerrmc, ca.sqlerrml);
    EXPECT_EQ(tokens.rfind("127.0.0.1\xFF", 0), 0u) << tokens;
    EXPECT_NE(tokens.find("refused"), std::string::npos) << tokens;
}

TEST_F(CfgClient, AServersFailureKeepsItsTextsWithAnEmptySqlca) {
    cfgAttachDasInfo attach{};
    std::snprintf(attach.address, sizeof attach.address, "%s", host_->address().c_str());
    std::snprintf(attach.user, sizeof attach.user, "%s", host_->user().c_str());
    std::snprintf(attach.password, sizeof attach.password, "%s", kPassword);
    std::snprintf(attach.instance, sizeof attach.instance, "KVTB");
    cfgString message, help;
    sqlca ca{};
    cfgNodeName missing;
    missing.setName("NOSUCH");
    EXPECT_EQ(cfgClient(11, &missing, &attach, &message, &help, &ca), CFGICA_RC_NOT_FOUND);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_NE(std::string(message.text()).find("NOSUCH"), std::string::npos);
    // The node list of code 62 comes back into the caller's list.
    cfgList<cfgNode>* nodes = nullptr;
    EXPECT_EQ(cfgClient(74, &nodes, &attach, &message, &help, &ca), 0);
    cfgList<cfgNode>::release(nodes);
}

}  // namespace
