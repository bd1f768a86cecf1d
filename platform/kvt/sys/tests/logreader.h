// Test support: the diagnostic log read back into entries, and a fixture
// that points the process's diagnostic folder at a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "sqlt.h"

namespace kvttest {

struct DiagEntry {
    std::string header;
    int node = -1, component = -1, function = -1, probe = -1, level = -1;
    long pid = 0;
    std::string body;  // the body lines without their indent, each ended by '\n'
};

// Splits a log into its entries; false when something in it is no whole
// entry (a header that does not parse, a body line without its indent, an
// entry without its closing empty line).
inline bool readEntries(const std::string& text, std::vector<DiagEntry>& entries) {
    static const std::regex header(
        R"(^\d{4}-\d\d-\d\d-\d\d\.\d\d\.\d\d\.\d{6} PID:(\d+) TID:\d+ INSTANCE:\S+ NODE:(\d{3}) )"
        R"(COMPONENT:(\d+) FUNCTION:(\d+) PROBE:(\d+) LEVEL:(\d) (Severe|Error|Warning|Info)$)");
    std::istringstream in(text);
    std::string line;
    DiagEntry* open = nullptr;
    while (std::getline(in, line)) {
        if (open == nullptr) {
            std::smatch m;
            if (!std::regex_match(line, m, header)) return false;
            entries.push_back({line, std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]),
                               std::stoi(m[6]), std::stol(m[1]), ""});
            open = &entries.back();
        } else if (line.empty()) {
            open = nullptr;
        } else if (line.rfind("  ", 0) == 0) {
            open->body += line.substr(2) + "\n";
        } else {
            return false;
        }
    }
    return open == nullptr && in.eof();
}

// A scratch diagnostic folder for the test, the level at its default; both
// are set back afterwards.
class DiagFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        sqltSetDiagPath(folder_.path().c_str());
        sqltSetDiagLevel(SQLT_LEVEL_WARNING);
    }
    void TearDown() override {
        sqltSetDiagPath(nullptr);
        sqltSetDiagLevel(SQLT_LEVEL_WARNING);
    }

    std::vector<DiagEntry> entries() {
        std::vector<DiagEntry> read;
        EXPECT_TRUE(readEntries(folder_.read("kvtdiag.log"), read)) << folder_.read("kvtdiag.log");
        return read;
    }

    zqtest::ScratchFolder folder_{"kvtdiag"};
};

}  // namespace kvttest
