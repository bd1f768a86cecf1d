#include "tablespacerecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "sqle.h"

namespace kvt::app {

namespace {

// The record's fields (sqletsdesc of sqle.h), read one by one: the caller's
// record need not be aligned.
constexpr size_t kEyeCatcher = offsetof(sqletsdesc, sqltsdid);
constexpr size_t kExtentSize = offsetof(sqletsdesc, sqlextnt);
constexpr size_t kPrefetchSize = offsetof(sqletsdesc, sqlprftc);
constexpr size_t kOverhead = offsetof(sqletsdesc, sqlpovhd);
constexpr size_t kTransferRate = offsetof(sqletsdesc, sqltrfrt);
constexpr size_t kType = offsetof(sqletsdesc, sqltstyp);
constexpr size_t kCount = offsetof(sqletsdesc, sqltsccnt);
constexpr size_t kHead = offsetof(sqletsdesc, containr);
// A container's fields (sqletscdesc).
constexpr size_t kContainerSize = sizeof(sqletscdesc);
constexpr size_t kContainerType = offsetof(sqletscdesc, sqlctype);
constexpr size_t kContainerPages = offsetof(sqletscdesc, sqlcsize);
constexpr size_t kContainerName = offsetof(sqletscdesc, sqlcontr);
constexpr size_t kNameBytes = sizeof(sqletscdesc::sqlcontr);

template <class T>
T field(const unsigned char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::string literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

}  // namespace

Outcome tableSpaceStatement(const void* record, const std::string& name, const std::string& kind,
                            const char* parameter, std::string& statement) {
    statement.clear();
    if (!record) return Outcome();
    const auto* d = static_cast<const unsigned char*>(record);
    if (std::memcmp(d + kEyeCatcher, SQLE_TSDESC_EYECATCHER, 8) != 0) return badParameter(parameter);
    const char type = static_cast<char>(d[kType]);
    const int16_t count = field<int16_t>(d + kCount);
    if ((type != 'S' && type != 'D') || count < 1 || count > kMaxDescriptorContainers) return badParameter(parameter);
    std::string containers;
    for (int i = 0; i < count; ++i) {
        const unsigned char* c = d + kHead + kContainerSize * static_cast<size_t>(i);
        const auto* text = reinterpret_cast<const char*>(c + kContainerName);
        const size_t length = strnlen(text, kNameBytes);
        if (length == 0 || length == kNameBytes) return badParameter(parameter);
        const char containerType = static_cast<char>(c[kContainerType]);
        std::string one;
        if (type == 'S' && containerType == 'P') one = literal(std::string(text, length));
        else if (type == 'D' && (containerType == 'F' || containerType == 'D'))
            one = std::string(containerType == 'F' ? "FILE " : "DEVICE ") + literal(std::string(text, length)) + " " +
                  std::to_string(field<int32_t>(c + kContainerPages));
        else return badParameter(parameter);
        containers += (i ? ", " : "") + one;
    }
    statement = "CREATE " + kind + " TABLESPACE " + name + " MANAGED BY " + (type == 'S' ? "SYSTEM" : "DATABASE") +
                " USING (" + containers + ")";
    // -1 (and -1.0) stand for "not given".
    if (const int32_t extent = field<int32_t>(d + kExtentSize); extent != -1) statement += " EXTENTSIZE " + std::to_string(extent);
    if (const int32_t prefetch = field<int32_t>(d + kPrefetchSize); prefetch != -1)
        statement += " PREFETCHSIZE " + std::to_string(prefetch);
    if (const double overhead = field<double>(d + kOverhead); overhead >= 0) statement += " OVERHEAD " + number(overhead);
    if (const double rate = field<double>(d + kTransferRate); rate >= 0) statement += " TRANSFERRATE " + number(rate);
    return Outcome();
}

}  // namespace kvt::app
