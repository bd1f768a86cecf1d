// The administration log admin.log: one line per message, for the
// administrator rather than for service.
#include <algorithm>
#include <string>

#include "diaglog.h"
#include "kvtexport.h"
#include "logfile.h"
#include "logformat.h"
#include "sqlt.h"

extern "C" KVT_EXPORT int sqlt_logadmin(uint32_t component, uint32_t function, int message, const char* tokens,
                                        int level) {
    static kvt::LogFile log("admin.log", 0640);
    std::string text = kvt::messageText(message, tokens);
    // One line per message: a line break of the text becomes a blank.
    std::replace(text.begin(), text.end(), '\n', ' ');
    log.write(kvt::localTimeStamp() + " " + kvt::levelName(level) + " COMPONENT:" + std::to_string(component) +
              " FUNCTION:" + std::to_string(function) + " MESSAGE:" + std::to_string(message) + " " + text + "\n");
    return 0;
}
