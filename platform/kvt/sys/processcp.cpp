// The process's code page and country, read from the environment's locale,
// and the short names of code sets.
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "codepages.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlocp.h"

namespace kvt {
namespace {

struct Territory {
    const char* code;
    int32_t number;
};

// The territories' codes are the last two letters of their constants' names.
constexpr Territory kTerritories[] = {
#define KVT_NUMBER(name, value, meaning) {#name + sizeof("SQLNLS_TERRITORY_") - 1, (value)},
#include "territories.def"
#undef KVT_NUMBER
};

// The environment's locale (LC_ALL, LC_CTYPE, LANG), without changing the
// process's own: its code page and its territory's number.
sqlnls_countrycode readEnvironmentLocale(const std::string& name) {
    sqlnls_countrycode info{.country = SQLNLS_TERRITORY_US, .codepage = 0};
    std::string codeset = "ANSI_X3.4-1968";
    if (locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr)) {
        codeset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
    } else if (const size_t dot = name.find('.'); dot != std::string::npos) {
        // A locale that is not installed here still names its code set.
        codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
    }
    // The plain C locale's ASCII is a part of UTF-8, the form of every text of ours.
    const std::string folded = foldedCodeset(codeset);
    info.codepage = static_cast<int32_t>(folded == "ANSIX341968" || folded == "ASCII" ? SQLNLS_CP_UTF8
                                                                                     : codePageOfCodeset(codeset));
    // "ll_TT.codeset@modifier": the territory follows the underscore.
    const size_t underscore = name.find('_');
    if (underscore != std::string::npos && name.size() >= underscore + 3) {
        const std::string territory = name.substr(underscore + 1, 2);
        for (const Territory& t : kTerritories)
            if (territory == t.code) info.country = t.number;
    }
    return info;
}

// The same, kept for the locale variables' values it was read under: a
// locale is loaded from its files each time, and callers ask per line of
// output; a changed variable is read again.
sqlnls_countrycode environmentLocale() {
    std::array<std::string, 3> values;
    std::string name;
    int i = 0;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr) values[static_cast<size_t>(i)] = value;
        if (name.empty() && value != nullptr && *value != '\0') name = value;
        ++i;
    }
    static std::mutex mutex;
    static std::optional<std::pair<std::array<std::string, 3>, sqlnls_countrycode>> kept;
    std::lock_guard lock(mutex);
    if (!kept || kept->first != values) kept.emplace(values, readEnvironmentLocale(name));
    return kept->second;
}

}  // namespace
}  // namespace kvt

extern "C" KVT_EXPORT int sqlogetcpcc(sqlnls_countrycode* info, uint32_t* codepage) {
    const sqlnls_countrycode found = kvt::environmentLocale();
    if (info) *info = found;
    if (codepage) *codepage = static_cast<uint32_t>(found.codepage);
    return found.codepage == 0 ? SQLO_CP_NO_CONVERSION : 0;
}

extern "C" KVT_EXPORT uint32_t sqloGetACP(void) {
    const sqlnls_countrycode found = kvt::environmentLocale();
    return found.codepage ? static_cast<uint32_t>(found.codepage) : SQLNLS_CP_UTF8;
}

extern "C" KVT_EXPORT uint32_t sqloGetConsoleOutputCP(void) { return sqloGetACP(); }

extern "C" KVT_EXPORT int sqloGetShortCodesetName(const char* codeset, char* shortName) {
    if (shortName == nullptr) return SQLO_CALL_FAILED;
    shortName[0] = '\0';
    const kvt::CodePage* page = kvt::findCodePage(codeset ? kvt::codePageOfCodeset(codeset) : 0);
    if (page == nullptr) return SQLO_CP_NO_CONVERSION;
    const std::string folded = kvt::foldedCodeset(page->iconvName);
    std::strncpy(shortName, folded.c_str(), SQLO_SHORT_CODESET_SIZE - 1);
    shortName[SQLO_SHORT_CODESET_SIZE - 1] = '\0';
    return 0;
}
