// kvtimg: the image walker, a program of the platform.
//
//   kvtimg verify <file>...             reads every medium of an image and checks it
//   kvtimg dump [--canonical] <file>... prints the media headers and the pieces
//   kvtimg extract <folder> <file>...   writes the objects of an uncompressed image as files
//
// One line per problem on standard output ("<file>: offset <n>: <what>
// (<code>)"); the last line on standard error is "kvtimg: exit code <code>":
// 0, -2068 a medium without a media header, -2570 a header it cannot read,
// -2054 a damaged buffer or object, -2538 an image that ends before its
// tail or lacks a medium. Exit status 0 success, 1 usage, 2 failure.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imageextract.h"
#include "imagewalker.h"

namespace {

constexpr int kUsage = 1, kFailure = 2;

// A medium's bytes, mapped read-only for the life of the program.
struct MappedFile {
    std::string path;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

bool mapFile(const std::string& path, MappedFile& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    out.path = path;
    out.size = size_t(st.st_size);
    if (out.size) {
        void* p = ::mmap(nullptr, out.size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            return false;
        }
        ::madvise(p, out.size, MADV_SEQUENTIAL);
        out.data = static_cast<const uint8_t*>(p);
    }
    ::close(fd);
    return true;
}

int finish(int code, int status) {
    std::fflush(stdout);
    std::fprintf(stderr, "kvtimg: exit code %d\n", code);
    return status;
}

int usage() {
    std::fputs("usage: kvtimg verify <file>...\n       kvtimg dump [--canonical] <file>...\n"
               "       kvtimg extract <folder> <file>...\n",
               stderr);
    return finish(kUsage, kUsage);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    bool canonical = false;
    int first = 2;
    std::string folder;
    if (command == "dump" && std::strcmp(argv[2], "--canonical") == 0) {
        canonical = true;
        ++first;
    }
    if (command == "extract") folder = argv[first++];
    if ((command != "verify" && command != "dump" && command != "extract") || first >= argc) return usage();
    std::vector<MappedFile> files(size_t(argc - first));
    std::vector<kvtimg::Medium> media;
    for (int i = first; i < argc; ++i) {
        MappedFile& f = files[size_t(i - first)];
        if (!mapFile(argv[i], f)) {
            std::fprintf(stderr, "kvtimg: %s: %s\n", argv[i], std::strerror(errno));
            return finish(kFailure, kFailure);
        }
        media.push_back({f.path, f.data, f.size});
    }
    const kvtimg::Report report = kvtimg::verifyImage(media);
    if (command == "dump")
        for (const std::string& line : kvtimg::dumpLines(media, report, canonical)) std::printf("%s\n", line.c_str());
    for (const kvtimg::Problem& p : report.problems)
        std::printf("%s: offset %" PRIu64 ": %s (%d)\n", media[p.medium].name.c_str(), p.offset, p.text.c_str(), p.code);
    if (command == "extract" && report.code == 0) {
        // Only an image that reads back whole is written out.
        std::string why;
        if (const int code = kvtimg::extractImage(report, folder, why)) {
            std::printf("%s: %s (%d)\n", folder.c_str(), why.c_str(), code);
            return finish(code, kFailure);
        }
    }
    return finish(report.code, report.code == 0 ? 0 : kFailure);
}
