// The column map of a load from a cursor or a CLI application onto its
// target table: the cross section's init prepares the statement to learn
// its result columns, turns the METHOD clause into source positions,
// checks every pair of source and target column, decides which values
// travel without conversion and which at a fixed length, counts the LOB
// columns that travel as locators and computes the longest transfer row.
#include <algorithm>
#include <cstring>
#include <string>

#include "LdReqDesc.h"
#include "sqluCodePageSection.h"
#include "sqluCrossSection.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluMppLoad.h"
#include "sqluNodeArray.h"
#include "sqluTableInfo.h"
#include "sqlulxld.h"
#include "sqlulxlddesc.h"
#include "sqlulxldrow.h"
#include "sqlulxldtypes.h"
#include "sqlzkrcb.h"

namespace {

using namespace sqlulxtype;

constexpr const char* kModule = "sqlulxldc";

// Hands the code straight back, so a caller can log a failure and return it in one statement.
int report(const char* text, int32_t code, intptr_t value, int line) {
    (void)sqluReportErrToDiag(text, code, value, line, kModule);
    return code;
}

// -1188 with its four decimal tokens.
int incompatible(sqlca* ca, int32_t source, int32_t target, int32_t sourceType, int32_t targetType) {
    // The decimal strings are held here until the end of the function because texts points into
    // them; as temporaries they would be gone before sqlegsca reads them.
    const std::string t[4] = {std::to_string(source), std::to_string(target), std::to_string(sqlTypeOf(sourceType)),
                              std::to_string(sqlTypeOf(targetType))};
    const char* texts[4] = {t[0].c_str(), t[1].c_str(), t[2].c_str(), t[3].c_str()};
    const uint16_t lengths[4] = {uint16_t(t[0].size()), uint16_t(t[1].size()), uint16_t(t[2].size()),
                                 uint16_t(t[3].size())};
    sqlegsca(SQLU_SQLCODE_INCOMPATIBLE, 4, lengths, texts, ca);
    sqluCopyProbe(ca->sqlerrp, "SQLULXLD");
    return SQLU_SQLCODE_INCOMPATIBLE;
}

bool acceptedSource(int32_t t) {
    // Works on the internal type codes. Codes in the gaps, such as 258 or 259, are refused, and
    // the map then ends with the incompatible error.
    return (t >= 0 && t <= 5) || t == 256 || t == 257 || (t >= 260 && t <= 265) || t == 270 || (t >= 512 && t <= 515);
}

// A target's most bytes by the map's rule 5e.
int64_t targetMost(int32_t t, uint16_t declared, int32_t lob) {
    // A LOB is tested first because its length does not fit the 16-bit declared field. With no LOB
    // lengths at hand lob is 0, so every fixed-length source of at least one byte counts as too
    // long for it.
    if (isLob(t)) return lob;
    if (isLong(t)) return SQLU_XLD_LONG_LENGTH;
    if (isDateTime(t)) return dateTimeText(t);
    return declared;
}

// The source's type code of a described column, FLOAT of 4 bytes as REAL.
int32_t sourceTypeOf(const uint8_t* entry, uint32_t* length, uint16_t* codePage) {
    *length = sqlulxrow::get32(entry);
    *codePage = sqlulxrow::get16(entry + 6);
    // An entry holds its length at offset 0, the SQL type at 4 and the code page at 6. The length
    // has to be read before this point, as it alone tells code 3 from code 4.
    int32_t code = codeOfSqlType(sqlTypeOf(sqlulxrow::get16(entry + 4)));
    if (code == 3 && *length == 4) code = 4;
    return code;
}

}  // namespace

