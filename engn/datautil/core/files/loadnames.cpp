// The base name of a load's working files on the database path, the
// location file's and the MIN file's names.
#include <cstdio>
#include <cstring>

#include "loadpaths.h"
#include "sqluint.h"

namespace {

// Copies `text` into a name buffer, terminated; a name that does not fit
// is left empty rather than cut into another folder's name.
void putName(char* out, const std::string& text) {
    if (text.size() >= SQLU_NAME_SIZE) {
        out[0] = '\0';
        return;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
}

}  // namespace

extern "C" void sqluBuildLoadFileName(char* name, uint16_t poolId, uint16_t tableId, sqle_agent_privatecb* agent) {
    const std::string base = sqlu::databaseFolder(agent) + "load/" + sqlu::poolLevel(poolId) + "/" +
                             sqlu::tableLevel(tableId) + "/load";
    putName(name, base);
    if (name[0] && sqluIsPartitioned(agent)) {
        char scratch[SQLU_NAME_SIZE];
        std::memcpy(scratch, name, SQLU_NAME_SIZE);
        sqlulAppendNodeToFilename(scratch, name);
    }
}

extern "C" void sqluBuildLocFileName(char* name, uint16_t poolId, uint16_t tableId, sqle_agent_privatecb* agent) {
    sqluBuildLoadFileName(name, poolId, tableId, agent);
    if (name[0]) putName(name, std::string(name) + ".loc");
}

extern "C" void sqluGetMinFileName(char* name, uint16_t poolId, uint16_t tableId, sqle_agent_privatecb* agent) {
    sqluBuildLoadFileName(name, poolId, tableId, agent);
    if (name[0]) putName(name, std::string(name) + ".min");
}

extern "C" void sqluCopyOrClear(const void* source, size_t length, const void** out, void* destination) {
    if (!destination) {
        if (out) *out = source;
        return;
    }
    if (source)
        std::memmove(destination, source, length);
    else
        std::memset(destination, 0, length);
    if (out) *out = destination;
}
