#include "testagentenv.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string scriptPathFromEnvironment() { return variable("ZQ_TESTAGENT_SCRIPT"); }

bool loadScriptFromEnvironment(AgentScript& script, std::string& error) {
    const std::string path = scriptPathFromEnvironment();
    return path.empty() || script.load(path, error);
}

std::string journalPathFromEnvironment() { return variable("ZQ_TESTAGENT_JOURNAL"); }

unsigned watchMsFromEnvironment() {
    const std::string text = variable("ZQ_TESTAGENT_WATCH_MS");
    unsigned ms = 5000;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), ms);
    return failure == std::errc() && end == text.data() + text.size() && ms > 0 ? ms : 5000;
}
