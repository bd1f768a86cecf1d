#include "nodefile.h"

#include <cstring>
#include <optional>

#include "filetext.h"
#include "instlayout.h"
#include "instregistry.h"
#include "kvtnodes.h"
#include "kvtnumbers.h"
#include "safewriter.h"
#include "sqlofile.h"
#include "sqlomem.h"
#include "sqlt.h"
#include "sqlotime.h"
#include "sqlz.h"

namespace kvt::inst {

namespace {

constexpr size_t kMaxLine = SQLO_KVTNODES_LINE_SIZE - 1;   // 509 characters
constexpr size_t kMaxName = SQLO_KVTNODES_NAME_SIZE - 1;   // 255 characters
constexpr size_t kMaxFile = (SQLO_KVTNODES_MAX_NODE + 1) * (SQLO_KVTNODES_LINE_SIZE + 1) + 64 * 1024;

// The diagnostic log's component and function numbers of the node file.
constexpr uint32_t kComponent = 0x10;
constexpr uint32_t kReadFunction = 1;
constexpr int kLockAttempts = 100;
constexpr uint32_t kLockWaitMs = 50;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A decimal number of digits only, at most `max`.
std::optional<int> number(std::string_view text, int max) {
    if (text.empty() || text.size() > 6) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

bool isField(std::string_view text) {
    return !text.empty() && text.size() <= kMaxName && isLineSafe(text) &&
           text.find_first_of(" \t") == std::string_view::npos;
}

// Parses one line (without its end); false when it is not a valid line.
bool parseLine(std::string_view text, KvtNodeLine& line) {
    if (text.size() > kMaxLine || text.find('\0') != std::string_view::npos) return false;
    std::vector<std::string_view> fields;
    for (size_t at = 0; at < text.size();) {
        while (at < text.size() && isBlank(text[at])) ++at;
        if (at == text.size()) break;
        size_t end = at;
        while (end < text.size() && !isBlank(text[end])) ++end;
        fields.push_back(text.substr(at, end - at));
        at = end;
    }
    if (fields.size() < 3 || fields.size() > 5) return false;
    std::optional<int> node = number(fields[0], SQLO_KVTNODES_MAX_NODE);
    if (!node || !isField(fields[1]) || !isField(fields[2])) return false;
    line = KvtNodeLine{};
    line.node = *node;
    line.host = fields[1];
    line.computer = fields[2];
    line.fields = static_cast<int>(fields.size());
    if (fields.size() >= 4) {
        std::optional<int> port = number(fields[3], SQLO_KVTNODES_MAX_PORT);
        if (!port) return false;
        line.port = *port;
    }
    if (fields.size() == 5) {
        if (!isField(fields[4])) return false;
        line.netname = fields[4];
    }
    line.text = text;
    return true;
}

void copyText(char* target, size_t size, const std::string& text) {
    size_t length = std::min(text.size(), size - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

int32_t nodeFilePath(const char* path, const char* instance, std::string& file) {
    if (path && *path) {
        file = path;
        return 0;
    }
    std::optional<InstanceLayout> layout;
    if (int32_t rc = InstanceLayout::named(instance ? instance : "", layout)) return rc;
    file = layout->nodesCfg();
    return 0;
}

}  // namespace

int32_t parseKvtnodes(std::string_view content, std::vector<KvtNodeLine>& lines, uint32_t& badLine) {
    lines.clear();
    badLine = 0;
    std::vector<bool> seen(SQLO_KVTNODES_MAX_NODE + 1, false);
    uint32_t number = 0;
    for (size_t at = 0; at < content.size();) {
        size_t end = content.find('\n', at);
        std::string_view text = content.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? content.size() : end + 1;
        ++number;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (text.find_first_not_of(" \t") == std::string_view::npos) continue;  // a blank line
        KvtNodeLine line;
        if (!parseLine(text, line) || seen[line.node]) {
            lines.clear();
            badLine = number;
            return SQLF_NODES_LINE_NOT_VALID;
        }
        seen[line.node] = true;
        lines.push_back(std::move(line));
    }
    return 0;
}

int32_t readKvtnodes(const std::string& path, std::vector<KvtNodeLine>& lines, uint32_t& badLine) {
    lines.clear();
    badLine = 0;
    std::string content;
    if (int32_t rc = readWholeFile(path, kMaxFile, content)) return rc;
    int32_t rc = parseKvtnodes(content, lines, badLine);
    if (rc == SQLF_NODES_LINE_NOT_VALID) {
        // The caller gets the code; the administrator learns which line to mend.
        std::string text = "The node file " + path + " has a line that is not valid: line " + std::to_string(badLine);
        sqlt_logerr_str(kComponent, kReadFunction, 1, text.c_str(), nullptr, 0, SQLT_LEVEL_ERROR);
    }
    return rc;
}

std::string formatKvtnode(const KvtNodeLine& line) {
    std::string text = std::to_string(line.node) + " " + line.host + " " + line.computer;
    if (line.fields >= 4) text += " " + std::to_string(line.port);
    if (line.fields == 5) text += " " + line.netname;
    return text;
}

int32_t writeKvtnodes(const std::string& path, const std::vector<KvtNodeLine>& lines) {
    std::string content;
    std::vector<bool> seen(SQLO_KVTNODES_MAX_NODE + 1, false);
    for (const KvtNodeLine& line : lines) {
        if (line.fields < 3 || line.fields > 5 || line.node < 0 || line.node > SQLO_KVTNODES_MAX_NODE ||
            seen[line.node] || !isField(line.host) || !isField(line.computer) ||
            (line.fields >= 4 && (line.port < 0 || line.port > SQLO_KVTNODES_MAX_PORT)) ||
            (line.fields == 5 && !isField(line.netname)))
            return SQLO_CALL_FAILED;
        seen[line.node] = true;
        std::string text = formatKvtnode(line);
        if (text.size() > kMaxLine) return SQLO_CALL_FAILED;
        content += text + "\r\n";
    }
    // The node file's own lock ("kvtnodes.lck" beside it), which every
    // rewrite of the file holds, keeps this writer and a rewrite apart; a
    // busy lock is tried again for a while.
    size_t slash = path.find_last_of("/\\");
    std::string lock = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "kvtnodes.lck";
    SQLO_FHANDLE handle = -1;
    int rc = SQLO_FILE_LOCKED;
    for (int attempt = 0; attempt < kLockAttempts && rc == SQLO_FILE_LOCKED; ++attempt) {
        if (attempt) sqlorest(kLockWaitMs);
        rc = sqloopenp(lock.c_str(), SQLO_OPEN_LOCK, 0600, &handle);
    }
    if (rc != 0 && rc != SQLO_FILE_EXISTED) return rc;
    rc = kvtSafeWrite(path.c_str(), content.data(), content.size(), 0644);
    sqloclose(handle);
    if (rc == 0) {
        std::vector<int> numbers;
        for (const KvtNodeLine& line : lines) numbers.push_back(line.node);
        (void)registerNodesOfFile(path, numbers);  // the registry follows the file, never the other way
    }
    return rc;
}

}  // namespace kvt::inst

using namespace kvt::inst;

extern "C" int sqloReadKvtnodes(const char* path, uint32_t, SQLO_KVTNODES** block, uint32_t, uint32_t* words,
                                uint32_t, const char* instance) {
    if (!block) return SQLO_CALL_FAILED;
    *block = nullptr;
    std::string file;
    if (int32_t rc = nodeFilePath(path, instance, file)) return rc;
    std::vector<KvtNodeLine> lines;
    uint32_t badLine = 0;
    int32_t rc = readKvtnodes(file, lines, badLine);
    if (words) {
        words[0] = static_cast<uint32_t>(lines.size());
        words[1] = badLine;
    }
    if (rc) return rc;
    // One block: the header, then the lines.
    size_t size = sizeof(SQLO_KVTNODES) + lines.size() * sizeof(SQLO_KVTNODE);
    void* memory = nullptr;
    if (int mrc = sqlogmblk(nullptr, size, SQLO_MEM_CLEAR, &memory)) return mrc;
    auto* nodes = static_cast<SQLO_KVTNODES*>(memory);
    nodes->count = static_cast<uint32_t>(lines.size());
    nodes->lines = reinterpret_cast<SQLO_KVTNODE*>(static_cast<char*>(memory) + sizeof(SQLO_KVTNODES));
    std::fill(std::begin(nodes->lineOf), std::end(nodes->lineOf), int16_t{-1});
    int highest = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const KvtNodeLine& line = lines[i];
        SQLO_KVTNODE& out = nodes->lines[i];
        out.node = static_cast<int16_t>(line.node);
        out.fieldCount = static_cast<uint8_t>(line.fields);
        out.hasNetname = line.fields == 5;
        out.port = line.port;
        copyText(out.host, sizeof out.host, line.host);
        copyText(out.computer, sizeof out.computer, line.computer);
        copyText(out.netname, sizeof out.netname, line.netname);
        copyText(out.text, sizeof out.text, line.text);
        out.textLength = static_cast<uint32_t>(line.text.size());
        nodes->lineOf[line.node] = static_cast<int16_t>(i);
        highest = std::max(highest, line.node);
    }
    if (words) words[1] = static_cast<uint32_t>(highest);
    *block = nodes;
    return 0;
}

extern "C" const SQLO_KVTNODE* sqloKvtnodesLine(const SQLO_KVTNODES* block, int node) {
    if (!block || node < 0 || node > SQLO_KVTNODES_MAX_NODE || block->lineOf[node] < 0) return nullptr;
    return &block->lines[block->lineOf[node]];
}

extern "C" int sqlfReadKvtnodes(const char* instance, SQLF_KVTNODES** list, struct sqlca* ca) {
    int32_t rc = SQLO_CALL_FAILED;
    if (list) {
        *list = nullptr;
        SQLO_KVTNODES* block = nullptr;
        rc = sqloReadKvtnodes(nullptr, 4, &block, 5, nullptr, 1, instance);
        if (rc == 0) {
            void* memory = nullptr;
            rc = sqlogmblk(nullptr, sizeof(SQLF_KVTNODES) + block->count * sizeof(SQLF_KVTNODE), SQLO_MEM_CLEAR,
                           &memory);
            if (rc == 0) {
                auto* nodes = static_cast<SQLF_KVTNODES*>(memory);
                nodes->count = block->count;
                nodes->nodes = reinterpret_cast<SQLF_KVTNODE*>(static_cast<char*>(memory) + sizeof(SQLF_KVTNODES));
                for (uint32_t i = 0; i < block->count; ++i) {
                    const SQLO_KVTNODE& line = block->lines[i];
                    SQLF_KVTNODE& out = nodes->nodes[i];
                    out.node = line.node;
                    out.hasNetname = line.hasNetname;
                    out.port = line.port;
                    std::memcpy(out.host, line.host, sizeof out.host);
                    std::memcpy(out.netname, line.netname, sizeof out.netname);
                }
                *list = nodes;
            }
            sqlofmblkEx(block);
        }
    }
    if (ca) sqlzRcToSqlca(rc, ca);
    return rc;
}
