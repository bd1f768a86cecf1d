/*
 * Builds one directory entry into a WMI instance and checks it against an independent reading of
 * the same bytes. The input is cut or zero-padded to one entry, which goes to
 * wmiBuildDatabaseInstance as a structure and to reference() as raw bytes. The reference maps each
 * property that should be set to its text, numbers included, and a missing key means the property
 * must be NULL. The instance's values are brought to the same text form, so one comparison serves
 * both kinds, and the first difference is returned. The schema namespace is opened once and shared
 * by later calls.
 */
#include "direntrycheck.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "comref.h"
#include "databaseclass.h"
#include "instances.h"
#include "oleauto.h"
#include "wbemcli.h"

namespace {

using kvt::wbem::ComRef;
using kvt::wbem::Variant;

// The expected value of each property that is set: its text, or its number.
using Expected = std::map<std::u16string, std::u16string>;

// Stops at the first zero byte or at the field's width, so an unterminated field does not run into
// the next. Trimming keeps at least one character: "AB  " gives "AB", but eight blanks give a
// single blank, a result the Path rule relies on. A field starting with zero gives an empty text.
std::u16string text(const uint8_t* entry, size_t offset, size_t width) {
    const char* field = reinterpret_cast<const char*>(entry + offset);
    size_t n = 0;
    while (n < width && field[n]) ++n;
    while (n > 1 && std::isspace(static_cast<unsigned char>(field[n - 1]))) --n;
    return wmiWide(std::string_view(field, n));
}

std::u16string number(long n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

bool startsWithText(const uint8_t* entry, size_t offset) { return entry[offset] && entry[offset] != ' '; }

// The layout: alias 0/8, database name 8/8, drive 16/12, node 36/8,
// comment 64/30, type 96, authentication 98 (u16), global name 100/255,
// principal 355/1024, catalog node 1380 (i16), long name 1393/19, path 1412/260.
Expected reference(const uint8_t* e) {
    // Name, DatabaseName and DirectoryEntryType are set for every entry, even when the text is
    // empty or the type is unknown. The type is the byte's distance from '0', so '3' gives "3" and
    // a zero byte gives "-48".
    Expected x;
    x[u"Name"] = text(e, 0, 8);
    x[u"DatabaseName"] = startsWithText(e, 1393) ? text(e, 1393, 19) : text(e, 8, 8);
    x[u"DirectoryEntryType"] = number(long(e[96]) - '0');
    switch (e[96]) {
        // A drive of blanks has been trimmed to one blank, and then the long path is taken if it
        // has a first byte. A drive starting with zero gives an empty text, not a blank, so Path
        // stays empty whatever the long path holds.
        case '0': x[u"Path"] = text(e, 16, 12) == u" " && e[1412] ? text(e, 1412, 260) : text(e, 16, 12); break;
        case '1':
        case '4':
            if (startsWithText(e, 36)) x[u"NodeName"] = text(e, 36, 8);
            break;
        case '3':
            if (e[100]) x[u"GlobalDatabaseName"] = text(e, 100, 255);
            break;
        default: break;
    }
    // Low byte first, and 255 means not set: FF 00 leaves the property out, while FF FF is 65535
    // and is set.
    const uint16_t authentication = uint16_t(e[98] | e[99] << 8);
    if (authentication != 255) x[u"Authentication"] = number(authentication);
    if (startsWithText(e, 355)) x[u"Principal"] = text(e, 355, 1024);
    // Unlike the node and principal, a comment starting with a zero byte is still set, to an empty
    // text; a leading blank leaves it out.
    if (e[64] != ' ') x[u"Comment"] = text(e, 64, 30);
    const int16_t node = int16_t(e[1380] | e[1381] << 8);
    if (node != -1) x[u"CatalogNodeNumber"] = number(node);
    return x;
}

// The comparison walks this list, not the map, so a property added to the reference has to be
// added here too or it is never compared.
const char16_t* const kProperties[] = {u"Name",           u"DatabaseName", u"DirectoryEntryType", u"Path",
                                       u"NodeName",       u"GlobalDatabaseName", u"Authentication", u"Principal",
                                       u"Comment",        u"CatalogNodeNumber"};

// A failing Get and a NULL value both count as not set. The string's own length is used, so a zero
// character inside a value would show up as a difference.
std::optional<std::u16string> shown(IWbemClassObject* o, const char16_t* name) {
    Variant v;
    if (o->Get(name, 0, &v, nullptr, nullptr) != S_OK || v.vt == VT_NULL) return std::nullopt;
    if (v.vt == VT_I4) return number(v.lVal);
    if (v.vt == VT_BSTR) return std::u16string(v.bstrVal, SysStringLen(v.bstrVal));
    return u"<another type>";
}

std::string narrow(std::u16string_view t) {
    std::string out;
    for (char16_t c : t) out += c < 0x80 ? char(c) : '?';
    return out;
}

}  // namespace

DirEntryCheck checkDirEntryInput(const char* schema, const std::uint8_t* data, std::size_t size) {
    DirEntryCheck check;
    // Initialized on the first call with that call's schema; the argument has no effect on later
    // calls.
    static ComRef<kvt::wbem::Namespace> ns = [&] {
        ComRef<kvt::wbem::Namespace> opened;
        kvt::wbem::SchemaError error;
        kvtWbemOpenNamespaceFile(schema, opened.out(), &error);
        return opened;
    }();
    if (!ns) return {"the schema does not open"};
    // The entry in a buffer of its own size, so that a read past it is the sanitizer's to see.
    std::vector<uint8_t> bytes(kDatabaseEntryBytes, 0);
    if (size) std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
    auto entry = std::make_unique<sqledinfo_dx>();
    std::memcpy(entry.get(), bytes.data(), kDatabaseEntryBytes);
    struct sqlca ca {};
    wmiErrorRecord err{};
    IWbemClassObject* built = nullptr;
    const HRESULT hr = wmiBuildDatabaseInstance(ns.get(), *entry, &built, u"JQZKVT_Database", nullptr, ca, err);
    ComRef<IWbemClassObject> instance(built);
    if (hr != S_OK || !instance) return {"the entry was not built: " + std::to_string(hr)};
    const Expected expected = reference(bytes.data());
    // Checked in both directions: a value where none is expected fails, and so does NULL where an
    // empty text is expected.
    for (const char16_t* name : kProperties) {
        const std::optional<std::u16string> got = shown(instance.get(), name);
        const auto want = expected.find(name);
        if (want == expected.end()) {
            if (got) return {narrow(name) + " is set: " + narrow(*got)};
        } else if (!got || *got != want->second) {
            return {narrow(name) + " is " + (got ? narrow(*got) : "NULL") + ", not " + narrow(want->second)};
        }
    }
    return check;
}
