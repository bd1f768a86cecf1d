// The instances' registration in the registry.
#include "instregistry.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "RegistryKey.h"
#include "utf8.h"

namespace kvt::inst {

namespace {

std::u16string upper(std::string_view name) {
    std::u16string out;
    for (char c : name) out += char16_t(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

int setText(zqwin::RegistryKey& key, const char16_t* name, std::string_view text) {
    const std::u16string wide = rw::utf8ToUtf16(text);
    return key.setValue(name, zqwin::RegType::String, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
}

}  // namespace

std::u16string instanceKeyPath(std::string_view instance) {
    return std::u16string(kProfilesKey) + u"\\" + upper(instance);
}

int registerInstance(const InstanceLayout& layout) {
    zqwin::RegistryKey key;
    if (int rc = key.create(instanceKeyPath(layout.name()))) return rc;
    return setText(key, kProfileValue, layout.root());
}

int unregisterInstance(const InstanceLayout& layout) {
    const int rc = zqwin::deleteKey(instanceKeyPath(layout.name()));
    return rc == zqwin::kErrorFileNotFound ? 0 : rc;
}

int registerNodes(const InstanceLayout& layout, const std::vector<int>& nodes) {
    zqwin::RegistryKey key;
    const std::u16string path = instanceKeyPath(layout.name());
    if (key.open(path) != 0) return 0;  // not registered: nothing to keep in step
    const std::u16string nodesPath = path + u"\\NODES";
    int rc = zqwin::deleteKey(nodesPath);
    if (rc && rc != zqwin::kErrorFileNotFound) return rc;
    if (nodes.size() < 2) return 0;
    for (int node : nodes) {
        zqwin::RegistryKey nodeKey;
        const std::string number = std::to_string(node);
        if ((rc = nodeKey.create(nodesPath + u"\\" + std::u16string(number.begin(), number.end())))) return rc;
    }
    return 0;
}

int registerNodesOfFile(const std::string& nodesCfg, const std::vector<int>& nodes) {
    const size_t slash = nodesCfg.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return 0;
    const std::string folder = nodesCfg.substr(0, slash);
    const size_t parent = folder.find_last_of('/');
    if (parent == std::string::npos) return 0;
    std::optional<InstanceLayout> layout =
        InstanceLayout::make(parent ? folder.substr(0, parent) : "/", folder.substr(parent + 1));
    if (!layout || layout->nodesCfg() != nodesCfg) return 0;  // not an instance's node file
    return registerNodes(*layout, nodes);
}

int setAdminServer(std::string_view instance) {
    zqwin::RegistryKey key;
    if (int rc = key.create(kGlobalProfileKey)) return rc;
    return setText(key, kAdminServerValue, std::string(instance.begin(), instance.end()));
}

}  // namespace kvt::inst
