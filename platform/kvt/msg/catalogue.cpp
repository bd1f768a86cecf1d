#include "catalogue.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kvt {
namespace {

// A catalogue read into memory, with the file identity it was read from so
// that a changed file is read again.
struct Catalogue {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    std::unordered_map<int, std::string> texts;
    std::unordered_map<std::string, std::string> states;  // texts under an SQLSTATE with a letter

    bool sameFile(const struct stat& st) const {
        return st.st_dev == device && st.st_ino == inode && st.st_size == size &&
               st.st_mtim.tv_sec == modified.tv_sec && st.st_mtim.tv_nsec == modified.tv_nsec;
    }
};

// "kvttkl.mo", "C:\\x\\kvttkl.mo" and "../kvttkl" all read "<folder>/kvttkl.msg":
// only the stem counts, so a name never reaches outside the folder.
std::string cataloguePath(std::string_view name) {
    if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    name = name.substr(0, name.rfind('.'));
    if (name.empty()) return {};
    return catalogueFolder() + "/" + std::string(name) + ".msg";
}

std::shared_ptr<const Catalogue> load(const std::string& path, const struct stat& st) {
    auto cat = std::make_shared<Catalogue>();
    cat->device = st.st_dev;
    cat->inode = st.st_ino;
    cat->size = st.st_size;
    cat->modified = st.st_mtim;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int number = 0;
    std::string state;
    std::string text;
    while (std::getline(in, line)) {
        if (parseCatalogueLine(line, number, text)) {
            cat->texts[number] = std::move(text);
        } else if (parseStateLine(line, state, text)) {
            cat->states[state] = std::move(text);
        }
    }
    return cat;
}

// The catalogue at path, read again when the file changed; null when missing.
std::shared_ptr<const Catalogue> catalogueAt(const std::string& path) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<const Catalogue>> cache;
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    auto& entry = cache[path];
    if (!entry || !entry->sameFile(st)) entry = load(path, st);
    return entry;
}

// Reads an insert reference after a '%': one or two digits naming 1 to 12
// ("%13" is insert 1 followed by "3"). Returns the digits used, 0 for none.
std::size_t insertNumber(std::string_view rest, int& n) {
    if (rest.empty() || rest[0] < '1' || rest[0] > '9') return 0;
    n = rest[0] - '0';
    if (rest.size() > 1 && rest[1] >= '0' && rest[1] <= '9' && n * 10 + (rest[1] - '0') <= kMaxInserts) {
        n = n * 10 + (rest[1] - '0');
        return 2;
    }
    return 1;
}

std::string substitute(std::string_view text, std::span<const std::string_view> inserts) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        int n = 0;
        if (text[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (const std::size_t digits = insertNumber(text.substr(i + 1), n);
                   digits && static_cast<std::size_t>(n) <= inserts.size()) {
            out += inserts[n - 1];
            i += digits;
        } else {
            out += '%';
        }
    }
    return out;
}

std::string unknownMessage(std::string_view catalogue, int number,
                           std::span<const std::string_view> inserts) {
    std::string out = "Message " + std::to_string(number) + " is not in the message catalogue \"" +
                      std::string(catalogue) + "\".";
    const char* separator = " Inserts: ";
    for (std::size_t i = 0; i < inserts.size(); ++i) {
        if (inserts[i].empty() || inserts[i] == "?") continue;
        out += separator;
        out += std::to_string(i + 1) + "=\"" + std::string(inserts[i]) + "\"";
        separator = ", ";
    }
    return out;
}

// Strips the line end and reads "<key> <text>": the key's characters and
// the unescaped text; false for a comment, a blank line or no blank.
bool splitLine(std::string_view line, std::string_view& key, std::string& text) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') return false;
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank == 0) return false;
    key = line.substr(0, blank);
    const std::string_view raw = line.substr(blank + 1);
    text.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            text += raw[i];
            continue;
        }
        switch (raw[++i]) {
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            case '\\': text += '\\'; break;
            default: text += '\\'; text += raw[i]; break;  // not an escape: kept as written
        }
    }
    return true;
}

bool isStateCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

bool isState(std::string_view key) {
    return key.size() == 5 && std::all_of(key.begin(), key.end(), isStateCharacter);
}

bool isDigits(std::string_view key) {
    return std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void cutUtf8(std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

std::string catalogueFolder() {
    if (const char* dir = std::getenv("ZQ_MSG_DIR"); dir && *dir) return dir;
    return ZQ_MSG_DIR_DEFAULT;
}

bool parseCatalogueLine(std::string_view line, int& number, std::string& text) {
    std::string_view key;
    if (!splitLine(line, key, text)) return false;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), number);
    return ec == std::errc() && end == key.data() + key.size();
}

bool parseStateLine(std::string_view line, std::string& state, std::string& text) {
    std::string_view key;
    if (!splitLine(line, key, text) || !isState(key) || isDigits(key)) return false;
    state = key;
    return true;
}

bool hasMessage(std::string_view catalogue, int number) {
    const auto cat = catalogueAt(cataloguePath(catalogue));
    return cat && cat->texts.contains(number);
}

std::string formatMessage(std::string_view catalogue, int number,
                          std::span<const std::string_view> inserts, std::size_t maxBytes) {
    if (inserts.size() > kMaxInserts) inserts = inserts.first(kMaxInserts);
    const auto cat = catalogueAt(cataloguePath(catalogue));
    const std::string* text = nullptr;
    if (cat) {
        if (const auto found = cat->texts.find(number); found != cat->texts.end()) text = &found->second;
    }
    std::string out = text ? substitute(*text, inserts) : unknownMessage(catalogue, number, inserts);
    cutUtf8(out, maxBytes);
    return out;
}

std::optional<std::string> formatStateMessage(std::string_view catalogue, std::string_view state,
                                              std::span<const std::string_view> inserts) {
    if (!isState(state)) return std::nullopt;
    const auto cat = catalogueAt(cataloguePath(catalogue));
    if (!cat) return std::nullopt;
    const std::string* text = nullptr;
    if (int number = 0; isDigits(state)) {
        // A state of digits only is read as a number, as any message line.
        std::from_chars(state.data(), state.data() + state.size(), number);
        if (const auto found = cat->texts.find(number); found != cat->texts.end()) text = &found->second;
    } else if (const auto found = cat->states.find(std::string(state)); found != cat->states.end()) {
        text = &found->second;
    }
    if (!text) return std::nullopt;
    if (inserts.size() > kMaxInserts) inserts = inserts.first(kMaxInserts);
    return substitute(*text, inserts);
}

}  // namespace kvt
