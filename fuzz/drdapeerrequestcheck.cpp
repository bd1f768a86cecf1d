/*
 * Sends arbitrary bytes to a fresh peer session and checks its reply and its wish to close. The
 * input is first parsed here, on its own, to learn whether it is one whole chain; that answer
 * decides what the session should do with the connection. The reply goes through the same parser
 * and must be used up to its last byte.
 */
#include "drdapeerrequestcheck.h"

#include <string_view>
#include <vector>

#include "dssframe.h"
#include "peersession.h"

namespace {

int refuseEveryone(const std::string&, const std::string&) { return 1; }

}  // namespace

DrdaPeerRequestCheck checkDrdaPeerRequest(const std::uint8_t* data, std::size_t size) {
    namespace drda = kvt::drda;
    DrdaPeerRequestCheck result;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<drda::DdmObject> request;
    std::size_t used = 0;
    // A good chain followed by extra bytes is not whole, hence the count of bytes used.
    result.wellFormed = drda::parseChain(bytes, request, &used) == drda::Parse::Ok && used == size;
    drdapeer::PeerSession session({}, refuseEveryone);
    bool close = false;
    const std::string reply = session.answer(bytes, close);
    std::vector<drda::DdmObject> objects;
    std::size_t replyUsed = 0;
    if (drda::parseChain(reply, objects, &replyUsed) != drda::Parse::Ok || replyUsed != reply.size()) {
        result.failure = "the reply is not one whole chain";
        return result;
    }
    result.replyObjects = objects.size();
    if (objects.empty()) result.failure = "an empty reply";
    // The two flags must be opposites, so equal values are the failure.
    if (close == result.wellFormed) result.failure = "the connection ends for a whole chain, or goes on after a broken one";
    for (const drda::DdmObject& o : objects)
        if (o.codePoint == drda::kAccrdbrm || o.codePoint == drda::kOpnqryrm || o.codePoint == drda::kQrydta)
            result.failure = "a database answered without a log-on";
    return result;
}
