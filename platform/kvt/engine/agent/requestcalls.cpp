// The C calls of the request block (sqle.h) over its frame codec: a block
// read from a frame is one allocation of the layer, made only after the
// frame has been measured whole.
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "requestframe.h"
#include "sqlca.h"
#include "sqlomem.h"

using namespace kvt::agent;

extern "C" KVT_EXPORT void kvtRequestInit(sqle_kvtra* request, uint16_t requestType, uint16_t count) {
    if (request) initHeader(*request, requestType, count);
}

extern "C" KVT_EXPORT int kvtRequestFromFrame(const void* frame, uint32_t length, sqle_kvtra** request) {
    if (!request) return SQLO_CALL_FAILED;
    *request = nullptr;
    FrameSize size;
    if (int rc = measureFrame(static_cast<const uint8_t*>(frame), length, size)) return rc;
    void* memory = nullptr;
    if (int rc = sqlogmblk(nullptr, size.blockBytes, 0, &memory)) return rc;
    *request = buildRequest(static_cast<const uint8_t*>(frame), size, memory);
    return 0;
}

extern "C" KVT_EXPORT void kvtRequestFree(sqle_kvtra* request) {
    if (request) (void)sqlofmblkEx(request);
}

extern "C" KVT_EXPORT int kvtRequestToFrame(const sqle_kvtra* request, void* frame, uint32_t size, uint32_t* length) {
    if (!request || !frame || !length) return SQLO_CALL_FAILED;
    return writeFrame(*request, static_cast<uint8_t*>(frame), size, length);
}

extern "C" KVT_EXPORT int kvtRequestAnswerToFrame(const sqle_kvtra* request, void* frame, uint32_t size,
                                                  uint32_t* length) {
    if (!request || !frame || !length) return SQLO_CALL_FAILED;
    return writeAnswer(*request, static_cast<uint8_t*>(frame), size, length);
}

extern "C" KVT_EXPORT int kvtRequestAnswerFromFrame(const void* frame, uint32_t length, sqle_kvtra* request) {
    if (!request) return SQLO_CALL_FAILED;
    return readAnswer(static_cast<const uint8_t*>(frame), length, *request);
}

extern "C" KVT_EXPORT void sqle_kvtra_as_brv_sqlca(struct sqlca* ca) {
    if (!ca) return;
    ca->sqlcabc = int32_t(__builtin_bswap32(uint32_t(ca->sqlcabc)));
    ca->sqlcode = int32_t(__builtin_bswap32(uint32_t(ca->sqlcode)));
    ca->sqlerrml = int16_t(__builtin_bswap16(uint16_t(ca->sqlerrml)));
    for (int32_t& d : ca->sqlerrd) d = int32_t(__builtin_bswap32(uint32_t(d)));
}
