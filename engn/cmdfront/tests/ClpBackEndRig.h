// The front end beside a real back end: a test instance whose install holds
// the back-end peer kvtbp, a command window record for this process, the
// peer's reply script and capture folder, and the engine clock running
// kScale times faster (in this process and in the peers it starts), so
// that the link's waits of seconds take milliseconds. Every back end that
// a test started is stopped when it ends.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ClpTestRig.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "clpbplink.h"
#include "clpfront.h"
#include "kvtclock.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqlomsg.h"
#include "sqloproc.h"
#include "targetpaths.h"

namespace clptest {

inline constexpr double kScale = 50;

class ClpBackEndTest : public ClpTest {
protected:
    ClpBackEndTest() : ClpBackEndTest({KVTBP_PROGRAM}, {}) {}
    // An install that links more of the build's programs and libraries.
    ClpBackEndTest(const std::vector<std::string>& programs, const std::vector<std::string>& libraries)
        : m_install{1, programs, libraries} {}

    void SetUp() override {
        ClpTest::SetUp();
        setenv("KVT_TIME_SCALE", std::to_string(kScale).c_str(), 1);
        kvtClockSetScale(kScale);
        setenv("KVTBP_SCRIPT", m_scratch.file("script").c_str(), 1);
        setenv("KVTBP_CAPTURE", capture().c_str(), 1);
        setenv("KVTBP_IDLE_LIMIT", "3000", 1);
        script("");
        const uint32_t pid = static_cast<uint32_t>(getpid());
        m_install.writeCommandWindowFile({{pid, pid}});
        setVariable(SQLO_ENV_COMMAND_WINDOW_PID, std::to_string(pid).c_str());
    }
    void TearDown() override {
        clp_bp_close(0, 0);
        noteBackEnd();
        for (int32_t pid : m_backEnds) stop(pid);
        kvtFaultReset();
        for (const char* name : {"KVT_TIME_SCALE", "KVTBP_SCRIPT", "KVTBP_CAPTURE", "KVTBP_IDLE_LIMIT"}) unsetenv(name);
        kvtClockReset();
        ClpTest::TearDown();
    }

    void script(const std::string& text) { std::ofstream(m_scratch.file("script"), std::ios::trunc) << text; }
    std::string capture() const { return m_scratch.folder("capture"); }
    const zqtest::KvtTestInstall& install() const { return m_install; }

    // Reaches the back end as an invocation does: 0, or 1 after its message.
    int connect() {
        clp_put_cmdcb_text(CLPF_cmdcb_install_path, m_install.install());
        clp_write_option_record();
        const int rc = clp_bp_connect();
        if (rc == 0) bp_link_state = 1;
        noteBackEnd();
        return rc;
    }
    // Runs the handler of command `id`, its name text set as its action does.
    int run(int32_t id) {
        clp_set_cmd_id(id);
        cmd_name = clp_command_info(id).name;
        const int rc = zqtest::within("the handler of " + std::to_string(id), [&] { return clp_handler_of(id)(); });
        noteBackEnd();
        return rc;
    }
    // The end of the invocation, and of the back end's work for it.
    void closeLink() { clp_bp_close(0, clp_cmd_id()); }

    // cmd_parms fields.
    static void put16(uint32_t offset, uint16_t value) {
        kvtPut16(cmdcb, sizeof cmdcb, kvtRecordField{CLPF_cmd_parms.offset + offset, 2}, value);
    }
    static void put32(uint32_t offset, uint32_t value) {
        kvtPut32(cmdcb, sizeof cmdcb, kvtRecordField{CLPF_cmd_parms.offset + offset, 4}, value);
    }
    static void putText(uint32_t offset, const std::string& text) {
        std::memcpy(cmdcb + CLPF_cmd_parms.offset + offset, text.c_str(), text.size() + 1);
    }
    static std::string text(uint32_t offset) {
        return reinterpret_cast<const char*>(cmdcb + CLPF_cmd_parms.offset + offset);
    }

    // The capture folder's files in arrival order, the pid file left out.
    std::vector<std::string> captured() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(capture()))
            if (entry.path().filename() != "pid") names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The bytes of the last captured file whose name ends in `what`.
    std::string lastCaptured(const std::string& what) const {
        const std::vector<std::string> names = captured();
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            if (it->size() < what.size() || it->compare(it->size() - what.size(), what.size(), what) != 0) continue;
            std::ifstream in(capture() + "/" + *it, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            return bytes.str();
        }
        return "";
    }
    // A cmd_parms field of a captured control block.
    static std::string capturedText(const std::string& block, uint32_t offset) {
        if (block.size() != CLP_CMDCB_SIZE) return "<no block>";
        return block.c_str() + CLPF_cmd_parms.offset + offset;
    }
    static uint16_t captured16(const std::string& block, uint32_t offset) {
        uint16_t v = 0;
        kvtGet16(reinterpret_cast<const uint8_t*>(block.data()), block.size(),
                 kvtRecordField{CLPF_cmd_parms.offset + offset, 2}, &v);
        return v;
    }

    // The text that the screen shows for a message (wrapped at 79).
    static std::string message(const char* catalogue, int32_t number, std::initializer_list<std::string> tokens = {}) {
        const sqlca ca = clp_message_sqlca(number, tokens);
        char out[4096] = {};
        clp_format(out, sizeof out, 79, catalogue, ca);
        return out;
    }
    static bool shows(const std::string& text) { return screen().find(text) != std::string::npos; }
    static size_t count(const std::string& text) {
        size_t n = 0;
        for (size_t at = screen().find(text); at != std::string::npos; at = screen().find(text, at + 1)) ++n;
        return n;
    }

    // A row of a table: a fresh back end with `text` as its script, cmd_parms
    // and the screen, the flags and the capture cleared; then connected.
    void fresh(const std::string& text) {
        clp_bp_close(1, 0);
        noteBackEnd();
        for (int32_t pid : m_backEnds) stop(pid);
        m_backEnds.clear();
        clp_bp_note_pid(0);
        bp_link_state = 0;
        clp_exit_flags = 0;
        clp_stop_input = 0;
        std::memset(cmdcb + CLPF_cmd_parms.offset, 0, CLPF_cmd_parms.width);
        clp_put_cmdcb_sqlca(sqlca{});
        std::filesystem::remove_all(capture());
        std::filesystem::create_directories(capture());
        screen().clear();
        script(text);
        ASSERT_EQ(connect(), 0) << screen();
    }

    // Every back end that a test met is stopped at its end.
    void noteBackEnd() {
        if (clp_bp_pid.load() > 0) m_backEnds.insert(clp_bp_pid.load());
    }
    static void stop(int32_t pid) {
        if (sqloqprc(pid) != 0) return;
        kill(pid, SIGTERM);
        EXPECT_TRUE(zqtest::waitUntil([&] { return sqloqprc(pid) != 0; }, "the end of back end " + std::to_string(pid)));
    }

    const zqtest::KvtTestInstall m_install;
    const zqtest::ScratchFolder m_scratch{"clpbackend"};
    std::set<int32_t> m_backEnds;
};

}  // namespace clptest
