// The load's transfer-buffer size. This slice serves tables whose pages go
// through the buffer pool: 16 pages of the data table space, at least
// 128 KB, 256 KB when more than 2500 4 KB pages are there for buffers;
// plus 515 bytes for the object header, raised to a multiple of 4096.
#include <algorithm>

#include "sqlulpipe.h"

extern "C" int32_t sqluuBufferSize(sqlucacb* c) {
    const uint32_t pageSize = c->tableTCB && c->tableTCB->pageSize ? c->tableTCB->pageSize : 4096;
    int64_t size = std::max<int64_t>(16 * int64_t(pageSize), 131072);
    if (sqlulGetTbufBudget(c) / 4096 > 2500) size = std::max<int64_t>(size, 262144);
    size += 515;
    return int32_t((size + 4095) / 4096 * 4096);
}
