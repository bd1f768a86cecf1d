// sqluParseFileTypeMod: the modifier text into its options record.
#include "sqluFileTMod.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "modifierkeywords.h"
#include "sqlnls.h"
#include "sqloenv.h"
#include "sqlotext.h"
#include "sqlz.h"
#include "sqlzkrcb.h"
#include "kvtnumbers.h"

namespace {

// Turns the modifier text of a load into an options record and reports the first error as a
// negative SQL code. sqluParseFileTypeMod sets defaults, collapses doubled quotes in the caller's
// text, then scan takes one token at a time, finds its table entry, refuses a repeat and lets
// apply store the value. Handlers share one Parse, whose cursor they move forward past their own
// value, so scan resumes behind it. Rules between modifiers wait until the text is read and the
// registry setting applied, so keyword order does not matter to them.
constexpr int32_t kTotalFreeSpaceLimit = 2147483647;
constexpr size_t kDumpFileMax = 255;
constexpr size_t kDumpFileMaxPartitioned = 246;  // room for the partition suffix

// The parse of one text.
struct Parse {
    sqluFileTModOptions* o;
    sqluTokenCursor c;
    const char* text;
    char fileType;
    sqlca* ca;
    uint32_t pageSize;
    int32_t dumpAccess;
};

// Builds the parallel length and token arrays for sqlegsca. Both hold four entries, so a caller
// may pass at most four tokens. `lengths`, when given, needs one entry per token; a negative
// entry, or no array, means the token is NUL-terminated and is measured with strlen.
void setSqlca(sqlca* ca, int32_t code, std::initializer_list<const char*> tokens, const int32_t* lengths = nullptr) {
    uint16_t l[4];
    const char* t[4];
    int n = 0;
    for (const char* token : tokens) {
        t[n] = token ? token : "";
        l[n] = uint16_t(lengths && lengths[n] >= 0 ? lengths[n] : int32_t(strlen(t[n])));
        ++n;
    }
    sqlegsca(code, n, l, t, ca);
}

// Fails with `code` and the keyword and the cursor's current token.
int32_t failWithToken(Parse& p, int32_t code, const char* keyword) {
    // -1 has the keyword measured by strlen; the token points into the modifier text, which has no
    // terminator, so its length must be passed.
    const int32_t lengths[] = {-1, p.c.token ? p.c.tokenLength : 0};
    setSqlca(p.ca, code, {keyword, p.c.token ? p.c.token : ""}, lengths);
    return code;
}

// Fails with -3016 naming the current token.
int32_t unknownToken(Parse& p) {
    const int32_t length = p.c.token ? p.c.tokenLength : 0;
    setSqlca(p.ca, SQLU_SQLCODE_BAD_MODIFIER, {p.c.token ? p.c.token : ""}, &length);
    return SQLU_SQLCODE_BAD_MODIFIER;
}

// A list of accepted types takes precedence over a list of refused ones. The '\0' tests are needed
// because strchr would find the list's own terminator: a zero file type fails an accept list and
// passes a refuse list.
bool takesFileType(const ModKeyword& k, char fileType) {
    if (k.fileTypes) return fileType != '\0' && strchr(k.fileTypes, fileType);
    return !k.notFileTypes || fileType == '\0' || !strchr(k.notFileTypes, fileType);
}

// A prefix keyword may have its value or delimiter attached, so its token may be longer than the
// name; other keywords need the exact length. The length test comes first so that the comparison
// stays inside the token.
bool matches(const ModKeyword& k, const sqluTokenCursor& c) {
    const int32_t n = int32_t(strlen(k.name));
    if (k.prefix ? c.tokenLength < n : c.tokenLength != n) return false;
    return sqlomcpi(c.token, k.name, size_t(n)) == 0;
}

// Detects a repeat by comparing the field with the value setDefaults gave it, so the two functions
// must change together. PAGEFREESPACE uses -1 as its mark because 0 is a valid setting.
bool isRepeat(const ModKeyword& k, const sqluFileTModOptions& o) {
    switch (k.repeat) {
    case ModRepeat::never: return false;
    case ModRepeat::whenSet: return o.*k.field != 0;
    case ModRepeat::pageFreeSpace: return o.pageFreeSpace != -1;
    case ModRepeat::dumpFile: return o.dumpFile[0] != '\0';
    case ModRepeat::codePage: return o.codePageGiven != 0;
    case ModRepeat::rowWarnings: return o.rowWarnings == 0;
    case ModRepeat::padChar: return o.padChar != ' ';
    case ModRepeat::nullIndChar: return o.nullIndChar != 'Y';
    }
    return false;
}

// After a value keyword: the token after its letters must begin with '=';
// true with the cursor on the value token that follows (which may be
// missing).
bool valueToken(Parse& p, const ModKeyword& k) {
    // The keyword and its value may have come as one token, so the cursor goes back to just behind
    // the keyword's letters. For RECLEN=80 it restarts at "=80", then behind the '=', and the last
    // token is "80".
    p.c.position = p.c.token + strlen(k.name);
    sqluTokenize(&p.c);
    if (!p.c.token || *p.c.token != '=') return false;
    p.c.position = p.c.token + 1;
    sqluTokenize(&p.c);
    return true;
}

bool readNumber(const sqluTokenCursor& c, int32_t* value) {
    return c.token && sqluAtoI(c.token, c.tokenLength, value);
}

int32_t freeSpace(Parse& p, const ModKeyword& k) {
    int32_t v = 0;
    const bool read = valueToken(p, k) && readNumber(p.c, &v);
    // The total limit is checked on the digits of the token, the percentages on the converted
    // number: up to 100 for the page, up to 99 otherwise.
    const bool ok = read && (k.field == &sqluFileTModOptions::totalFreeSpace
                                 ? sqluCheckNumLimit(kTotalFreeSpaceLimit, p.c.token, p.c.tokenLength)
                             : k.field == &sqluFileTModOptions::pageFreeSpace ? v <= 100
                                                                               : v <= 99);
    if (!ok) return failWithToken(p, SQLU_SQLCODE_BAD_FREESPACE, k.name);
    // The long double casts affect the result: in plain float, 50 * 0.01f rounds to 0.5 and would
    // give 2048 bytes. After this step the field holds bytes, while the other two free-space
    // fields keep the number as written.
    if (k.field == &sqluFileTModOptions::pageFreeSpace)
        // A percentage of the page by the single-precision 0.01, truncated:
        // 50 on a 4096-byte page keeps 2047 bytes.
        v = int32_t((long double)v * (long double)0.01f * (long double)p.pageSize);
    p.o->*k.field = v;
    return 0;
}

// RECLEN, CODEPAGE and CLIENTBUFSIZE: a number in range, else their code.
int32_t number(Parse& p, const ModKeyword& k) {
    int32_t v = 0;
    const bool read = valueToken(p, k) && readNumber(p.c, &v);
    switch (k.effect) {
    case ModEffect::recLen:
        // Refusing 0 keeps recLen == 0 free to mean "not given", which checkCombinations relies
        // on.
        if (!read || v < 1 || v > 32767) return setSqlca(p.ca, SQLU_SQLCODE_BAD_RECLEN, {}), SQLU_SQLCODE_BAD_RECLEN;
        p.o->recLen = v;
        return 0;
    case ModEffect::codePage:
        if (!read || v == 0) return setSqlca(p.ca, SQLU_SQLCODE_BAD_CODEPAGE, {}), SQLU_SQLCODE_BAD_CODEPAGE;
        p.o->codePage = uint32_t(v);
        p.o->codePageGiven = 1;
        return 0;
    // apply sends three effects here, so what is left is CLIENTBUFSIZE.
    default:
        if (!read) return setSqlca(p.ca, SQLU_SQLCODE_BAD_VALUE, {"CLIENTBUFSIZE", "filetmod"}), SQLU_SQLCODE_BAD_VALUE;
        p.o->clientBufSize = v;
        return 0;
    }
}

// A part of the dump file's name appended to `name`: false when it does
// not fit.
bool appendPart(char* name, size_t& length, const char* part, size_t n, size_t max) {
    // `max` excludes the terminator: 255 characters fill the 256-byte buffer together with its
    // NUL.
    if (length + n > max) return false;
    memcpy(name + length, part, n);
    length += n;
    return true;
}

// Assembles the name in a local buffer and copies it to the options once it is complete, so a
// refused name leaves dumpFile empty. A missing '=' gives -3016; a missing, empty or overlong
// value gives -3026.
int32_t dumpFile(Parse& p, const ModKeyword& k) {
    const auto bad = [&] {
        setSqlca(p.ca, SQLU_SQLCODE_BAD_DUMPFILE, {"DUMPFILE"});
        return SQLU_SQLCODE_BAD_DUMPFILE;
    };
    if (!valueToken(p, k)) return unknownToken(p);
    if (!p.c.token) return bad();  // no value, or a quote that is not closed
    // The suffix sqluOpenPartFile adds, such as ".load.003", has 9 characters: 246 + 9 = 255,
    // which still leaves room for the NUL.
    const size_t max = sqlz_krcbp && sqlz_krcbp->instanceType == SQLZ_INSTANCE_PARTITIONED ? kDumpFileMaxPartitioned
                                                                                            : kDumpFileMax;
    char name[kDumpFileMax + 1];
    size_t length = 0;
    const char* part = p.c.token;
    size_t n = size_t(p.c.tokenLength);
    // Each quote is removed on its own, and n is tested again because a token of one quote is
    // already empty after the first step.
    if (n > 0 && *part == '"') ++part, --n;
    if (n > 0 && part[n - 1] == '"') --n;
    if (!appendPart(name, length, part, n, max)) return bad();
    // A '.' right after a part continues the name with the next one.
    while (p.c.position < p.c.end && *p.c.position == '.') {
        ++p.c.position;
        sqluTokenize(&p.c);
        // Something must follow the '.', and it may not be a separator or another '.'. Parts "bad"
        // and "rej" join to "bad.rej", 3 + 1 + 3 = 7 characters.
        if (!p.c.token || strchr(".,()", *p.c.token) || *p.c.token == '\0') return bad();
        if (!appendPart(name, length, ".", 1, max) ||
            !appendPart(name, length, p.c.token, size_t(p.c.tokenLength), max))
            return bad();
    }
    // An empty quoted string ends here; an empty dumpFile would read as "not given" later.
    if (length == 0) return bad();
    name[length] = '\0';
    memcpy(p.o->dumpFile, name, length + 1);
    return 0;
}

// isxdigit needs a value in the range of unsigned char, hence the casts for bytes of 0x80 and
// above.
bool hexDigits(const char* h) { return isxdigit((unsigned char)h[0]) && isxdigit((unsigned char)h[1]); }

// Unlike valueToken, this expects the value in the same token as the '='. One character is taken
// as it is (form 1); x4E or 0x4E is read as hexadecimal (form 2) and gives 78. A '=' standing
// alone leaves n at 0 and ends in -3016.
int32_t nullIndChar(Parse& p, const ModKeyword& k) {
    p.c.position = p.c.token + strlen(k.name);
    sqluTokenize(&p.c);
    if (!p.c.token || *p.c.token != '=' || p.c.token + 1 >= p.c.end) return unknownToken(p);
    const char* v = p.c.token + 1;
    const int32_t n = p.c.tokenLength - 1;
    // Zero-filled, so the two digits copied in are terminated for strtoul.
    char hex[3] = {};
    if (n == 1) {
        p.o->nullIndChar = *v;
        p.o->nullIndCharForm = 1;
        return 0;
    }
    if (n == 3 && (v[0] == 'x' || v[0] == 'X') && hexDigits(v + 1))
        memcpy(hex, v + 1, 2);
    else if (n == 4 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X') && hexDigits(v + 2))
        memcpy(hex, v + 2, 2);
    else
        return unknownToken(p);
    p.o->nullIndChar = char(strtoul(hex, nullptr, 16));
    p.o->nullIndCharForm = 2;
    return 0;
}

// The delimiter character after COLDEL, CHARDEL, DECPT and DLDEL is
// stepped over, never past the end of the text.
void stepOverDelimiter(Parse& p) {
    if (p.c.position < p.c.end) ++p.c.position;
}

// Carries out one keyword and returns 0 or the code that stops scan. For the delimiter keywords it
// records only that they were given; the character itself is not stored.
int32_t apply(Parse& p, const ModKeyword& k) {
    switch (k.effect) {
    case ModEffect::flag: p.o->*k.field = 1; return 0;
    case ModEffect::stripTrailing:
        p.o->stripTrailing = 1;
        // Three keywords share this effect, and only STRIPTNULLS changes the pad character to NUL.
        if (strcmp(k.name, "STRIPTNULLS") == 0) p.o->padChar = '\0';
        return 0;
    case ModEffect::padWithZero: p.o->padChar = '\0'; return 0;
    case ModEffect::noRowWarnings: p.o->rowWarnings = 0; return 0;
    case ModEffect::delimiter:
        p.o->*k.field = 1;
        stepOverDelimiter(p);
        return 0;
    case ModEffect::noEffect: return 0;
    case ModEffect::freeSpace: return freeSpace(p, k);
    case ModEffect::recLen:
    case ModEffect::codePage:
    case ModEffect::clientBufSize: return number(p, k);
    case ModEffect::dumpFile: return dumpFile(p, k);
    case ModEffect::dumpFileAccessAll:
        p.o->dumpFileAccessAll = 1;
        // sqluParseModifiers passes 0 for dumpAccess, so this keyword is refused when the text is
        // parsed through it.
        if (p.dumpAccess) return 0;
        setSqlca(p.ca, SQLU_SQLCODE_DUMPFILEACCESSALL, {"DUMPFILEACCESSALL", "10"});
        return SQLU_SQLCODE_DUMPFILEACCESSALL;
    case ModEffect::nullIndChar: return nullIndChar(p, k);
    // Returned without touching the sqlca, as the header promises for this code.
    case ModEffect::noTypeId: return SQLU_SQLCODE_NO_TYPE_ID;
    case ModEffect::dateTimeFormat: {
        const int32_t rc = sqluParseDateTimeFormat(&p.c, p.text, p.o, k.formatKind, p.ca);
        // The format parser leaves the sqlca unset for -3192, so the tokens are added here. Its
        // -3318 gets its message in sqluParseFileTypeMod, and -901 has been reported already.
        if (rc == SQLU_SQLCODE_BAD_FORMAT) return failWithToken(p, rc, k.name);
        return rc;
    }
    }
    return 0;
}

// The first matching entry wins, so table order decides wherever a prefix keyword and a longer
// name both fit the token.
const ModKeyword* keywordOf(const Parse& p) {
    for (size_t i = 0; i < sqluModKeywordCount; ++i) {
        const ModKeyword& k = sqluModKeywords[i];
        if (takesFileType(k, p.fileType) && matches(k, p.c)) return &k;
    }
    return nullptr;
}

int32_t scan(Parse& p) {
    for (;;) {
        sqluTokenize(&p.c);
        if (!p.c.token) {
            // A null token has two meanings: at the end of the text the parse is complete, before
            // it a quote was left open.
            if (p.c.position >= p.c.end) return 0;
            // A string that is not closed would hide every modifier after it.
            const int32_t length = int32_t(p.c.end - p.c.position);
            setSqlca(p.ca, SQLU_SQLCODE_BAD_MODIFIER, {p.c.position}, &length);
            return SQLU_SQLCODE_BAD_MODIFIER;
        }
        const ModKeyword* k = keywordOf(p);
        if (!k) return unknownToken(p);
        // Must run before apply, which sets the very field that is tested.
        if (isRepeat(*k, *p.o)) return SQLU_SQLCODE_REPEATED_MODIFIER;
        if (const int32_t rc = apply(p, *k)) return rc;
    }
}

void setDefaults(sqluFileTModOptions* o) {
    memset(o, 0, sizeof *o);
    // Values other than zero must follow the memset.
    o->pageFreeSpace = -1;
    o->padChar = ' ';
    o->nullIndChar = 'Y';
    o->rowWarnings = 1;
    o->noEofChar = 1;
    o->reserved2 = 1;
}

int32_t exclusive(sqlca* ca, const char* a, const char* b) {
    setSqlca(ca, SQLU_SQLCODE_EXCLUSIVE, {a, b});
    return SQLU_SQLCODE_EXCLUSIVE;
}

// The combinations refused once the whole text was read, in their order.
int32_t checkCombinations(const sqluFileTModOptions& o, sqlca* ca) {
    if ((o.binaryNumerics || o.packedDecimal || o.zonedDecimal) && o.recLen == 0) {
        const char* first = o.binaryNumerics ? "BINARYNUMERICS" : o.packedDecimal ? "PACKEDDECIMAL" : "ZONEDDECIMAL";
        setSqlca(ca, SQLU_SQLCODE_BAD_MODIFIER, {first});
        return SQLU_SQLCODE_BAD_MODIFIER;
    }
    struct Pair {
        int32_t a, b;
        const char *nameA, *nameB;
    };
    // Order decides which pair is reported: with all three IDENTITY modifiers set, MISSING and
    // IGNORE are named.
    const Pair pairs[] = {
        {o.dumpFile[0] != '\0', o.delPriorityChar, "DUMPFILE", "DELPRIORITYCHAR"},
        {o.identityMissing, o.identityIgnore, "IDENTITYMISSING", "IDENTITYIGNORE"},
        {o.identityIgnore, o.identityOverride, "IDENTITYIGNORE", "IDENTITYOVERRIDE"},
        {o.identityMissing, o.identityOverride, "IDENTITYMISSING", "IDENTITYOVERRIDE"},
        {o.generatedMissing, o.generatedIgnore, "GENERATEDMISSING", "GENERATEDIGNORE"},
        {o.generatedIgnore, o.generatedOverride, "GENERATEDIGNORE", "GENERATEDOVERRIDE"},
        {o.generatedMissing, o.generatedOverride, "GENERATEDMISSING", "GENERATEDOVERRIDE"},
        {o.packedDecimal, o.zonedDecimal, "PACKEDDECIMAL", "ZONEDDECIMAL"},
        {o.impliedDecimal, o.packedDecimal, "IMPLIEDDECIMAL", "PACKEDDECIMAL"},
    };
    for (const Pair& pair : pairs)
        if (pair.a && pair.b) return exclusive(ca, pair.nameA, pair.nameB);
    // delPriorityChar may also come from the registry variable, so the message can name
    // DELPRIORITYCHAR though the text does not contain it.
    if (o.noCharDel && (o.noDoubleDel || o.delPriorityChar || o.charDel))
        return exclusive(ca, "NOCHARDEL",
                         o.noDoubleDel ? "NODOUBLEDEL" : o.delPriorityChar ? "DELPRIORITYCHAR" : "CHARDEL");
    if (o.dumpFileAccessAll && o.dumpFile[0] == '\0') {
        setSqlca(ca, SQLU_SQLCODE_DUMPFILEACCESSALL, {"DUMPFILEACCESSALL", "10"});
        return SQLU_SQLCODE_DUMPFILEACCESSALL;
    }
    return 0;
}

}  // namespace

// Works in place, since `out` never passes `in`. For a""b the pair is copied once and skipped by
// two, giving a"b and length 3; three quotes in a row become two. Stepping by character width
// keeps a quote-valued byte inside a multi-byte character from counting.
extern "C" int32_t sqluCollapseQuotes(char* data, int32_t length, int32_t kind) {
    int32_t in = 0, out = 0;
    while (in < length) {
        int32_t width = sqlnls_CharWidth(kind, reinterpret_cast<const unsigned char*>(data + in));
        // A character cut off by the end of the text is copied only as far as the text goes.
        if (width > length - in) width = length - in;
        const bool pair = width == 1 && data[in] == '"' && in + 1 < length && data[in + 1] == '"';
        memmove(data + out, data + in, size_t(width));
        out += width;
        in += pair ? 2 : width;
    }
    return out;
}

extern "C" void sqluApplyDelPriorityEnv(sqluFileTModOptions* options) {
    const char* value = nullptr;
    if (sqloGetEnvInternal(SQLO_ENV_DEL_PRIORITY, &value) == 0 && value && sqloStr2Flag(value))
        options->delPriorityChar = 1;
}

extern "C" int32_t sqluParseFileTypeMod(sqluModText* text, sqluFileTModOptions* options, char fileType, int32_t kind,
                                        sqlca* ca, uint32_t pageSize, int32_t dumpAccess) {
    // Runs before the text is looked at, so a null or empty text still yields a full record.
    setDefaults(options);
    int32_t rc = 0;
    if (text && text->length > 0) {
        // The caller's text is changed for good, and the offsets stored with the formats refer to
        // the collapsed form.
        text->length = int16_t(sqluCollapseQuotes(text->data, text->length, kind));
        Parse p{.o = options,
                .c = sqluTokenCursorOf(text->data, size_t(text->length), kind),
                .text = text->data,
                .fileType = fileType,
                .ca = ca,
                .pageSize = pageSize,
                .dumpAccess = dumpAccess};
        rc = scan(p);
    }
    // Must precede checkCombinations, so that a forced delPriorityChar is checked like a written
    // one.
    sqluApplyDelPriorityEnv(options);
    // Neither scan nor the format parser fills the sqlca for a repeat; this covers both.
    if (rc == SQLU_SQLCODE_REPEATED_MODIFIER) setSqlca(ca, rc, {});
    if (rc != 0) return rc;
    return checkCombinations(*options, ca);
}
