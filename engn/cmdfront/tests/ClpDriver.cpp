// clpdriver: a small program over the front end's routines for the tests
// that need a terminal or a command window of their own.
//   clpdriver password MAX       reads a password; prints its result, the
//                                length kept and a hash of it (never a byte)
//   clpdriver password-detached MAX   the same without a controlling terminal
//   clpdriver yesno | choice     asks the question; prints the answer
//   clpdriver forward MODE QUEUE-ID COMMAND-ID [TEXT [progress]]
//                                reaches the back end with the queue id
//                                mode, runs the command's handler (TEXT at
//                                cmd_parms+0; with progress, the temporary
//                                message file named at cmd_parms+0x1000),
//                                closes the link; prints its result and the
//                                exit bits, which it exits with
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clpactions.h"
#include "clpfront.h"
#include "sqloinst.h"

namespace {

// Where `forward ... progress` names the command's temporary message file.
constexpr uint32_t kProgressName = 0x1000;

uint32_t fnv(const char* text) {
    uint32_t h = 2166136261u;
    for (const char* p = text; *p; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
    return h;
}

void screen(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

int password(int max) {
    char buffer[64] = {};
    const int result = clp_get_password(buffer, "Password: ", max);
    std::printf("result=%d kept=%zu hash=%08x\n", result, std::strlen(buffer), fnv(buffer));
    explicit_bzero(buffer, sizeof buffer);
    return 0;
}

int forward(int mode, int queue, int id, const char* text, bool progress) {
    clp_options_defaults();
    char install[SQLO_PATH_SIZE] = {};
    sqloInstallPath(SQLO_THIS_INSTANCE, install);
    clp_put_cmdcb_text(CLPF_cmdcb_install_path, install);
    clp_write_option_record();
    clp_queue_id_mode = mode;
    clp_queue_id = queue;
    int rc = clp_bp_connect();
    if (rc == 0) {
        bp_link_state = 1;
        clp_set_cmd_id(id);
        cmd_name = clp_command_info(id).name;
        if (text) std::strcpy(reinterpret_cast<char*>(cmdcb + CLPF_cmd_parms.offset), text);
        if (progress) clp_default_msgfile(kvtRecordField{CLPF_cmd_parms.offset + kProgressName, 260});
        rc = clp_handler_of(id)();
        clp_bp_close(rc, id);
    }
    if (rc != 0) clp_exit_flags |= CLP_EXIT_SYSTEM;
    std::printf("rc=%d flags=%u\n", rc, clp_exit_flags.load());
    return static_cast<int>(clp_exit_flags.load());
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    clp_set_putstr_callback(screen);
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "password" && argc == 3) return password(std::atoi(argv[2]));
    if (what == "password-detached" && argc == 3) {
        // A child in a session of its own has no controlling terminal.
        const pid_t child = fork();
        if (child == 0) {
            setsid();
            password(std::atoi(argv[2]));
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return 0;
    }
    if (what == "yesno" || what == "choice") {
        int answer = -1;
        if (what == "yesno") clp_ask_yes_no(CLP_MSG_RUN_QUESTION, &answer);
        else clp_ask_choice(CLP_MSG_RUN_QUESTION, &answer);
        std::printf("answer=%d\n", answer);
        return 0;
    }
    if (what == "forward" && argc >= 5 && argc <= 7)
        return forward(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), argc >= 6 ? argv[5] : nullptr,
                       argc == 7 && std::string(argv[6]) == "progress");
    std::fprintf(stderr, "usage: clpdriver password|password-detached MAX | yesno | choice | forward MODE QUEUE ID [TEXT]\n");
    return 1;
}
