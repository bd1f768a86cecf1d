// OSSHLibrary: a library loaded through the layer's loaded libraries.
#include <cstring>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "oss.h"

// Holds at most one library, loaded through the layer's module calls; a set handle marks it as
// loaded, refuses a second load and makes the destructor unload it.
KVT_EXPORT OSSHLibrary::OSSHLibrary() : m_module{} {}

KVT_EXPORT OSSHLibrary::~OSSHLibrary() {
    if (m_module.handle) (void)sqloUnloadModule(&m_module);
}

KVT_EXPORT int OSSHLibrary::load(const char* name, uint32_t flags) {
    if (!name || !*name || flags != 0 || m_module.handle) return SQLO_CALL_FAILED;
    size_t length = strnlen(name, SQLO_MODULE_NAME_SIZE);
    if (length == SQLO_MODULE_NAME_SIZE) return SQLO_PATH_NOT_VALID;  // never cut: another library's name
    // memcpy below copies no terminator; the zeros set here end the name.
    m_module = SQLO_MODULE{};
    std::memcpy(m_module.name, name, length);
    return sqloLoadModule(&m_module, nullptr, SQLO_MODULE_DEFAULT);
}

KVT_EXPORT int OSSHLibrary::unload() { return sqloUnloadModule(&m_module); }
