#include "ComponentEnum.h"

namespace {
constexpr const char* kTexts[kComponentCount] = {"NONE", "QMD", "RTK", "Agent", "ZQOdbc", "Log"};
}  // namespace

ZQSTRING ComponentEnumToString(ComponentEnum component) {
    const int i = static_cast<int>(component);
    return kTexts[i > 0 && i < kComponentCount ? i : 0];
}

ComponentEnum ComponentEnumFromString(const ZQSTRING& text) {
    for (int i = 1; i < kComponentCount; ++i)
        if (text == ZQSTRING(kTexts[i])) return static_cast<ComponentEnum>(i);
    return COMP_NONE;
}
