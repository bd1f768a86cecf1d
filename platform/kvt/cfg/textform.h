// The text forms' reader and writer. One description of a class's fields,
// Form<T>::fields(io, record), serves both ways: the writer appends each
// field and its separator, the reader takes the next field and stores it
// only when it fits the record's field. A reader that fails once stays
// failed; the caller then drops what it read.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "cfgcodes.h"
#include "cfglist.h"

namespace kvt::cfg {

template <class T>
struct Form;  // specialised per class: template <class Io, class R> static void fields(Io&, R&)

class TextWriter {
public:
    static constexpr bool reading = false;

    explicit TextWriter(std::string& out) : m_out(out) {}
    bool ok() const { return m_ok; }

    template <size_t N>
    void text(const char (&field)[N]) {
        put(std::string_view(field, strnlen(field, N)));
    }
    void text(const cfgString& value) { put(std::string_view(value.text(), static_cast<size_t>(value.length()))); }
    void ch(char value) { put(value ? std::string_view(&value, 1) : std::string_view()); }
    template <class N>
        requires std::is_integral_v<N>
    void number(N value) {
        char digits[24];
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
        put(std::string_view(digits, static_cast<size_t>(end - digits)));
    }
    template <size_t N>
    void bytes(const uint8_t (&values)[N]) {
        for (uint8_t value : values) number(value);
    }

    // A list: its count, then each element.
    template <class T, class L>
    void list(L* const& list) {
        auto* walked = const_cast<cfgList<T>*>(static_cast<const cfgList<T>*>(list));
        if (!walked) {
            number(0);
            return;
        }
        walked->purge();
        number(walked->count);
        for (T* element = walked->first(); element; element = walked->next()) Form<T>::fields(*this, *element);
    }

private:
    void put(std::string_view value) {
        if (value.find(CFG_FIELD_SEPARATOR) != std::string_view::npos) m_ok = false;
        m_out.append(value);
        m_out.push_back(CFG_FIELD_SEPARATOR);
    }

    std::string& m_out;
    bool m_ok = true;
};

class TextReader {
public:
    static constexpr bool reading = true;

    // The text from `at` to `end`, or to its NUL when `end` is null.
    TextReader(const char* at, const char* end) : m_at(at), m_end(end ? end : at + std::strlen(at)) {}
    bool ok() const { return m_ok; }
    const char* position() const { return m_at; }
    void fail() { m_ok = false; }

    template <size_t N>
    void text(char (&field)[N]) {
        std::string_view value;
        if (!next(value) || value.size() >= N) return fail();
        std::memcpy(field, value.data(), value.size());
        std::memset(field + value.size(), 0, N - value.size());
    }
    void text(cfgString& value) {
        std::string_view field;
        if (!next(field)) return;
        if (!value.assign(std::string(field).c_str())) fail();
    }
    void ch(char& value) {
        std::string_view field;
        if (!next(field) || field.size() > 1) return fail();
        value = field.empty() ? '\0' : field[0];
    }
    template <class N>
        requires std::is_integral_v<N>
    void number(N& value) {
        std::string_view field;
        if (!next(field)) return;
        N read{};
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), read);
        if (field.empty() || ec != std::errc() || end != field.data() + field.size()) return fail();
        value = read;
    }
    template <size_t N>
    void bytes(uint8_t (&values)[N]) {
        for (uint8_t& value : values) number(value);
    }

    // A list: its count, bounded by what the rest of the text can hold
    // (every element takes a separator at least) before anything is made;
    // the new list replaces the one held only when it was read whole.
    template <class T, class L>
    void list(L*& list) {
        uint32_t count = 0;
        number(count);
        if (!m_ok) return;
        if (count > static_cast<size_t>(m_end - m_at)) return fail();
        cfgList<T>* read = cfgList<T>::create();
        if (!read) return fail();
        for (uint32_t i = 0; i < count && m_ok; ++i) {
            T* element = read->append();
            if (!element) fail();
            else Form<T>::fields(*this, *element);
        }
        if (!m_ok) {
            cfgList<T>::release(read);
            return;
        }
        cfgList<T>::release(static_cast<cfgList<T>*>(list));
        list = read;
    }

private:
    // The next field, without its separator: false (failed) when the text
    // ends first or the field holds a NUL.
    bool next(std::string_view& field) {
        if (!m_ok) return false;
        const void* found = std::memchr(m_at, CFG_FIELD_SEPARATOR, static_cast<size_t>(m_end - m_at));
        if (!found) {
            fail();
            return false;
        }
        const char* stop = static_cast<const char*>(found);
        field = std::string_view(m_at, static_cast<size_t>(stop - m_at));
        if (field.find('\0') != std::string_view::npos) {
            fail();
            return false;
        }
        m_at = stop + 1;
        return true;
    }

    const char* m_at;
    const char* m_end;
    bool m_ok = true;
};

// The members of CFG_TEXT_FORM over Form<T>: toObject reads into a new
// record and takes it over only when the whole record was read.
template <class T>
int writeText(const T& record, cfgString& text) {
    std::string out(text.text(), static_cast<size_t>(text.length()));
    TextWriter writer(out);
    Form<T>::fields(writer, record);
    if (!writer.ok()) return CFG_RC_TEXT_NOT_CARRIED;
    return text.assign(out.c_str()) ? 0 : -1;
}

template <class T>
const char* readText(T& record, const char* text, const char* end) {
    if (!text) return nullptr;
    T* read = new T;
    if (!read) return nullptr;
    TextReader reader(text, end);
    Form<T>::fields(reader, *read);
    const char* stop = reader.ok() ? reader.position() : nullptr;
    if (stop) Form<T>::commit(record, *read);
    delete read;
    return stop;
}

// The commit of most classes: a copy.
struct CopyCommit {
    template <class T>
    static void commit(T& to, T& from) {
        to = from;
    }
};

}  // namespace kvt::cfg

// Defines a class's CFG_TEXT_FORM members over its Form.
#define CFG_DEFINE_TEXT_FORM(T)                                                                          \
    KVT_EXPORT int T::toString(cfgString& text) const { return ::kvt::cfg::writeText(*this, text); }    \
    KVT_EXPORT const char* T::toObject(const char* text, const char* end) {                              \
        return ::kvt::cfg::readText(*this, text, end);                                                   \
    }
