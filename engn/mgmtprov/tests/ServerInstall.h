// A test install of the server classes' tests: a registered instance of
// one or two nodes with the instance programs and the service manager,
// and ways to make more instances beside it.
#pragma once

#include <filesystem>
#include <string>

#include "KvtTestInstall.h"
#include "cfgfile.h"
#include "instregistry.h"
#include "instances.h"
#include "sqle.h"
#include "targetpaths.h"

namespace mgmtprovtest {

inline zqtest::KvtTestInstall serverInstall(int nodes) {
    return zqtest::KvtTestInstall(nodes, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL}, {KVT_SYS_LIBRARY});
}

// Another instance under the install's root, registered.
inline kvt::inst::InstanceLayout addInstance(const zqtest::KvtTestInstall& install, const std::string& name) {
    std::optional<kvt::inst::InstanceLayout> layout = kvt::inst::InstanceLayout::make(install.root(), name);
    EXPECT_TRUE(layout);
    EXPECT_EQ(kvt::inst::createInstance(*layout), 0) << name;
    return *layout;
}

// Sets the instance's node type (a read-only parameter of dbm.cfg).
inline void setNodeType(const kvt::inst::InstanceLayout& layout, int type) {
    EXPECT_EQ(kvt::inst::updateConfig(layout.dbmCfg(), kvt::inst::ConfigScope::DatabaseManager,
                                      [&](kvt::inst::ConfigBlock& block) {
                                          return block.set(100, std::to_string(type), true);
                                      }),
              0);
}

// The current instance's name, trailing blanks removed; empty for none.
inline std::string currentInstance() {
    char name[9] = {};
    struct sqlca ca {};
    if (sqlegins_api(name, &ca) != 0 || ca.sqlcode) return {};
    name[8] = '\0';
    std::string text(name);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

inline void makeCurrent(const std::string& name) {
    struct sqlca ca {};
    sqledtin_api(&ca);
    ca = {};
    EXPECT_EQ(sqlesins(name.c_str(), &ca), 0) << name;
}

}  // namespace mgmtprovtest
