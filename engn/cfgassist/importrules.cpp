// What a profile may not set on this machine. A profile may come from
// anywhere, so nothing it holds may choose where a process of this
// instance loads code or files from, take over this machine's identity,
// or put into a configuration file a value that its readers take for more
// than a name or a number.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cfgprotocols.h"
#include "profileexclusions.h"
#include "profileimport.h"

namespace cfga {

namespace {

// The layer's registry variables by their type: every one typed as a path
// names a folder or a file that a process reads or loads, so that a new
// one is never forgotten here.
enum class EnvType { TEXT, FLAG, NUMBER, PATH };
struct EnvRow {
    const char* name;
    EnvType type;
};
constexpr EnvRow kLayerVariables[] = {
#define KVT_ENV(constant, number, name, type, levels, dflt, meaning) {name, EnvType::type},
#include "kvtenv.def"
#undef KVT_ENV
};

bool typedAsPath(const char* name) {
    for (const EnvRow& row : kLayerVariables)
        if (row.type == EnvType::PATH && sameName(name, row.name)) return true;
    return false;
}

bool allOf(const char* text, int (*accepted)(int)) {
    for (const char* c = text; *c; ++c)
        if (!accepted(static_cast<unsigned char>(*c))) return false;
    return true;
}

int isNameCharacter(int c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; }
int isDigit(int c) { return std::isdigit(c); }
int isHexDigit(int c) { return std::isxdigit(c); }

// A port (1 to 65535) or a service name: a letter or digit, then letters,
// digits, '.', '_', '-' (what a services file names a service by).
bool isServiceOrPort(const char* value) {
    if (allOf(value, isDigit)) {
        const long port = std::strtol(value, nullptr, 10);
        return std::strlen(value) <= 5 && port >= 1 && port <= 65535;
    }
    return std::isalnum(static_cast<unsigned char>(*value)) && allOf(value, isNameCharacter);
}

// The class library's NetBIOS rule: one to eight letters and digits.
bool isNetbiosName(const char* value) {
    cfgbNETBIOS netbios;
    return std::strlen(value) <= 8 && netbios.setNname(value) == 0 && netbios.verifyNetbios("", "", nullptr) == 0;
}

bool isName(const char* value) { return allOf(value, isNameCharacter); }
bool isHexNumber(const char* value) { return allOf(value, isHexDigit); }

// The address parameters, each with the form its value must have; an
// empty value (no address) is always taken.
struct AddressForm {
    const char* parameter;
    bool (*valid)(const char*);
    const char* form;
};
constexpr AddressForm kAddressForms[] = {
    {.parameter = "SVCENAME", .valid = isServiceOrPort, .form = "a port number or a service name"},
    {.parameter = "NNAME", .valid = isNetbiosName, .form = "a NetBIOS name (1 to 8 letters and digits)"},
    {.parameter = "TPNAME", .valid = isName, .form = "a name (letters, digits, '.', '_', '-')"},
    {.parameter = "FILESERVER", .valid = isName, .form = "a name (letters, digits, '.', '_', '-')"},
    {.parameter = "OBJECTNAME", .valid = isName, .form = "a name (letters, digits, '.', '_', '-')"},
    {.parameter = "IPX_SOCKET", .valid = isHexNumber, .form = "a hexadecimal number"},
};

}  // namespace

std::string refusedVariable(const char* name) {
    if (listed(name, kRegistryPathVariables) || typedAsPath(name)) return "names a program or folder";
    if (listed(name, kRegistryGlobalIdentity)) return "is this machine's identity";
    return "";
}

std::string refusedParameter(const char* name, const char* value) {
    if (listed(name, kDbmPathParameters)) return "names a program or folder";
    for (const AddressForm& address : kAddressForms)
        if (sameName(name, address.parameter) && *value && !address.valid(value))
            return std::string("is not ") + address.form;
    return "";
}

}  // namespace cfga
