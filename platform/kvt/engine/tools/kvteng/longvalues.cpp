// LOB and long-field values of a dump (longvalues.h).
#include "longvalues.h"

namespace kvt::tools {

namespace {

bool isLongField(uint16_t t) { return t == SQLV_TYPE_LONG_VARCHAR || t == SQLV_TYPE_LONG_VARGRAPHIC; }

}  // namespace

bool isLongValueType(uint16_t t) {
    return t == SQLV_TYPE_BLOB || t == SQLV_TYPE_CLOB || t == SQLV_TYPE_DBCLOB || isLongField(t);
}

// Each area is closed only if its own flag says it was opened, so a reader that met just one kind
// of value closes just that one.
LongValueReader::~LongValueReader() {
    if (lobOpen_) sqldxTermWorkArea(&lob_);
    if (longFieldOpen_) sqldlTermWorkArea(&longField_);
}

int LongValueReader::read(uint16_t type, const void* descriptor, uint32_t length, std::string& out) {
    out.clear();
    if (isLongField(type)) {
        // The descriptor calls below are given no length, so a short descriptor has to be caught
        // here.
        if (length < SQLD_LONG_DESCRIPTOR_SIZE) return SQLD_BAD_LOB_DESCRIPTOR;
        return readLongField(descriptor, out);
    }
    if (length < SQLD_LOB_DESCRIPTOR_SIZE) return SQLD_BAD_LOB_DESCRIPTOR;
    return readLob(descriptor, out);
}

int LongValueReader::readLongField(const void* descriptor, std::string& out) {
    uint32_t length = 0;
    if (int rc = sqldlDescriptorLength(descriptor, &length)) return rc;
    // An empty value leaves the string as read cleared it and opens no work area.
    if (length == 0) return 0;
    if (!longFieldOpen_) {
        if (int rc = sqldlInitWorkArea(agent_, table_, 0, &longField_)) return rc;
        // Set only once the open has succeeded: after a failure the next value tries again, and
        // the destructor skips the area.
        longFieldOpen_ = true;
    }
    out.assign(length, '\0');
    uint32_t got = 0;
    if (int rc = sqldlReadData(&longField_, descriptor, out.data(), length, &got)) return rc;
    // A short read is an error, not a shorter value; the string then still has its full length, so
    // it counts only when 0 is returned.
    if (got != length) return SQLD_BAD_LOB_DESCRIPTOR;
    return 0;
}

int LongValueReader::readLob(const void* descriptor, std::string& out) {
    uint32_t length = 0;
    int empty = 0;
    if (int rc = sqldxDescriptorLength(descriptor, &length, &empty)) return rc;
    if (empty || length == 0) return 0;
    if (!lobOpen_) {
        if (int rc = sqldxInitWorkArea(agent_, table_, 0, &lob_)) return rc;
        lobOpen_ = true;
    }
    out.assign(length, '\0');
    return sqldxReadLob(&lob_, descriptor, 0, length, out.data());
}

}  // namespace kvt::tools
