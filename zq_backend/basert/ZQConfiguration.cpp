#include "ZQConfiguration.h"

ZQConfiguration* ZQConfiguration::Instance = nullptr;

ZQConfiguration* ZQConfiguration::getInstance() {
    static ZQConfiguration* const made = Instance = new ZQConfiguration();
    return made;
}
