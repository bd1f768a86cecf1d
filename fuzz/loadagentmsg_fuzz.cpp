// libFuzzer target: the load agent's answer to one message of its EDUs
// (see loadagentmsgcheck.h for the input layout and the properties checked).
#include "fuzztarget.h"
#include "loadagentmsgcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the load agent's answer", checkLoadAgentMessage(data, size));
}
