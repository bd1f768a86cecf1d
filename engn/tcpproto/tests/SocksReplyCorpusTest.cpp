// Replays the SOCKS reply fuzzer's corpus through its check, in every build.
#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "fuzzcorpus.h"
#include "socksreplycheck.h"
#include "sqlt.h"
#include "targetpaths.h"

namespace {

TEST(Socks4GrantOnlyCorpus, EveryAnswerIsReadWholeAndOnlyCode90Grants) {
    const zqtest::ScratchFolder scratch{"socksreply"};
    sqltSetDiagPath(scratch.folder("diag").c_str());  // the refusals' records
    int granted = 0, refused = 0, cut = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "socksreply")) {
        const SocksReplyCheck result = checkSocksReplyInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        if (!result.complete) ++cut;
        else if (result.granted) ++granted;
        else ++refused;
    }
    sqltSetDiagPath(nullptr);
    // The corpus reaches the grants, the refusals and the replies cut short.
    EXPECT_GT(granted, 0);
    EXPECT_GT(refused, 0);
    EXPECT_GT(cut, 0);
}

}  // namespace
