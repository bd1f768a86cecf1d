// Builds request blocks of the engine's layout, triplet by index, for the
// load parameters' tests and fuzz targets.
#pragma once

#include <stdint.h>

#include <vector>

#include "sqle.h"

namespace sectiontest {

class RequestBuilder {
public:
    explicit RequestBuilder(uint16_t count)
        : m_storage((SQLE_KVTRA_HEADER_SIZE + sizeof(sqle_kvtra_triplet) * (count + 1)) / 8 + 2) {
        kvtRequestInit(request(), 1, count);
    }
    sqle_kvtra* request() { return reinterpret_cast<sqle_kvtra*>(m_storage.data()); }
    void set(uint32_t k, void* data, uint32_t length) { request()->triplet[k] = {length, SQLE_KVTRA_U32_IN, data}; }

private:
    std::vector<uint64_t> m_storage;
};

}  // namespace sectiontest
