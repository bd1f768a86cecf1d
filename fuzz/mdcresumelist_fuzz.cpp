// libFuzzer target: the MDC load's resume list (see mdcresumelistcheck.h).
#include "fuzztarget.h"
#include "mdcresumelistcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("mdc resume list", checkMdcResumeList(data, size));
}
