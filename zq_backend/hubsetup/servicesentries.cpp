/*
 * Maps a service number to its fixed name and port, has win::addServiceOnce enter it in the
 * services file, and turns a system error into one of two failures, depending on whether writing
 * the line or reaching the file went wrong.
 */
#include "servicesentries.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "failure.h"
#include "servicesfile.h"
#include "setupcodes.h"

namespace {

struct ServicesEntry {
    int number;
    const char* name;
    unsigned port;
};
constexpr ServicesEntry kEntries[] = {
    {.number = 1, .name = "zqkernel", .port = 11000},
    {.number = 2, .name = "zqlogger", .port = 11002},
    {.number = 3, .name = "zqd", .port = 11001},
};
// Has to be at least the length of the longest name, since the padding below subtracts the name's
// length from it without a sign.
constexpr std::size_t kNameColumns = 16;

// Errors of writing the line's bytes, as opposed to reaching the file.
bool writeError(int error) { return error == EIO || error == ENOSPC || error == EDQUOT || error == EFBIG; }

}  // namespace

ZQRC AddTCPService(int serviceNumber) {
    for (const ServicesEntry& e : kEntries) {
        if (e.number != serviceNumber) continue;
        const int error = win::addServiceOnce(e.name, e.port, "tcp", kNameColumns);
        // EEXIST means that the entry is there already, which counts as done.
        if (error == 0 || error == EEXIST) return ZQRC();
        const ZQSTRING path = win::servicesFilePath();
        std::string line = e.name;
        // Builds the line again for the message: "zqd" gets 13 spaces, then "11001/tcp".
        line.append(kNameColumns - line.size(), ' ').append(std::to_string(e.port) + "/tcp");
        ZQRC rc = writeError(error)
                      ? makeFailure({.code = setupcode::kServicesFileWrite, .method = "addServicesEntry",
                                     .origin = kProcessOrigin, .tokens = {path, line}})
                      : makeFailure({.code = setupcode::kServicesFileOpen, .method = "addServicesEntry",
                                     .origin = kProcessOrigin, .tokens = {path}});
        rc.SetSystemMessage(std::strerror(error));
        return rc;
    }
    return ZQRC();
}
