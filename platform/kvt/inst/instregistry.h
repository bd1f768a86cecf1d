// The instances' registration in the registry (HKEY_LOCAL_MACHINE, the
// registry stand-in's root), which the management provider reads:
//
//   SOFTWARE\JQZ\KVT\PROFILES\<INST>            KVTINSTPROF = the instance root,
//                                               so KVTINSTPROF\<inst> is its folder
//   SOFTWARE\JQZ\KVT\PROFILES\<INST>\NODES\<n>  one key per node line, only for
//                                               an instance of several lines
//   SOFTWARE\JQZ\KVT\GLOBAL_PROFILE             KVTADMINSERVER = the administration
//                                               server's instance
//
// createInstance registers, removeInstance unregisters, and writeKvtnodes
// keeps NODES in step with the node file of a registered instance. Every
// call answers 0 or the registry's error number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "instlayout.h"

namespace kvt::inst {

inline constexpr const char16_t* kProfilesKey = u"SOFTWARE\\JQZ\\KVT\\PROFILES";
inline constexpr const char16_t* kGlobalProfileKey = u"SOFTWARE\\JQZ\\KVT\\GLOBAL_PROFILE";
inline constexpr const char16_t* kProfileValue = u"KVTINSTPROF";
inline constexpr const char16_t* kAdminServerValue = u"KVTADMINSERVER";

// The instance's key path (the name upper-cased).
std::u16string instanceKeyPath(std::string_view instance);

int registerInstance(const InstanceLayout& layout);
int unregisterInstance(const InstanceLayout& layout);
// Makes NODES hold one key per node number when there are several, none
// when there is one; an instance that is not registered is left alone.
int registerNodes(const InstanceLayout& layout, const std::vector<int>& nodes);
// The same for the instance whose node file is at `nodesCfg`
// (<root>/<inst>/kvtnodes.cfg).
int registerNodesOfFile(const std::string& nodesCfg, const std::vector<int>& nodes);
// Names (or, with an empty name, clears) the administration server's instance.
int setAdminServer(std::string_view instance);

}  // namespace kvt::inst
