// kvtbp: the command line's back-end process, a peer of ours that speaks the
// front end's queue protocol. Arguments: the queue id, the queue wait and
// the window value. It makes the request queue "R11<id>" and the input
// queue "I22<id>", echoes each option record to "O33<front end's pid>" with
// its own process id, and answers each control block (and the blocks it
// announces) from its reply script (KVTBP_SCRIPT): the control block, then
// message lines ending with the last one. cmd_id -1 ends a front end's
// invocation; TERMINATE answers, removes the queues and ends the process.
// The interrupt (the layer's signal 5) cuts the current work short with
// SQL code -952. It ends by itself when its command window is gone or after
// KVTBP_IDLE_LIMIT seconds of engine time without work (default 3600), so
// that no test leaves it behind. KVTBP_CAPTURE names a folder (0700) that
// receives every option record, control block and block as it arrived
// (files 0600), the password fields of the records masked. The SQL that
// the command line hands over (connections, statements, cursors) runs for
// real through the product CLI (bpsql.h) unless the script answers it; the
// interrupt then cancels the running statement. UPDATE COMMAND OPTIONS (78)
// makes the command's copy of the option block its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bpadmin.h"
#include "bpconfig.h"
#include "bpscript.h"
#include "bpsql.h"
#include "clprecords.h"
#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "sqlca.h"
#include "sqlo.h"
#include "sqlofile.h"
#include "sqloinst.h"
#include "sqloproc.h"
#include "sqloque.h"
#include "sqlotime.h"
#include "sqlz.h"

