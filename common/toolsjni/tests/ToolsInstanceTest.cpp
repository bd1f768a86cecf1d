// The natives of the tools' environment (`ctest -R ToolsInstance`): the
// instance's name upper-cased, its node type from its configuration, the
// install and instance folders; in the test host and from a java
// launcher's program, also with an instance name that the client API
// refuses (the name is then empty).
#include <gtest/gtest.h>

#include <string>

#include "KvtTestInstall.h"
#include "ToolsJvm.h"

namespace toolsjnitest {
namespace {

constexpr const char* kInstanceClass = "com/jqz/kvt/common/objmodels/dbobjs/CommonInstanceImpl";
constexpr const char* kClientClass = "com/jqz/kvt/common/objmodels/dbobjs/DefaultClientInstance";

class ToolsInstance : public ToolsJvmTest {
protected:
    zqtest::KvtTestInstall install_{1, {}, {}, "inst1"};
};

TEST_F(ToolsInstance, NameIsTheCurrentInstanceUpperCased) {
    jobject instance = newObject(kInstanceClass);
    EXPECT_EQ(textOf(callObject(instance, kInstanceClass, "getKVTINSTANCE", "()Ljava/lang/String;")), "INST1");
}

TEST_F(ToolsInstance, NodeTypeComesFromTheInstancesConfiguration) {
    jobject instance = newObject(kInstanceClass);
    // A new instance's dbm.cfg holds the parameter's default: a server with local and remote clients.
    EXPECT_EQ(callInt(instance, kInstanceClass, "getNodeTypeFromCfg", "()I"), 4);
}

TEST_F(ToolsInstance, FoldersAreTheInstallAndTheInstancesOwn) {
    jobject client = newObject(kClientClass);
    EXPECT_EQ(textOf(callObject(client, kClientClass, "getKVTPath", "()Ljava/lang/String;")), install_.install());
    EXPECT_EQ(textOf(callObject(client, kClientClass, "getKVTInstancePath", "()Ljava/lang/String;")),
              install_.layout().folder());
}

using ToolsInstanceNone = ToolsJvmTest;

// Without an instance the request fails and sets nothing: the node type is 0,
// the instance folder empty.
TEST_F(ToolsInstanceNone, NoInstanceGivesNodeTypeZeroAndNoFolder) {
    jobject instance = newObject(kInstanceClass);
    EXPECT_EQ(callInt(instance, kInstanceClass, "getNodeTypeFromCfg", "()I"), 0);
    jobject client = newObject(kClientClass);
    EXPECT_EQ(textOf(callObject(client, kClientClass, "getKVTInstancePath", "()Ljava/lang/String;")), "");
}

TEST(ToolsInstanceRun, FromTheJavaLauncher) {
    const zqtest::KvtTestInstall install(1, {}, {}, "inst1");
    const zqtest::ScratchFolder folder("toolsinstance");
    const JavaRunEnd end = runJava(folder, "ToolsInstanceRun", {});
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.out, "instance=[INST1] nodetype=4 install=[" + install.install() + "] folder=[" +
                           install.layout().folder() + "] level=0 product=SQL08015\n")
        << end.err;
    EXPECT_EQ(end.err.find("WARNING"), std::string::npos) << end.err;
}

// A name the client API refuses fails its start: the name is empty, and
// the process goes on (the other natives answer as they can).
TEST(ToolsInstanceRun, RefusedInstanceNameGivesAnEmptyName) {
    const zqtest::KvtTestInstall install(1, {}, {}, "inst1");
    const zqtest::ScratchFolder folder("toolsinstance");
    const JavaRunEnd end = runJava(folder, "ToolsInstanceRun", {}, {{"KVTINSTANCE", "not a name!"}});
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.out.rfind("instance=[] ", 0), 0u) << end.out << end.err;
    EXPECT_EQ(end.err.find("WARNING"), std::string::npos) << end.err;
}

}  // namespace
}  // namespace toolsjnitest
