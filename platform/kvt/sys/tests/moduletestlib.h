// Test support: a folder laid out as an install ($KVT_INSTALL_PATH with
// "lib" and "bin") holding copies of the test libraries, set as the
// process's install folder while it lives.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ScratchFolder.h"
#include "sqloenv.h"
#include "sqlomod.h"
#include "targetpaths.h"

namespace kvttest {

class TestInstall {
public:
    TestInstall() {
        namespace fs = std::filesystem;
        fs::create_directories(lib());
        fs::create_directories(bin());
        fs::copy_file(KVT_TEST_MODULE, lib() / "libTest.so");
        fs::copy_file(KVT_TEST_MODULE, bin() / "libtest.so");
        setenv("KVT_INSTALL_PATH", m_folder.path().c_str(), 1);
        sqlo_force_refresh_env();
    }
    ~TestInstall() {
        unsetenv("KVT_INSTALL_PATH");
        sqlo_force_refresh_env();
    }

    std::filesystem::path lib() const { return m_folder.path() / "lib"; }
    std::filesystem::path bin() const { return m_folder.path() / "bin"; }
    const std::filesystem::path& root() const { return m_folder.path(); }

private:
    zqtest::ScratchFolder m_folder{"kvtinstall"};
};

// A cleared module record with `name` at offset 8, as the callers write it.
inline SQLO_MODULE moduleNamed(const std::string& name) {
    SQLO_MODULE module{};
    std::snprintf(module.name, sizeof module.name, "%s", name.c_str());
    return module;
}

}  // namespace kvttest
