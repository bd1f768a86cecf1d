// The communication layer's harness (libkvtapp.so): a protocol driver as
// the layer holds one. The TCP/IP driver is the library "tcpproto.dll"
// (libtcpproto.so), loaded through the engine's loader, whose entry
// sqlcctcpinit fills each connection's function table.
#pragma once

#include <string>

#include "kvtexport.h"
#include "sqlcc.h"
#include "sqlomod.h"

namespace kvt::comm {

class KVT_EXPORT Protocol {
public:
    // Loads the driver from `folder` (null or empty: the loader's own
    // search: the install's lib folder, then the system's library path).
    explicit Protocol(const char* folder = nullptr);
    // A driver entry at hand (a copy of the driver linked into the caller).
    explicit Protocol(SQLCC_INIT_FN init);
    ~Protocol();
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;

    // 0, or the loader's code when the driver or its entry cannot be had.
    int loadResult() const { return result_; }
    SQLCC_INIT_FN init() const { return init_; }
    // Another export of the loaded driver (null when none or not loaded).
    void* entry(const char* name) const;

private:
    SQLO_MODULE module_{};
    SQLCC_INIT_FN init_ = nullptr;
    int result_ = 0;
};

}  // namespace kvt::comm
