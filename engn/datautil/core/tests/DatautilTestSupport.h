// Shared support of the core area's tests: the diagnostic log in a folder
// of the test's own, and the calling thread's static data.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "sqloedu.h"
#include "sqlt.h"

namespace datautiltest {

// Sends the diagnostic log to a folder of its own for the object's life
// and reads its entries back: each entry's header line and its body (the
// body lines without their two-blank indent, joined by '\n').
class DiagCapture {
public:
    struct Entry {
        std::string header;
        std::string body;
    };
    DiagCapture() {
        sqltSetDiagPath(folder_.path().c_str());
        sqltSetDiagLevel(SQLT_LEVEL_INFO);
    }
    ~DiagCapture() {
        sqltSetDiagPath(nullptr);
        sqltSetDiagLevel(SQLT_LEVEL_WARNING);
    }
    std::vector<Entry> entries() const {
        std::ifstream in(folder_.file("kvtdiag.log"));
        std::vector<Entry> out;
        std::string line;
        bool inBody = false;
        while (std::getline(in, line)) {
            if (line.empty()) {
                inBody = false;
                continue;
            }
            if (!inBody) {
                out.push_back({line, ""});
                inBody = true;
                continue;
            }
            std::string text = line.rfind("  ", 0) == 0 ? line.substr(2) : line;
            Entry& e = out.back();
            e.body += (e.body.empty() ? "" : "\n") + text;
        }
        return out;
    }
    // The entries whose header names the function number.
    std::vector<Entry> ofFunction(int function) const {
        std::vector<Entry> out;
        const std::string key = "FUNCTION:" + std::to_string(function) + " ";
        for (Entry& e : entries())
            if (e.header.find(key) != std::string::npos) out.push_back(e);
        return out;
    }
    std::string all() const { return folder_.read("kvtdiag.log"); }
    const zqtest::ScratchFolder& folder() const { return folder_; }

private:
    zqtest::ScratchFolder folder_{"datautildiag"};
};

// Gives the calling thread static data for the object's life.
class ThreadStaticData {
public:
    ThreadStaticData() {
        uint32_t id = 0;
        adopted_ = kvtEduAdoptThread("datautiltest", &id) == 0;
    }
    ~ThreadStaticData() {
        if (adopted_) (void)kvtEduReleaseThread();
    }
    SQLO_STATIC_DATA* get() const { return sqlo_get_static_data(); }

private:
    bool adopted_ = false;
};

}  // namespace datautiltest

#include <cstring>

#include "sqleagent.h"

namespace datautiltest {

// A database agent block with only what the file-name routines read: the
// database's folder and the instance's partitioned flag.
class FakeAgent {
public:
    explicit FakeAgent(const std::string& databaseFolder, bool partitioned = false) {
        std::snprintf(db_.path, sizeof db_.path, "%s", databaseFolder.c_str());
        instance_.partitioned = partitioned ? 1 : 0;
        agent_.database = &db_;
        agent_.instance = &instance_;
    }
    sqle_agent_privatecb* get() { return &agent_; }
    sqle_dbcb& database() { return db_; }

private:
    sqle_dbcb db_{};
    sqle_instancecb instance_{};
    sqle_agent_privatecb agent_{};
};

}  // namespace datautiltest
