// Test support of the history tests: entries built from plain values, and
// a history file read back whole.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "sqluhist.h"

namespace historytest {

// The values of one entry, and an SQLUH_ENTRY over them.
struct Values {
    // Tests fill this with designated initializers, which C++ wants in declaration order, so
    // moving a member breaks their build.
    char operation = 'B', object = 'D', operationType = 'F', status = 0, deviceType = 'K';
    // The default key is a 14-digit time stamp followed by a three-digit number.
    std::string objectPart = "20260102030405001", endTime{}, firstLog{}, lastLog{}, identifier{};
    std::string qualifier{}, tableName{}, location{}, comment = "KVT", command{};
    std::vector<std::string> tablespaces{};
    bool failed = false;  // carries an error sqlca
};

// Keeps the values and the engine structures that point into them in one object, so a test can
// pass get() as long as the object lives.
class Entry {
public:
    explicit Entry(const Values& v) : v_(v) {
        for (std::string* s : {&v_.objectPart, &v_.endTime, &v_.firstLog, &v_.lastLog, &v_.identifier, &v_.qualifier,
                               &v_.tableName, &v_.location, &v_.comment, &v_.command})
            s->push_back(0);
        text(data_.objectPart, v_.objectPart);
        text(data_.endTime, v_.endTime);
        text(data_.firstLog, v_.firstLog);
        text(data_.lastLog, v_.lastLog);
        text(data_.identifier, v_.identifier);
        text(data_.tableQualifier, v_.qualifier);
        text(data_.tableName, v_.tableName);
        text(data_.location, v_.location);
        text(data_.comment, v_.comment);
        text(data_.commandText, v_.command);
        for (std::string& name : v_.tablespaces) name.push_back(0);
        for (std::string& name : v_.tablespaces) ts_.push_back({name.data(), uint32_t(name.size()), 0});
        // Taken after the last push_back, since a growing vector would move its elements away from
        // this pointer.
        data_.tablespaces = ts_.data();
        data_.tablespaceCapacity = data_.tablespaceCount = uint32_t(ts_.size());
        data_.operation = v.operation;
        data_.object = v.object;
        data_.operationType = v.operationType;
        data_.status = v.status;
        data_.deviceType = v.deviceType;
        // Otherwise errorSqlca stays null. The name fields have a fixed width of eight characters
        // without terminator, and the warnings are blanks rather than zeros.
        if (v.failed) {
            std::memcpy(ca_.sqlcaid, "SQLCA   ", 8);
            ca_.sqlcabc = 136;
            ca_.sqlcode = -2161;
            std::memcpy(ca_.sqlerrp, "SQLUBACB", 8);
            std::memset(ca_.sqlwarn, ' ', 11);
            std::memcpy(ca_.sqlstate, "58004", 5);
            data_.errorSqlca = &ca_;
        }
        entry_.data = &data_;
    }
    // A copy would keep pointers into the strings of the original.
    Entry(const Entry&) = delete;
    SQLUH_ENTRY* get() { return &entry_; }

private:
    static void text(SQLUH_TEXT& t, std::string& s) { t = {s.data(), uint32_t(s.size()), 0}; }
    Values v_;
    std::vector<SQLUH_TEXT> ts_;
    sqlca ca_{};
    SQLUH_ENTRY_DATA data_{};
    SQLUH_ENTRY entry_{};
};

// An entry as read back.
struct Read {
    // Either 0 or the truncation code, since any other result ends the reading and adds no
    // element.
    int rc = 0;
    uint32_t size = 0, sequence = 0, tablespaceCount = 0, commandLength = 0;
    char operation = 0, status = 0, deviceType = 0, object = 0, operationType = 0;
    std::string objectPart, location, comment, qualifier, tableName, command, endTime, firstLog, lastLog;
    std::vector<std::string> tablespaces;
};

// Reads the entries of an open file from the first one, with room for
// `room` table spaces.
inline std::vector<Read> readEntries(SQLO_FHANDLE file, uint32_t room = 16, int* endRc = nullptr) {
    std::vector<Read> out;
    SQLUH_ENTRY_DATA* data = nullptr;
    EXPECT_EQ(sqluhAllocEntryData(&data, nullptr, room, 1, 70000), 0);
    SQLUH_READ_BUFFER buffer{};
    EXPECT_EQ(sqluhRewind(file), 0);
    for (;;) {
        SQLUH_ENTRY entry{};
        // The same data record serves every turn, so its texts are copied into strings before the
        // next read overwrites them.
        entry.data = data;
        uint32_t flags = 0;
        const int rc = sqluhReadEntry(file, &entry, &buffer, nullptr, nullptr, nullptr, nullptr, &flags);
        // A truncated entry is kept. Any other nonzero result ends the loop, the normal end as
        // well as an error, and endRc is how a caller tells them apart.
        if (rc != 0 && rc != SQLUH_RC_TS_TRUNCATED) {
            if (endRc) *endRc = rc;
            break;
        }
        Read r;
        r.rc = rc;
        r.size = entry.size;
        r.sequence = data->eid.sequence;
        r.tablespaceCount = data->tablespaceCount;
        r.commandLength = entry.commandLength;
        r.operation = data->operation;
        r.status = data->status;
        r.deviceType = data->deviceType;
        r.object = data->object;
        r.operationType = data->operationType;
        r.firstLog = data->firstLog.buffer;
        r.lastLog = data->lastLog.buffer;
        r.objectPart = data->objectPart.buffer;
        r.location = data->location.buffer;
        r.comment = data->comment.buffer;
        r.qualifier = data->tableQualifier.buffer;
        r.tableName = data->tableName.buffer;
        r.command = data->commandText.buffer;
        r.endTime = data->endTime.buffer;
        // After a truncation the count exceeds the names stored: with room for 2 and a count of 3,
        // two are read.
        for (uint32_t i = 0; i < std::min(room, data->tablespaceCount); ++i)
            r.tablespaces.push_back(data->tablespaces[i].buffer);
        out.push_back(r);
    }
    sqluhFreeReadBuffer(&buffer);
    sqluhFreeEntryData(&data);
    return out;
}

// The entries of the history file of a folder, read without its lock.
inline std::vector<Read> entriesOfFile(const std::string& path, int* endRc = nullptr) {
    SQLO_FHANDLE file = -1;
    // A file that cannot be opened gives an empty list and leaves endRc untouched, so an empty
    // result alone does not prove that the file exists.
    if (sqloopenp(path.c_str(), SQLO_OPEN_READ, 0, &file) != 0) return {};
    auto entries = readEntries(file, 16, endRc);
    (void)sqloclose(file);
    return entries;
}

inline SQLUH_FILE_HEADER headerOfFile(const std::string& path, int* rc = nullptr) {
    SQLUH_FILE_HEADER header{};
    SQLO_FHANDLE file = -1;
    // Holds the open's result or else the header read's. If the open fails, the returned header is
    // all zero, and rc is the way to notice it.
    int result = sqloopenp(path.c_str(), SQLO_OPEN_READ, 0, &file);
    if (result == 0) {
        result = sqluhReadHeader(file, &header);
        (void)sqloclose(file);
    }
    if (rc) *rc = result;
    return header;
}

inline std::string bytesOf(const std::string& path) {
    // A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // a caller goes on. Old content is dropped.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace historytest
