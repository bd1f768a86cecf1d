// The link to the back-end process: finding the back end of the command
// window (or starting it), its three queues, and the end of an invocation.
// The back end is started from an argument list, never through a command
// processor, as <folder>/kvtbp with an absolute folder.
#include "clpbplink.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "clpfront.h"
#include "clptrace.h"
#include "kvtnodes.h"
#include "kvtnumbers.h"
#include "sqleapp.h"
#include "sqlf.h"
#include "sqlo.h"
#include "sqloenv.h"
#include "sqlofile.h"
#include "sqloinst.h"
#include "sqlomem.h"
#include "sqloproc.h"
#include "sqlotime.h"

// The open and created flags in here decide what closeRequest, closeInput and clp_bp_close_queues
// release, so each flag is set only after its queue call succeeded.
ClpLink clp_link;
// 0 while the back end's process id is not known; clp_bp_alive then goes by the request queue
// instead.
std::atomic<int32_t> clp_bp_pid{0};
// A descriptor owned by clp_bp_note_pid, which closes the one it replaces; -1 when there is none.
std::atomic<int> clp_bp_signal_handle{-1};

namespace {

constexpr int kWindowFileTries = 50;
constexpr int kTerminateTries = 10;
constexpr uint32_t kTerminateSleepMs = 50;
constexpr const char* kModule = "SQLCLP01";
constexpr int32_t kNoNode = -1470;

void systemError(uint32_t probe, const char* trace) {
    clp_trace_text(probe, trace);
    clp_fatal_msg(CLP_MSG_SYSTEM_ERROR, nullptr);
}

void reportCode(int32_t number, int32_t code) {
    const long value = code;
    clp_fatal_msg(number, &value);
}

// The command window file, in the queues' run folder (never the current
// folder, where another user could plant one).
std::string windowFile() {
    char folder[SQLO_PATH_SIZE] = {};
    if (kvtQueueRunFolder(folder, sizeof folder) != 0) return "";
    return std::string(folder) + "/KVTCLP.DAT";
}

// Opens the window file under its lock, 50 attempts 1 ms apart.
SQLO_FHANDLE openWindowFile(const std::string& name) {
    for (int attempt = 0; attempt < kWindowFileTries && !name.empty(); ++attempt) {
        if (attempt > 0) sqlorest(1);
        SQLO_FHANDLE handle = -1;
        const int rc = sqloopenp(name.c_str(), SQLO_OPEN_READ | SQLO_OPEN_CREATE, 0600, &handle);
        // SQLO_FILE_EXISTED comes with a usable handle: the create flag is there for a first use,
        // and an existing file is the normal case.
        if (rc != 0 && rc != static_cast<int>(SQLO_FILE_EXISTED)) continue;
        if (sqloflock(handle, 1, 0) == 0) return handle;
        sqloclose(handle);
    }
    return -1;
}

// The value of the window's record {value, key}; false when none matches.
bool windowValue(uint32_t window, uint32_t* value) {
    const SQLO_FHANDLE handle = openWindowFile(windowFile());
    if (handle < 0) return false;
    bool found = false;
    uint8_t record[CLP_CMDWIN_SIZE];
    size_t count = 0;
    while (!found && sqloread(handle, record, sizeof record, &count) == 0 && count == sizeof record) {
        uint32_t key = 0;
        kvtGet32(record, sizeof record, CLPF_cmdwin_key, &key);
        kvtGet32(record, sizeof record, CLPF_cmdwin_value, value);
        found = key == window;
    }
    sqloflock(handle, 3, 0);
    sqloclose(handle);
    return found;
}

bool windowId(uint32_t* window) {
    const char* text = nullptr;
    sqloGetEnvInternal(SQLO_ENV_COMMAND_WINDOW_PID, &text);
    return text && clp_parse_ulong(text, window);
}

// The request and input queues carry the queue id, which front ends of one window share; the reply
// queue carries this process's own id, so that answers reach the front end that asked. Queue id
// 500 and process 1234 give R11500, I22500 and O331234.
void makeNames(uint32_t queueId, uint32_t ownPid) {
    std::snprintf(clp_link.requestName, sizeof clp_link.requestName, "%s%u", "R11", queueId);
    std::snprintf(clp_link.inputName, sizeof clp_link.inputName, "%s%u", "I22", queueId);
    std::snprintf(clp_link.replyName, sizeof clp_link.replyName, "%s%u", "O33", ownPid);
}

// Opens a queue that a starting back end makes: up to bp_start_tries + 1
// attempts, bp_start_wait seconds apart, while it does not exist (and the
// back end that this front end started still runs).
int openStarting(SQLO_QUE_DESC* queue, const char* name, bool started) {
    int rc = SQLO_QUEUE_NOT_FOUND;
    for (uint32_t attempt = 0; attempt <= clp_options.bp_start_tries; ++attempt) {
        if (attempt > 0) sqlorest(clp_options.bp_start_wait * 1000u);
        rc = sqloOpenQue(0, queue, name, SQLO_QUE_OPEN_WRITE);
        if (rc == static_cast<int>(SQLO_QUEUE_OPEN)) rc = 0;
        if (rc != static_cast<int>(SQLO_QUEUE_NOT_FOUND)) return rc;
        // Once the started process has gone, nobody will make the queue, so the remaining waits
        // are skipped and the caller gets "not found".
        if (started && sqloqprc(clp_bp_pid.load()) != 0) return rc;
    }
    return rc;
}

void closeRequest() {
    if (clp_link.requestOpen) sqlocque(&clp_link.request);
    clp_link.requestOpen = false;
}

void closeInput() {
    if (clp_link.inputOpen) sqlocque(&clp_link.input);
    clp_link.inputOpen = false;
}

// Opens the input queue; the request queue is closed again when that fails.
int openInput(bool started) {
    const int rc = openStarting(&clp_link.input, clp_link.inputName, started);
    if (rc == 0) {
        clp_link.inputOpen = true;
        return 0;
    }
    closeRequest();
    if (rc == static_cast<int>(SQLO_QUEUE_NOT_FOUND)) {
        clp_fatal_msg(CLP_MSG_NO_BACK_END, nullptr);
    } else {
        systemError(started ? 23 : 24, started ? "FPSYSERR: getqhandle for IQ fail" : "FPSYSERR: getqhandle fail");
    }
    return 1;
}

// The last of the three queues to be set up: a failure here also closes the two opened before it,
// so that no half-made link stays behind.
int createReply() {
    const int rc = sqloique(&clp_link.reply, clp_link.replyName, SQLO_QUE_CREATE_DEFAULT);
    if (rc == 0) {
        clp_link.replyCreated = true;
        return 0;
    }
    closeRequest();
    closeInput();
    reportCode(CLP_MSG_QUEUE_FAILED, rc);
    return 1;
}

void printSqlca(const sqlca& ca) { clp_print(CLP_NORMAL, nullptr, kSqlCatalogue, &ca, 1); }

// Why a started back end never made its request queue.
void diagnose(int code) {
    const std::string text = "CLP frontend unable to get REQUEST queue handle " + std::to_string(code);
    sqlt_logerr_str(kClpTraceId, CLP_TRACE_BP_START, 1, text.c_str(), nullptr, 0, 1);
    sqlca ca;
    clp_init_sqlca(&ca);
    void* block = nullptr;
    int rc = sqlogmblk(nullptr, SQLF_CFG_BLOCK_SIZE, 0, &block);
    if (rc == 0) rc = sqlfcsys(block, SQLF_CFG_BLOCK_SIZE, &ca);
    if (block) sqlofmblkEx(block);
    if (rc != 0) {
        sqlt_system_error(kClpTraceId, CLP_TRACE_BP_START, 2, rc, "sqlfcsys", 1);
        clp_fatal_msg(CLP_MSG_SYSTEM_ERROR, nullptr);
        return;
    }
    SQLF_KVTNODES* nodes = nullptr;
    clp_init_sqlca(&ca);
    sqlfReadKvtnodes(nullptr, &nodes, &ca);
    // Only the sqlca of the read matters here, so the list is freed unused.
    if (nodes) sqlofmblkEx(nodes);
    clp_put_cmdcb_sqlca(ca);
    if (ca.sqlcode != 0) return printSqlca(ca);
    // A process without KVTNODE is on the instance's default partition; one
    // whose KVTNODE is set but no number has none.
    const char* nodeText = nullptr;
    sqloGetEnvInternal(SQLO_ENV_KVTNODE, &nodeText);
    int node = 0;
    if (nodeText && sqloGetEnvNodeNum(&node) != 0) {
        clp_init_sqlca(&ca);
        ca.sqlcode = kNoNode;
        // sqlerrp is a field of 8 characters without a terminator, which the module name fills
        // exactly.
        std::memcpy(ca.sqlerrp, kModule, sizeof ca.sqlerrp);
        sqlofica(&ca);
        clp_put_cmdcb_sqlca(ca);
        return printSqlca(ca);
    }
    if (int init = sqleInitApplicationEnvironment(0, 0, 0, nullptr); init != 0) {
        clp_init_sqlca(&ca);
        clp_set_sqlca(&ca, init, nullptr, 0, nullptr, nullptr);
        return printSqlca(ca);
    }
    clp_fatal_msg(CLP_MSG_NO_BACK_END, nullptr);
}

// The back end's program: <install>/bin/kvtbp, or the folder of variable 35.
bool programPath(std::string& path) {
    const char* folder = nullptr;
    sqloGetEnvInternal(SQLO_ENV_BP_START_FOLDER, &folder);
    std::string base;
    // A value of only blanks and tabs counts as not set.
    if (folder && folder[std::strspn(folder, " \t")] != '\0') {
        base = folder;
        // Also changes the pause between attempts in openStarting, so this has to run before the
        // queues are opened.
        clp_options.bp_start_wait = 5;
    } else {
        base = clp_cmdcb_text(CLPF_cmdcb_install_path);
        if (!base.empty()) base += "/bin";
    }
    // Refuses an empty or relative folder, so that the program started never depends on the
    // current directory.
    if (base.empty() || (base[0] != '/' && base[0] != '\\')) return false;
    path = base + "/kvtbp";
    return true;
}

}  // namespace

