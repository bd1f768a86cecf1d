#include "readconvertcheck.h"

#include <iconv.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "sqlnls.h"
#include "sqlucodepage.h"

namespace {

constexpr std::uint16_t kCodePages[] = {1208, 1252, 943, 954, 930, 1200, 13488};
constexpr std::size_t kHeader = 4;
constexpr char kGuard = '\x7E';

// The whole file through one iconv call; false when iconv refuses any of it.
bool iconvWhole(std::uint16_t from, std::uint16_t to, const std::string& in, std::string& out) {
    char fromName[64], toName[64];
    if (sqlnlsmapcodeset(from, fromName, sizeof fromName) || sqlnlsmapcodeset(to, toName, sizeof toName)) return false;
    iconv_t cd = iconv_open(toName, fromName);
    if (cd == iconv_t(-1)) return false;
    out.assign(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    char* dst = out.data();
    std::size_t srcLeft = in.size(), outLeft = out.size();
    bool ok = iconv(cd, &src, &srcLeft, &dst, &outLeft) != std::size_t(-1) && srcLeft == 0;
    // The end of the text: a stateful target closes its run.
    ok = ok && iconv(cd, nullptr, nullptr, &dst, &outLeft) != std::size_t(-1);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return ok;
}

// A file of the process's own for the inputs, rewritten for each and
// removed when the process ends.
struct InputFile {
    std::string path;
    InputFile() {
        const char* tmp = getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/readconvert." + std::to_string(getpid());
    }
    ~InputFile() { (void)unlink(path.c_str()); }
};

std::string fileOf(const std::string& bytes) {
    static const InputFile file;
    FILE* f = fopen(file.path.c_str(), "wb");
    if (f) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return file.path;
}

struct Value {
    sqllf_lob_file file{};
    std::vector<unsigned char> bytes = std::vector<unsigned char>(SQLLF_CSO_PIECES + SQLLF_CSO_HEADER_SIZE + 16);
    sqllf_cso* cso() { return reinterpret_cast<sqllf_cso*>(bytes.data()); }
    sqllf_cso_piece* first() { return sqllfFirstPiece(cso()); }
};

}  // namespace

ReadConvertCheck checkReadConvertInput(const std::uint8_t* data, std::size_t size) {
    ReadConvertCheck out;
    if (size < kHeader) return out;
    const std::uint16_t source = kCodePages[data[0] % 7], target = kCodePages[data[1] % 7];
    const std::uint32_t room = 1 + (std::uint32_t(data[2] | data[3] << 8) % 4096);
    const std::string content(reinterpret_cast<const char*>(data) + kHeader, size - kHeader);
    Value v;
    const std::string path = fileOf(content);
    std::strncpy(v.file.name, path.c_str(), sizeof v.file.name - 1);
    v.cso()->count = 1;
    v.cso()->codepage = target;
    sqllf_cso_piece* p = v.first();
    p->extra = 16;
    p->length = std::uint32_t(content.size());
    p->codepage = source;
    p->kind = SQLLF_CSO_FILE;
    const sqllf_lob_file* address = &v.file;
    std::memcpy(sqllfPieceExtra(p), &address, sizeof address);

    std::string whole;
    const bool converts = iconvWhole(source, target, content, whole);
    const std::uint32_t before = p->length;
    const int fixed = sqluFixCSOSize(v.cso(), 0, nullptr, nullptr);
    if (fixed != 0) return out.result = fixed, out;
    if (p->length == before && p->fileLength == 0 && converts) {
        // A pair converted in place keeps its length; the chunks are read to
        // the converted length here.
        p->fileLength = before;
        p->length = std::uint32_t(whole.size());
    }
    if (converts && p->length != whole.size()) return out.failure = "the reckoned length is not iconv's", out;

    SQLO_FHANDLE file = -1;
    if (sqloopenp(path.c_str(), SQLO_OPEN_READ, 0, &file) != 0) return out;
    const std::uint64_t total = p->length;
    std::vector<char> buffer(room + 16, kGuard), scratch(room + 16, kGuard);
    char carry[4 + 4];
    std::memset(carry, kGuard, sizeof carry);
    std::uint32_t carryCount = 0, substituted = 0;
    std::uint8_t shift = 0;
    std::uint64_t bytesRead = 0;
    std::string result;
    for (std::uint64_t done = 0; done < total;) {
        const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(room, total - done));
        std::fill(buffer.begin(), buffer.end(), kGuard);
        out.result = sqluReadConvertChunk(v.cso(), buffer.data(), scratch.data(), &bytesRead, n, done, total, carry,
                                          &carryCount, &shift, file, nullptr, &substituted);
        for (std::size_t i = n; i < buffer.size(); ++i)
            if (buffer[i] != kGuard) out.failure = "a chunk wrote past its room";
        for (std::size_t i = room; i < scratch.size(); ++i)
            if (scratch[i] != kGuard) out.failure = "a chunk wrote past its scratch";
        if (carryCount > 4 || carry[4] != kGuard) out.failure = "the carry-over passes its 4 bytes";
        if (!out.failure.empty() || out.result != 0) break;
        result.append(buffer.data(), n);
        done += n;
    }
    (void)sqloclose(file);
    if (!out.failure.empty()) return out;
    if (converts) {
        out.compared = true;
        if (out.result != 0) return out.failure = "a value iconv converts failed to read", out;
        if (result != whole) return out.failure = "the chunks differ from iconv's conversion", out;
    }
    return out;
}
