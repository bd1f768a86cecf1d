// Test support: the records of a database's log as its reader takes them
// from the files (S%07u.LOG of 1000 pages each, the default LOGFILSIZ).
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "logpages.h"

namespace logtest {

inline kvt::log::ScanResult scanLog(const std::string& dbFolder, std::vector<kvt::log::Record>* records,
                                    uint64_t knownEnd = 0) {
    return kvt::log::scanRecords(
        0, knownEnd,
        [&](uint64_t n, uint8_t* page) {
            char name[32];
            std::snprintf(name, sizeof name, "/log/S%07u.LOG", uint32_t(n / 1000));
            std::ifstream in(dbFolder + name, std::ios::binary);
            in.seekg(std::streamoff((n % 1000) * 4096));
            return bool(in.read(reinterpret_cast<char*>(page), 4096));
        },
        [&](const kvt::log::Record& r) {
            records->push_back(r);
            return true;
        });
}

}  // namespace logtest