void clp_bp_note_pid(int32_t pid) {
    const int32_t old = clp_bp_pid.exchange(pid);
    // The same process with a handle already held needs nothing new. Without a handle the call
    // goes on, to try again to get one.
    if (old == pid && clp_bp_signal_handle.load() >= 0) return;
    int handle = -1;
    if (pid > 0) kvtProcessSignalHandle(pid, &handle);
    // The new handle is stored before the old one is closed, so that an interrupt that loads the
    // handle afterwards does not get the closed descriptor.
    const int previous = clp_bp_signal_handle.exchange(handle);
    if (previous >= 0) close(previous);
    kvtPut32(clp_option_record, sizeof clp_option_record, CLPF_bp_pid, static_cast<uint32_t>(pid));
}

bool clp_bp_alive() {
    const int32_t pid = clp_bp_pid.load();
    if (pid > 0) return sqloqprc(pid) == 0;
    return sqloDoesQueExist(0, clp_link.requestName) == 0;
}

int clp_bp_start() {
    ClpTrace trace(CLP_TRACE_BP_START);
    std::string path;
    if (!programPath(path)) {
        systemError(20, "FPSYSERR: sqloexec fail");
        return trace.result(1);
    }
    uint32_t queueId = 0, window = 0;
    // The queue id is taken back out of the name, past the 3 characters of its prefix: "R11500"
    // gives 500. makeNames must therefore have run.
    std::sscanf(clp_link.requestName + 3, "%u", &queueId);
    window = clp_bp_window_value;
    char block[96];
    // The argument block is the program name and three numbers, each ended by a zero byte, with
    // one more zero byte to end the list. Even numbers of 20 digits need only 71 of the 96 bytes.
    std::snprintf(block, sizeof block, "kvtbp%c%lu%c%lu%c%lu%c%c", 0,
                                     static_cast<unsigned long>(queueId), 0,
                                     static_cast<unsigned long>(clp_options.bp_queue_wait), 0,
                                     static_cast<unsigned long>(window), 0, 0);
    SQLO_RESULTCODES result{};
    SQLO_PROCESS_ID pid = 0;
    if (sqloexec2(path.c_str(), block, nullptr, SQLO_EXEC_DETACHED, 255, &result, &pid, 0) != 0) {
        systemError(20, "FPSYSERR: sqloexec fail");
        return trace.result(1);
    }
    // Must come before openStarting, which checks this process id between its attempts.
    clp_bp_note_pid(pid);
    const int rc = openStarting(&clp_link.request, clp_link.requestName, true);
    if (rc == static_cast<int>(SQLO_QUEUE_NOT_FOUND)) {
        diagnose(rc);
        return trace.result(1);
    }
    if (rc != 0) {
        systemError(21, "FPSYSERR: getqhandle for RQ fail");
        return trace.result(1);
    }
    clp_link.requestOpen = true;
    return trace.result(openInput(true));
}

