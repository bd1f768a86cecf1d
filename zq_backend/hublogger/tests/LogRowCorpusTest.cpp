// Replays the log row fuzzer's corpus through the logger's row extraction,
// in every build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <set>
#include <vector>

#include "ScratchFolder.h"
#include "targetpaths.h"
#include "ZQConfiguration.h"
#include "logrowcheck.h"

namespace {

TEST(FuzzLogRowCorpus, EveryInputKeepsTheExtractionsProperties) {
    const zqtest::ScratchFolder folder{"zqlogrow"};
    ZQConfiguration::resetForTests();
    setenv("ZQS_LOGGING", folder.folder("log").c_str(), 1);
    setenv("ZQ_REGISTRY_ROOT", folder.file("registry").c_str(), 1);
    LogRowChecker checker;
    // Holds the kinds of the inputs the checker took. A negative kind means that the input was
    // refused, and such an input is just counted.
    std::set<int> kinds;
    std::size_t inputs = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZQ_LOGROW_CORPUS)) {
        if (!entry.is_regular_file()) continue;
        // Binary mode keeps each byte as it is in the corpus file.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
        const LogRowCheck result = checker.check(data.data(), data.size());
        EXPECT_EQ(result.failure, "") << entry.path();
        if (result.kind < 0) ++refused;
        else kinds.insert(result.kind);
        ++inputs;
    }
    // The environment and the configuration belong to the whole process, so they are cleared for
    // the tests that run after this one.
    unsetenv("ZQS_LOGGING");
    unsetenv("ZQ_REGISTRY_ROOT");
    ZQConfiguration::resetForTests();
    // A corpus folder without files would pass the loop above; it fails here.
    EXPECT_GT(refused, 0u);
    // The corpus reaches every kind and one that is none.
    for (int kind = 1; kind <= 19; ++kind) EXPECT_TRUE(kinds.contains(kind)) << kind;
    // Negative kinds were counted as refused, so what matches here is 0 or a number above 19.
    EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(), [](int k) { return k < 1 || k > 19; }));
}

}  // namespace
