// kvtwmic: the command-line client of the management provider, through the
// host library (wbemhost). One request per run:
//
//   kvtwmic [--as USER] enum <Class>
//   kvtwmic [--as USER] get '<path>'
//   kvtwmic [--as USER] put [--flags N] [--ctx Name[:type]=Value]... '<path or Class>' Prop=Value...
//   kvtwmic [--as USER] delete '<path>'
//   kvtwmic [--as USER] exec '<path>' <Method> [Param=Value]...
//   kvtwmic register <library> | unregister <library>
//
// Values are converted to the property's or parameter's CIM type from the
// schema; a value of "-" is read from standard input (one line), so that a
// password never stands in the argument vector. It prints each object as
// GetObjectText gives it, then the returned and status HRESULTs and the
// __ExtendedStatus fields. Exit status: 0 success, 1 usage (a value that
// does not convert included; an object-typed value is written in the
// schema's instance syntax), 2 failure with "kvtwmic: exit code 0x..."
// (the failing HRESULT, or the system's code) as the last line on standard
// error.
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "WbemHost.h"
#include "logon.h"
#include "peeraccount.h"
#include "utf8.h"
#include "wintoken.h"

using kvt::wbem::ComRef;
using kvt::wbem::Variant;

namespace {

constexpr int kExitSuccess = 0, kExitUsage = 1, kExitFailure = 2;

const char kUsage[] =
    "usage: kvtwmic [--as USER] enum <Class> | get '<path>' | put [--flags N] [--ctx Name[:type]=Value]... "
    "'<path or Class>' Prop=Value... | delete '<path>' | exec '<path>' <Method> [Param=Value]... | "
    "register <library> | unregister <library> | session [--as USER]\n";

// Thrown for whatever the caller got wrong on the command line or in a value. It unwinds to main,
// or in a session to the loop in runSession, and both turn it into kExitUsage.
struct Usage {
    std::string why;
};

// Writes the reason, if there is one, and then the exit code line, which must stay the last output
// on standard error. It returns kExitFailure so that callers can end with "return failure(...)".
int failure(long long code, const std::string& why = "") {
    if (!why.empty()) std::cerr << "kvtwmic: " << why << "\n";
    char text[32];
    // An HRESULT failure is negative and prints as its 32 bits, such as 0x80041001. A small system
    // code prints in decimal, so 1314 stays "1314".
    std::snprintf(text, sizeof text, code < 0 || code > 0xFFFF ? "0x%08llX" : "%lld",
                  code < 0 ? (long long)(uint32_t)code : code);
    std::cerr << "kvtwmic: exit code " << text << "\n";
    return kExitFailure;
}

std::string hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(hr));
    return text;
}

std::u16string wide(const std::string& text) { return rw::utf8ToUtf16(text); }
std::string narrow(std::u16string_view text) { return rw::utf16ToUtf8(text); }

// A value given as "-" comes from standard input, one line each.
std::string valueOf(const std::string& given) {
    if (given != "-") return given;
    std::string line;
    // In a session this is the same stream that holds the requests, so the value is the line right
    // after the request that asks for it.
    if (!std::getline(std::cin, line)) throw Usage{"no value on standard input"};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Parses a whole decimal text and checks it against the closed range from low to high. The message
// names the value but does not repeat its text, which may have come from standard input.
long long integer(const std::string& text, long long low, long long high, const std::string& name) {
    long long n = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || n < low || n > high)
        throw Usage{"the value of " + name + " is not a number of its type"};
    return n;
}