uint32_t clp_bp_window_value = 0;

int clp_bp_find_or_start() {
    ClpTrace trace(CLP_TRACE_BP_CONNECT);
    SQLO_PID ids{};
    if (sqlogpid(&ids) != 0) {
        systemError(25, "FPSYSERR: sqlogpid fail");
        return trace.result(1);
    }
    uint32_t window = 0, value = 0;
    // The window's record is required in every mode, also when the queue id is then replaced
    // below.
    if (!windowId(&window) || !windowValue(window, &value)) {
        clp_trace_text(26, "FPSYSERR: Error in CMD Pid lookup");
        clp_fatal_msg(CLP_MSG_NO_WINDOW, nullptr);
        return trace.result(1);
    }
    uint32_t queueId = window;
    // Mode 1 uses this process's id, so the back end is shared with no other front end; mode 2
    // uses the caller's id, which also replaces the window value handed to a started back end.
    if (clp_queue_id_mode == 1) queueId = ids.process;
    if (clp_queue_id_mode == 2) queueId = value = static_cast<uint32_t>(clp_queue_id);
    clp_bp_window_value = value;
    makeNames(queueId, ids.process);
    int rc = sqloOpenQue(0, &clp_link.request, clp_link.requestName, SQLO_QUE_OPEN_WRITE);
    if (rc == static_cast<int>(SQLO_QUEUE_OPEN)) rc = 0;
    if (rc == static_cast<int>(SQLO_QUEUE_NOT_FOUND)) {
        if (clp_bp_start() != 0) return trace.result(1);
    } else if (rc != 0) {
        return trace.result(1);
    } else {
        // A back end that another front end started: its id comes with its
        // echo; until then its request queue tells whether it is there.
        clp_bp_note_pid(0);
        clp_link.requestOpen = true;
        if (openInput(false) != 0) return trace.result(1);
    }
    return trace.result(createReply());
}

