#include "agentscript.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace {

template <class Number>
bool number(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [rest, failure] = std::from_chars(text.data(), end, value);
    return failure == std::errc() && rest == end;
}

// The value of "key=value", when the word is of that key.
bool keyed(const std::string& word, const char* key, std::string& value) {
    const std::string prefix = std::string(key) + "=";
    if (word.rfind(prefix, 0) != 0) return false;
    value = word.substr(prefix.size());
    return true;
}

bool cannedReply(CodeScript& code, const std::vector<std::string>& words) {
    code.canned = true;
    for (std::size_t i = 2; i < words.size(); ++i) {
        std::string value;
        if (keyed(words[i], "rows", value)) {
            if (!number(value, code.rows)) return false;
        } else if (keyed(words[i], "bytes", value)) {
            if (!number(value, code.bytes)) return false;
        } else if (keyed(words[i], "status", value)) {
            code.status = ZQSTRING(value);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool AgentScript::load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        std::istringstream split(line.substr(0, line.find('#')));
        std::vector<std::string> words;
        for (std::string word; split >> word;) words.push_back(word);
        if (words.empty()) continue;
        if (!parseLine(words)) {
            error = path + ":" + std::to_string(n) + ": not understood: " + line;
            return false;
        }
    }
    return true;
}

const CodeScript* AgentScript::forCode(int code) const {
    const auto found = codes_.find(code);
    return found == codes_.end() ? nullptr : &found->second;
}

bool AgentScript::parseLine(const std::vector<std::string>& words) {
    if (words.size() < 2) return false;
    if (words[0] == "notice") return parseNotice(words);
    if (words[0] == "spawn") return parseSpawn(words);
    int code = -1;
    if (!number(words[0], code) || code < 0 || code > 49) return false;
    return parseCode(codes_[code], words);
}

bool AgentScript::parseCode(CodeScript& code, const std::vector<std::string>& words) {
    const std::string& action = words[1];
    const bool oneNumber = words.size() == 3;
    if (action == "reply") return cannedReply(code, words);
    if (action == "error") {
        if (words.size() < 3 || !number(words[2], code.error) || code.error == 0) return false;
        for (std::size_t i = 3; i < words.size(); ++i) code.tokens.emplace_back(words[i]);
        return true;
    }
    if (action == "delay") return oneNumber && number(words[2], code.delayMs);
    if (action == "rowdelay") return oneNumber && number(words[2], code.rowDelayMs);
    if (action == "first") return oneNumber && number(words[2], code.firstOther);
    if (words.size() != 2) return false;
    if (action == "warning") return code.warning = true;
    if (action == "never") return code.never = true;
    if (action == "exit") return code.exitFirst = true;
    if (action == "asrequest") return code.asRequest = true;
    if (action == "cancelok") return code.cancelOk = true;
    return false;
}

bool AgentScript::parseNotice(const std::vector<std::string>& words) {
    const std::string& action = words[1];
    if (words.size() == 3 && action == "error") return number(words[2], notice_.error) && notice_.error != 0;
    if (words.size() == 3 && action == "delay") return number(words[2], notice_.delayMs);
    if (words.size() != 2) return false;
    if (action == "cancel") return notice_.cancel = true;
    if (action == "none") return notice_.none = true;
    if (action == "crash") return notice_.crash = true;
    return false;
}

bool AgentScript::parseSpawn(const std::vector<std::string>& words) {
    const std::string& action = words[1];
    if (words.size() == 3 && action == "error") return number(words[2], spawn_.error) && spawn_.error != 0;
    if (words.size() == 3 && action == "delay") return number(words[2], spawn_.delayMs);
    if (words.size() != 2) return false;
    if (action == "asrequest") return spawn_.asRequest = true;
    if (action == "never") return spawn_.never = true;
    return false;
}
