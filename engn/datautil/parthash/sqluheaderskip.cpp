// A partition file header stepped over inside a transfer buffer and put
// back, as the media reader and the pre-parser do it.
#include "sqlt.h"
#include "sqlu_header.h"
#include "sqluint.h"
#include "utilqueues.h"

namespace {
constexpr uint32_t kTrace = (uint32_t(SQLU_COMPONENT) << 16) | 991;
}  // namespace

extern "C" int sqlu_header_skip(SQLU_XFER_BUFFER* buffer, uint32_t* length) {
    const uint8_t* data = buffer->data;
    uint32_t used = buffer->used;
    *length = sqlu_header_skip_bytes(&data, &used);
    buffer->data += *length;
    buffer->used = used;
    return 0;
}

extern "C" int sqlu_header_unskip(SQLU_XFER_BUFFER* buffer, uint32_t length) {
    buffer->data -= length;
    buffer->used += length;
    sqltData(kTrace, 3, sizeof length, &length);  // "Move header into scope"
    return 0;
}

extern "C" int sqlu_header_alloc(SQLU_XFER_BUFFER* buffer, uint32_t length) { return sqlu_header_unskip(buffer, length); }
