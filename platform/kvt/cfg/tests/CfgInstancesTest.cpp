// The instances: the current system and instance, a switch to another
// instance that the layer's names and paths follow, a switch that fails
// and changes nothing, the list of instances and the node type.
#include <unistd.h>

#include <string>
#include <vector>

#include "CfgTesting.h"
#include "dirstore.h"
#include "sqloinst.h"

namespace {

using namespace kvtcfgtest;

// Builds two instances under one temporary root, KVTT from the fixture's own member and KVTT2 in
// SetUp, and moves the process between them through cfgSysInst. The current instance belongs to
// the process and not to a cfgSysInst object, so the tests read it back through sqlogins and
// sqloInstancePath, which know nothing of the object that switched. Each test starts in KVTT and
// compares names, paths and directory entries with the two layouts.
class CfgInstances : public testing::Test {
protected:
    void SetUp() override {
        m_second = kvt::inst::InstanceLayout::make(m_instance.root(), "KVTT2");
        ASSERT_EQ(kvt::inst::createInstance(*m_second), 0);
    }
    static std::string currentName() {
        // Zeroed first, so that a failed call, which EXPECT_EQ lets pass on, still leaves a
        // terminated text to return.
        char name[SQLO_INSTANCE_NAME_SIZE] = {};
        EXPECT_EQ(sqlogins(name), 0);
        return name;
    }
    static std::string currentPath() {
        char path[SQLO_PATH_SIZE] = {};
        EXPECT_EQ(sqloInstancePath(SQLO_THIS_INSTANCE, path), 0);
        return path;
    }

    CfgInstance m_instance;
    std::optional<kvt::inst::InstanceLayout> m_second;
};

TEST_F(CfgInstances, TheCurrentSystemAndInstanceAreThoseOfTheProcess) {
    cfgSysInst current;
    ASSERT_EQ(answerOf([&](sqlca* ca) { return current.getCurrentSysInst(ca); }).rc, 0);
    char host[256] = {};
    // One byte less than the buffer: gethostname need not terminate a name it cuts, and the last
    // zero then does.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    // The part before the first dot, at most 21 characters: "node7.lab" gives "node7", and a name
    // without a dot is taken whole, since find then returns npos.
    const std::string shortHost = std::string(host).substr(0, std::string(host).find('.')).substr(0, 21);
    EXPECT_EQ(current.systemName, shortHost);
    EXPECT_STREQ(current.instanceName, "KVTT");
    EXPECT_EQ(current.instancePath, m_instance.layout().folder());
}

TEST_F(CfgInstances, ASwitchMovesTheProcessAndItsCallsToTheOtherInstance) {
    cfgSysInst target;
    target.setInstanceName("KVTT2");
    ASSERT_EQ(answerOf([&](sqlca* ca) { return target.switchToInstance(ca); }).rc, 0);
    EXPECT_EQ(currentName(), "KVTT2");
    EXPECT_EQ(currentPath(), m_second->folder());
    EXPECT_EQ(target.instancePath, m_second->folder());

    // The directories the library works on follow the switch.
    cfgNode node;
    node.setName("NODE1");
    // The node entry names KVTT but is written while KVTT2 is current, so only the switch can
    // decide which directory receives it.
    node.setLOCALInfo("KVTT");
    ASSERT_EQ(answerOf([&](sqlca* ca) { return node.catalog(CFG_NODE_DIRECTORY, ca); }).rc, 0);
    kvt::inst::DirEntry entry;
    EXPECT_EQ(kvt::inst::findEntry(m_second->nodeDirectory(), kvt::inst::DirectoryKind::Node, "NODE1", entry), 0);
    // Absent from the first instance as well: an entry written to both directories would pass the
    // check above.
    EXPECT_NE(kvt::inst::findEntry(m_instance.layout().nodeDirectory(), kvt::inst::DirectoryKind::Node, "NODE1", entry),
              0);

    cfgSysInst back;
    back.setInstanceName("KVTT");
    ASSERT_EQ(answerOf([&](sqlca* ca) { return back.switchToInstance(ca); }).rc, 0);
    EXPECT_EQ(currentName(), "KVTT");
}

TEST_F(CfgInstances, ASwitchToAnInstanceThatIsNotThereChangesNothing) {
    // NOPE is a well-formed name that no test creates; "bad name" has a space. Both get the same
    // code as an instance that is missing.
    for (const char* name : {"NOPE", "bad name", ""}) {
        SCOPED_TRACE(name);
        cfgSysInst target;
        target.setInstanceName(name);
        Answer answer = answerOf([&](sqlca* ca) { return target.switchToInstance(ca); });
        EXPECT_EQ(answer.rc, -1393);
        EXPECT_EQ(answer.ca.sqlcode, -1393);
        EXPECT_EQ(currentName(), "KVTT");
        EXPECT_EQ(currentPath(), m_instance.layout().folder());
    }
}

TEST_F(CfgInstances, TheInstanceListAndTheNodeTypeComeFromTheDisk) {
    cfgList<cfgInst>* list = nullptr;
    ASSERT_EQ(answerOf([&](sqlca* ca) { return cfgReadInstances(&list, ca); }).rc, 0);
    ListHolder<cfgInst> held(list);
    std::vector<std::string> names;
    for (cfgInst* instance = list->first(); instance; instance = list->next()) names.push_back(instance->name);
    // The comparison includes the order, and KVTT comes first both by name and by creation.
    EXPECT_EQ(names, (std::vector<std::string>{"KVTT", "KVTT2"}));

    uint16_t nodeType = 0;
    ASSERT_EQ(answerOf([&](sqlca* ca) { return cfgReadDbmNodetype(&nodeType, ca); }).rc, 0);
    EXPECT_EQ(nodeType, 4);
}

}  // namespace
