// Replays the corpora of fuzz_drda_peer_request and fuzz_client_reply_parse
// through their checks, in every build (`ctest -R 'DrdaPeerCorpus|ClientLayerReplyCorpus'`).
#include <gtest/gtest.h>

#include "clientreplyparsecheck.h"
#include "drdapeerrequestcheck.h"
#include "fuzzcorpus.h"
#include "sqleuc.h"
#include "targetpaths.h"

namespace {

TEST(DrdaPeerCorpus, EveryRequestGetsOneWholeReply) {
    int whole = 0, broken = 0;
    // A missing or empty corpus cannot pass unnoticed: with no inputs both counters stay 0 and the
    // EXPECT_GT checks at the end fail.
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "drdapeerrequest")) {
        const DrdaPeerRequestCheck result = checkDrdaPeerRequest(input.data.data(), input.data.size());
        // An empty failure text means the check held. EXPECT rather than ASSERT lets the loop go
        // on, so one run names every input that fails.
        EXPECT_EQ(result.failure, "") << input.name;
        (result.wellFormed ? whole : broken)++;
    }
    // The corpus reaches whole chains and broken ones.
    EXPECT_GT(whole, 0);
    EXPECT_GT(broken, 0);
}

TEST(ClientLayerReplyCorpus, EveryReplyParsesOrIsRefused) {
    int found = 0, missing = 0, malformed = 0;
    for (const auto& input : zqtest::corpusInputs(std::filesystem::path(ZQ_FUZZ_CORPUS) / "clientreplyparse")) {
        const ClientReplyParseCheck result = checkClientReplyParse(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        // Both answers of one reply are counted separately, so a single input can raise two
        // counters, for example found by openQuery and missing by execute. A value other than
        // these three is not counted.
        for (int answer : {result.openQuery, result.execute}) {
            if (answer == 1) ++found;
            if (answer == SQLEUC_RC_NO_REPLY) ++missing;
            if (answer == -1) ++malformed;
        }
    }
    EXPECT_GT(found, 0);
    EXPECT_GT(missing, 0);
    EXPECT_GT(malformed, 0);
}

}  // namespace
