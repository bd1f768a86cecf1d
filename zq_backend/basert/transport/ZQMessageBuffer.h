// ZQMessageBuffer: one received message as the transport delivered it, its
// bytes (UTF-16 units in host order, no terminator) and their number. The
// buffer owns the bytes: allocated with new[], freed with the buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class ZQMessageBuffer {
public:
    // A buffer of length bytes, not cleared.
    explicit ZQMessageBuffer(std::uint32_t length) : data(new unsigned char[length]), length(length) {}
    // Takes over bytes allocated with new[].
    ZQMessageBuffer(unsigned char* bytes, std::uint32_t length) : data(bytes), length(length) {}
    ~ZQMessageBuffer() { delete[] data; }
    ZQMessageBuffer(const ZQMessageBuffer&) = delete;
    ZQMessageBuffer& operator=(const ZQMessageBuffer&) = delete;

    // Whether the text begins with prefix; never reads past the length.
    bool startsWith(std::u16string_view prefix) const {
        return length / 2 >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size() * 2) == 0;
    }
    // The whole text (an odd last byte is left out).
    std::u16string text() const {
        std::u16string t(length / 2, u'\0');
        std::memcpy(t.data(), data, t.size() * 2);
        return t;
    }

    unsigned char* data;
    std::uint32_t length;
    // The sender's dotted IPv4 address; empty when not known.
    std::string peer;
};
