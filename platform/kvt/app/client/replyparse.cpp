// The reply parsers of the client layer: the DSS chain that CreateCCB put
// into the reply state, walked with the framing's bounded reader, for the
// reply that opens a cursor (0x2205) or returns result sets (0x2219). The
// current section descriptor learns the code point, the SQL code of an
// SQLCARD of the chain and the number of rows that follow.
#include <string_view>

#include "dssframe.h"
#include "kvtexport.h"
#include "sqleuc.h"

namespace {

int parseFor(SQLEUC_UCINTFC* intfc, uint16_t wanted) {
    if (!intfc || !intfc->replyState) return -1;
    SQLEUC_REPLY& r = *intfc->replyState;
    if (!r.replyBuffer || r.replyLength > r.replyBufferSize) return -1;
    std::vector<kvt::drda::DdmObject> objects;
    if (kvt::drda::parseChain(std::string_view(r.replyBuffer, r.replyLength), objects, nullptr) !=
        kvt::drda::Parse::Ok)
        return -1;
    SQLEUC_SECTION_DESC* d = r.currentDescriptor ? r.currentDescriptor : r.defaultDescriptor;
    bool found = false;
    uint32_t rows = 0;
    int32_t sqlcode = 0;
    for (const kvt::drda::DdmObject& o : objects) {
        if (o.codePoint == wanted) found = true;
        if (o.codePoint == kvt::drda::kSqlcard) {
            std::string state, tokens;
            if (!kvt::drda::readSqlcard(o.data, sqlcode, state, tokens)) return -1;
        }
        if (o.codePoint == kvt::drda::kQrydta) {
            std::string_view data(o.data);
            int32_t columns = 0, count = 0;
            if (kvt::drda::getI32(data, columns) && kvt::drda::getI32(data, count) && count > 0) rows += uint32_t(count);
        }
    }
    if (!found) return SQLEUC_RC_NO_REPLY;
    if (d) {
        d->codePoint = wanted;
        d->sqlcode = sqlcode;
        d->rows = rows;
    }
    r.replyPosition = r.replyBuffer + r.replyLength;
    return 1;
}

}  // namespace

extern "C" KVT_EXPORT int sqljrParseOpenQueryReply(SQLEUC_UCINTFC* intfc) { return parseFor(intfc, kvt::drda::kOpnqryrm); }

extern "C" KVT_EXPORT int sqljrParseExecuteReply(SQLEUC_UCINTFC* intfc) { return parseFor(intfc, kvt::drda::kRslsetrm); }
