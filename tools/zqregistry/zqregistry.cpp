// zqregistry: writes a text value into the registry stand-in, as the
// product's installation would; scripts/run uses it for the values that the
// set-up reads and nothing else writes (the current-version key's
// "Install Path", which the migration's full upgrade needs).
//
//   zqregistry set <key path> <value name> <text>
//
// The key path is backslash-separated below the local machine's root
// (ZQ_REGISTRY_ROOT); the key and those above it are made when missing, the
// value (REG_SZ) replaced. Ends with the statuses of exitstatus.h; a
// failure's last line on standard error carries the system's error number.
#include <cstdio>
#include <cstring>
#include <string>

#include "RegistryKey.h"
#include "exitstatus.h"
#include "utf8.h"
#include "zqcodes.h"

namespace {

[[noreturn]] void usage() {
    std::fputs("Usage:\n  zqregistry set <key path> <value name> <text>\n", stderr);
    exitWithCode(zqcode::kUsage);
}

// The text as the registry holds a REG_SZ value: UTF-16 units, little-endian,
// with the terminating zero unit.
std::string stringValue(const char* text) {
    std::string bytes;
    for (char16_t unit : rw::utf8ToUtf16(text) + u'\0') {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::strcmp(argv[1], "set") != 0) usage();
    zqwin::RegistryKey key;
    if (int err = key.create(rw::utf8ToUtf16(argv[2]))) {
        std::fprintf(stderr, "zqregistry: the key %s could not be made: error %d\n", argv[2], err);
        exitWithCode(zqcode::kRegistryKey);
    }
    const std::string value = stringValue(argv[4]);
    if (int err = key.setValue(rw::utf8ToUtf16(argv[3]), zqwin::RegType::String, value.data(), value.size())) {
        std::fprintf(stderr, "zqregistry: the value %s could not be written: error %d\n", argv[3], err);
        exitWithCode(zqcode::kRegistryWrite);
    }
    return 0;
}
