// libFuzzer target: UTILITY, CONNECT and database bodies of a node's channel through
// their readers (see channelrequestcheck.h for the input layout and the
// properties checked).
#include "channelrequestcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the channel request reader", checkChannelRequestInput(data, size));
}
