#include "Protocol.h"

#include <cstring>

#include "kvtnumbers.h"

namespace kvt::comm {

namespace {
constexpr char kDriverModule[] = "tcpproto.dll";
constexpr char kDriverEntry[] = "sqlcctcpinit";
}  // namespace

Protocol::Protocol(const char* folder) {
    std::memcpy(module_.name, kDriverModule, sizeof kDriverModule);
    result_ = sqloLoadModule(&module_, folder, SQLO_MODULE_DEFAULT);
    if (result_ != 0) return;
    void* address = nullptr;
    result_ = sqloResolveAddress(0, &module_, kDriverEntry, &address);
    if (result_ == 0) init_ = reinterpret_cast<SQLCC_INIT_FN>(address);
}

Protocol::Protocol(SQLCC_INIT_FN init) : init_(init), result_(init ? 0 : SQLO_CALL_FAILED) {}

Protocol::~Protocol() {
    if (module_.handle) sqloUnloadModule(&module_);
}

void* Protocol::entry(const char* name) const {
    if (!module_.handle) return nullptr;
    void* address = nullptr;
    SQLO_MODULE copy = module_;
    return sqloResolveAddress(0, &copy, name, &address) == 0 ? address : nullptr;
}

}  // namespace kvt::comm
