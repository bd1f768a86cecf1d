// The rules of filetmodcheck.h.
#include "filetmodcheck.h"

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "sqlutextutil.h"
#include "sqluFileTMod.h"

namespace {

// The answers the parse may give, with 0 for success; a code outside this set is a failure even if
// the sqlca agrees with it.
const std::set<int32_t> kParseCodes = {0, -3016, -3026, -3192, -3211, -3318, -3505, -3524, -3525, -3526, -3527, -644};

// Sets accepted but never resets it, so over several calls it tells whether at least one parse
// succeeded.
std::string parseText(const std::uint8_t* text, std::size_t size, char fileType, int32_t kind, bool& accepted) {
    // A size above 32767 would not fit the int16_t length word, so longer texts are cut.
    if (size > 32000) size = 32000;
    // The text in a block of exactly its length word and bytes.
    std::unique_ptr<char[]> block(new char[sizeof(int16_t) + size]);
    auto* mod = reinterpret_cast<sqluModText*>(block.get());
    mod->length = int16_t(size);
    std::memcpy(mod->data, text, size);
    sqluFileTModOptions o;
    sqlca ca{};
    const int32_t rc = sqluParseFileTypeMod(mod, &o, fileType, kind, &ca, 4096, 1);
    if (!kParseCodes.count(rc)) return "parse answered " + std::to_string(rc);
    // The sqlca must repeat the answer, except for -3211, which has to leave sqlcode at 0.
    if (rc != -3211 && ca.sqlcode != rc) return "sqlca " + std::to_string(ca.sqlcode) + " for " + std::to_string(rc);
    if (rc == -3211 && ca.sqlcode != 0) return "NO_TYPE_ID changed the sqlca";
    // The parse may shorten the text in its block but not lengthen it, as the block has no spare
    // byte.
    if (mod->length < 0 || std::size_t(mod->length) > size) return "the text grew";
    if (ca.sqlerrml < 0 || ca.sqlerrml > 70) return "token length";
    // This and the format checks also run after a refused parse; only the page free space waits
    // for an answer of 0.
    if (!std::memchr(o.dumpFile, 0, sizeof o.dumpFile)) return "dump file not terminated";
    for (const sqluDateTimeFormat* f : {&o.dateFormat, &o.timeFormat, &o.timestampFormat}) {
        if (f->elementCount < 0 || f->elementCount > SQLU_FORMAT_ELEMENTS) return "element count";
        // Offsets count only when the format has elements. With a length of 20, start 12 and end
        // 20 pass, while start 20 and end 20 fail as an empty range.
        if (f->elementCount && (f->textEnd > mod->length || f->textStart >= f->textEnd)) return "format offsets";
    }
    if (rc == 0 && (o.pageFreeSpace < -1 || o.pageFreeSpace > 4096)) return "page free space";
    accepted = accepted || rc == 0;
    return "";
}

std::string tokens(const std::uint8_t* text, std::size_t size, int32_t kind, bool& accepted) {
    // At least one byte is allocated, but the cursor is still given the true size, so an empty
    // text has its end at its start.
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    std::memcpy(copy.get(), text, size);
    sqluTokenCursor c = sqluTokenCursorOf(copy.get(), size, kind);
    for (std::size_t n = 0;; ++n) {
        sqluTokenize(&c);
        // Checked before the token, so that the last call, which finds none, is covered as well.
        if (c.position < copy.get() || c.position > c.end) return "position left the text";
        if (!c.token) return "";
        accepted = true;
        if (c.token < copy.get() || c.token + c.tokenLength > c.end || c.tokenLength <= 0) return "token outside";
        // Tokens are at least one character long, so a text of size bytes cannot hold more than
        // size of them. This ends a loop in which the cursor stands still.
        if (n > size) return "no progress";
    }
}

}  // namespace

FileTModCheck checkFileTModInput(const std::uint8_t* data, std::size_t size) {
    FileTModCheck check;
    if (size < 1) return check;
    check.reader = data[0] % 5;
    const std::uint8_t* text = data + 1;
    const std::size_t n = size - 1;
    switch (check.reader) {
    case 0:
        // Eighteen parses of the same text, each in a fresh block because the parse can alter it.
        // The comma expression stores the failure and then returns check, stopping at the first
        // one.
        for (char fileType : {'1', '3', '4', '5', '6', 'x'})
            for (int32_t kind : {0, 1, 14})
                if (std::string f = parseText(text, n, fileType, kind, check.accepted); !f.empty())
                    return check.failure = f + " (file type " + fileType + ")", check;
        return check;
    case 1:
        for (const char* keyword : {"DATEFORMAT=\"", "TIMEFORMAT=\"", "TIMESTAMPFORMAT=\""}) {
            // The keyword goes in without its terminator, and no closing quote is added: the input
            // has to bring its own, so unclosed formats are tried too.
            std::vector<std::uint8_t> full(keyword, keyword + std::strlen(keyword));
            full.insert(full.end(), text, text + n);
            if (std::string f = parseText(full.data(), full.size(), '4', 14, check.accepted); !f.empty())
                return check.failure = f, check;
        }
        return check;
    case 2:
        for (int32_t kind : {0, 1, 9, 14})
            if (std::string f = tokens(text, n, kind, check.accepted); !f.empty()) return check.failure = f, check;
        return check;
    case 3: {
        std::string name(reinterpret_cast<const char*>(text), n);
        name = name.c_str();  // up to its first NUL
        // The table part has room for the limit of 128 passed below and a terminator.
        char schema[SQLU_SCHEMA_OUTPUT_SIZE], table[129];
        const int rc = sqluSplitQualifiedName(name.c_str(), schema, table, 128);
        if (rc < 0 || rc > 2) check.failure = "split answered " + std::to_string(rc);
        // The two parts are read only after an answer of 0; for 1 and 2 the buffers may hold
        // nothing usable.
        if (rc == 0 && (std::strlen(schema) > SQLU_SCHEMA_LIMIT || std::strlen(table) > 128))
            check.failure = "a part past its limit";
        check.accepted = rc == 0;
        return check;
    }
    default: {
        // Two control bytes are read below, and n - 2 would wrap around without them.
        if (n < 2) return check;
        const uint32_t outSize = text[0];
        // An output size of 0 still gets a real one-byte block, while the routine is told 0.
        std::unique_ptr<char[]> out(new char[outSize ? outSize : 1]);
        const int32_t rc =
            sqluQuoteIdentifier(14, outSize, uint32_t(n - 2), reinterpret_cast<const char*>(text + 2), out.get(), text[1] & 1);
        if (rc != 0 && rc != 3) check.failure = "quote answered " + std::to_string(rc);
        check.accepted = rc == 0;
        return check;
    }
    }
}