// The text as a variant of the CIM type; Usage when it does not convert.
void convert(CIMTYPE type, const std::string& text, const std::string& name, VARIANT& v) {
    using L = std::numeric_limits<int32_t>;
    // Automation variants do not have a carrier for each CIM type in use here, so several travel
    // in a wider or different one. The range check uses the CIM type's own limits, not those of
    // the carrier.
    switch (type & ~CIM_FLAG_ARRAY) {
    case CIM_SINT8: v.vt = VT_I2; v.iVal = SHORT(integer(text, -128, 127, name)); break;
    case CIM_SINT16: v.vt = VT_I2; v.iVal = SHORT(integer(text, -32768, 32767, name)); break;
    case CIM_UINT8: v.vt = VT_UI1; v.bVal = BYTE(integer(text, 0, 255, name)); break;
    // An unsigned 16-bit value goes up to 65535, which a VT_I2 cannot hold, so it travels as
    // VT_I4.
    case CIM_UINT16: v.vt = VT_I4; v.lVal = LONG(integer(text, 0, 65535, name)); break;
    case CIM_SINT32: v.vt = VT_I4; v.lVal = LONG(integer(text, L::min(), L::max(), name)); break;
    // The range is checked as unsigned, then the same 32 bits are stored in the signed field:
    // 4294967295 becomes -1.
    case CIM_UINT32: v.vt = VT_I4; v.lVal = LONG(uint32_t(integer(text, 0, 0xFFFFFFFFll, name))); break;
    case CIM_BOOLEAN:
        if (text != "TRUE" && text != "FALSE" && text != "true" && text != "false" && text != "1" && text != "0")
            throw Usage{"the value of " + name + " is not TRUE or FALSE"};
        v.vt = VT_BOOL;
        // VARIANT_TRUE is -1 and not 1, so the constants are needed here.
        v.boolVal = text == "TRUE" || text == "true" || text == "1" ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case CIM_REAL32:
    case CIM_REAL64: {
        char* end = nullptr;
        const double d = std::strtod(text.c_str(), &end);
        // strtod leaves `end` at the start of an empty text, where *end is also 0, so emptiness
        // needs its own test.
        if (text.empty() || *end != 0) throw Usage{"the value of " + name + " is not a number"};
        v.vt = (type & ~CIM_FLAG_ARRAY) == CIM_REAL32 ? VT_R4 : VT_R8;
        if (v.vt == VT_R4) v.fltVal = float(d);
        else v.dblVal = d;
        break;
    }
    // 64-bit integers and datetimes travel as strings. Their content is not checked here; a text
    // that the object rejects shows up when its Put fails.
    case CIM_STRING:
    case CIM_DATETIME:
    case CIM_SINT64:
    case CIM_UINT64:
    case CIM_CHAR16: {
        const std::u16string w = wide(text);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(w.data(), UINT(w.size()));
        break;
    }
    default:
        throw Usage{"the value of " + name + " cannot be given on the command line"};
    }
}

