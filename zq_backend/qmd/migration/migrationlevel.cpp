#include "migrationlevel.h"

#include "ZQConfiguration.h"

namespace qmd {
namespace {

constexpr const char* kLevel = "MIGRATELEVEL";

}  // namespace

ZQSTRING currentLevel() {
    ZQRC rc;
    const ZQSTRING level = ZQConfiguration::getValueString(COMP_QMD, kLevel, rc);
    return rc == 0 ? level : ZQSTRING();
}

bool releaseSixDone() {
    const ZQSTRING level = currentLevel();
    for (const char* later : {kReleaseSixLevel, "MIGRATELEVEL72", "MIGRATELEVEL74", "MIGRATELEVEL75", "MIGRATELEVEL80"})
        if (level == ZQSTRING(later)) return true;
    return false;
}

ZQRC recordLevel(const char* level) {
    ZQConfiguration* configuration = ZQConfiguration::getInstance();
    (void)configuration->setValueString(COMP_QMD, kLevel, level, "");
    return configuration->writeVariable(COMP_QMD, kLevel);
}

}  // namespace qmd
