/*
 * Takes the first non-empty locale variable as final, so LC_ALL=C hides LANG=zh_CN.UTF-8 and
 * yields false.
 */
#include "localerule.h"

#include <cstdlib>
#include <string_view>

bool chinesePrcLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return std::string_view(value).starts_with("zh_CN");
    }
    return false;
}
