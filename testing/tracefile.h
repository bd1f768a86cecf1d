// Test support (header-only): the data records of the engine platform's
// trace files ("kvttrace.<pid>.trc" in a diagnostic folder, one line a
// record: time, thread, function id, probe name, kind and details, as
// sqlt.h writes them). tracedData gives the traced bytes (hex) of every data
// record of one function id in the folder's trace files, in file order;
// tracedDiagnostics traces the data records of one component into a folder
// of its own for the life of the object (the process's diagnostic folder
// and the component's trace word put back after).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sqlt.h"

namespace zqtest {

inline std::vector<std::string> tracedData(const std::string& folder, uint32_t functionId) {
    char id[16];
    std::snprintf(id, sizeof id, " 0x%08X ", functionId);
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = f.path().filename().string();
        if (name.rfind("kvttrace.", 0) != 0 || f.path().extension() != ".trc") continue;
        std::ifstream in(f.path());
        for (std::string line; std::getline(in, line);) {
            if (line.find(id) == std::string::npos) continue;
            const size_t data = line.find(" data probe:");
            const size_t bytes = data == std::string::npos ? data : line.find("] ", data);
            if (bytes != std::string::npos) out.push_back(line.substr(bytes + 2));
        }
    }
    return out;
}

class TracedDiagnostics {
public:
    TracedDiagnostics(const std::string& folder, int component) : component_(component) {
        char saved[SQLT_DIAG_PATH_SIZE] = {};
        hadFolder_ = sqltGetDiagPath(saved, 1) == 0;
        saved_ = saved;
        std::filesystem::create_directories(folder);
        sqltSetDiagPath(folder.c_str());
        word_ = g_sqltCompTraceFlags[component];
        sqltSetTraceFlags(component, word_ | SQLT_TRACE_DATA);
    }
    ~TracedDiagnostics() {
        sqltSetTraceFlags(component_, word_);
        sqltSetDiagPath(hadFolder_ ? saved_.c_str() : nullptr);
    }
    TracedDiagnostics(const TracedDiagnostics&) = delete;
    TracedDiagnostics& operator=(const TracedDiagnostics&) = delete;

private:
    int component_;
    uint32_t word_ = 0;
    bool hadFolder_ = false;
    std::string saved_;
};

}  // namespace zqtest
