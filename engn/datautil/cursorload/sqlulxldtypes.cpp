// The column types of a load from a cursor: one lookup in cursortypes.def.
#include "sqlulxldtypes.h"

namespace {

struct Row {
    int32_t code;
    int32_t sqlType;
    uint32_t classWord;
};

constexpr Row kRows[] = {
#define KVT_CURSOR_TYPE(code, name, sqlType, classWord) {code, sqlType, classWord},
#include "cursortypes.def"
#undef KVT_CURSOR_TYPE
};

const Row* rowOf(int32_t code) {
    for (const Row& r : kRows)
        if (r.code == code) return &r;
    return nullptr;
}

}  // namespace

namespace sqlulxtype {

uint32_t classOf(int32_t code) {
    const Row* r = code >= 0 && code < SQLU_XTYPE_CODES ? rowOf(code) : nullptr;
    return r ? r->classWord : 0;
}

int32_t sqlTypeOf(int32_t code) {
    const Row* r = rowOf(code);
    return r ? r->sqlType : 0;
}

int32_t codeOfSqlType(int32_t sqlType) {
    const int32_t t = sqlType & ~1;
    if (t == 916 || t == 960) return 264;
    if (t == 920 || t == 964) return 265;
    if (t == 924 || t == 968) return 515;
    if (t > 505) return -1;
    // The first code of the number: 480 is FLOAT (a 4-byte one becomes REAL
    // by its length).
    for (const Row& r : kRows)
        if (r.sqlType == t) return r.code;
    return -1;
}

}  // namespace sqlulxtype
