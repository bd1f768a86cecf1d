// The entries of a database's recovery history as the tests compare them:
// each entry of one operation as its object part and "location|comment|type".
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "sqluhist.h"

namespace readtest {

inline std::vector<std::pair<std::string, std::string>> historyEntries(const std::string& folder, char operation) {
    std::vector<std::pair<std::string, std::string>> out;
    SQLUH_HANDLE* h = nullptr;
    // A file made new by the open (none yet) is answered 2160, still open.
    if (sqluhOpenFile(&h, folder.c_str(), 0) < 0 || !h) return out;
    char part[32], loc[256], end[32], first[32], last[32], id[32], q[140], n[140], comment[256], cmd[8];
    SQLUH_ENTRY_DATA data{};
    std::vector<SQLUH_TEXT> pools(16);
    std::vector<std::array<char, 20>> poolNames(16);
    for (size_t i = 0; i < pools.size(); ++i) pools[i] = {poolNames[i].data(), 20, 0};
    auto t = [](char* b, uint32_t size) { return SQLUH_TEXT{b, size, 0}; };
    data.objectPart = t(part, sizeof part);
    data.location = t(loc, sizeof loc);
    data.endTime = t(end, sizeof end);
    data.firstLog = t(first, sizeof first);
    data.lastLog = t(last, sizeof last);
    data.identifier = t(id, sizeof id);
    data.tableQualifier = t(q, sizeof q);
    data.tableName = t(n, sizeof n);
    data.comment = t(comment, sizeof comment);
    data.commandText = t(cmd, sizeof cmd);
    data.tablespaces = pools.data();
    data.tablespaceCapacity = uint32_t(pools.size());
    SQLUH_ENTRY entry{};
    entry.data = &data;
    SQLUH_READ_BUFFER buffer{};
    (void)sqluhRewind(h->file);
    SQLUH_FILE_HEADER header{};
    (void)sqluhReadHeader(h->file, &header);
    while (sqluhReadEntry(h->file, &entry, &buffer, nullptr, nullptr, nullptr, nullptr, nullptr) == 0)
        if (data.operation == operation) out.emplace_back(part, std::string(loc) + "|" + comment + "|" + data.operationType);
    sqluhFreeReadBuffer(&buffer);
    (void)sqluhCloseFile(&h);
    return out;
}

}  // namespace readtest
