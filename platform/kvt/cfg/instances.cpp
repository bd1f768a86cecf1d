// The instances of this machine and the one the process works on.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "cfgcalls.h"
#include "instancedirectories.h"
#include "instlayout.h"
#include "kvtexport.h"
#include "listbuilder.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqloenv.h"
#include "sqloinst.h"

namespace kvt::cfg {

namespace {

// This machine's host name without its domain.
std::string shortHostName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return {};
    std::string name(host);
    return name.substr(0, name.find('.'));
}

// The instance root: the folder of the instances and of the global profile.
std::optional<std::string> instanceRoot() {
    char root[SQLO_PATH_SIZE];
    if (sqloGetEnvUnCached(SQLO_ENV_INSTROOT, root, sizeof root) != 0 || !*root) return std::nullopt;
    return std::string(root);
}

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

KVT_EXPORT int cfgSysInst::getCurrentSysInst(sqlca* ca) {
    return guarded(ca, [&] {
        char name[SQLO_INSTANCE_NAME_SIZE];
        char path[SQLO_PATH_SIZE];
        if (int32_t rc = sqlogins(name)) return reasonFailure(ca, rc);
        if (int32_t rc = sqloInstancePath(SQLO_THIS_INSTANCE, path)) return reasonFailure(ca, rc);
        setSystemName(shortHostName().c_str());
        setInstanceName(name);
        cfgSetText(instancePath, sizeof instancePath, path);
        return 0;
    });
}

KVT_EXPORT int cfgSysInst::switchToInstance(sqlca* ca) {
    return guarded(ca, [&] {
        const std::string name(instanceName, strnlen(instanceName, sizeof instanceName));
        std::optional<kvt::inst::InstanceLayout> layout;
        // An empty name would mean the current instance to the layout.
        if (name.empty() || kvt::inst::InstanceLayout::named(name, layout) != 0 ||
            kvt::inst::openInstance(*layout) != 0)
            return sqlFailure(ca, SQLE_RC_INSTANCE_NOT_VALID, {name});
        if (int32_t rc = sqloputenv2(SQLO_ENV_KVTINSTANCE, name.c_str())) return reasonFailure(ca, rc);
        cfgSetText(instancePath, sizeof instancePath, layout->folder().c_str());
        return 0;
    });
}

KVT_EXPORT int cfgInstNode::setInstName(const char* text) {
    if (!text) return 12;
    if (std::strlen(text) >= sizeof instName) return 11;
    return cfgSetText(instName, sizeof instName, text);
}

extern "C" KVT_EXPORT int cfgReadInstances(cfgList<cfgInst>** list, sqlca* ca) {
    return guarded(ca, [&] {
        if (!list) return badParameter(ca, "list");
        *list = nullptr;
        const std::optional<std::string> root = instanceRoot();
        if (!root) return sqlFailure(ca, SQLE_RC_NO_INSTANCE);
        std::vector<std::string> names;
        if (int32_t rc = kvt::inst::listInstances(*root, names)) return reasonFailure(ca, rc);
        return buildList(ca, names, list, [](const std::string& name, cfgInst& instance) {
            instance.setName(name.c_str());
            return true;
        });
    });
}
