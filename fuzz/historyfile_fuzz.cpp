// libFuzzer target: history files through the header and entry readers
// (see historyfilecheck.h for the properties checked).
#include "fuzztarget.h"
#include "historyfilecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the history file reader", checkHistoryFileInput(data, size));
}
