// The owned text. A text that cannot get memory of its own points at the
// shared empty text, which is never freed, so that it is never null.
#include <cstring>

#include "cfglist.h"
#include "kvtexport.h"

namespace {

char g_emptyText[1] = {'\0'};

// A copy of `text` from the library's allocator; null when memory runs out.
char* copyOf(const char* text, size_t length) {
    auto* copy = static_cast<char*>(cfgAllocate(length + 1));
    if (!copy) return nullptr;
    if (length) std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void freeText(char* text) {
    if (text != g_emptyText) cfgFree(text);
}

}  // namespace

KVT_EXPORT cfgString::cfgString() : m_text(g_emptyText), m_length(0) { assign(""); }

KVT_EXPORT cfgString::cfgString(const char* text) : m_text(g_emptyText), m_length(0) { assign(text); }

KVT_EXPORT cfgString::cfgString(const cfgString& other) : m_text(g_emptyText), m_length(0) { assign(other.m_text); }

KVT_EXPORT cfgString::~cfgString() { freeText(m_text); }

KVT_EXPORT cfgString& cfgString::operator=(const cfgString& other) {
    if (this != &other) assign(other.m_text);
    return *this;
}

KVT_EXPORT cfgString& cfgString::operator=(const char* text) {
    assign(text);
    return *this;
}

KVT_EXPORT bool cfgString::assign(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    char* copy = copyOf(text, length);
    if (!copy) return false;
    freeText(m_text);
    m_text = copy;
    m_length = static_cast<int32_t>(length);
    return true;
}
