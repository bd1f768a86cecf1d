// sqluAgentView: the agent's utility state, flags and database, read from
// a database agent's block or asked of the engine for its recovery agent.
#include <cstring>

#include "sqluint.h"

namespace {

void putFolder(SQLU_AGENT_VIEW* view, const char* folder) {
    size_t length = strnlen(folder, SQLU_NAME_SIZE);
    if (length == 0 || length + 1 >= SQLU_NAME_SIZE) return;  // none, or no room for the separator
    std::memcpy(view->folder, folder, length);
    if (folder[length - 1] != '/' && folder[length - 1] != '\\') view->folder[length++] = '/';
    view->folder[length] = '\0';
}

}  // namespace

extern "C" void sqluAgentView(sqle_agent_privatecb* agent, SQLU_AGENT_VIEW* view) {
    std::memset(view, 0, sizeof *view);
    if (!agent) return;
    char folder[SQLU_NAME_SIZE] = {};
    int recovery = 0;
    const bool bound = kvtAgentDatabase(agent, folder, sizeof folder, &view->globals, &recovery) == 0;
    if (recovery) {
        view->recoveryAgent = 1;
        const int mode = sqlpRecMode(agent);
        view->utilityState = mode == SQLP_REC_MODE_RESTART       ? SQLE_UTILITY_RESTART
                             : mode == SQLP_REC_MODE_ROLLFORWARD ? SQLE_UTILITY_DB_ROLLFORWARD
                                                                 : SQLE_UTILITY_NONE;
        putFolder(view, folder);
        return;
    }
    view->utilityState = agent->utilityState;
    view->flags = agent->flags;
    if (agent->database) {
        if (!view->globals) view->globals = agent->database->globals;
        putFolder(view, agent->database->path);
    } else if (bound) {
        putFolder(view, folder);
    }
}
