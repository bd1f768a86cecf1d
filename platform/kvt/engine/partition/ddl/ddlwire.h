// The bytes of the DDL that a database over several nodes carries between
// them (partrequests.def), pure: the engine, its tests and the fuzzer read
// them alike. A fetch's answer is a run of records {u64 sequence, u16
// length, authid, u32 length, statement, u16 length, ids}; a forwarded
// statement is {u16 length, authid, u32 length, statement}; ids are the
// decimal numbers of the catalog node's object ids, blank-separated.
// Every length is checked against what is left before anything is made of
// it; a reader answers false for bytes that do not hold exactly what they
// announce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::part {

inline constexpr size_t kMaxDdlAuthid = 128;
inline constexpr size_t kMaxDdlStatement = 2 * 1024 * 1024;
inline constexpr size_t kMaxDdlIds = 254;
inline constexpr size_t kMaxDdlIdCount = 64;

struct DdlRecord {
    int64_t sequence = 0;
    std::string authid;
    std::string statement;
    std::string ids;
};

void appendRecord(std::vector<uint8_t>& out, const DdlRecord& record);
bool readRecords(const uint8_t* bytes, size_t length, std::vector<DdlRecord>& records);

struct DdlForward {
    std::string authid;
    std::string statement;
};

std::vector<uint8_t> forwardBytes(const DdlForward& forward);
bool readForward(const uint8_t* bytes, size_t length, DdlForward& forward);

// The ids' text and back: at most kMaxDdlIdCount numbers 0 to 65535, each
// without a leading zero, one blank between them.
std::string idsText(const std::vector<int64_t>& ids);
bool readIds(std::string_view text, std::vector<int64_t>& ids);

}  // namespace kvt::part
