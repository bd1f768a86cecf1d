// The whole values of a table's LOB and long-field columns, read through
// the LOB and long-field managers from the descriptors its rows hold.
#pragma once

#include <cstdint>
#include <string>

#include "sqldlob.h"

namespace kvt::tools {

bool isLongValueType(uint16_t type);

// Work areas opened on first use and closed with the reader.
class LongValueReader {
public:
    LongValueReader(sqle_agent_privatecb* agent, SQLD_TCB* table) : agent_(agent), table_(table) {}
    ~LongValueReader();
    LongValueReader(const LongValueReader&) = delete;
    LongValueReader& operator=(const LongValueReader&) = delete;

    // The value of column type `type` whose descriptor is `descriptor`
    // (`length` bytes of the row): 0 or the managers' code; a descriptor
    // shorter than its kind's answers SQLD_BAD_LOB_DESCRIPTOR.
    int read(uint16_t type, const void* descriptor, uint32_t length, std::string& out);

private:
    int readLongField(const void* descriptor, std::string& out);
    int readLob(const void* descriptor, std::string& out);

    sqle_agent_privatecb* agent_;
    SQLD_TCB* table_;
    SQLDX_LOB_WORKAREA lob_{};
    SQLD_LF_WORKAREA longField_{};
    bool lobOpen_ = false, longFieldOpen_ = false;
};

}  // namespace kvt::tools