// A string array from "A,B,C".
void convertArray(CIMTYPE type, const std::string& text, const std::string& name, VARIANT& v) {
    // An array of objects does not come here, since assign sends it to ObjectText first.
    if ((type & ~CIM_FLAG_ARRAY) != CIM_STRING) throw Usage{"only arrays of strings can be given: " + name};
    std::vector<std::u16string> items;
    // An empty text gives an array without elements. Otherwise each comma separates two items, so
    // "A,,B" gives three with an empty one in the middle. A comma cannot be part of an item.
    for (size_t at = 0; !text.empty();) {
        const size_t comma = text.find(',', at);
        items.push_back(wide(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = SafeArrayCreateVector(VT_BSTR, 0, ULONG(items.size()));
    for (LONG i = 0; i < LONG(items.size()); ++i) {
        BSTR s = SysAllocString(items[size_t(i)].c_str());
        // SafeArrayPutElement stores its own copy of the string, so this one is freed on each
        // pass.
        SafeArrayPutElement(v.parray, &i, s);
        SysFreeString(s);
    }
}

// Embedded objects in the schema's instance syntax, for object-typed
// properties and parameters:
//   instance of Class { Prop = value; ... }
// where a value is a text in double quotes (\" and \\ escaped), a bare
// word or number, another instance, or { value, ... } for an array. Each
// value takes its property's CIM type.
class ObjectText {
public:
    // Keeps a reference to the text, not a copy, so the string must outlive the parser; assign
    // holds it in a local variable for that reason.
    ObjectText(kvt::wbem::Namespace* ns, const std::string& text) : ns_(ns), text_(text) {}

    // The value of a property of `type`, to the end of the text.
    void whole(CIMTYPE type, const std::string& name, VARIANT& v) {
        // One value, then an optional ';', must use up the text. Anything but blanks after that is
        // an error, so a stray '}' is not silently ignored.
        value(type, name, v, 0);
        accept(';');
        skip();
        if (at_ != text_.size()) fail("text after the value of " + name);
    }

private:
    // Bounds the recursion between value and object. Each array element and each property adds one
    // level, so an object inside an array inside an object is already two levels further down.
    static constexpr int kMaxDepth = 16;

    // The position in the message is the offset from 0 at which reading stopped, which may lie
    // just behind the offending word.
    [[noreturn]] void fail(const std::string& why) const {
        throw Usage{"an embedded object at " + std::to_string(at_) + ": " + why};
    }
    void skip() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    // Skips blanks, then takes the character only if it is the next one. On false the blanks are
    // still consumed, which does no harm because the other readers skip them too.
    bool accept(char c) {
        skip();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!accept(c)) fail(std::string("expected '") + c + "'");
    }
    // Returns an empty string when no letter, digit or underscore is next; the callers treat that
    // as an error.
    std::string word() {
        skip();
        const size_t from = at_;
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_'))
            ++at_;
        return text_.substr(from, at_ - from);
    }
    // A quoted text, or the bare text up to the next ',', ';' or '}'.
    std::string scalar() {
        skip();
        std::string out;
        // Blanks are skipped only before the opening quote, so those inside the quotes belong to
        // the value.
        if (accept('"')) {
            while (at_ < text_.size() && text_[at_] != '"') {
                // A backslash is dropped and the next character taken as it stands, so \" gives a
                // quote, and \n gives the letter n, not a newline.
                if (text_[at_] == '\\' && at_ + 1 < text_.size()) ++at_;
                out += text_[at_++];
            }
            expect('"');
            return out;
        }
        while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != ';' && text_[at_] != '}') out += text_[at_++];
        while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
        return out;
    }
    // Reads one value of the given CIM type at the cursor: an object, a scalar handed to convert,
    // or a braced list whose elements come from a recursive call with the array flag removed.
    void value(CIMTYPE type, const std::string& name, VARIANT& v, int depth) {
        if (depth > kMaxDepth) fail("nested too deep");
        const CIMTYPE element = type & ~CIM_FLAG_ARRAY;
        if (!(type & CIM_FLAG_ARRAY)) {
            if (element == CIM_OBJECT) return object(v, depth);
            return convert(type, scalar(), name, v);
        }
        expect('{');
        // The elements are held until the array is filled. Each sits behind its own pointer, so
        // its address does not change when the vector grows.
        std::vector<std::unique_ptr<Variant>> held;
        while (!accept('}')) {
            if (!held.empty()) expect(',');
            held.push_back(std::make_unique<Variant>());
            value(element, name, *held.back(), depth + 1);
        }
        std::vector<VARIANT*> items;
        for (const auto& h : held) items.push_back(h.get());
        // The array takes its variant type from the first element, since convert chooses the
        // carrier: a list of CIM_UINT16 becomes an array of VT_I4. An empty list has no element to
        // ask and falls back to objects or strings.
        const VARTYPE vt = items.empty() ? (element == CIM_OBJECT ? VT_UNKNOWN : VT_BSTR) : items[0]->vt;
        v.vt = VT_ARRAY | vt;
        v.parray = SafeArrayCreateVector(vt, 0, ULONG(items.size()));
        for (LONG i = 0; i < LONG(items.size()); ++i) {
            VARIANT& item = *items[size_t(i)];
            // SafeArrayPutElement wants the BSTR or interface pointer itself, but the address of
            // the data for other types. The members of the variant's union share one address, so
            // that of lVal serves them all.
            void* element = vt == VT_BSTR ? static_cast<void*>(item.bstrVal)
                          : vt == VT_UNKNOWN ? static_cast<void*>(item.punkVal)
                                             : static_cast<void*>(&item.lVal);
            if (FAILED(SafeArrayPutElement(v.parray, &i, element))) fail("the elements of " + name + " differ");
        }
    }
    void object(VARIANT& v, int depth) {
        // The evaluation order matters: each call to word moves the cursor on, so the first must
        // read "instance" and the second "of".
        if (word() != "instance" || word() != "of") fail("expected \"instance of\"");
        const std::string className = word();
        ComRef<IWbemClassObject> c, instance;
        BSTR name = SysAllocString(wide(className).c_str());
        // The class definition comes from the namespace, and the instance spawned from it knows
        // the declared type of each property. That is how values get their type without being
        // marked in the text.
        const HRESULT hr = ns_->GetObject(name, 0, nullptr, c.out(), nullptr);
        // Freed before the result is tested, because fail throws and would skip a later release.
        SysFreeString(name);
        if (FAILED(hr) || FAILED(c->SpawnInstance(0, instance.out()))) fail("no class " + className);
        expect('{');
        while (!accept('}')) {
            const std::string property = word();
            if (property.empty()) fail("expected a property name");
            CIMTYPE type = 0;
            Variant current;
            // Only the type is wanted from this call; the current value is fetched along with it
            // and then dropped.
            if (FAILED(instance->Get(wide(property).c_str(), 0, &current, &type, nullptr)))
                fail("no property " + property + " in " + className);
            expect('=');
            Variant item;
            value(type, property, item, depth + 1);
            // Each property must end with ';', the last one before '}' included.
            expect(';');
            if (FAILED(instance->Put(wide(property).c_str(), 0, &item, 0))) fail("the value of " + property + " does not fit");
        }
        v.vt = VT_UNKNOWN;
        v.punkVal = instance.get();
        // The local reference is released when this function returns, so the variant needs one of
        // its own.
        v.punkVal->AddRef();
    }

    kvt::wbem::Namespace* ns_;
    const std::string& text_;
    // The cursor that all the readers share. It only moves forward; nothing here backs up to try
    // another reading.
    size_t at_ = 0;
};

// Sets "Name=Value" into an object after its declared type.
void assign(kvt::wbem::Namespace* ns, IWbemClassObject* object, const std::string& assignment) {
    // The first '=' ends the name, so a value may contain more of them: "Prop=a=b" sets Prop to
    // "a=b".
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) throw Usage{"expected Name=Value, not " + assignment};
    const std::string name = assignment.substr(0, equals);
    const std::u16string wideName = wide(name);
    CIMTYPE type = 0;
    Variant current;
    // The property is looked up before valueOf runs, so an unknown name is reported without
    // waiting for a line on standard input.
    if (FAILED(object->Get(wideName.c_str(), 0, &current, &type, nullptr))) throw Usage{"no property " + name};
    Variant v;
    const std::string text = valueOf(assignment.substr(equals + 1));
    // The object test comes first and ignores the array flag, because ObjectText reads both a
    // single object and a list of them, while convertArray takes strings only.
    if ((type & ~CIM_FLAG_ARRAY) == CIM_OBJECT) ObjectText(ns, text).whole(type, name, v);
    else if (type & CIM_FLAG_ARRAY) convertArray(type, text, name, v);
    else convert(type, text, name, v);
    if (FAILED(object->Put(wideName.c_str(), 0, &v, 0))) throw Usage{"the value of " + name + " does not fit"};
}

