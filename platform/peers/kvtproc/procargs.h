// The command line of kvtproc, the procedure host: the library and entry,
// the database the procedure runs in, and each parameter of the call,
// read with every number bounded. Secrets come only from files named on
// the command line (their values are read later, by the host), never from
// the arguments themselves.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvt::proc {

enum class ParamKind { Text, Integer, Null, Lob, Room, Fixed, Secret };

struct ParamSpec {
    ParamKind kind = ParamKind::Null;
    std::string value;      // Text: the value; Integer: its digits; Secret: the file
    uint32_t capacity = 0;  // Lob, Room, Fixed: the room of the output
};

enum class Shape { Procedure, ScalarFunction };

struct ProcArgs {
    std::string library, entry, database;
    Shape shape = Shape::Procedure;
    int count = 0;                     // the parameters of the call (sqld)
    std::map<int, ParamSpec> params;   // by number, from 1
    uint32_t resultRoom = 32;          // the scalar function's result
};

inline constexpr int kMaxParams = 255;
inline constexpr uint32_t kMaxRoom = 16u << 20;

// The arguments after the program's name; nothing (and `why`) when they are
// not a command line of the host.
std::optional<ProcArgs> readProcArgs(const std::vector<std::string>& args, std::string& why);

}  // namespace kvt::proc
