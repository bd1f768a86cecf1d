/*
 * Writes diagnostic entries through sqlt_logerr_str, passing length 0 whenever `data` is null.
 */
#include "dmlog.h"

#include "sqlt.h"

namespace kvt::dm {

void logError(Function function, uint32_t probe, const std::string& text, const void* data, size_t length) {
    sqlt_logerr_str(kComponent, function, probe, text.c_str(), data, data ? length : 0, 2);
}

}  // namespace kvt::dm
