#include "profiletext.h"

#include <cstdio>
#include <cstring>

#include "sqlomem.h"

namespace cfga {

namespace {

constexpr size_t kFirstBlock = 4096;
constexpr const char* kLineEnd = "\r\n";

}  // namespace

ProfileText::~ProfileText() {
    if (m_data) (void)sqlofmblkEx(m_data);
}

bool ProfileText::reserve() {
    if (m_data) return true;
    void* block = nullptr;
    if (sqlogmblk(nullptr, kFirstBlock, 0, &block) != 0 || !block) return false;
    m_data = static_cast<char*>(block);
    m_capacity = kFirstBlock;
    return true;
}

void ProfileText::append(const char* text, size_t length) {
    if (m_failed) return;
    if (m_size + length > m_capacity) {
        size_t capacity = m_capacity ? m_capacity : kFirstBlock;
        while (capacity < m_size + length) capacity *= 2;
        void* block = m_data;
        const int rc = block ? sqloMemBlockReallocate(&block, capacity) : sqlogmblk(nullptr, capacity, 0, &block);
        if (rc != 0 || !block) {
            m_failed = true;
            return;
        }
        m_data = static_cast<char*>(block);
        m_capacity = capacity;
    }
    std::memcpy(m_data + m_size, text, length);
    m_size += length;
}

void ProfileText::append(const char* text) { append(text, std::strlen(text)); }

void ProfileText::header(const char* part1, const char* part2, const char* part3) {
    append(kLineEnd);
    append("[");
    append(part1);
    if (part2) {
        append(">");
        append(part2);
    }
    if (part2 && part3) {
        append(":");
        append(part3);
    }
    append("]");
    append(kLineEnd);
}

void ProfileText::entry(const char* key, const char* value) {
    append(key);
    append("=");
    append(value ? value : "");
    append(kLineEnd);
}

void ProfileText::entry(const char* key, int32_t value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    entry(key, digits);
}

void ProfileText::entryUnsigned16(const char* key, uint16_t value) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%hu", value);
    entry(key, digits);
}

void ProfileText::line(const char* text) {
    append(text);
    append(kLineEnd);
}

}  // namespace cfga
