#include "commandline.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "masking.h"

namespace {

struct Recorded {
    std::mutex mutex;
    std::vector<std::string> args;  // as given, secrets already masked
    bool captured = false;
};

Recorded& recorded() {
    static Recorded r;
    return r;
}

std::vector<std::string> readProcCmdline() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t begin = 0;
    while (begin < all.size()) {
        const std::size_t end = all.find('\0', begin);
        args.push_back(all.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return args;
}

}  // namespace

void protectCommandLineSecret(int argc, char** argv, int index) {
    Recorded& r = recorded();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.captured) {
        r.args.assign(argv, argv + argc);
        r.captured = true;
    }
    if (index < 0 || index >= argc || index >= static_cast<int>(r.args.size()) || !argv[index])
        return;
    MaskaString(r.args[static_cast<std::size_t>(index)].data());
    std::memset(argv[index], 0, std::strlen(argv[index]));
}

ZQSTRING getProcessCommandLine() {
    std::vector<std::string> args;
    {
        Recorded& r = recorded();
        std::lock_guard<std::mutex> lock(r.mutex);
        args = r.captured ? r.args : readProcCmdline();
    }
    std::string line;
    for (const std::string& a : args) {
        if (!line.empty()) line += ' ';
        line += a;
    }
    return ZQSTRING(printConnectStr(ZQSTRING(line)));
}

void resetCommandLineForTests() {
    Recorded& r = recorded();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.args.clear();
    r.captured = false;
}
