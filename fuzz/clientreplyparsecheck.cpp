/*
 * Puts the same bytes through both client reply parsers and through drda::parseChain, whose object
 * list is the reference the two answers are compared with. The reply state is built on the stack
 * around one heap buffer, and both parsers run on that same state, one after the other.
 */
#include "clientreplyparsecheck.h"

#include <string>
#include <string_view>
#include <vector>

#include "dssframe.h"
#include "sqleuc.h"

ClientReplyParseCheck checkClientReplyParse(const std::uint8_t* data, std::size_t size) {
    namespace drda = kvt::drda;
    ClientReplyParseCheck result;
    std::vector<char> buffer(data, data + size);  // exactly the reply: a read past it is seen
    SQLEUC_REPLY reply{};
    SQLEUC_SECTION_DESC descriptor{};
    reply.replyBuffer = buffer.data();
    reply.replyBufferSize = uint32_t(size);
    reply.replyLength = uint32_t(size);
    reply.defaultDescriptor = &descriptor;
    SQLEUC_UCINTFC intfc{};
    intfc.replyState = &reply;
    result.openQuery = sqljrParseOpenQueryReply(&intfc);
    result.execute = sqljrParseExecuteReply(&intfc);

    std::vector<drda::DdmObject> objects;
    std::size_t used = 0;
    const bool whole = drda::parseChain(std::string_view(buffer.data(), size), objects, &used) == drda::Parse::Ok;
    auto holds = [&](uint16_t codePoint) {
        for (const auto& o : objects)
            if (o.codePoint == codePoint) return true;
        return false;
    };
    // An SQLCARD that cannot be read makes the reply malformed too.
    bool cards = true;
    for (const auto& o : objects) {
        int32_t code = 0;
        std::string state, tokens;
        if (o.codePoint == drda::kSqlcard && !drda::readSqlcard(o.data, code, state, tokens)) cards = false;
    }
    // The answer owed for a code point: -1 for a broken chain or an unreadable SQLCARD, whatever
    // else the chain holds. A whole chain holding 0x2205 but not 0x2219 must give 1 for the open
    // query and SQLEUC_RC_NO_REPLY for the execute.
    auto expected = [&](uint16_t codePoint) {
        if (!whole || !cards) return -1;
        return holds(codePoint) ? 1 : SQLEUC_RC_NO_REPLY;
    };
    if (result.openQuery != expected(drda::kOpnqryrm)) result.failure = "open-query parser: " + std::to_string(result.openQuery);
    if (result.execute != expected(drda::kRslsetrm)) result.failure += " execute parser: " + std::to_string(result.execute);
    return result;
}
