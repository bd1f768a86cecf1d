// Test support of QMDApp.launch's tests: the program they start
// (launchprobe.cpp, built beside the test programs) and the report it writes.
#pragma once

#include <filesystem>
#include <string>

#include "ScratchFolder.h"

namespace qmdjnitest {

// The launch probe beside this test program.
inline std::string launchProbe() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "qmdjni_launchprobe").string();
}

// A scratch folder for the probe's report, and the command line that
// starts the probe with the options after its --report.
struct LaunchRun {
    zqtest::ScratchFolder folder{"qmdjnilaunch"};
    std::string report = folder.file("report");
    std::string line(const std::string& options) const {
        return "\"" + launchProbe() + "\" --report \"" + report + "\" " + options;
    }
    std::string reported() const { return folder.read("report"); }
};

}  // namespace qmdjnitest
