#include "resultfile.h"

#include <cstdio>

#include "kvtchannel.h"
#include "safewriter.h"

namespace kvtpeers {

namespace {

constexpr int32_t kNoSqlca = -1;
constexpr uint32_t kResultFileMode = 0600;

void putI32(unsigned char* at, int32_t value) {
    const auto word = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(word >> (8 * i));
}

}  // namespace

std::string resultFilePath(const kvt::inst::InstanceLayout& layout, const std::string& command, int pid) {
    char name[64];
    std::snprintf(name, sizeof name, "/%s.%x", command.c_str(), static_cast<unsigned>(pid));
    return layout.tmpFolder() + name;
}

int32_t writeResultFile(const std::string& path, const struct sqlca* ca) {
    unsigned char bytes[4 + KVT_SQLCA_SIZE];
    putI32(bytes, ca ? 0 : kNoSqlca);
    if (ca) kvtSqlcaToBytes(ca, bytes + 4);
    return kvtSafeWrite(path.c_str(), bytes, ca ? sizeof bytes : 4, kResultFileMode);
}

}  // namespace kvtpeers