// A class name, or a path with a quoted key: the instance to put, its key set.
ComRef<IWbemClassObject> instanceFor(kvt::wbem::Namespace* ns, const std::string& target) {
    // Without a '.', the target is a class name as a whole and the instance starts with no key
    // set.
    const size_t dot = target.find('.');
    const std::u16string className = wide(target.substr(0, dot));
    ComRef<IWbemClassObject> c, instance;
    BSTR name = SysAllocString(className.c_str());
    const HRESULT hr = ns->GetObject(name, 0, nullptr, c.out(), nullptr);
    SysFreeString(name);
    if (FAILED(hr) || FAILED(c->SpawnInstance(0, instance.out()))) throw Usage{"no class " + narrow(className)};
    if (dot != std::string::npos) {
        std::string key = target.substr(dot + 1);
        // Name="value": the quotes are the path's, not the value's.
        const size_t equals = key.find('=');
        // For Name="ab" the '=' is at 4 and the size is 9, so the two characters from 6 on are
        // kept and the result is Name=ab. The size test makes sure that the opening and the
        // closing quote are two different characters.
        if (equals != std::string::npos && key.size() > equals + 2 && key[equals + 1] == '"' && key.back() == '"')
            key = key.substr(0, equals + 1) + key.substr(equals + 2, key.size() - equals - 3);
        // The key goes the same way as any other property, so it is converted to its declared
        // type.
        assign(ns, instance.get(), key);
    }
    return instance;
}

ComRef<IWbemClassObject> inParameters(kvt::wbem::Namespace* ns, const std::string& path, const std::string& method,
                                      const std::vector<std::string>& assignments) {
    // With no assignments an empty reference is returned, and the call is made without an input
    // object.
    if (assignments.empty()) return {};
    const std::u16string className = wide(path.substr(0, path.find('.')));
    ComRef<IWbemClassObject> c, in, out, parameters;
    BSTR name = SysAllocString(className.c_str());
    const HRESULT hr = ns->GetObject(name, 0, nullptr, c.out(), nullptr);
    SysFreeString(name);
    if (FAILED(hr)) throw Usage{"no class " + narrow(className)};
    // A method that takes no input has no signature object, so `in` can be empty even though the
    // call succeeded. Giving such a method a value is then a usage error.
    if (FAILED(c->GetMethod(wide(method).c_str(), 0, in.out(), out.out())) || !in)
        throw Usage{"no method " + method + " with parameters"};
    if (FAILED(in->SpawnInstance(0, parameters.out()))) throw Usage{"no parameters of " + method};
    // The parameters are properties of the spawned object, so the conversions, "-" and embedded
    // objects work as they do for put.
    for (const std::string& a : assignments) assign(ns, parameters.get(), a);
    return parameters;
}

