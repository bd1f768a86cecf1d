/*
 * Reads a block of raw bytes as a configuration and checks both outcomes: a refusal must leave the
 * target alone, an acceptance must survive a round trip as bytes and as text. Few random inputs
 * would carry a matching CRC, so the input can ask for seal, which makes the header and CRC right
 * and leaves the values random. The sealing has to come before the read.
 */
#include "configblockcheck.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "cfgfile.h"

using kvt::inst::ConfigBlock;
using kvt::inst::ConfigScope;
using kvt::inst::kConfigCrcOffset;
using kvt::inst::kConfigSize;

namespace {

// The header and CRC of a block of the scope over the input's values.
void seal(ConfigScope scope, std::vector<std::uint8_t>& block) {
    const std::array<std::uint8_t, kConfigSize> defaults = ConfigBlock(scope).bytes();
    std::memcpy(block.data(), defaults.data(), kvt::inst::kConfigHeaderSize);
    // Computed after the header is copied, because the CRC covers it along with the values up to
    // its own offset.
    const auto crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), block.data(), kConfigCrcOffset));
    // Stored with the lowest byte first: 0x11223344 becomes 44 33 22 11.
    for (int i = 0; i < 4; ++i) block[kConfigCrcOffset + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

std::string checkAccepted(ConfigScope scope, const std::vector<std::uint8_t>& input, const ConfigBlock& block) {
    const std::array<std::uint8_t, kConfigSize> bytes = block.bytes();
    if (!std::equal(bytes.begin(), bytes.end(), input.begin())) return "the block writes other bytes than it read";
    for (const kvt::inst::ParamInfo* info : kvt::inst::paramsOf(scope)) {
        if (info->access == kvt::inst::ParamAccess::WRITEONLY) continue;
        // At least 8 bytes, so a parameter of size 0 still gets a real buffer.
        std::vector<std::uint8_t> binary(std::max<std::size_t>(info->size, 8));
        if (block.getBinary(info->token, binary.data(), info->size) != 0)
            return std::string("the binary value of ") + info->name + " cannot be read";
    }
    ConfigBlock again(scope);
    if (again.setAll(block.values(), true) != 0) return "a value read cannot be set back";
    // Compares the values as text, not the bytes; those were compared with the input above.
    if (again.values() != block.values()) return "a value set back reads differently";
    return "";
}

}  // namespace

ConfigBlockCheck checkConfigBlockInput(const std::uint8_t* data, std::size_t size) {
    ConfigBlockCheck check;
    if (size < 1) return check;
    const ConfigScope scope = (data[0] & 1) ? ConfigScope::Database : ConfigScope::DatabaseManager;
    std::vector<std::uint8_t> input(kConfigSize, 0);
    std::copy_n(data + 1, std::min(size - 1, kConfigSize), input.begin());
    if (data[0] & 2) seal(scope, input);
    ConfigBlock block(scope);
    // Taken before the read, as the same object receives the result.
    const std::array<std::uint8_t, kConfigSize> before = block.bytes();
    check.accepted = ConfigBlock::fromBytes(scope, input.data(), input.size(), block) == 0;
    if (!check.accepted)
        check.failure = block.bytes() == before ? "" : "a refused block changed the one read into";
    else
        check.failure = checkAccepted(scope, input, block);
    return check;
}