namespace {

using kvtpeers::BpReply;
using kvtpeers::BpScript;
using kvtpeers::BpStep;

constexpr int32_t kEndOfInvocation = -1;
constexpr int32_t kTerminate = 76;
constexpr int32_t kUpdateOptions = 78;
constexpr int32_t kServerLevel = 87;
constexpr int32_t kNotSupported = -1297;
constexpr int32_t kInterrupted = -952;
constexpr int64_t kDefaultIdleLimit = 3600;
constexpr uint32_t kDelayStepMs = 10;

std::atomic<int> g_interrupted{0};
std::atomic<int> g_stop{0};
// The interrupt's wake-up of the thread that cancels the running statement
// (a write to a pipe is safe in a signal handler; SQLCancel is not).
int g_cancelPipe[2] = {-1, -1};

void onInterrupt(int) {
    g_interrupted = 1;
    if (g_cancelPipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(g_cancelPipe[1], &byte, 1);
    }
}
void onStop(int) { g_stop = 1; }

uint8_t g_cmdcb[CLP_CMDCB_SIZE];
uint8_t g_block[CLP_CMDCB_SIZE];
// The data of the blocks that came with the current control block, by slot.
std::string g_attached[CLP_BLOCK_SLOTS];
uint8_t g_msgline[CLP_MSGLINE_SIZE];
uint8_t g_option[CLP_OPTREC_SIZE];

bool parseNumber(const char* text, uint32_t& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (errno || *end || v > UINT32_MAX) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// What the capture folder receives, in arrival order.
class Capture {
public:
    explicit Capture(const char* folder) : m_folder(folder && *folder ? folder : "") {
        if (m_folder.empty()) return;
        mkdir(m_folder.c_str(), 0700);
        struct stat st {};
        if (lstat(m_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
            m_folder.clear();
            return;
        }
        chmod(m_folder.c_str(), 0700);
        // A back end started after another goes on with its numbers.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, error))
            m_count += entry.path().filename() != "pid";
        const std::string pid = std::to_string(getpid()) + "\n";
        write("pid", pid.data(), pid.size());
    }
    void option(const uint8_t* record) { next("option", record, CLP_OPTREC_SIZE); }
    void cmdcb(uint8_t* record) {
        uint32_t id = 0;
        kvtGet32(record, CLP_CMDCB_SIZE, CLPF_cmd_id, &id);
        std::vector<uint8_t> copy(record, record + CLP_CMDCB_SIZE);
        for (const kvtPasswordField& f : kvtClpPasswordFields) {
            if (f.command != static_cast<int32_t>(id)) continue;
            uint8_t* p = copy.data() + CLPF_cmd_parms.offset + f.offset;
            for (uint32_t i = 0; i < f.width && p[i]; ++i) p[i] = '*';
        }
        next("cmdcb-" + std::to_string(static_cast<int32_t>(id)), copy.data(), copy.size());
        m_command = static_cast<int32_t>(id);
    }
    // A block of the last control block's command: the passwords inside its
    // list entries masked too.
    void block(int slot, const uint8_t* data, size_t size) {
        std::vector<uint8_t> copy(data, data + size);
        for (const kvtListPasswordField& f : kvtClpListPasswordFields) {
            if (f.command != m_command || f.slot != slot) continue;
            for (size_t entry = 4; entry + f.entry <= copy.size(); entry += f.entry) {
                uint32_t kind = 0;
                std::memcpy(&kind, copy.data() + entry, sizeof kind);
                if (kind != f.kind) continue;
                uint8_t* p = copy.data() + entry + f.offset;
                for (uint32_t i = 0; i < f.width && p[i]; ++i) p[i] = '*';
            }
        }
        next("block-" + std::to_string(slot), copy.data(), copy.size());
    }

private:
    void next(const std::string& what, const void* data, size_t size) {
        if (m_folder.empty()) return;
        char name[32];
        std::snprintf(name, sizeof name, "%06u-", ++m_count);
        write(name + what + ".bin", data, size);
    }
    void write(const std::string& name, const void* data, size_t size) {
        SQLO_FHANDLE h = -1;
        const std::string path = m_folder + "/" + name;
        if (sqloopenp(path.c_str(), SQLO_OPEN_CREATE | SQLO_OPEN_WRITE | SQLO_OPEN_REPLACE, 0600, &h) != 0 &&
            h < 0)
            return;
        size_t written = 0;
        sqlowrite(h, data, size, &written);
        sqloclose(h);
    }
    std::string m_folder;
    unsigned m_count = 0;
    int32_t m_command = 0;
};

struct Queues {
    SQLO_QUE_DESC request{}, input{}, reply{};
    bool replyOpen = false;
    char requestName[SQLO_QUEUE_NAME_SIZE] = {}, inputName[SQLO_QUEUE_NAME_SIZE] = {};
};

// A full queue is tried again 1 ms apart (20 s of engine time at most): a
// listing of many rows fills it while the front end reads them.
int writeQueue(SQLO_QUE_DESC* queue, const void* element) {
    int rc = 0;
    for (int attempt = 0; attempt < 20480; ++attempt) {
        if (attempt > 0) sqlorest(1);
        rc = sqlowque(queue, element, SQLO_QUE_PRIORITY_CONTROL);
        if (rc != static_cast<int>(SQLO_QUEUE_FULL) && rc != static_cast<int>(SQLO_QUEUE_NO_BUFFER) &&
            rc != static_cast<int>(SQLO_QUEUE_BUSY))
            return rc;
    }
    return rc;
}

void die() { raise(SIGKILL); }

// The answer to one control block.
class Answer : public kvtpeers::BpOutput {
public:
    Answer(Queues& q, const BpReply* reply) : m_q(q), m_reply(reply) {
        std::memcpy(m_out, g_cmdcb, sizeof m_out);
        clearSqlca();
    }
    void run(int32_t id, kvtpeers::BpSql& sql) {
        if (!m_reply && kvtpeers::BpSql::serves(id)) {
            sql.run(id, *this);
            return;
        }
        if (!m_reply) {
            kvtpeers::BpAdminAnswer admin;
            if (kvtpeers::runAdminCommand(id, m_out, admin) || kvtpeers::runConfigCommand(id, m_out, admin)) {
                answerWith(admin);
                return;
            }
            if (id == kServerLevel) {
                kvtPutText(m_out, sizeof m_out, CLPF_cmdcb_server_prdid, "SQL08015", 8);
            } else if (id != kTerminate && id != kUpdateOptions) {
                m_code = kNotSupported;
            }
            sendBlock();
            return;
        }
        for (const BpStep& s : m_reply->steps) {
            if (g_interrupted) break;
            step(s);
        }
        if (g_interrupted) {
            m_code = kInterrupted;
            m_tokens.clear();
            m_state.clear();
            if (!m_sent) sendBlock();
            else if (m_linesOpen) lastLine(false);
            return;
        }
        if (!m_sent) sendBlock();
    }

    // The SQL's answers (kvtpeers::BpOutput).
    uint8_t* cmdcb() override { return m_out; }
    void block(const sqlca& ca) override {
        kvtSqlcaToBytes(&ca, m_out + CLPF_cmdcb_sqlca.offset);
        writeBlock();
    }
    void line(const std::string& text) override { line(text, true); }
    void last() override { lastLine(false); }
    std::string attached(int slot) override { return slot >= 0 && slot < CLP_BLOCK_SLOTS ? g_attached[slot] : ""; }

private:
    // An administration command's answer: the block, then its lines.
    void answerWith(const kvtpeers::BpAdminAnswer& admin) {
        m_code = admin.code;
        m_tokens = admin.tokens;
        m_errp = admin.errp;
        sendBlock();
        if (!admin.lines) return;
        for (const std::string& text : admin.text) line(text, true);
        lastLine(false);
    }
    void clearSqlca() {
        m_code = 0;
        m_tokens.clear();
        m_state.clear();
    }
    void step(const BpStep& s) {
        switch (s.kind) {
        case BpStep::SQLCODE: clearSqlca(); m_code = static_cast<int32_t>(s.number); break;
        case BpStep::SQLSTATE: m_state = s.text; break;
        case BpStep::TOKEN: m_tokens.push_back(s.text); break;
        case BpStep::ERRP: m_errp = s.text; break;
        case BpStep::WARN: m_warn.push_back({static_cast<int>(s.number), s.text[0]}); break;
        case BpStep::PRDID: kvtPutText(m_out, sizeof m_out, CLPF_cmdcb_server_prdid, s.text.data(), s.text.size()); break;
        case BpStep::SET: set(s.field); break;
        case BpStep::SEND: sendBlock(); break;
        case BpStep::LINE: line(s.text, true); break;
        case BpStep::PART: line(s.text, false); break;
        case BpStep::LAST: lastLine(s.number == 1); break;
        case BpStep::MSGFILE: messageFile(static_cast<uint32_t>(s.number), s.text); break;
        case BpStep::DELAY: delay(s.number); break;
        case BpStep::DIE: die(); break;
        }
    }
    void set(const kvtpeers::BpField& f) {
        const kvtRecordField field{CLPF_cmd_parms.offset + f.offset, f.width};
        if (!kvtFieldFits(sizeof m_out, field.offset, field.width)) return;
        if (f.isText()) kvtPutText(m_out, sizeof m_out, field, f.text.data(), f.text.size());
        else kvtPutUint(m_out, sizeof m_out, field, f.width, f.number);
    }
    void sendBlock() {
        sqlca ca{};
        kvtSqlcaFromBytes(m_out + CLPF_cmdcb_sqlca.offset, &ca);
        std::vector<const char*> texts;
        std::vector<uint16_t> lengths;
        for (const std::string& t : m_tokens) {
            texts.push_back(t.c_str());
            lengths.push_back(static_cast<uint16_t>(t.size()));
        }
        std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
        ca.sqlcabc = sizeof(sqlca);
        std::memset(ca.sqlwarn, ' ', sizeof ca.sqlwarn);
        std::memset(ca.sqlerrd, 0, sizeof ca.sqlerrd);
        sqlegsca(m_code, static_cast<int>(texts.size()), lengths.data(), texts.data(), &ca);
        std::memset(ca.sqlerrp, ' ', sizeof ca.sqlerrp);
        std::memcpy(ca.sqlerrp, m_errp.data(), std::min(m_errp.size(), sizeof ca.sqlerrp));
        for (const auto& [index, flag] : m_warn) ca.sqlwarn[index] = flag;
        std::memset(ca.sqlstate, ' ', sizeof ca.sqlstate);
        if (!m_state.empty()) std::memcpy(ca.sqlstate, m_state.data(), std::min(m_state.size(), sizeof ca.sqlstate));
        else sqlofica(&ca);
        kvtSqlcaToBytes(&ca, m_out + CLPF_cmdcb_sqlca.offset);
        writeBlock();
    }
    void writeBlock() {
        kvtPut32(m_out, sizeof m_out, CLPF_cmdcb_length, CLP_CMDCB_SIZE);
        kvtPut32(m_out, sizeof m_out, CLPF_cmdcb_has_blocks, 0);
        writeQueue(&m_q.reply, m_out);
        m_sent = true;
    }
    void msgline(const std::string& text, bool last, bool newline) {
        std::memset(g_msgline, 0, sizeof g_msgline);
        kvtPut32(g_msgline, sizeof g_msgline, CLPF_msgline_length, CLP_MSGLINE_SIZE);
        kvtPut32(g_msgline, sizeof g_msgline, CLPF_msgline_last, last ? 1 : 0);
        kvtPut32(g_msgline, sizeof g_msgline, CLPF_msgline_newline, newline ? 1 : 0);
        kvtPutText(g_msgline, sizeof g_msgline, CLPF_msgline_text, text.data(), text.size());
        writeQueue(&m_q.reply, g_msgline);
    }
    void line(const std::string& text, bool newline) {
        if (!m_sent) sendBlock();
        m_linesOpen = true;
        msgline(text, false, newline);
    }
    void lastLine(bool newline) {
        if (!m_sent) sendBlock();
        m_linesOpen = false;
        msgline("", true, newline);
    }
    void messageFile(uint32_t offset, const std::string& text) {
        char name[SQLO_PATH_SIZE] = {};
        if (kvtGetText(g_cmdcb, sizeof g_cmdcb, kvtRecordField{CLPF_cmd_parms.offset + offset, 260}, name,
                       sizeof name) <= 0)
            return;
        SQLO_FHANDLE h = -1;
        const int rc = sqloopenp(name, SQLO_OPEN_APPEND | SQLO_OPEN_WRITE, 0600, &h);
        if (rc != 0 && h < 0) return;
        const std::string line = text + "\n";
        size_t written = 0;
        sqlowrite(h, line.data(), line.size(), &written);
        sqloclose(h);
    }
    void delay(int64_t ms) {
        for (int64_t waited = 0; waited < ms && !g_interrupted; waited += kDelayStepMs)
            sqlorest(static_cast<uint32_t>(std::min<int64_t>(kDelayStepMs, ms - waited)));
    }

    Queues& m_q;
    const BpReply* m_reply;
    uint8_t m_out[CLP_CMDCB_SIZE];
    int32_t m_code = 0;
    std::vector<std::string> m_tokens;
    std::string m_state, m_errp;
    std::vector<std::pair<int, char>> m_warn;
    bool m_sent = false, m_linesOpen = false;
};

class BackEnd {
public:
    BackEnd(BpScript script, Capture& capture, uint32_t window, int64_t idleLimit)
        : m_script(std::move(script)), m_capture(capture), m_idleLimit(idleLimit) {
        m_window = window > 0 && sqloqprc(static_cast<SQLO_PROCESS_ID>(window)) == 0
                       ? static_cast<SQLO_PROCESS_ID>(window)
                       : 0;
    }
    int create(uint32_t id) {
        std::snprintf(m_q.requestName, sizeof m_q.requestName, "R11%u", id);
        std::snprintf(m_q.inputName, sizeof m_q.inputName, "I22%u", id);
        if (int rc = sqloique(&m_q.request, m_q.requestName, SQLO_QUE_CREATE_DEFAULT)) return rc;
        if (int rc = sqloique(&m_q.input, m_q.inputName, SQLO_QUE_CREATE_DEFAULT)) {
            sqlodque(&m_q.request);
            return rc;
        }
        return 0;
    }
    void run() {
        while (!g_stop && !ended()) {
            if (!m_q.replyOpen) {
                waitOptions(1);
            } else {
                serveCommands();
            }
        }
        removeQueues();
    }

private:
    // An option record: the echo, with this process's id, goes to the front
    // end's reply queue.
    bool waitOptions(int32_t timeout) {
        kvtPut32(g_option, sizeof g_option, CLPF_opt_rec_length, CLP_OPTREC_SIZE);
        const int rc = sqlorque2(&m_q.request, g_option, SQLO_QUE_READ_CLIENT, timeout);
        if (rc != 0) {
            if (timeout > 0) m_idle += timeout;
            return false;
        }
        uint32_t length = 0, frontEnd = 0;
        kvtGet32(g_option, sizeof g_option, CLPF_opt_rec_length, &length);
        kvtGet32(g_option, sizeof g_option, CLPF_opt_rec_fe_pid, &frontEnd);
        if (length != CLP_OPTREC_SIZE || frontEnd == 0) return false;
        m_capture.option(g_option);
        if (m_script.dieBeforeEcho) die();
        takeAutoCommit();
        closeReply();
        char name[SQLO_QUEUE_NAME_SIZE];
        std::snprintf(name, sizeof name, "O33%u", frontEnd);
        const int opened = sqloOpenQue(0, &m_q.reply, name, SQLO_QUE_OPEN_WRITE);
        if (opened != 0 && opened != static_cast<int>(SQLO_QUEUE_OPEN)) return false;
        m_q.replyOpen = true;
        m_frontEnd = static_cast<SQLO_PROCESS_ID>(frontEnd);
        kvtPut32(g_option, sizeof g_option, CLPF_bp_pid, static_cast<uint32_t>(getpid()));
        writeQueue(&m_q.reply, g_option);
        m_idle = 0;
        return true;
    }
    void serveCommands() {
        // The interrupt is cleared before the read, not when the answer
        // starts: one that comes between the block's arrival and its answer
        // is for that block and must not be lost.
        g_interrupted = 0;
        m_sql.clearInterrupt();
        kvtPut32(g_cmdcb, sizeof g_cmdcb, CLPF_cmdcb_length, CLP_CMDCB_SIZE);
        const int rc = sqlorque2(&m_q.input, g_cmdcb, SQLO_QUE_READ_CLIENT, 1);
        if (rc != 0) {
            ++m_idle;
            // A front end that went without its end block: the next one
            // introduces itself on the request queue.
            if (waitOptions(0)) return;
            if (sqloqprc(m_frontEnd) != 0) closeReply();
            return;
        }
        uint32_t length = 0, id = 0;
        kvtGet32(g_cmdcb, sizeof g_cmdcb, CLPF_cmdcb_length, &length);
        kvtGet32(g_cmdcb, sizeof g_cmdcb, CLPF_cmd_id, &id);
        if (length != CLP_CMDCB_SIZE) return;
        m_idle = 0;
        const int32_t command = static_cast<int32_t>(id);
        if (command == kEndOfInvocation) {
            closeReply();
            return;
        }
        m_capture.cmdcb(g_cmdcb);
        readBlocks();
        if (m_script.pauseBeforeAnswerMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_script.pauseBeforeAnswerMs));
        if (command == kUpdateOptions) takeOptionBlock();
        BpReply* reply =
            kvtpeers::findBpReply(m_script, command, g_cmdcb + CLPF_cmd_parms.offset, CLPF_cmd_parms.width);
        if (reply) ++reply->uses;
        Answer(m_q, reply).run(command, m_sql);
        if (command == kTerminate) g_stop = 1;
    }
    // UPDATE COMMAND OPTIONS: the command's copy of the option block is the
    // back end's option block from now on,
    // its option c the connections' auto-commit included.
    void takeOptionBlock() {
        std::memcpy(g_option + CLPF_opt_rec_block.offset, g_cmdcb + CLPF_cmd_parms.offset, CLPF_opt_rec_block.width);
        takeAutoCommit();
    }
    // Option c of the option block is the connections' auto-commit.
    void takeAutoCommit() {
        uint8_t autoCommit = 1;
        kvtGet8(g_option, sizeof g_option, kvtRecordField{CLPF_opt_rec_block.offset + CLPF_opt_c.offset, 1}, &autoCommit);
        m_sql.setAutoCommit(autoCommit != 0);
    }
    // The blocks that the control block announces: one element per slot
    // whose size is not 0, each bounded by the largest element.
    void readBlocks() {
        uint32_t has = 0;
        kvtGet32(g_cmdcb, sizeof g_cmdcb, CLPF_cmdcb_has_blocks, &has);
        for (std::string& data : g_attached) data.clear();
        if (has != 1) return;
        for (int slot = 0; slot < CLP_BLOCK_SLOTS; ++slot) {
            uint32_t size = 0;
            kvtGet32(g_cmdcb, sizeof g_cmdcb, kvtBlockSlotSize(slot), &size);
            if (size < 4 || size > sizeof g_block) continue;
            kvtPut32(g_block, sizeof g_block, kvtRecordField{0, 4}, size);
            if (sqlorque2(&m_q.input, g_block, SQLO_QUE_READ_CLIENT, 5) != 0) return;
            m_capture.block(slot, g_block, size);
            g_attached[slot].assign(reinterpret_cast<const char*>(g_block) + 4, size - 4);
        }
    }
    bool ended() {
        if (m_idle >= m_idleLimit) return true;
        return m_window > 0 && sqloqprc(m_window) != 0;
    }
    void closeReply() {
        if (m_q.replyOpen) sqlocque(&m_q.reply);
        m_q.replyOpen = false;
    }
    void removeQueues() {
        closeReply();
        sqlodque(&m_q.request);
        sqlodque(&m_q.input);
    }

public:
    kvtpeers::BpSql& sql() { return m_sql; }

private:
    BpScript m_script;
    kvtpeers::BpSql m_sql;
    Capture& m_capture;
    Queues m_q;
    int64_t m_idleLimit;
    int64_t m_idle = 0;
    SQLO_PROCESS_ID m_window = 0, m_frontEnd = 0;
};

std::optional<BpScript> loadScript() {
    const char* path = std::getenv("KVTBP_SCRIPT");
    if (!path || !*path) return BpScript{};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kvtbp: cannot read the script %s\n", path);
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    std::optional<BpScript> script = kvtpeers::readBpScript(text.str(), error);
    if (!script) std::fprintf(stderr, "kvtbp: %s: %s\n", path, error.c_str());
    return script;
}

int64_t idleLimit() {
    uint32_t limit = 0;
    const char* text = std::getenv("KVTBP_IDLE_LIMIT");
    return text && parseNumber(text, limit) && limit > 0 ? limit : kDefaultIdleLimit;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t id = 0, wait = 0, window = 0;
    if (argc != 4 || !parseNumber(argv[1], id) || !parseNumber(argv[2], wait) || !parseNumber(argv[3], window)) {
        std::fprintf(stderr, "usage: kvtbp queue-id queue-wait window-value\n");
        return 1;
    }
    std::optional<BpScript> script = loadScript();
    if (!script) return 2;
    sqlohsig(SQLO_SIGNAL_INTERRUPT, onInterrupt, 0);
    sqloGroupSignals(SQLO_SIGNAL_GROUP_TERMINATE, onStop);
    Capture capture(std::getenv("KVTBP_CAPTURE"));
    BackEnd backEnd(std::move(*script), capture, window, idleLimit());
    if (int rc = backEnd.create(id)) {
        std::fprintf(stderr, "kvtbp: the queues of %u cannot be made (0x%08X)\n", id, static_cast<unsigned>(rc));
        return 2;
    }
    // The interrupt's canceller: it ends when the pipe closes.
    std::thread canceller;
    if (pipe2(g_cancelPipe, O_CLOEXEC) == 0) {
        canceller = std::thread([&backEnd] {
            char byte = 0;
            while (read(g_cancelPipe[0], &byte, 1) == 1) backEnd.sql().cancel();
        });
    }
    backEnd.run();
    if (canceller.joinable()) {
        const int writeEnd = g_cancelPipe[1];
        g_cancelPipe[1] = -1;
        close(writeEnd);
        canceller.join();
    }
    return 0;
}
