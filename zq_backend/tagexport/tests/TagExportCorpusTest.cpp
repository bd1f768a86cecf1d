// Replays the corpus of the tag writer's fuzzer through its check, in every
// build.
#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "fuzzcorpus.h"
#include "tagwritercheck.h"
#include "targetpaths.h"

namespace {

TEST(TagExportCorpus, EveryParameterListReadsBackOrIsRefused) {
    const zqtest::ScratchFolder folder("tagwritercorpus");
    int written = 0, refused = 0;
    const auto inputs = zqtest::corpusInputs(ZQ_TAGWRITER_CORPUS);
    ASSERT_FALSE(inputs.empty());
    for (const zqtest::CorpusInput& input : inputs) {
        const TagWriterCheck result = checkTagWriterInput(input.data.data(), input.data.size(), folder.path());
        EXPECT_EQ(result.failure, "") << input.name;
        written += result.written;
        refused += result.refused;
    }
    // The corpus writes values in every form, and holds some the writer refuses.
    EXPECT_GT(written, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
