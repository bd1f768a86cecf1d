// The guarded callers of a compression library's entry points: each call
// runs under the layer's interruptible-call guard, so that a fault inside
// the library comes back as SQLUV_CALL_INTERRUPTED with a log line naming
// the entry point, and the thread goes on. A signal marks the process: the
// library's state, and perhaps the thread's memory, can no longer be
// trusted, so no library is loaded again (sqlubComprLoad).
#include <atomic>

#include "kvtnumbers.h"
#include "sqlomod.h"
#include "sqlt.h"
#include "sqlubcompr.h"

namespace {

std::atomic<bool> gPoisoned{false};

// Runs `call` on its argument block; the entry point's result, or 30 with
// the log line when the guard came back with a signal or failed.
template <typename Block>
auto guarded(Block& block, const char* signalText) -> decltype(block.result) {
    const int rc = sqloInvokeInterruptibleFunction(
        [](void* p) {
            auto* b = static_cast<Block*>(p);
            b->result = b->call();
        },
        SQLO_GUARD_FAULTS, SQLO_GUARD_VERSION, &block, SQLO_GUARD_ONE_BLOCK);
    if (rc == 0) return block.result;
    if (rc == SQLO_SIGNAL_IN_CALL) gPoisoned.store(true);
    const char* text = rc == SQLO_SIGNAL_IN_CALL ? signalText : "Unexpected OSS error\n";
    sqlt_logerr_str(SQLU_COMPONENT, SQLUB_FN_COMPR_CALL, 10, text, &rc, sizeof rc, SQLT_LEVEL_ERROR);
    return SQLUV_CALL_INTERRUPTED;
}

// One argument block: the call with its arguments bound, and the result.
template <typename R, typename F>
struct Call {
    F call;
    R result{};
};
template <typename R, typename F>
R run(F f, const char* signalText) {
    Call<R, F> block{f};
    return guarded(block, signalText);
}

}  // namespace

bool sqlubComprPoisoned() { return gPoisoned.load(); }
void sqlubComprResetPoison() { gPoisoned.store(false); }

int sqlubInitCompression(void* entry, COMPR_KVTINFO* info, COMPR_PIINFO* piInfo, COMPR_HANDLE* handle) {
    auto fn = reinterpret_cast<COMPR_InitCompression_fn>(entry);
    return run<int>([=] { return fn(info, piInfo, handle); }, "Signal encountered in InitCompression\n");
}

int sqlubGetSavedBlock(void* entry, COMPR_HANDLE handle, uint32_t length, void* block) {
    auto fn = reinterpret_cast<COMPR_GetSavedBlock_fn>(entry);
    return run<int>([=] { return fn(handle, length, block); }, "Signal encountered in GetSavedBlock\n");
}

int sqlubCompress(void* entry, COMPR_HANDLE handle, const char* source, uint32_t sourceLength, uint32_t pageP2,
                  char* target, uint32_t targetLength, uint32_t* consumed, uint32_t* produced, uint32_t* checksum) {
    auto fn = reinterpret_cast<COMPR_Compress_fn>(entry);
    return run<int>(
        [=] { return fn(handle, source, sourceLength, pageP2, target, targetLength, consumed, produced, checksum); },
        "Signal encountered in Compress\n");
}

uint32_t sqlubGetMaxCompressedSize(void* entry, COMPR_HANDLE handle, uint32_t sourceLength) {
    auto fn = reinterpret_cast<COMPR_GetMaxCompressedSize_fn>(entry);
    return run<uint32_t>([=] { return fn(handle, sourceLength); }, "Signal encountered in GetMaxCompressedSize\n");
}

int sqlubTermCompression(void* entry, COMPR_HANDLE handle) {
    auto fn = reinterpret_cast<COMPR_TermCompression_fn>(entry);
    return run<int>([=] { return fn(handle); }, "Signal encountered in TermCompression\n");
}

int sqlubInitDecompression(void* entry, COMPR_KVTINFO* info, COMPR_HANDLE* handle) {
    auto fn = reinterpret_cast<COMPR_InitDecompression_fn>(entry);
    return run<int>([=] { return fn(info, handle); }, "Signal encountered in InitDecompression\n");
}

int sqlubDecompress(void* entry, COMPR_HANDLE handle, const char* source, uint32_t sourceLength, char* target,
                    uint32_t targetLength, uint32_t* produced, uint32_t* checksum) {
    auto fn = reinterpret_cast<COMPR_Decompress_fn>(entry);
    return run<int>([=] { return fn(handle, source, sourceLength, target, targetLength, produced, checksum); },
                    "Signal encountered in Decompress\n");
}

int sqlubTermDecompression(void* entry, COMPR_HANDLE handle) {
    auto fn = reinterpret_cast<COMPR_TermDecompression_fn>(entry);
    return run<int>([=] { return fn(handle); }, "Signal encountered in TermDecompression\n");
}
