// INITIALIZE TAPE, REWIND TAPE and SET TAPE POSITION: the operating-system
// layer's tape calls on the named device (else the first tape drive), the
// result reported as a message of kvtclp.mo.
#include <cstring>

#include "clpfront.h"
#include "clphandlers.h"
#include "sqlopipe.h"

namespace {

constexpr char kDefaultDevice[] = "\\\\.\\TAPE0";
constexpr uint32_t kDevice = 0x0, kDeviceWidth = 256, kBlockSize = 0x100, kPosition = 0x104;
constexpr int32_t kAnyCommand = -1;

// The map from a tape call's result to the message reported: the first row
// whose code (and command, unless any) matches; another failure is 1060.
struct TapeResult {
    int code;
    int32_t command;
    int32_t message;
};

const TapeResult kTapeResults[] = {
    {.code = 0, .command = kAnyCommand, .message = 0},
    {.code = 90, .command = kAnyCommand, .message = 1057},
    {.code = 91, .command = CLP_CMD_INITIALIZE_TAPE, .message = 1059},
    {.code = 92, .command = CLP_CMD_REWIND_TAPE, .message = 1058},
    {.code = 92, .command = CLP_CMD_SET_TAPE_POSITION, .message = 1058},
};
constexpr int32_t kOtherFailure = 1060;

uint32_t number(uint32_t offset) {
    uint32_t value = 0;
    kvtGet32(cmdcb, sizeof cmdcb, clp_parm_field(offset, 4), &value);
    return value;
}

int tape() {
    const int32_t id = clp_cmd_id();
    char* device = reinterpret_cast<char*>(clp_parms() + kDevice);
    clp_request_active = 1;
    if (device[0] == 0) std::memcpy(device, kDefaultDevice, sizeof kDefaultDevice);
    device[kDeviceWidth - 1] = 0;
    const int rc = id == CLP_CMD_INITIALIZE_TAPE ? sqloInitTape(device, number(kBlockSize))
                   : id == CLP_CMD_REWIND_TAPE   ? sqloSetTapePosition(device, 0)
                                                 : sqloSetTapePosition(device, number(kPosition));
    clp_request_active = 0;
    sqlca ca;
    clp_init_sqlca(&ca);
    clp_set_sqlca(&ca, clp_tape_message(id, rc), nullptr, 0, nullptr, nullptr);
    clp_put_cmdcb_sqlca(ca);
    clp_exit_flags_from_sqlcode(clp_exit_flags, ca.sqlcode);
    clp_print_result(ca.sqlcode == 0, kClpCatalogue, ca);
    return 0;
}

}  // namespace

int32_t clp_tape_message(int32_t command_id, int code) {
    for (const TapeResult& r : kTapeResults)
        if (r.code == code && (r.command == kAnyCommand || r.command == command_id)) return r.message;
    return kOtherFailure;
}

const ClpHandlerEntry clp_tape_handlers[] = {
    {CLP_CMD_INITIALIZE_TAPE, tape},
    {CLP_CMD_REWIND_TAPE, tape},
    {CLP_CMD_SET_TAPE_POSITION, tape},
};
const size_t clp_tape_handler_count = sizeof clp_tape_handlers / sizeof clp_tape_handlers[0];
