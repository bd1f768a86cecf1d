// GET AUTHORIZATIONS (the back end's authority flags laid out here) and
// GET ROUTINE (the receiving file made on the user's side first, so that a
// file the user cannot write is refused before anything is sent).
#include <string>

#include "clpactions.h"
#include "clpfront.h"
#include "clphandlers.h"
#include "clplocal.h"
#include "kvtnumbers.h"
#include "sqlofile.h"

using namespace clplocal;

namespace {

constexpr int32_t kMsgHeld = 4020, kMsgNotHeld = 4021, kMsgAuthTitle = 4100;
constexpr int32_t kMsgFileFailed = 1036;

struct Authority {
    uint32_t flag;    // offset of its 16-bit flag in cmd_parms
    int32_t message;  // its line
};

// The lines in the order they are shown.
constexpr Authority kAuthorities[] = {
    {.flag = 0x2, .message = 4101},  {.flag = 0x16, .message = 4111}, {.flag = 0x1a, .message = 4112},
    {.flag = 0x4, .message = 4102},  {.flag = 0x6, .message = 4103},  {.flag = 0x8, .message = 4104},
    {.flag = 0xa, .message = 4105},  {.flag = 0x1e, .message = 4115}, {.flag = 0x22, .message = 4117},
    {.flag = 0x26, .message = 4119}, {.flag = 0x2e, .message = 4121}, {.flag = 0x2a, .message = 4123},
    {.flag = 0xc, .message = 4106},  {.flag = 0x18, .message = 4113}, {.flag = 0x1c, .message = 4114},
    {.flag = 0xe, .message = 4107},  {.flag = 0x10, .message = 4108}, {.flag = 0x12, .message = 4109},
    {.flag = 0x14, .message = 4110}, {.flag = 0x20, .message = 4116}, {.flag = 0x24, .message = 4118},
    {.flag = 0x28, .message = 4120}, {.flag = 0x30, .message = 4122}, {.flag = 0x2c, .message = 4124},
};

std::string answerText(int32_t number) {
    char text[80] = {};
    clp_format(text, 79, 79, kClpCatalogue, clp_message_sqlca(number));
    return text;
}

int getAuthorizations() {
    const std::string held = answerText(kMsgHeld), notHeld = answerText(kMsgNotHeld);
    clp_put_number(clp_parm(kAuthRequest, 2), kAuthRequestValue);
    if (int rc = clp_bp_execute(0)) return rc;
    sqlca ca = clp_cmdcb_sqlca();
    if (ca.sqlcode == 0) {
        clp_print(CLP_REPORT, "\n", nullptr, nullptr, 0);
        const sqlca title = clp_message_sqlca(kMsgAuthTitle);
        clp_print(CLP_REPORT, "\n", kClpCatalogue, &title, 1);
        for (const Authority& a : kAuthorities) {
            const bool on = clp_get_number(clp_parm(a.flag, 2)) != 0;
            const sqlca line = clp_message_sqlca(a.message, {on ? held : notHeld});
            const bool lineEnd = a.message == 4123 || a.message == 4124;
            clp_print(CLP_REPORT, lineEnd ? "\n" : nullptr, kClpCatalogue, &line, 1);
        }
    }
    clp_exit_flags_from_sqlcode(clp_exit_flags, ca.sqlcode);
    clp_print_result(0, kSqlCatalogue, ca);
    return 0;
}

// The receiving file, made (or found) and left writable by its owner.
int prepareRoutineFile(const std::string& name) {
    char drive[kRoutineDriveWidth] = {}, directory[kRoutineDirectoryWidth] = {};
    if (clp_get_current_dir(drive, directory) != 0) return 1;
    clp_put_cmdcb_text(clp_parm(kRoutineDrive, kRoutineDriveWidth), drive);
    clp_put_cmdcb_text(clp_parm(kRoutineDirectory, kRoutineDirectoryWidth), directory);
    SQLO_FHANDLE handle = -1;
    int rc = sqloopenp(name.c_str(), SQLO_OPEN_CREATE | SQLO_OPEN_READ | SQLO_OPEN_WRITE, 0, &handle);
    if (rc == static_cast<int>(SQLO_FILE_EXISTED)) rc = 0;
    if (handle >= 0) sqloclose(handle);
    if (rc != 0) return rc;
    return sqloSetFileAccessMode(name.c_str(), 0);
}

int getRoutine() {
    const std::string name = clp_cmdcb_text(clp_parm(kRoutineFile, kRoutineFileWidth));
    if (int rc = prepareRoutineFile(name)) {
        sqlca ca = clp_message_sqlca(kMsgFileFailed, {"GET ROUTINE"});
        clp_put_cmdcb_sqlca(ca);
        clp_format(clp_message_text(), 1024, 0, kClpCatalogue, ca);
        const std::string text = clp_message_text();
        clp_print(CLP_REPORT, text.c_str(), nullptr, nullptr, 0);
        return rc;
    }
    const int rc = clp_bp_execute(1);
    if (clp_cmdcb_sqlca().sqlcode < 0) sqlodelete(name.c_str(), 0);
    return rc;
}

}  // namespace

const ClpHandlerEntry clp_get_handlers[] = {
    {CLP_CMD_GET_AUTHORIZATIONS, getAuthorizations},
    {CLP_CMD_GET_ROUTINE, getRoutine},
};
const size_t clp_get_handler_count = std::size(clp_get_handlers);
