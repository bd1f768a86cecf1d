// The handlers of the commands that the front end finishes itself: the
// operating-system escape, ECHO, the SQLSTATE help, QUIT, START and STOP
// USING, RUNCMD and EDIT.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "clpactions.h"
#include "clphandlers.h"
#include "clphelp.h"
#include "clplinereader.h"
#include "clplocal.h"
#include "clpreaderstate.h"
#include "clptrace.h"
#include "kvtnumbers.h"
#include "sqleapp.h"
#include "sqlomsg.h"
#include "sqloproc.h"

using namespace clplocal;

namespace {

constexpr int32_t kMsgEditFailed = 1036;
constexpr int32_t kMsgNoStateText = 1050;
constexpr int32_t kMsgEditorFailed = 10221;
constexpr int32_t kMsgEditNotInteractive = 10223;
constexpr int kStateTextSize = 32767, kStateTextWidth = 79;

std::string parmText(uint32_t offset, uint32_t width) { return clp_cmdcb_text(clp_parm(offset, width)); }
int32_t parmNumber(uint32_t offset) { return static_cast<int32_t>(clp_get_number(clp_parm(offset, 4))); }

// The text without the carriage returns and line feeds that end it (its
// first character always stays).
std::string withoutLineEnds(std::string text) {
    while (text.size() > 1 && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
}

// A message of kvtclp.mo through the result report, without announcement.
void report(int32_t number, const std::string& token) {
    clp_print_result(0, kClpCatalogue, clp_message_sqlca(number, {token}));
}

void success() {
    sqlca ca;
    clp_init_sqlca(&ca);
    clp_put_cmdcb_sqlca(ca);
    clp_print_result(1, kSqlCatalogue, ca);
}

// The command line environment goes to the administration interface once
// per load, before the first command that escapes to the system.
bool g_environmentGiven = false;

// The user's own text, typed at the command line, run with the user's
// rights: the one command that goes through the system's shell.
int operatingSystem() {
    const std::string command = withoutLineEnds(parmText(kText, kTextWidth));
    if (!g_environmentGiven) {
        (void)KVTSetCLPEnv_api(static_cast<int32_t>(getpid()));
        g_environmentGiven = true;
    }
    (void)std::system(command.c_str());  // its status is the command's own
    return 0;
}

int echo() {
    const std::string text = withoutLineEnds(parmText(kText, kTextWidth));
    clp_print(CLP_REPORT, text.c_str(), nullptr, nullptr, 0);
    clp_print(CLP_REPORT, "\n", nullptr, nullptr, 0);
    return 0;
}

int sqlstateHelp() {
    const std::string state = parmText(kClpHelpState, kClpHelpStateWidth);
    clp_request_active = 1;
    const int length = sqlogstt(clp_message_text(), kStateTextSize, kStateTextWidth, state.c_str());
    clp_request_active = 0;
    if (length <= 0) {
        report(kMsgNoStateText, state);
        return 0;
    }
    const std::string text = clp_message_text();
    clp_print(CLP_REPORT, "\n", nullptr, nullptr, 0);
    clp_print(CLP_REPORT, text.c_str(), nullptr, nullptr, 0);
    clp_print(CLP_REPORT, "\n", nullptr, nullptr, 0);
    return 0;
}

int quit() {
    clp_stop_input = 1;
    success();
    return 0;
}

int nothing() { return 0; }

int runcmd() {
    const ClpHistorySlot* slot = clp_history_get(parmNumber(kHistoryNumber));
    if (!slot || !slot->parsed || !*slot->parsed) return 0;
    // Copies: storing the statement again may reuse the entry's slot.
    const std::string parsed = slot->parsed, typed = slot->typed ? slot->typed : "";
    std::strncpy(clp_cmd_text, parsed.c_str(), kClpStatementMax);
    clp_cmd_text[kClpStatementMax] = '\0';
    clp_reader.historyText.clear();
    clp_reader.segments.clear();
    clp_history_append(typed.c_str());
    clp_prompt(CLP_MSG_PROMPT);
    clp_print(CLP_NORMAL, (parsed + "\n").c_str(), nullptr, nullptr, 0);
    clp_history_add();
    return clp_dispatch();
}

// ---------------------------------------------------------------- EDIT

// The temporary file of an edit, made 0600 with a name of its own in the
// user's temporary folder; removed when the edit ends, whatever happened.
class EditFile {
public:
    EditFile() {
        const char* folder = std::getenv("TMPDIR");
        m_name = std::string(folder && *folder ? folder : "/tmp") + "/kvtedit-XXXXXX";
        m_fd = mkstemp(m_name.data());
        if (m_fd < 0) m_name.clear();
    }
    ~EditFile() {
        if (m_fd >= 0) close(m_fd);
        if (!m_name.empty()) unlink(m_name.c_str());
    }
    EditFile(const EditFile&) = delete;
    EditFile& operator=(const EditFile&) = delete;

    const std::string& name() const { return m_name; }
    // Writes the whole text and closes the file: false on any shortfall.
    bool write(const std::string& text) {
        if (m_fd < 0) return false;
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        const bool closed = close(m_fd) == 0;
        m_fd = -1;
        return closed;
    }

private:
    std::string m_name;
    int m_fd = -1;
};

enum class Edited { Failed, NotStarted, Empty, Ready };

// Starts the editor in the foreground on the file, from an argument list
// (no shell), and waits for it.
Edited runEditor(const std::string& editor, const std::string& file) {
    std::string arguments = editor;
    arguments += '\0';
    arguments += file;
    arguments += '\0';
    arguments += '\0';
    SQLO_RESULTCODES result{};
    SQLO_PROCESS_ID pid = 0;
    if (sqloexec2(editor.c_str(), arguments.data(), nullptr, SQLO_EXEC_FOREGROUND, 2, &result, &pid, 0) != 0)
        return Edited::NotStarted;
    if (sqlowchd(pid, &result) != 0) return Edited::Failed;
    struct stat st{};
    if (stat(file.c_str(), &st) != 0) return Edited::Failed;
    return st.st_size == 0 ? Edited::Empty : Edited::Ready;
}

// Runs the edited file's statement as a re-run of the statement loop, which
// asks before it runs it; the previous input comes back afterwards.
int runEdited(const std::string& file, bool* failed) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *failed = true;
        return 0;
    }
    ClpLineReader reader(fd);
    ClpLineReader* previous = clp_reader.input;
    clp_reader.input = &reader;
    clp_cmd_text[0] = '\0';
    const int result = clp_statement_loop(0, 1);
    clp_reader.input = previous;
    close(fd);
    return result;
}