// Fills out with one length per table column, not per load column, so callers index it by the
// column number found in loadColumns. Columns that are no LOB stay 0.
extern "C" int sqlulxldLobLengths(sqle_agent_privatecb* agent, const sqluTableInfo* info, int32_t* out) {
    std::memset(out, 0, sizeof(int32_t) * size_t(std::max(info->numColumns, 0)));
    bool any = false;
    for (int32_t c = 0; c < info->numColumns; ++c) any = any || isLob(info->columnTypes[c]);
    // A table without LOB columns never fixes its control block, which spares the call and its
    // possible failure.
    if (!any) return 0;
    SQLD_TCB* tcb = nullptr;
    if (int rc = sqldFixTCB(agent, uint16_t(info->poolId), uint16_t(info->objectId), 0, 0, &tcb))
        return report("sqldFixTCB", rc, info->objectId, __LINE__);
    // The smaller of the two column counts bounds the loop, so neither array is overrun. Lengths
    // above INT32_MAX are cut to it: 2147483648 becomes 2147483647 instead of turning negative.
    for (int32_t c = 0; c < info->numColumns && c < tcb->columnCount; ++c)
        if (tcb->lobColumns && isLob(info->columnTypes[c]))
            out[c] = int32_t(std::min<uint32_t>(tcb->lobColumns[c].maxLength, INT32_MAX));
    // The block fixed above is given back here, and a failure to do so becomes the result although
    // out is already filled.
    return sqldUnfixTCB(agent, tcb);
}

extern "C" int32_t sqlulxldFixedLengthOf(const sqluTableInfo* info, int32_t column) {
    const int32_t t = info->columnTypes[column];
    const bool fixedType = (t >= 0 && t <= 5) || t == SQLV_TYPE_CHAR || isDateTime(t) || t == SQLV_TYPE_GRAPHIC;
    // 0 means that the column has no fixed length; varying, long and LOB types all give it.
    return fixedType ? info->columnFixedLengths[column] : 0;
}

extern "C" void sqlulxldMapFixedLengths(const int32_t* targets, int32_t count, const LdReqDesc* request,
                                        int32_t* fixed) {
    // Index i is the place in the load's column list, while targets[i] is the column number in the
    // table.
    for (int32_t i = 0; i < count; ++i) fixed[i] = sqlulxldFixedLengthOf(request->tableInfo, targets[i]);
}

// Pairs load column i with sourcePositions[i], which counts from 1. The caller must pass copy
// zeroed, since only ones are written to it. The fixed array is filled after every pair has
// passed, so on an error it is untouched, while copy and the locator count may be partly set.
extern "C" int sqlulxldBuildColumnMap(const LdReqDesc* request, const void* describe, const int32_t* lobLengths,
                                      int32_t* locatorColumns, const int32_t* sourcePositions, int32_t* fixed,
                                      int32_t* copy, sqlca* ca) {
    sqloinca(ca);
    *locatorColumns = 0;
    const sqluTableInfo* info = request->tableInfo;
    const bool cli = request->loadParms && request->loadParms->fileType == SQLU_XLD_FILETYPE_CLI;
    // In this mode and for a CLI load there is no describe output, so the target's own type and
    // length stand in for the source's.
    const bool elsewhere = sqlulxldModeTwoElsewhere(request);
    const int32_t count = info->numLoadColumns;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t T = info->loadColumns[i];
        // Becomes -1 when the position is 0, as sqluxstm leaves it for names it does not look up;
        // the bounds test below applies only where a describe is expected.
        const int32_t S = sourcePositions[i] - 1;
        const int32_t tt = info->columnTypes[T];
        const uint16_t declared = info->columnLengths[T];
        const int32_t lob = lobLengths ? lobLengths[T] : 0;
        int32_t st = tt;
        uint32_t sourceLength = declared;
        if (!cli && !elsewhere) {
            if (!describe || S < 0 || uint32_t(S) >= sqlulxldDescribeColumns(describe))
                return incompatible(ca, S + 1, T + 1, 0, tt);
            uint16_t codePage = 0;
            st = sourceTypeOf(sqlulxldDescribeEntry(describe, uint32_t(S)), &sourceLength, &codePage);
            // A locator is counted only if both sides exceed the inline limit. A large source with
            // a small target, or the reverse, is not counted.
            if (isLob(st) && isLob(tt) && sourceLength > SQLU_XLD_MAX_INLINE_LOB && lob > SQLU_XLD_MAX_INLINE_LOB)
                ++*locatorColumns;
            if (int rc = sqluCodePageError(request->codePages, codePage, ca)) return rc;
        } else if (isLob(tt) && lob > SQLU_XLD_MAX_INLINE_LOB) {
            // Without a describe the target's length alone decides.
            ++*locatorColumns;
        }
        // Where no describe exists, st equals tt, so this line checks the target's type instead.
        // It must come before the shortcut below, which skips all further checks.
        if (!acceptedSource(st)) return incompatible(ca, S + 1, T + 1, st, tt);
        if (cli || elsewhere) {
            copy[i] = 1;
            continue;
        }
        // a. Equal types of equal length travel as they are.
        // (The catalog keeps no declared length for the numbers of fixed
        // width and the date-time types: their type is their length.)
        const bool widthByType = isDateTime(st) || (st >= 0 && st <= 5 && st != SQLV_TYPE_DECIMAL);
        // CHAR(10) to CHAR(10) sets the flag; CHAR(10) to CHAR(20) leaves it 0. DECIMAL is kept
        // out of widthByType because its declared length must match too. The pair still goes
        // through the checks below.
        if (st == tt && !isLongOrLob(st) && (widthByType || sourceLength == declared)) copy[i] = 1;
        // b. to e.: families, date-time, BLOB, fixed sources within the target.
        if (familyOf(st) != familyOf(tt)) return incompatible(ca, S + 1, T + 1, st, tt);
        // Needed besides the family test: two different date-time types are refused even when
        // their family is the same.
        if (isDateTime(st) && isDateTime(tt) && st != tt) return incompatible(ca, S + 1, T + 1, st, tt);
        // Both sides must be BLOB or neither; one alone is refused.
        if ((st == SQLV_TYPE_BLOB) != (tt == SQLV_TYPE_BLOB)) return incompatible(ca, S + 1, T + 1, st, tt);
        const bool fixedSource = st == SQLV_TYPE_CHAR || st == SQLV_TYPE_GRAPHIC || isDateTime(st);
        // Only sources of fixed length are measured, as each of their values has the full length:
        // 20 bytes into a target of at most 10 fails here. A varying source passes, whatever its
        // declared length.
        if (fixedSource && familyOf(st) >= 1 && !isDateTime(tt)) {
            const int64_t sourceDeclared = isDateTime(st) ? dateTimeText(st) : int64_t(sourceLength);
            if (targetMost(tt, declared, lob) < sourceDeclared) return incompatible(ca, S + 1, T + 1, st, tt);
        }
    }
    sqlulxldMapFixedLengths(info->loadColumns, count, request, fixed);
    return 0;
}

