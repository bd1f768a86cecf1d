// libFuzzer target: a node's answers to the administration API's utility
// calls through their readers (see utilityreplycheck.h for the input layout
// and the properties checked).
#include "fuzztarget.h"
#include "utilityreplycheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the utility reply reader", checkUtilityReplyInput(data, size));
}