// A context value of the type its name asks for ("Name:r8=0.5"): i2, i4,
// ui1, r4, r8, bool (TRUE or FALSE), str, null (no value); a usage error
// when the text does not convert.
void typedValue(const std::string& type, const std::string& text, const std::string& name, Variant& v) {
    // Context values have no schema to give their type, so the caller names it, and a value is
    // stored in exactly the variant type that was asked for.
    if (type == "str") {
        const std::u16string w = wide(text);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(w.data(), UINT(w.size()));
    } else if (type == "i4") {
        v.vt = VT_I4;
        v.lVal = LONG(integer(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), name));
    } else if (type == "i2") {
        v.vt = VT_I2;
        v.iVal = SHORT(integer(text, -32768, 32767, name));
    } else if (type == "ui1") {
        v.vt = VT_UI1;
        v.bVal = BYTE(integer(text, 0, 255, name));
    } else if (type == "r4" || type == "r8") {
        char* end = nullptr;
        const double d = std::strtod(text.c_str(), &end);
        if (text.empty() || *end) throw Usage{"not a real for " + name + ": " + text};
        v.vt = type == "r4" ? VT_R4 : VT_R8;
        if (type == "r4") v.fltVal = float(d);
        else v.dblVal = d;
    } else if (type == "bool") {
        // Stricter than convert, which also takes lower case, 1 and 0.
        if (text != "TRUE" && text != "FALSE") throw Usage{"not TRUE or FALSE for " + name + ": " + text};
        v.vt = VT_BOOL;
        v.boolVal = text == "TRUE" ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (type == "null") {
        // The text is ignored, yet contextOf still demands the '=', so the form is "Name:null=".
        v.vt = VT_NULL;
    } else {
        throw Usage{"not a context value type: " + type};
    }
}

ComRef<IWbemContext> contextOf(const std::vector<std::string>& values) {
    ComRef<IWbemContext> context;
    // No --ctx gives an empty reference, so the call runs without a context.
    if (values.empty()) return context;
    kvtWbemCreateContext(context.out());
    for (const std::string& item : values) {
        const size_t equals = item.find('=');
        if (equals == std::string::npos || equals == 0) throw Usage{"expected --ctx Name=Value, not " + item};
        std::string name = item.substr(0, equals);
        const std::string text = valueOf(item.substr(equals + 1));
        Variant v;
        // The ':' is looked for only in the part before the '=', so a value may contain colons
        // without being taken for a type.
        if (const size_t colon = name.find(':'); colon != std::string::npos) {
            const std::string type = name.substr(colon + 1);
            name.resize(colon);
            typedValue(type, text, name, v);
        } else {
            // Without a type the value is guessed: "5000000000" is past 32 bits and stays text,
            // while "007" becomes the number 7. "Name:str=007" keeps the text.
            long long n = 0;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
            // A number goes as VT_I4, any other value as text.
            if (!text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size() &&
                n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
                v.vt = VT_I4;
                v.lVal = LONG(n);
            } else {
                typedValue("str", text, name, v);
            }
        }
        // The earlier test does not catch ":i4=5", whose name becomes empty only once the type is
        // cut off.
        if (name.empty() || FAILED(context->SetValue(wide(name).c_str(), 0, &v)))
            throw Usage{"the context value " + name + " cannot be set"};
    }
    return context;
}

