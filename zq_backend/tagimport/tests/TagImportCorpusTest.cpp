// Replays the corpora of the two tag fuzzers through their checks, in every
// build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tagescapecheck.h"
#include "tagreadercheck.h"
#include "targetpaths.h"

namespace {

// Feeds each regular file of a corpus folder as raw bytes to a check and expects an empty failure
// text. The shared function walks the folder and counts the inputs, while the lambda of each test
// judges the result and adds up how often a wanted path was reached. Those sums are compared after
// the whole folder has been replayed.
template <class Check>
void replay(const char* folder, Check check) {
    std::size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The stream buffer iterator skips no white space, and binary mode converts no line ends,
        // so the check gets the exact bytes.
        const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
        check(entry.path(), data);
        ++inputs;
    }
    // Without this, an empty folder would pass.
    EXPECT_GT(inputs, 0u);
}

TEST(TagImportCorpus, EveryTagFileKeepsTheReadersProperties) {
    int readToEnd = 0, restarted = 0;
    replay(ZQ_TAGREADER_CORPUS, [&](const auto& path, const std::vector<unsigned char>& data) {
        const TagReaderCheck result = checkTagReaderInput(data.data(), data.size());
        EXPECT_EQ(result.failure, "") << path;
        readToEnd += result.readToEnd;
        // Adds 1 for an input with two or more commits, however many there are.
        restarted += result.commits > 1;
    });
    // The corpus reaches the end of a file, and restarts at two checkpoints.
    EXPECT_GT(readToEnd, 0);
    EXPECT_GT(restarted, 0);
}

TEST(TagImportCorpus, EveryTextKeepsTheEncodingsProperties) {
    int holdingEscapes = 0;
    replay(ZQ_TAGESCAPES_CORPUS, [&](const auto& path, const std::vector<unsigned char>& data) {
        const TagEscapeCheck result = checkTagEscapeInput(data.data(), data.size());
        EXPECT_EQ(result.failure, "") << path;
        holdingEscapes += result.holdsEscapes;
    });
    EXPECT_GT(holdingEscapes, 0);
}

}  // namespace
