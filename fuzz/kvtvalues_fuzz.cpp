// libFuzzer target: the engine's value services on stored bytes and text
// (see kvtvaluescheck.h for the input layout and the properties checked).
#include "fuzztarget.h"
#include "kvtvaluescheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("value services", checkKvtValuesInput(data, size));
}