int report(const wbemhost::CallResult& r) {
    for (const ComRef<IWbemClassObject>& o : r.objects) {
        // The pointer stays null if the object gives no text; SysFreeString accepts null, so the
        // free needs no condition.
        BSTR text = nullptr;
        if (SUCCEEDED(o->GetObjectText(0, &text))) std::cout << narrow(std::u16string_view(text, SysStringLen(text)));
        SysFreeString(text);
        std::cout << "\n";
    }
    std::cout << "returned " << hex(r.returned) << "\n";
    std::cout << "status " << (r.statusSet ? hex(r.status) : std::string("none")) << "\n";
    if (r.extended.present) {
        std::cout << "ExtendedStatus.StatusCode " << r.extended.statusCode << "\n";
        std::cout << "ExtendedStatus.ProviderName " << narrow(r.extended.providerName) << "\n";
        std::cout << "ExtendedStatus.Description " << narrow(r.extended.description) << "\n";
        std::cout << "ExtendedStatus.Operation " << narrow(r.extended.operation) << "\n";
        std::cout << "ExtendedStatus.ParameterInfo " << narrow(r.extended.parameterInfo) << "\n";
    }
    // The results leave the buffer before anything is written to standard error, so the two
    // streams keep their order when they go to the same place.
    std::cout.flush();
    for (const std::string& v : r.violations) std::cerr << "kvtwmic: " << v << "\n";
    const HRESULT outcome = r.outcome();
    // A failed call decides the exit code even when there are violations too; those have been
    // printed above by then. If the call succeeded, violations alone still make the run fail.
    if (FAILED(outcome)) return failure(outcome);
    if (!r.violations.empty()) return failure(WBEM_E_FAILED, "the provider broke the sink contract");
    return kExitSuccess;
}

// The identity of --as: this process's own account, or, for a process that
// may change user, the account of that name.
bool identity(const std::string& user, win::LogonToken& who, std::string& why) {
    // `who` starts as the account of this process, which is the answer when no user or its own
    // name was given; neither case needs any privilege.
    who = win::processAccount();
    if (user.empty() || user == who.user) return true;
    if (!win::canChangeUser()) {
        why = "--as another account needs the privilege to change user";
        return false;
    }
    if (win::accountNamed(user, who) != 0) {
        why = "no account " + user;
        return false;
    }
    return true;
}

std::string schemaFile() {
    // A variable that is set but empty counts as not set, and the path under the install directory
    // is used.
    if (const char* file = std::getenv("KVT_WBEM_SCHEMA"); file && *file) return file;
    const char* install = std::getenv("KVT_INSTALL_PATH");
    return std::string(install ? install : ".") + "/wbem/kvt.mof";
}

struct Request {
    std::string as, verb, target, method;
    LONG flags = 0;
    std::vector<std::string> contexts, assignments;
};

// Splits the arguments into a Request without touching the provider. The order is fixed: --as, the
// verb, the options of put, the target, the method of exec, then the assignments.
Request parse(int argc, char** argv, int first = 1) {
    Request q;
    int i = first;
    // Takes the next argument and moves `i` on, or throws with the name of what is missing.
    auto next = [&](const char* what) -> std::string {
        if (i >= argc) throw Usage{std::string("missing ") + what};
        return argv[i++];
    };
    if (i < argc && std::string(argv[i]) == "--as") {
        ++i;
        q.as = next("the user of --as");
    }
    q.verb = next("the request");
    if (q.verb == "put") {
        // --flags and --ctx may come in any order and repeat: contexts add up, while the last
        // flags win. The first other argument ends the options and is taken as the target.
        for (;;) {
            if (i < argc && std::string(argv[i]) == "--flags") {
                ++i;
                q.flags = LONG(integer(next("the flags"), 0, std::numeric_limits<int32_t>::max(), "--flags"));
            } else if (i < argc && std::string(argv[i]) == "--ctx") {
                ++i;
                q.contexts.push_back(next("the context value"));
            } else {
                break;
            }
        }
    }
    // The target is taken before the verb is checked, so an unknown verb with nothing behind it is
    // reported as a missing target.
    q.target = next("the class, path or library");
    if (q.verb == "exec") q.method = next("the method");
    const bool takesValues = q.verb == "put" || q.verb == "exec";
    const bool known = takesValues || q.verb == "enum" || q.verb == "get" || q.verb == "delete" ||
                       q.verb == "register" || q.verb == "unregister";
    if (!known) throw Usage{"unknown request " + q.verb};
    for (; i < argc; ++i) {
        if (!takesValues) throw Usage{std::string("unexpected argument ") + argv[i]};
        q.assignments.push_back(argv[i]);
    }
    return q;
}

