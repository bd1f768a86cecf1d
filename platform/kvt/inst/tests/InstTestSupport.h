// Test support of kvt_inst: a temporary instance root named by
// $KVT_INSTROOT and $KVTINSTANCE for the test's life, and a child process
// that runs a function and ends with its result.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>

#include "ScratchFolder.h"
#include "forkedchildren.h"
#include "kvtfault.h"
#include "sqloenv.h"

namespace kvtinsttest {

class InstanceRoot {
public:
    explicit InstanceRoot(const std::string& instance = "kvtinst") {
        setenv("KVT_INSTROOT", m_root.path().c_str(), 1);
        setenv("KVTINSTANCE", instance.c_str(), 1);
        sqlo_force_refresh_env();
    }
    ~InstanceRoot() {
        unsetenv("KVT_INSTROOT");
        unsetenv("KVTINSTANCE");
        sqlo_force_refresh_env();
        kvtFaultReset();
    }
    std::string path() const { return m_root.path().string(); }
    const zqtest::ScratchFolder& folder() const { return m_root; }

private:
    zqtest::ScratchFolder m_root{"kvtinst"};
};

// Runs `body` in a child process; answers its exit status (its result
// when it returns, KVT_KILLPOINT_STATUS when a kill point ended it), or -1.
using zqtest::inChild;

}  // namespace kvtinsttest
