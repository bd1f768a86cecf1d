// readViewText: the definition text of one view from SYSJQZ.SYSVIEWS, in
// module PROMOTAB section 1. Product's own servers from version 06 on keep
// it as one long text, cut here into pieces of 3600 characters ((length +
// 1) / 3600 pieces, rounded up; the pieces of the last row fetched are
// kept); host servers and older ones as numbered pieces, rows with an
// empty text left out. Midrange servers keep no view texts (700).
#include <algorithm>
#include <memory>

#include "objectddl.h"
#include "catalogquery.h"
#include "ddltrace.h"
#include "promotab.sqm.h"

namespace satpromote::ddl {

namespace {

constexpr ModuleRecords kModule{kvtsql_PROMOTAB::kModuleRecord, kvtsql_PROMOTAB::kRuntimeRecord};

// A large-object target: a 32-bit length, then the bytes.
struct LongText {
    uint32_t length = 0;
    char data[kLongViewTextSize] = {};
    int16_t indicator = 0;
    sqla_host_var var() { return {&length, &indicator, SQLA_TYPE_CLOB + 1, kLongViewTextSize}; }
    std::string_view view() const {
        return indicator < 0 ? std::string_view() : std::string_view(data, std::min<size_t>(length, kLongViewTextSize));
    }
};

template <size_t N, size_t M>
bool storeNames(ViewTextPiece& piece, const VaryingText<N>& creator, const VaryingText<M>& name) {
    return !creator.wasCut() && !name.wasCut() && storeField(piece.creator, firstWord(creator.view())) &&
           storeField(piece.name, firstWord(name.view()));
}

int readLongText(CatalogQuery& q, ViewTextList& list) {
    VaryingText<31> creator, name;
    auto text = std::make_unique<LongText>();
    const sqla_host_var out[] = {creator.var(), name.var(), text->var()};
    for (bool row = true;;) {
        if (int rc = q.fetch(out, row); rc) return rc;
        if (!row) return kOk;
        if (text->indicator > 0) return kBadInput;  // longer than its variable
        ViewTextPiece piece{};
        if (!storeNames(piece, creator, name)) return kBadInput;
        // This row's pieces replace those of an earlier row.
        list.count = 0;
        const std::string_view whole = text->view();
        const size_t pieces = (whole.size() + 1 + kViewPieceLength - 1) / kViewPieceLength;
        for (size_t k = 0; k < pieces; ++k) {
            const std::string_view part = whole.substr(std::min(whole.size(), k * kViewPieceLength), kViewPieceLength);
            piece.number = static_cast<int32_t>(k + 1);
            memcpy(piece.text, part.data(), part.size());
            piece.text[part.size()] = '\0';
            if (int rc = appendEntry(list, piece); rc) return rc;
        }
    }
}

int readPieces(CatalogQuery& q, ViewTextList& list) {
    VaryingText<31> creator, name;
    SmallNumber number;
    TerminatedText<3601> text;
    const sqla_host_var out[] = {creator.var(), name.var(), number.var(), text.var()};
    for (bool row = true;;) {
        if (int rc = q.fetch(out, row); rc) return rc;
        if (!row) return kOk;
        ViewTextPiece piece{};
        if (!storeNames(piece, creator, name) || text.wasCut() || !storeField(piece.text, text.view())) return kBadInput;
        piece.number = number.orZero();
        if (int rc = appendEntry(list, piece); rc) return rc;
    }
}

int readRows(ViewTextList& list, sqlca& ca, bool longForm, const char* creator, const char* name) {
    CatalogQuery q(kModule, 1, ca);
    const std::string where =
        std::string("CREATOR ") + patternOperator(creator) + " ? AND NAME " + patternOperator(name) + " ?";
    const std::string text = longForm ? "SELECT CREATOR, NAME, TEXT FROM SYSJQZ.SYSVIEWS WHERE " + where
                                      : "SELECT CREATOR, NAME, SEQNO, TEXT FROM SYSJQZ.SYSVIEWS WHERE TEXT > '' AND " + where;
    if (int rc = q.prepare(text); rc) return rc;
    FilterValue creatorValue(creator), nameValue(name);
    const sqla_host_var in[] = {creatorValue.var(), nameValue.var()};
    if (int rc = q.open(in); rc) return rc;
    if (int rc = longForm ? readLongText(q, list) : readPieces(q, list); rc) return rc;
    return q.close();
}

}  // namespace

int readViewText(const char* family, const char* tag, const char* creator, const char* name, ViewTextList** list,
                 sqlca& out) {
    PromoteTrace trace(kFnReadViewText);
    trace.data2(1, creator ? creator : "", name ? name : "");
    sqlca ca = cleanSqlca();
    const std::string f = family ? family : "";
    const std::string version = tag && strlen(tag) >= 5 ? std::string(tag + 3, 2) : "";
    int rc = kOk;
    ViewTextList* read = newViewTextList();
    if (!read) rc = kNoMemory;
    else if (!creator || !*creator || !name || !*name) rc = kBadInput;
    else if (f == "SQL" && version >= "06") rc = readRows(*read, ca, true, creator, name);
    else if (f == "HVQ" || f == "SQL") rc = readRows(*read, ca, false, creator, name);
    else rc = kUnsupportedLevel;
    out = ca;
    // On failure the caller's list holds no pieces.
    if (rc != kOk && read) read->count = 0;
    freeViewTextList(*list);
    *list = read;
    return trace.result(rc);
}

}  // namespace satpromote::ddl
