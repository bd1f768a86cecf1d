// Test helpers of the code-page tests: the rows of ccsid.def, the iconv
// program run on a text (the reference the layer's conversion must match),
// and sqlocpcv called with a fresh descriptor.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "kvtnumbers.h"
#include "sqlocp.h"

extern char** environ;

namespace cptest {

struct Row {
    const char* name;
    uint32_t number;
    const char* iconv;
    int cpClass;
    int kind;
    uint32_t equivalent;
    uint32_t canonical;
};

inline const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
#define KVT_CCSID(name, number, iconv, class_, kind, single, double_, shift, blank, substitution, equivalent, \
                  canonical, meaning)                                                                       \
    {#name, number, iconv, class_, kind, equivalent, canonical},
#include "ccsid.def"
#undef KVT_CCSID
    };
    return all;
}

inline const Row& row(uint32_t number) {
    for (const Row& r : rows())
        if (r.number == number) return r;
    throw std::invalid_argument("no row " + std::to_string(number));
}

// What the iconv program makes of `bytes` from `from` to `to` (code pages of
// ccsid.def); throws when it fails.
inline std::string iconvProgram(uint32_t from, uint32_t to, const std::string& bytes) {
    zqtest::ScratchFolder folder("cpsample");
    const std::string in = (folder.path() / "in").string(), out = (folder.path() / "out").string();
    std::ofstream(in, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string f = row(from).iconv, t = row(to).iconv;
    std::vector<char*> argv = {const_cast<char*>("iconv"), const_cast<char*>("-f"), f.data(),
                               const_cast<char*>("-t"), t.data(), const_cast<char*>(in.c_str()), nullptr};
    pid_t pid;
    const int spawned = posix_spawnp(&pid, "iconv", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("iconv -f " + f + " -t " + t + " failed");
    std::ifstream result(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(result), {});
}

// One sqlocpcv call into `room` bytes.
struct Converted {
    int result;
    std::string bytes;
    uint32_t left;
    SQLO_CPCV_OUTPUT out;
};

inline Converted convert(uint32_t from, uint32_t to, const std::string& text, size_t room, uint8_t shift = 0,
                         uint8_t more = 0) {
    std::vector<char> area(room + 1, '\x7E');  // one byte beyond the room shows an overrun
    SQLO_CPCV_OUTPUT out{};
    out.target = area.data();
    out.room = room;
    out.option24 = out.option25 = out.option26 = 1;
    out.shift = shift;
    out.more = more;
    const char* source = text.data();
    uint32_t left = 0xDEAD;
    const int result = sqlocpcv(&source, text.size(), from, to, 0, &out, &left);
    if (area[room] != '\x7E') throw std::runtime_error("sqlocpcv wrote past its room");
    if (source != text.data()) throw std::runtime_error("sqlocpcv moved the source pointer");
    return {result, std::string(area.data(), room - out.room), left, out};
}

}  // namespace cptest
