// libFuzzer target: texts through the reader of a partitioning map file
// (see mapfilecheck.h for the properties).
#include "fuzztarget.h"
#include "mapfilecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the map file reader", checkMapFileInput(data, size));
}
