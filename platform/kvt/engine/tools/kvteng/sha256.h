// SHA-256 of a byte stream, for kvteng checksum: the digest of each file a
// restore must give back unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvt::tools {

class Sha256 {
public:
    Sha256();
    void update(const void* data, size_t length);
    // The digest as 64 lower-case hexadecimal digits; the object is spent.
    std::string hex();

private:
    void block(const uint8_t* p);
    std::array<uint32_t, 8> h_;
    std::array<uint8_t, 64> buffer_{};
    size_t used_ = 0;
    uint64_t bits_ = 0;
};

}  // namespace kvt::tools
