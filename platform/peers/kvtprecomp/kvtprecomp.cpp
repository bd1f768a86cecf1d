// kvtprecomp: the build's precompiler of static SQL.
//
//   kvtprecomp <module source> --header <file> --bind <file>
//       reads one module source (modulesource.h) and writes the C++ header
//       of its records and section table and its bind file;
//   kvtprecomp --list <file> <bind file name>...
//       writes a bind list naming the files, one a line.
//
// Each output is written to a temporary file beside it and renamed, so a
// failed run leaves no half file for the build to take. Exit statuses: 0
// success, 1 usage, 2 a source that cannot be read or is out of format, or
// an output that cannot be written (a line on standard error says which).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "modulesource.h"

namespace {

using namespace kvt::precomp;

constexpr int kUsage = 1;
constexpr int kFailure = 2;

int usage() {
    std::cerr << "usage: kvtprecomp <module source> --header <file> --bind <file>\n"
                 "       kvtprecomp --list <file> <bind file name>...\n";
    return kUsage;
}

bool writeFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) std::filesystem::remove(temporary, ec);
    return !ec;
}

int failed(const std::string& what) {
    std::cerr << "kvtprecomp: " << what << "\n";
    return kFailure;
}

int precompile(const std::string& source, const std::string& header, const std::string& bind) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return failed(source + ": cannot be read");
    // Read no more than a module may hold, and one byte to tell it is more.
    std::vector<char> chunk(kvt::app::staticsql::kMaxBindFileBytes + 1);
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    auto module = readModuleSource(std::string_view(chunk.data(), static_cast<size_t>(in.gcount())));
    if (const FormatError* e = std::get_if<FormatError>(&module))
        return failed(source + ":" + std::to_string(e->line) + ": " + e->what);
    const ModuleSource& m = std::get<ModuleSource>(module);
    const std::string name = std::filesystem::path(source).filename().string();
    if (!writeFile(header, moduleHeader(m, name))) return failed(header + ": cannot be written");
    if (!writeFile(bind, kvt::app::staticsql::writeBindFile(bindFileOf(m)))) return failed(bind + ": cannot be written");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--list") {
        for (size_t i = 2; i < args.size(); ++i)
            if (args[i].find_first_of("/\\") != std::string::npos || args[i] == "..")
                return failed(args[i] + ": a list entry must name a file of the list's folder");
        const std::vector<std::string> files(args.begin() + 2, args.end());
        return writeFile(args[1], bindListOf(files)) ? 0 : failed(args[1] + ": cannot be written");
    }
    if (args.size() != 5 || args[1] != "--header" || args[3] != "--bind") return usage();
    return precompile(args[0], args[2], args[4]);
}
