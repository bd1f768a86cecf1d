// Test support: a temporary folder of the test's own, made fresh under the
// system's temporary folder ($TMPDIR, else /tmp) and removed with everything
// in it when the object goes away. A death test's child (the test program
// run again to die) never gets to remove its folders: it makes them inside
// "zqtest-deathchild-<its parent's pid>", which the parent removes as it
// exits. Std only.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zqtest {

class ScratchFolder {
public:
    // The folder "<stem>.XXXXXX"; throws std::runtime_error when none can be made.
    explicit ScratchFolder(const std::string& stem = "zqscratch") {
        std::string pattern = (root() / (stem + ".XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of an entry of the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // The entry as a folder, made with its parents when missing.
    std::string folder(const std::string& name) const {
        std::filesystem::create_directories(path_ / name);
        return file(name);
    }
    // Writes the file (made or replaced) and returns its path.
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary | std::ios::trunc) << text;
        return file(name);
    }
    // The whole file; empty when it is missing.
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
    static std::filesystem::path deathChildren(pid_t parent) {
        return std::filesystem::temp_directory_path() / ("zqtest-deathchild-" + std::to_string(parent));
    }
    // Whether this process is a death test's child: the test program run
    // again with the test framework's internal flag.
    static bool isDeathTestChild() {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        const std::string args{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return args.find("--gtest_internal_run_death_test") != std::string::npos;
    }
    static void removeDeathChildren() {
        std::error_code ignored;
        std::filesystem::remove_all(deathChildren(getpid()), ignored);
    }
    // Where the folders go: the temporary folder, or the parent's folder of
    // death-test children.
    static std::filesystem::path root() {
        static const bool child = isDeathTestChild();
        if (!child) {
            static const bool registered = (std::atexit(removeDeathChildren), true);
            (void)registered;
            return std::filesystem::temp_directory_path();
        }
        // The name can be guessed: a folder there that is not this user's
        // own (or a link) is not used, and the temporary folder serves.
        const std::filesystem::path folder = deathChildren(getppid());
        struct stat st {};
        if ((::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) && ::lstat(folder.c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
            return folder;
        return std::filesystem::temp_directory_path();
    }

    std::filesystem::path path_;
};

}  // namespace zqtest