namespace {

int (*g_connect)() = nullptr;

}  // namespace

// A connect function set for tests replaces the whole search and start; setting null brings the
// normal one back.
int clp_bp_connect() { return g_connect ? g_connect() : clp_bp_find_or_start(); }

void clpSetBackEndConnectForTests(int (*connect)()) { g_connect = connect; }

void clp_bp_close_queues() {
    closeRequest();
    closeInput();
    if (clp_link.replyCreated) sqlodque(&clp_link.reply);
    clp_link.replyCreated = false;
}

void clp_bp_close(int last_result, int32_t last_command_id) {
    ClpTrace trace(CLP_TRACE_BP_CLOSE);
    // After result 1 the link may be out of step, so nothing more is sent.
    if (bp_link_state == 3 && last_result != 1) {
        clp_set_cmd_id(-1);
        kvtPut32(cmdcb, sizeof cmdcb, CLPF_cmdcb_length, CLP_CMDCB_SIZE);
        // One attempt only: with retries, a full queue could hold up the end of the program for
        // about 20 seconds (1023 pauses of 20 ms).
        clp_bp_write(&clp_link.input, cmdcb, false);
        // The next clp_bp_send starts again with the option exchange.
        bp_link_state = 1;
    }
    // In this mode the queues and option files stay open.
    if (clp_atld_mode) return;
    clp_close_option_files();
    if (last_command_id == CLP_CMD_TERMINATE && clp_link.requestName[0]) {
        // After TERMINATE, waits up to 10 times 50 ms for the back end to remove its request
        // queue, so that a command run right afterwards does not find the queue of a back end that
        // is ending.
        for (int i = 0; i < kTerminateTries && sqloDoesQueExist(0, clp_link.requestName) == 0; ++i)
            sqlorest(kTerminateSleepMs);
    }
    clp_bp_close_queues();
}

void clp_bp_interrupt() {
    // Does nothing while the handle is -1, as it is for a back end found running until its echo
    // brings the process id.
    const int handle = clp_bp_signal_handle.load();
    if (handle >= 0) kvtSignalHandle(handle, SQLO_SIGNAL_INTERRUPT);
}

void clpResetLinkForTests() {
    // The queues are closed first, since clearing clp_link loses the flags that tell which are
    // open.
    clp_bp_close_queues();
    clp_link = ClpLink{};
    clp_bp_note_pid(0);
    clp_bp_window_value = 0;
}
