// Test support of the sort interface: the load's blocks without queues,
// DUVODAV set for the object's life, and copies of the test sort
// libraries in a folder of the test's own with the modes asked for.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "PipelineTestSupport.h"
#include "targetpaths.h"
#include "ScratchFolder.h"
#include "sqloenv.h"
#include "sqlulcb.h"
#include "sqluloadindex.h"

namespace ixtest {

constexpr int kDuvodav = 93;

// DUVODAV (null: unset) and KVT_TESTSORT for the object's life.
class SortEnv {
public:
    explicit SortEnv(const char* duvodav, const char* faults = nullptr) {
        EXPECT_EQ(sqloputenv2(kDuvodav, duvodav), 0);
        if (faults) setenv("KVT_TESTSORT", faults, 1);
        else unsetenv("KVT_TESTSORT");
    }
    ~SortEnv() {
        (void)sqloputenv2(kDuvodav, nullptr);
        unsetenv("KVT_TESTSORT");
    }
};

// A copy of a test library at `name` in `folder`, with `mode`. Written
// under another name and renamed into place: a library already loaded from
// `name` keeps its own file (writing into a mapped library corrupts it).
inline std::string copyLibrary(const zqtest::ScratchFolder& folder, const char* from, const std::string& name,
                               mode_t mode = 0755) {
    const std::string to = folder.file(name), part = folder.file(name + ".part");
    std::filesystem::copy_file(from, part, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(chmod(part.c_str(), mode), 0);
    std::filesystem::rename(part, to);
    return to;
}

// The message file's records as (sqlcode, first token).
inline std::vector<std::pair<int32_t, std::string>> messagesOf(const pipetest::LoadBlocks& b) {
    std::vector<std::pair<int32_t, std::string>> out;
    for (const struct sqlca& r : b.messages()) {
        const size_t n = std::min<size_t>(size_t(std::max<int16_t>(r.sqlerrml, 0)), sizeof r.sqlerrmc);
        std::string t(r.sqlerrmc, n);
        out.emplace_back(r.sqlcode, t.substr(0, t.find('\xFF')));
    }
    return out;
}

}  // namespace ixtest
