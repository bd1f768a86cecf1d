// Identifiers and table names: the normal form, the parts of a table name,
// the doubling of an identifier's quotes and the process code page's kind.
#include <string.h>

#include "commonroutines.h"
#include "sqlnls.h"
#include "sqlocp.h"
#include "sqlutext.h"

namespace {

// A table name's part at the cursor: present, 1 to 386 bytes, and not a
// delimiter token.
bool isNamePart(const sqluTokenCursor* c) {
    if (!c->token || c->tokenLength < 1 || c->tokenLength > SQLU_TABLE_PART_MAX) return false;
    const char first = *c->token;
    return first != '.' && first != ',' && first != '(' && first != ')';
}

void takeNamePart(const sqluTokenCursor* c, sqluNamePart* part, const uint32_t* codepage) {
    part->length = static_cast<int16_t>(c->tokenLength);
    memcpy(part->text, c->token, size_t(c->tokenLength));
    part->text[c->tokenLength] = '\0';
    if (part->text[0] == '"') return;  // a delimited part keeps its case and quotes
    if (codepage)
        (void)sqlnlstoup(size_t(part->length), *codepage, part->text);
    else
        (void)sqludToUpper(part->text);
}

}  // namespace

extern "C" void sqluNormalizeIdentifier(const char* text, int32_t length, char* out, uint32_t codepage,
                                        int32_t kind) {
    out[0] = '\0';
    if (!text || length <= 0) return;
    if (text[0] != '"') {
        memcpy(out, text, size_t(length));
        out[length] = '\0';
        (void)sqlnlstoup(size_t(length), codepage, out);
        return;
    }
    // Between the first and the last byte, whole characters; a pair of
    // quotes gives one.
    const char* p = text + 1;
    const char* end = text + (length >= 2 ? length - 1 : 1);
    char* o = out;
    while (p < end) {
        if (*p == '"' && p + 1 < end && p[1] == '"') {
            *o++ = '"';
            p += 2;
            continue;
        }
        int32_t width = sqluCharLength(p, kind);
        if (width > end - p) width = int32_t(end - p);
        memcpy(o, p, size_t(width));
        o += width;
        p += width;
    }
    *o = '\0';
}

extern "C" int32_t sqluParseTableName(sqluTokenCursor* c, sqluNamePart* schema, sqluNamePart* name,
                                      const uint32_t* codepage) {
    schema->length = name->length = 0;
    schema->text[0] = name->text[0] = '\0';
    if (!isNamePart(c)) return SQLU_RC_TABLE_NAME_BAD;
    takeNamePart(c, name, codepage);
    sqluTokenize(c);
    if (c->token && c->tokenLength == 1 && *c->token == '.') {
        *schema = *name;  // the first part was the schema
        sqluTokenize(c);
        if (!isNamePart(c)) return SQLU_RC_TABLE_NAME_PART;
        takeNamePart(c, name, codepage);
        sqluTokenize(c);
    }
    return 0;
}

extern "C" int32_t sqluQuoteIdentifier(uint16_t kind, uint32_t size, uint32_t length, const char* input, char* out,
                                       uint32_t enclose) {
    int32_t rc = 0;
    uint32_t at = 0;
    char work[SQLU_QUOTE_INPUT_MAX + 1];
    if (length > SQLU_QUOTE_INPUT_MAX || (length > 0 && !input)) {
        rc = SQLU_RC_QUOTE_TRUNCATED;
    } else {
        if (length > 0) memcpy(work, input, length);
        work[length] = '\0';
        if (enclose == 1) {
            if (size > 0)
                out[at++] = '"';
            else
                rc = SQLU_RC_QUOTE_TRUNCATED;
        }
        for (const char* rest = work; rc == 0 && *rest;) {
            const char* quote = sqlnlsschr(rest, '"', kind);
            const uint32_t before = uint32_t(quote ? quote - rest : strlen(rest));
            const uint32_t needed = before + (quote ? 2 : 0);
            if (size <= at + needed) {
                rc = SQLU_RC_QUOTE_TRUNCATED;
                break;
            }
            memcpy(out + at, rest, before);
            at += before;
            if (!quote) break;
            out[at++] = '"';
            out[at++] = '"';
            rest = quote + 1;
        }
        if (enclose == 1 && rc == 0) {
            if (at < size)
                out[at++] = '"';
            else
                rc = SQLU_RC_QUOTE_TRUNCATED;
        }
    }
    if (at < size) out[at] = '\0';
    return rc;
}

extern "C" int32_t sqluGetCodePageKind(uint32_t* codepage) {
    uint32_t cp = 0;
    if (sqlogetcpcc(nullptr, &cp) != 0) {
        if (codepage) *codepage = 0;
        return 0;
    }
    if (codepage) *codepage = cp;
    return int32_t(sqlnlsgtds(cp, nullptr));
}