// Adds up the widest form of each load column in 64 bits, so that many wide columns cannot
// overflow before the final cut to INT32_MAX.
extern "C" int sqlulxldRowLength(const LdReqDesc* request, const int32_t* lobLengths, int32_t* length) {
    const sqluTableInfo* info = request->tableInfo;
    int64_t sum = 0;
    for (int32_t i = 0; i < info->numLoadColumns; ++i) {
        const int32_t T = info->loadColumns[i];
        const int32_t t = info->columnTypes[T];
        const uint16_t declared = uint16_t(declaredBytes(t, info->columnLengths[T]));
        // A LOB counts with at most the inline limit, however long it is declared. Other types
        // take the largest of declared length, fixed length and date-time text.
        if (t == SQLV_TYPE_DECIMAL) sum += decimalBytes(declared);
        else if (isLong(t)) sum += SQLU_XLD_LONG_LENGTH;
        else if (isLob(t)) sum += std::min<int64_t>(lobLengths ? lobLengths[T] : declared, SQLU_XLD_MAX_INLINE_LOB);
        else sum += std::max<int64_t>({int64_t(declared), int64_t(info->columnFixedLengths[T]),
                                        int64_t(isDateTime(t) ? dateTimeText(t) : 0)});
        sum += 6;
    }
    // Six bytes come on top of the six per column: one column counted at 10 bytes gives 10 + 6 + 6
    // = 22.
    sum += 6;
    *length = int32_t(std::min<int64_t>(std::max<int64_t>(sum, 6), INT32_MAX));
    return 0;
}

