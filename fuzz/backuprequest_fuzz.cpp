// libFuzzer target: random UTILITY bodies through the engine's frame reader
// to the backup's request-block entry with no database (see
// backuprequestcheck.h).
#include "backuprequestcheck.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("the backup request", checkBackupRequestInput(data, size));
}