// One request on an open host.
int runOn(wbemhost::Host& host, const win::LogonToken& who, const Request& q) {
    const std::u16string target = wide(q.target);
    if (q.verb == "enum") return report(host.enumInstances(who, target));
    if (q.verb == "get") return report(host.getObject(who, target));
    if (q.verb == "delete") return report(host.deleteInstance(who, target));
    if (q.verb == "put") {
        // Values given as "-" are read in the order of these steps: the key, the properties, then
        // the contexts, although --ctx stands before them on the command line.
        ComRef<IWbemClassObject> instance = instanceFor(host.nameSpace(), q.target);
        for (const std::string& a : q.assignments) assign(host.nameSpace(), instance.get(), a);
        ComRef<IWbemContext> context = contextOf(q.contexts);
        return report(host.putInstance(who, instance.get(), q.flags, context.get()));
    }
    // Only exec is left at this point: parse rejects unknown verbs, and both callers deal with
    // register and unregister before they get here.
    ComRef<IWbemClassObject> in = inParameters(host.nameSpace(), q.target, q.method, q.assignments);
    return report(host.execMethod(who, target, wide(q.method), in.get()));
}

int runRequest(const Request& q) {
    // Registration works on the library file alone, so it needs neither an identity nor an open
    // host.
    if (q.verb == "register" || q.verb == "unregister") {
        std::string why;
        const HRESULT hr = wbemhost::registerLibrary(q.target, q.verb == "unregister", why);
        return FAILED(hr) ? failure(hr, why) : kExitSuccess;
    }
    win::LogonToken who;
    std::string why;
    if (!identity(q.as, who, why)) return failure(ERROR_PRIVILEGE_NOT_HELD, why);
    std::unique_ptr<wbemhost::Host> host;
    if (const HRESULT hr = wbemhost::Host::open(schemaFile(), host, why); FAILED(hr)) return failure(hr, why);
    return runOn(*host, who, q);
}

// A line's arguments: separated by tabs (a path or an instance text holds blanks).
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // At the last field tab is npos, and the huge length that results is cut by substr to the
        // end of the line. Two tabs in a row give an empty field.
        out.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// `session [--as USER]`: the requests of standard input, one a line, on one
// host, so that they share one provider and its connection as one client
// process does. Each is reported after "request N" and ends with "request N
// exit S"; a usage error ends that request only. Exit 0 when every request
// succeeded, else that of the first that did not.
int runSession(int argc, char** argv) {
    std::string as;
    // Only the two exact forms are taken: "session" alone, or followed by --as and a user.
    if (argc == 4 && std::string(argv[2]) == "--as") as = argv[3];
    else if (argc != 2) throw Usage{"unexpected argument after session"};
    win::LogonToken who;
    std::string why;
    // The identity and the host are set up once for all requests, so a failure here ends the
    // session before any line is read.
    if (!identity(as, who, why)) return failure(ERROR_PRIVILEGE_NOT_HELD, why);
    std::unique_ptr<wbemhost::Host> host;
    if (const HRESULT hr = wbemhost::Host::open(schemaFile(), host, why); FAILED(hr)) return failure(hr, why);
    int first = kExitSuccess, number = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Empty lines and comments are not counted, so N numbers the requests and not the lines of
        // the input.
        if (line.empty() || line[0] == '#') continue;
        std::cout << "request " << ++number << "\n";
        int status;
        try {
            std::vector<std::string> args = fields(line);
            // parse starts at index 1, so the program's name fills slot 0. The other pointers lead
            // into the strings of `args`, which must live until parse has copied them.
            std::vector<char*> argv2{argv[0]};
            for (std::string& a : args) argv2.push_back(a.data());
            const Request q = parse(int(argv2.size()), argv2.data());
            if (!q.as.empty() || q.verb == "register" || q.verb == "unregister")
                throw Usage{"a session's requests run as its client and register nothing"};
            status = runOn(*host, who, q);
        } catch (const Usage& u) {
            std::cerr << "kvtwmic: " << u.why << "\n";
            status = kExitUsage;
        }
        std::cout << "request " << number << " exit " << status << "\n";
        std::cout.flush();
        // Keeps the first status that is not success: requests ending with 0, 2 and 1 give 2.
        if (first == kExitSuccess) first = status;
    }
    return first;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // "session" counts only as the very first argument; its --as comes after it, unlike in a
        // single request.
        if (argc >= 2 && std::string(argv[1]) == "session") return runSession(argc, argv);
        return runRequest(parse(argc, argv));
    } catch (const Usage& u) {
        std::cerr << "kvtwmic: " << u.why << "\n" << kUsage;
        return kExitUsage;
    }
}
