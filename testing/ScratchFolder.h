// Test support: a temporary folder of the test's own, made fresh under the
// system's temporary folder ($TMPDIR, else /tmp) and removed with everything
// in it when the object goes away. Std only.
#pragma once

#include <stdlib.h>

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
        std::string pattern = (std::filesystem::temp_directory_path() / (stem + ".XXXXXX")).string();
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
    std::filesystem::path path_;
};

}  // namespace zqtest