namespace {

// The locator part of a partitioned load's transfer buffer (0 when none).
int32_t locatorBuffer(int32_t columns, int32_t locators, const sqluTableInfo* info) {
    // Used as a divisor, so columns and locators must not both be 0. Ten columns and two locators
    // give 20 + 28 = 48, and a is then 32768 / 48 = 682.
    const int32_t t = 2 * columns + 14 * locators;
    const int32_t a = 32768 / t;
    const int32_t partitioning = info->partitioningNodes ? std::max<int32_t>(info->partitioningNodes->count(), 1) : 1;
    // The load nodes count as 1 when there are none (the division's fault).
    const int32_t load = info->loadNodes ? std::max<int32_t>(info->loadNodes->count(), 1) : 1;
    const int32_t b = SQLU_XLD_BUFFER_SIZE / partitioning / load;
    // Continuing with 682 and two locators: if b were 1000, 1364 exceeds it and the result is 1000
    // / 2 * 48 = 24000. If b were 1364 or more, the result would be 0. The floor of 1 keeps room
    // for at least one unit of t bytes.
    return int64_t(a) * locators > b ? std::max(b / locators, 1) * t : 0;
}

// What init holds for the time of its work, freed on every path.
struct Temporaries {
    SQLU_CROSS_CB* cb = nullptr;
    int32_t* positions = nullptr;
    int32_t* fixed = nullptr;
    int32_t* copy = nullptr;
    int32_t* lobs = nullptr;
    ~Temporaries() {
        if (cb) {
            // The describe output goes before the block that points to it. The EDU's pointer is
            // cleared only if it still names this block, so that no callback later finds freed
            // memory.
            sqlulxldFreeDescribe(&cb->describe);
            if (SQLO_STATIC_DATA* s = sqlo_get_static_data(); s && s->crossLoad == cb) s->crossLoad = nullptr;
            (void)sqlofmblkEx(cb);
        }
        for (int32_t* p : {positions, fixed, copy, lobs})
            if (p) (void)sqlofmblkEx(p);
    }
};

int zeroBlock(SQLO_MEM_POOL pool, size_t size, void* slot) {
    // The slot must be the address of a pointer. Sizes below 4 are raised to 4, so an empty
    // request still yields a block.
    void** out = static_cast<void**>(slot);
    if (sqlogmblk(pool, std::max<size_t>(size, 4), 0, out) != 0 || !*out) return SQLU_SQLCODE_NO_MEMORY;
    std::memset(*out, 0, std::max<size_t>(size, 4));
    return 0;
}

const sqluMediaStatement* statementOf(const LdReqDesc* r) {
    const sqluMediaSection* m = r->loadParms ? r->loadParms->media[0] : nullptr;
    // Only a media section of type 'Q' with at least one entry carries a statement; everything
    // else gives null, which init accepts only where no prepare is needed.
    if (!m || m->mediaType != 'Q' || m->count < 1 || !m->entries) return nullptr;
    return reinterpret_cast<const sqluMediaStatement*>(m->entry(0));
}

}  // namespace

