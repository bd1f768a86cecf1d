#include "testmessages.h"

#include <cstdio>
#include <cstring>

#include "ZQSocket.h"
#include "messagetesting.h"

namespace {

constexpr std::size_t kTagUnits = 13;  // "00008" and eight digits

}  // namespace

std::u16string packMessage(unsigned tag, const PackedFields& f) {
    static const char* const eyeCatchers[] = {"ZQBase", "ZQAgent", "ZQLog", "ZQKernel", "ZQWip"};
    Wire body;
    body.number(0).text(f.release).number(f.type);  // message id, release, type
    body.emptyTexts(2).number(f.originPort);       // origin queue name, host, port
    body.emptyTexts(2).number(f.destPort);         // destination queue name, host, port
    body.number(1).number(1);                      // is request, reply needed
    body.number(f.command).number(f.subCommand);
    body.number(0);                                // debug flags
    body.number(1700000000);                       // transmit time stamp
    body.text(f.bvName).number(0);                 // step, edition number
    body.emptyTexts(2);                            // return code: method, executable
    body.zeros(3).number(3);                       // code, secondary, warning, domain
    body.emptyTexts(14);                           // system message, host, comment, tokens, SQLSTATE
    body.emptyTexts(1).number(0);                  // origin address, filter flag
    body.emptyTexts(2);                            // statements
    body.zeros(2);                                 // rows requested, received
    body.zeros(3);                                 // column attributes, result set, commit flag
    body.zeros(3);                                 // business objects, nodes, imports

    char tagText[16];
    std::snprintf(tagText, sizeof tagText, "%08u", tag);
    body.text(tagText);
    return body.withHeader(f.type >= 1 && f.type <= 5 ? eyeCatchers[f.type - 1] : "");
}

// The tag is the message's last field, whatever the base reads before it.
ZQRC TagMessage::UnpackMessage(unsigned char* buffer, unsigned long* consumed) {
    ZQRC rc = ZQBaseMessage::UnpackMessage(buffer, consumed);
    if (rc != 0 || unpackLimit / 2 < kTagUnits) return rc;
    std::u16string units((unpackLimit / 2), u'\0');
    std::memcpy(units.data(), buffer, units.size() * 2);
    tag = static_cast<unsigned>(std::stoul(ZQSTRING(units.substr(units.size() - 8)).toAscii()));
    return rc;
}

ZQRC sendTo(unsigned port, const std::u16string& text) {
    ZQSocket socket;
    unsigned char* payload = nullptr;
    ZQRC rc = socket.InitializeSend(&payload, static_cast<int>(text.size() * 2));
    if (rc != 0) return rc;
    std::memcpy(payload, text.data(), text.size() * 2);
    return socket.Send("127.0.0.1", port);
}

ZQRC sendTo(const ZQMessageQ& queue, const std::u16string& text) { return sendTo(queue.GetPort(), text); }
