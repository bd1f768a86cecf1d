// The two-key object path of the constraint classes.
#include <cctype>
#include <string>

#include "constraints.h"
#include "objectpath.h"
#include "oleauto.h"
#include "wmitrace.h"

namespace {

using mgmtprov::wmiTrace;

// Takes a constraint's object path apart into class name, schema, table and constraint name.
// wmiParseConstraintPath walks the path once, collecting the quoted values of the TableName and
// Name keys in either order, then narrows them to upper-case ANSI text and splits the table at its
// full stop.
constexpr uint32_t kTraceParse = 0x1BC00028;
constexpr size_t kTableBytes = 258, kNameBytes = 130;  // the terminator included

// A character outside ASCII is compared as 0 and so matches nothing; both names must also end
// together, so a prefix is no match.
bool sameName(const std::u16string& a, const char16_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(int(a[i] < 128 ? a[i] : 0)) != std::tolower(int(b[i]))) return false;
    return i == a.size() && !b[i];
}

// The value in the ANSI code page, upper-cased; false when it passes `room` - 1 bytes.
bool narrowValue(const std::u16string& value, size_t room, std::string& out) {
    out.clear();
    // An empty value passes, so a path without one of the keys still parses and leaves that field
    // empty.
    if (value.empty()) return true;
    std::string text(room, '\0');
    const int n = WideCharToMultiByte(CP_ACP, 0, value.data(), int(value.size()), text.data(), int(room - 1),
                                      nullptr, nullptr);
    if (n <= 0) return false;
    text.resize(size_t(n));
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    out = std::move(text);
    return true;
}

}  // namespace

bool wmiParseConstraintPath(const OLECHAR* path, OLECHAR* className, wmiConstraintKey& key) {
    wmiTrace trace(kTraceParse);
    key = {};
    // A null path is given the refused length and fails like an overlong one, with the key already
    // cleared.
    const size_t length = path ? wmiPathLength(path) : kPathWorkUnits;
    if (length >= kPathWorkUnits) return trace.result(false);
    std::u16string klass, keyName, value, table, name;
    bool inClass = true, inValue = false;
    int quotes = 0;
    // For X.TableName="S.T",Name="C1" this yields class X, table S.T and name C1. Quoted text is
    // tested before the separators, so full stops and commas inside a value are kept.
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = path[i];
        if (c == u'"') {
            if (++quotes == 1) {
                inValue = true;
                value.clear();
            } else if (quotes == 2) {
                inValue = false;
                if (sameName(keyName, u"TableName")) table = value;
                if (sameName(keyName, u"Name")) name = value;
            }
        } else if (inValue) {
            value += c;
        } else if (c == u',' && !inClass) {
            keyName.clear();
            quotes = 0;
        } else if (c == u'=' && !inClass) {
            // the key's name ends; the value follows in quotes
        } else if (c == u'.' && inClass) {
            inClass = false;
        } else if (inClass) {
            klass += c;
        } else if (quotes == 0) {
            keyName += c;
        }
    }
    if (className) {
        // The caller's buffer must hold the class part and a terminator, at most kPathWorkUnits
        // units after the length check above.
        klass.copy(className, klass.size());
        className[klass.size()] = 0;
    }
    std::string qualified;
    if (!narrowValue(table, kTableBytes, qualified) || !narrowValue(name, kNameBytes, key.name))
        return trace.result(false);
    // S.T becomes schema S and table T; without a full stop the schema stays empty.
    const size_t dot = qualified.find('.');
    key.schema = dot == std::string::npos ? std::string() : qualified.substr(0, dot);
    key.table = dot == std::string::npos ? qualified : qualified.substr(dot + 1);
    return trace.result(true);
}
