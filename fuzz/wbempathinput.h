// What the fuzz checks of the management provider's object paths share: the
// input read byte by byte, texts of a path's alphabet, their UTF-8 form (the
// ANSI form here), and text properties put on a spawned instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "comref.h"
#include "oleauto.h"
#include "wbemcli.h"

namespace wbemfuzz {

// The input; zero bytes past its end.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    bool more() const { return at_ < size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_, at_ = 0;
};

// A text of the path's alphabet, now and then a long or odd one; valueSafe
// keeps a quote out so that the text stays one quoted value.
inline std::u16string textOf(Bytes& in, bool valueSafe) {
    static const char16_t alphabet[] = u"ABCxyz019_ .,=\"'é";
    const std::uint8_t how = in.next();
    const std::size_t length = how < 220 ? in.next() % 12 : 100 + in.next();
    std::u16string text;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t b = in.next();
        char16_t c = b < 250 ? alphabet[b % (std::size(alphabet) - 1)] : char16_t(0x100 + b);
        if (valueSafe && c == u'"') c = u'Q';
        text += c;
    }
    return text;
}

// The ANSI form's length: UTF-8 here.
inline std::size_t ansiBytes(const std::u16string& text) {
    std::size_t n = 0;
    for (char16_t c : text) n += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    return n;
}

inline std::string ansi(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

inline void putText(IWbemClassObject* o, const char16_t* name, const std::u16string& text) {
    kvt::wbem::Variant v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
    (void)o->Put(name, 0, &v, 0);
}

// A new instance of the class; empty when the schema lacks it.
inline kvt::wbem::ComRef<IWbemClassObject> spawn(IWbemServices* ns, const char16_t* className) {
    kvt::wbem::ComRef<IWbemClassObject> c, o;
    BSTR name = SysAllocString(className);
    if (ns->GetObject(name, 0, nullptr, c.out(), nullptr) == S_OK) (void)c->SpawnInstance(0, o.out());
    SysFreeString(name);
    return o;
}

}  // namespace wbemfuzz
