// The child of the ReaperJoinedAtExit test: runs each batch file named on
// its command line as the library runs a post-online or post-offline file
// (not waited for), then ends at once while they still run. It ends with 2
// when the runs left a thread behind, else 0; a thread that used the
// process's objects while it exited would show as a sanitizer's report.
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "batchfiles.h"

namespace {

std::ptrdiff_t threadCount() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator());
}

}  // namespace

int main(int argc, char** argv) {
    const std::ptrdiff_t before = threadCount();
    for (int i = 1; i < argc; ++i) {
        if (clusterres::RunBatchProcess("KVTT", clusterres::kNoNode, argv[i], nullptr, nullptr, 0, nullptr) != 0) {
            std::fprintf(stderr, "%s could not be run\n", argv[i]);
            return 2;
        }
    }
    if (threadCount() != before) {
        std::fputs("the batch files' runs left a thread behind\n", stderr);
        return 2;
    }
    return 0;
}
