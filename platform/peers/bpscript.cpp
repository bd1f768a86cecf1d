#include "bpscript.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace kvtpeers {

namespace {

// "\n", "\t", "\\" and "\xHH" in a text.
std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtoul(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else out += c;
    }
    return out;
}

bool number(const std::string& word, int64_t& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    value = std::strtoll(word.c_str(), &end, 0);
    return *end == '\0';
}

// "offset width value": the value the rest of the words.
bool field(std::istringstream& in, BpField& f) {
    int64_t offset = 0, width = 0;
    std::string o, w;
    if (!(in >> o >> w) || !number(o, offset) || !number(w, width) || offset < 0 || width <= 0) return false;
    f.offset = static_cast<uint32_t>(offset);
    f.width = static_cast<uint32_t>(width);
    std::string rest;
    std::getline(in >> std::ws, rest);
    if (f.isText()) {
        f.text = unescape(rest);
        return true;
    }
    int64_t v = 0;
    if (!number(rest, v)) return false;
    f.number = static_cast<uint64_t>(v);
    return true;
}

const std::map<std::string, BpStep::Kind> kSteps = {
    {"sqlcode", BpStep::SQLCODE}, {"sqlstate", BpStep::SQLSTATE}, {"token", BpStep::TOKEN},
    {"errp", BpStep::ERRP},       {"warn", BpStep::WARN},         {"prdid", BpStep::PRDID},
    {"set", BpStep::SET},         {"send", BpStep::SEND},         {"line", BpStep::LINE},
    {"part", BpStep::PART},       {"last", BpStep::LAST},         {"msgfile", BpStep::MSGFILE},
    {"delay", BpStep::DELAY},     {"die", BpStep::DIE},
};

bool step(const std::string& keyword, std::istringstream& in, BpStep& s) {
    const auto it = kSteps.find(keyword);
    if (it == kSteps.end()) return false;
    s.kind = it->second;
    std::string word, rest;
    switch (s.kind) {
    case BpStep::SQLCODE:
    case BpStep::DELAY:
        return (in >> word) && number(word, s.number);
    case BpStep::WARN:
        if (!(in >> word) || !number(word, s.number) || s.number < 0 || s.number > 10 || !(in >> s.text)) return false;
        return s.text.size() == 1;
    case BpStep::MSGFILE:
        if (!(in >> word) || !number(word, s.number) || s.number < 0) return false;
        std::getline(in >> std::ws, rest);
        s.text = unescape(rest);
        return true;
    case BpStep::SET: return field(in, s.field);
    case BpStep::LAST:
        in >> word;
        s.number = word == "newline" ? 1 : 0;
        return word.empty() || word == "newline";
    case BpStep::SEND:
    case BpStep::DIE: return true;
    default:
        std::getline(in >> std::ws, rest);
        s.text = unescape(rest);
        return true;
    }
}

bool replyHeader(std::istringstream& in, BpReply& r) {
    std::string word;
    int64_t id = 0;
    if (!(in >> word) || !number(word, id)) return false;
    r.id = static_cast<int32_t>(id);
    while (in >> word) {
        if (word == "once") {
            r.once = true;
            continue;
        }
        if (word != "when") return false;
        BpField f;
        std::string o, w, v;
        int64_t offset = 0, width = 0, value = 0;
        if (!(in >> o >> w >> v) || !number(o, offset) || !number(w, width) || offset < 0 || width <= 0) return false;
        f.offset = static_cast<uint32_t>(offset);
        f.width = static_cast<uint32_t>(width);
        if (f.isText()) f.text = unescape(v);
        else if (number(v, value)) f.number = static_cast<uint64_t>(value);
        else return false;
        r.when.push_back(f);
    }
    return true;
}

bool holds(const BpField& f, const uint8_t* parms, size_t size) {
    if (f.offset > size || f.width > size - f.offset) return false;
    const uint8_t* p = parms + f.offset;
    if (!f.isText()) {
        uint64_t v = 0;
        for (uint32_t i = 0; i < f.width; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
        const uint64_t mask = f.width == 8 ? ~0ull : (1ull << (8 * f.width)) - 1;
        return v == (f.number & mask);
    }
    const size_t length = strnlen(reinterpret_cast<const char*>(p), f.width);
    return std::string(reinterpret_cast<const char*>(p), length) == f.text;
}

}  // namespace

std::optional<BpScript> readBpScript(const std::string& text, std::string& error) {
    BpScript script;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    BpReply* open = nullptr;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream in(line);
        std::string keyword;
        if (!(in >> keyword) || keyword[0] == '#') continue;
        bool ok = true;
        if (keyword == "die-before-echo") {
            script.dieBeforeEcho = true;
        } else if (keyword == "pause-before-answer") {
            ok = static_cast<bool>(in >> script.pauseBeforeAnswerMs) && script.pauseBeforeAnswerMs <= 60000;
        } else if (keyword == "reply") {
            script.replies.emplace_back();
            open = &script.replies.back();
            ok = replyHeader(in, *open);
        } else if (keyword == "end") {
            open = nullptr;
        } else {
            BpStep s{};
            ok = open && step(keyword, in, s);
            if (ok) open->steps.push_back(s);
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": " + line;
            return std::nullopt;
        }
    }
    return script;
}

BpReply* findBpReply(BpScript& script, int32_t id, const uint8_t* parms, size_t size) {
    for (BpReply& r : script.replies) {
        if (r.id != id || (r.once && r.uses > 0)) continue;
        bool all = true;
        for (const BpField& f : r.when) all = all && holds(f, parms, size);
        if (all) return &r;
    }
    return nullptr;
}

}  // namespace kvtpeers
