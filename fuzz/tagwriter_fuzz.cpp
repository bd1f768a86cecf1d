// libFuzzer target: random parameter lists through the export's tag file
// writer and back through the import's reader (see tagwritercheck.h).
#include "ScratchFolder.h"
#include "fuzztarget.h"
#include "tagwritercheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zqtest::ScratchFolder folder("fuzz_tagwriter");
    return abortOnFailure("tag writer", checkTagWriterInput(data, size, folder.path().string()));
}
