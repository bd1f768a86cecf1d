// The text of one section of a configuration profile, as the export writes
// it: 8-bit text, every line ending in CR LF, an empty line before the
// header, entries "key=value" with nothing quoted. The text grows in a
// block of the layer's memory service (4096 bytes at first), so a section
// of many variables or parameters never runs past its buffer; when memory
// runs out the text keeps what it had and `failed` tells it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cfga {

class ProfileText {
public:
    ProfileText() = default;
    ~ProfileText();
    ProfileText(const ProfileText&) = delete;
    ProfileText& operator=(const ProfileText&) = delete;

    // Takes the first block: false when the layer has none to give.
    bool reserve();

    // The empty line and the header "[part1]", "[part1>part2]" or
    // "[part1>part2:part3]" (a null part is left out with its mark).
    void header(const char* part1, const char* part2 = nullptr, const char* part3 = nullptr);
    void entry(const char* key, const char* value);
    void entry(const char* key, int32_t value);  // "%s=%d"
    void entryUnsigned16(const char* key, uint16_t value);  // "%s=%hu"
    void flag(const char* key, bool on) { entry(key, on ? "Yes" : "No"); }
    // Raw text (the comment line before the first section).
    void line(const char* text);

    const char* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool failed() const { return m_failed; }
    void clear() { m_size = 0; }

private:
    void append(const char* text, size_t length);
    void append(const char* text);

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    bool m_failed = false;
};

}  // namespace cfga
