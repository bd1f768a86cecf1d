#include "testmessages.h"

#include <cstdio>
#include <cstring>

#include "ZQSocket.h"

namespace {

void text(std::u16string& out, const std::u16string& value) {
    char length[8];
    std::snprintf(length, sizeof length, "%05u", static_cast<unsigned>(value.size()));
    out += ZQSTRING(length);
    out += value;
}

void number(std::u16string& out, long value) { text(out, ZQSTRING::number(value)); }

constexpr std::size_t kTagUnits = 13;  // "00008" and eight digits

}  // namespace

std::u16string packMessage(unsigned tag, const PackedFields& f) {
    static const char* const eyeCatchers[] = {"ZQBase", "ZQAgent", "ZQLog", "ZQKernel", "ZQWip"};
    std::u16string body;
    number(body, 0);             // message id
    text(body, f.release);
    number(body, f.type);
    text(body, u"");             // origin queue name, host
    text(body, u"");
    number(body, f.originPort);
    text(body, u"");             // destination queue name, host
    text(body, u"");
    number(body, f.destPort);
    number(body, 1);             // is request, reply needed
    number(body, 1);
    number(body, f.command);
    number(body, f.subCommand);
    number(body, 0);             // debug flags
    number(body, 1700000000);    // transmit time stamp
    text(body, f.bvName);
    number(body, 0);             // edition number
    text(body, u"");             // return code: method, executable
    text(body, u"");
    for (int i = 0; i < 4; ++i) number(body, i == 3 ? 3 : 0);  // code, secondary, warning, domain
    for (int i = 0; i < 14; ++i) text(body, u"");  // system message, host, comment, tokens, SQLSTATE
    text(body, u"");             // origin address
    number(body, 0);             // filter flag
    text(body, u"");             // statements
    text(body, u"");
    number(body, 0);             // rows requested, received
    number(body, 0);
    number(body, 0);             // column attributes
    number(body, 0);             // result set
    number(body, 0);             // commit flag
    for (int i = 0; i < 3; ++i) number(body, 0);  // business objects, nodes, imports

    char tagText[16];
    std::snprintf(tagText, sizeof tagText, "%08u", tag);
    text(body, ZQSTRING(tagText));

    std::u16string eye = ZQSTRING(f.type >= 1 && f.type <= 5 ? eyeCatchers[f.type - 1] : "");
    eye.resize(10, u' ');
    char size[16];
    std::snprintf(size, sizeof size, "%10u", static_cast<unsigned>((21 + 10 + body.size()) * 2));
    return eye + u"U" + ZQSTRING(size) + body;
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