// On entry, statement and the four arrays must be null or own a block, because init frees what
// they hold before replacing it. What the section keeps comes from its own pool, and working
// storage from the pool passed in.
int sqluCrossSection::init(SQLO_MEM_POOL pool, LdReqDesc* request, sqle_agent_privatecb* agent, sqlca* ca) {
    Temporaries tmp;
    sqluTableInfo* info = request->tableInfo;
    if (!info) return report("no catalog information", SQLU_SQLCODE_SYSTEM_ERROR, 0, __LINE__);
    // 1. The temporary control block, where the describe callback stores.
    if (zeroBlock(pool, sizeof(SQLU_CROSS_CB), &tmp.cb)) return report("temporary block", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__);
    tmp.cb->agent = agent;
    tmp.cb->request = reinterpret_cast<struct LdReqDesc*>(request);
    // The describe callback and sqluprpc find the block through this pointer, so it must be set
    // before the prepare.
    if (SQLO_STATIC_DATA* s = sqlo_get_static_data()) s->crossLoad = tmp.cb;
    // 2. The statement.
    const sqluMediaStatement* q = statementOf(request);
    const bool cli = request->loadParms && request->loadParms->fileType == SQLU_XLD_FILETYPE_CLI;
    const uint32_t length = q && q->text ? q->length : 0;
    void* text = nullptr;
    // The extra byte stays zero and ends the text. The new block is obtained before the old one is
    // freed, so a failure here leaves the previous statement in place.
    if (zeroBlock(this->pool(), size_t(length) + 1, &text)) return report("statement", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__);
    if (statement) (void)sqlofmblkEx(statement);
    statement = static_cast<char*>(text);
    if (length) std::memcpy(statement, q->text, length);
    statementLength = int32_t(length);
    // 3. The prepare with its describe output.
    void* describe = nullptr;
    if (!cli && !sqlulxldModeTwoElsewhere(request)) {
        if (!q) {
            sqluv_update_sqlca(SQLU_SQLCODE_SYSTEM_ERROR, "SQLULXLD", 0, nullptr, ca);
            return report("no statement", SQLU_SQLCODE_SYSTEM_ERROR, 0, __LINE__);
        }
        if (int rc = sqluprpc(request, agent, statement, length, &describe, ca)) return report("sqluprpc", rc, 0, __LINE__);
        // sqluprpc takes the describe output out of the block when it hands it over. Putting it
        // back gives it an owner again, and tmp frees it on return.
        tmp.cb->describe = describe;
    }
    // 4. The source positions.
    if (int rc = sqluxstm(pool, request, agent, describe, &tmp.positions, ca)) return report("sqluxstm", rc, 0, __LINE__);
    // 5. The map.
    columnCount = info->numLoadColumns;
    // Sized only after sqluxstm, which may shorten the table's load column list through METHOD or
    // the ignore modifiers. A count taken earlier could be too large.
    const size_t words = sizeof(int32_t) * size_t(std::max(columnCount, 1));
    if (zeroBlock(pool, words, &tmp.fixed) || zeroBlock(pool, words, &tmp.copy) ||
        zeroBlock(pool, sizeof(int32_t) * size_t(std::max(info->numColumns, 1)), &tmp.lobs))
        return report("map arrays", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__);
    if (int rc = sqlulxldLobLengths(agent, info, tmp.lobs)) return rc;
    if (int rc = sqlulxldBuildColumnMap(request, describe, tmp.lobs, &locatorColumns, tmp.positions, tmp.fixed,
                                        tmp.copy, ca))
        return report("sqlulxldBuildColumnMap", rc, 0, __LINE__);
    // 6. The section's arrays.
    (void)iTermMembersArrays();
    // The members were just set to null, so if one of these requests fails, those already filled
    // stay owned by the section and go with the next iTermMembersArrays.
    if (zeroBlock(this->pool(), words, &fixedLengths) || zeroBlock(this->pool(), words, &copyFlags) ||
        zeroBlock(this->pool(), words, &sourcePositions) || zeroBlock(this->pool(), words, &columnIndexes))
        return report("section arrays", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__);
    for (int32_t i = 0; i < columnCount; ++i) {
        fixedLengths[i] = tmp.fixed[i];
        copyFlags[i] = tmp.copy[i];
        sourcePositions[i] = tmp.positions[i];
        columnIndexes[i] = i;
    }
    // 7. The row length and the table's ids.
    (void)sqlulxldRowLength(request, tmp.lobs, &rowLength);
    tableSpaceId = info->poolId;
    tableId = info->objectId;
    // 8. The node of the cursor and the locator buffer of a partitioned load.
    const sqluMppLoadInput* mpp = request->loadParms ? request->loadParms->mppInput : nullptr;
    // Reset first, so a load without locators or partitioning does not keep the value of an
    // earlier init.
    locatorBuffer = 0;
    // The test for locators also protects the division by their number in the buffer computation.
    if (mpp && (mpp->optionBits & SQLU_MPP_OPTIONS_GIVEN) && !sqlulxldModeTwoElsewhere(request) && locatorColumns > 0) {
        if (int rc = ensureNodeArray()) return report("node array", rc, 0, __LINE__);
        // The one node the cursor runs on: the catalog node, this one.
        nodeArray->setCount(0);
        (void)nodeArray->append(sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0);
        // The leading :: is needed because the member of the same name hides the function.
        locatorBuffer = ::locatorBuffer(columnCount, locatorColumns, info);
    }
    return 0;
}

int sqluCrossSection::iTermMembersArrays() {
    for (int32_t** a : {&fixedLengths, &copyFlags, &sourcePositions, &columnIndexes}) {
        // Setting each pointer to null after the free makes a second call harmless.
        if (*a) (void)sqlofmblkEx(*a);
        *a = nullptr;
    }
    return 0;
}

int32_t sqluCrossLocatorBuffer(int32_t columns, int32_t locators, const sqluTableInfo* info) {
    return locatorBuffer(columns, locators, info);
}
