// libFuzzer target: code-page conversion with random pages, room, target
// pointer and text (see codepagecheck.h for the input layout and
// the properties checked).
#include "codepagecheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("code-page conversion", checkCodePageInput(data, size));
}