void editFailed() {
    report(kMsgEditFailed, cmd_name ? cmd_name : "");
    clp_exit_flags |= CLP_EXIT_SYSTEM;
}

int edit() {
    if (clp_reader.fromWords) {
        report(kMsgEditNotInteractive, cmd_name ? cmd_name : "");
        clp_exit_flags |= CLP_EXIT_SYSTEM;
        return 0;
    }
    const char* typed = clp_history_typed_text(parmNumber(kHistoryNumber));
    if (!typed) return 0;
    const std::string editor = parmText(kEditor, kEditorMax + 1);
    EditFile file;
    if (!file.write(typed)) {
        editFailed();
        return 0;
    }
    switch (runEditor(editor, file.name())) {
    case Edited::NotStarted: report(kMsgEditorFailed, editor); return 0;
    case Edited::Failed: editFailed(); return 0;
    case Edited::Empty: return 0;
    case Edited::Ready: break;
    }
    bool failed = false;
    const int result = runEdited(file.name(), &failed);
    if (failed) editFailed();
    return result;
}

}  // namespace

const ClpHandlerEntry clp_local_handlers[] = {
    {CLP_CMD_OPERATING_SYSTEM, operatingSystem},
    {CLP_CMD_ECHO, echo},
    {CLP_CMD_SQLSTATE, sqlstateHelp},
    {CLP_CMD_QUIT, quit},
    {CLP_CMD_START_USING, nothing},
    {CLP_CMD_STOP_USING, nothing},
    {CLP_CMD_RUNCMD, runcmd},
    {CLP_CMD_EDIT, edit},
};
const size_t clp_local_handler_count = std::size(clp_local_handlers);
