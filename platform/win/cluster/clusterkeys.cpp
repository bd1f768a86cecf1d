// The cluster registry keys: each key names its path below the registry's
// root; the registry stand-in keeps the tree.
#include <string>

#include "RegistryKey.h"
#include "clusterapi.h"

// The record behind an HKEY is just the full path, with no registry handle kept open, so each call
// opens the key afresh from the root.
struct ClusterKey {
    std::u16string path;
};

namespace {

constexpr char16_t kClusterKey[] = u"Cluster";

uint32_t openPath(std::u16string path, bool create, HKEY* result, uint32_t* disposition) {
    // Clearing the result first means that a failure further down leaves the caller with null.
    if (!result) return CLUSTER_ERROR_INVALID_HANDLE;
    *result = nullptr;
    zqwin::RegistryKey key;
    // Trying to open before creating is what lets the disposition tell an existing key from a new
    // one.
    const bool existed = key.open(path) == 0;
    if (!existed) {
        if (!create) return zqwin::kErrorFileNotFound;
        if (const int error = key.create(path); error != 0) return static_cast<uint32_t>(error);
    }
    if (disposition) *disposition = existed ? CLUSTER_REG_OPENED_EXISTING_KEY : CLUSTER_REG_CREATED_NEW_KEY;
    *result = new ClusterKey{std::move(path)};
    return CLUSTER_ERROR_SUCCESS;
}

}  // namespace

extern "C" uint32_t ClusterRegOpenClusterKey(HKEY* key) { return openPath(kClusterKey, true, key, nullptr); }

extern "C" uint32_t ClusterRegCreateKey(HKEY parent, const char16_t* subKey, uint32_t, uint32_t, void*, HKEY* result,
                                        uint32_t* disposition) {
    if (!parent || !subKey) return CLUSTER_ERROR_INVALID_HANDLE;
    // The parent "Cluster" and the sub-key "Resources\INST-1" give "Cluster\Resources\INST-1".
    return openPath(parent->path + u"\\" + subKey, true, result, disposition);
}

extern "C" uint32_t ClusterRegOpenKey(HKEY parent, const char16_t* subKey, uint32_t, HKEY* result) {
    if (!parent || !subKey) return CLUSTER_ERROR_INVALID_HANDLE;
    return openPath(parent->path + u"\\" + subKey, false, result, nullptr);
}

extern "C" uint32_t ClusterRegCloseKey(HKEY key) {
    if (!key) return CLUSTER_ERROR_INVALID_HANDLE;
    // Frees the record only; the key stays in the registry. Sub-keys hold their own full path, so
    // a parent may be closed before them.
    delete key;
    return CLUSTER_ERROR_SUCCESS;
}
