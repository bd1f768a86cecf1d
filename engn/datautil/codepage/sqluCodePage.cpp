// The code page of an IXF file as the load's code-page information keeps it.
#include "sqlnls.h"
#include "sqluint.h"

extern "C" int sqluGetFileCodepage(sqluCodePageBlock* info, uint32_t singleByte, uint32_t doubleByte) {
    uint32_t composed = 0;
    const int rc = sqlnlsComposeCP(singleByte, doubleByte, &composed);
    if (rc != 0) {
        // A file of Unicode graphic data with a single-byte part the engine
        // cannot compose with it is read in its single-byte code page.
        if (doubleByte != 1200) return rc;
        composed = singleByte;
    }
    SQLNLS_CP_PROPERTIES props{};
    const uint16_t kind = sqlnlsgtds(composed, &props);
    info->inputCodePage = composed;
    info->inputSingleByte = singleByte;
    info->inputDoubleByte = doubleByte;
    info->charLengthKind = kind;
    info->inputClass = props.cpClass;
    return 0;
}
