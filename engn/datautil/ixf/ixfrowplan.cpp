// The quick plan of a row, worked out from the column matcher's arrays.
#include "ixfrowplan.h"

#include <algorithm>

#include "ixfpipe.h"
#include "sqlz.h"

namespace ixf {
namespace {

bool varyingIxfType(int32_t t) { return t == 448 || t == 456; }
// IXF types whose values the general path sizes, prefixes or hands to a
// reader of their own.
bool fixedIxfType(int32_t t) {
    return t < 916 && !varyingIxfType(t) && t != 396 && t != 464 && t != 472 && t != 404 && t != 408 && t != 412;
}

StepKind kindOf(uint16_t type) {
    switch (type) {
    case SQLV_TYPE_DOUBLE: return StepKind::Double;
    case SQLV_TYPE_REAL: return StepKind::Real;
    case SQLV_TYPE_DECIMAL: return StepKind::Decimal;
    default: return StepKind::Fixed;
    }
}

bool plainValueType(uint16_t type) {
    switch (type) {
    case SQLV_TYPE_SMALLINT: case SQLV_TYPE_INTEGER: case SQLV_TYPE_BIGINT: case SQLV_TYPE_DECIMAL:
    case SQLV_TYPE_DOUBLE: case SQLV_TYPE_REAL: case SQLV_TYPE_CHAR: case SQLV_TYPE_VARCHAR:
    case SQLV_TYPE_LONG_VARCHAR: case SQLV_TYPE_DATE: case SQLV_TYPE_TIME: case SQLV_TYPE_TIMESTAMP:
        return true;
    default:
        return false;
    }
}

// Whether any row of the matcher's plan needs a step the quick path leaves out.
bool rowsArePlain(const Uiiwa* wa, int32_t count) {
    const bool doubleByte = codePages(wa) && codePages(wa)->databaseDoubleByte;
    return wa->sourceColumn && wa->presetLength && wa->prefixSize && wa->targetMaxLength && count >= 0 &&
           count <= SQLU_IXF_MAX_COLUMNS && wa->copyCount == 0 && wa->conversionCount == 0 &&
           !(doubleByte && (wa->graphicFixCount > 0 || wa->lengthFixCount > 0));
}

// One target column's step; false when the column needs the general path.
bool makeStep(const Uiiwa* wa, const sqlz_value& v, int32_t b, RowStep* s) {
    if ((wa->lobDescriptor && wa->lobDescriptor[b]) || (wa->lobHeaded && wa->lobHeaded[b])) return false;
    *s = RowStep{};
    s->type = v.type;
    s->preset = int16_t(wa->presetLength[b]);
    s->indicator = wa->nullIndicator ? wa->nullIndicator[b] : nullptr;
    const int32_t c = wa->sourceColumn[b];
    if (c < 0) {
        s->kind = StepKind::Absent;
        return wa->prefixSize[b] == 0 && !s->indicator;
    }
    if (!plainValueType(v.type)) return false;
    const IxfColumn& col = wa->columns[c];
    const int32_t t = col.typeCode & ~1;
    s->record = uint16_t(col.dataRecordNumber - 1);
    s->valueAt = col.position - 1 + (col.nullable == 1 ? 2 : 0);
    if (wa->prefixSize[b] == 2 && varyingIxfType(t) && v.type != SQLV_TYPE_CHAR) {
        s->kind = StepKind::Varying;
        s->varyingMax = col.length;
        s->prefix = wa->dataRecords[s->record].area + s->valueAt;
        s->valueEnd = s->valueAt + 2;
    } else if (wa->prefixSize[b] == 0 && fixedIxfType(t)) {
        s->kind = kindOf(v.type);
        s->sourceLength = int16_t(wa->sourceLength ? wa->sourceLength[b] : 0);
        s->valueEnd = s->valueAt + sqluIxfValueSize(t, col.length);
    } else {
        return false;
    }
    // The quick path reads a value's bytes whether or not the row holds
    // them, so they must lie inside the area.
    const uint32_t reach = s->valueEnd + (s->kind == StepKind::Varying ? s->varyingMax : 0);
    if (reach > wa->dataRecords[s->record].areaLength) return false;
    // The indicator the matcher points at is the one in the data area.
    if (col.nullable == 1 && s->indicator !=
                                 reinterpret_cast<const int16_t*>(wa->dataRecords[s->record].area + s->valueAt - 2))
        return false;
    // Each row's value is placed again from its record, so it must start
    // where the matcher put it.
    if (v.data != wa->dataRecords[s->record].area + s->valueAt) return false;
    const uint16_t target = wa->targetType ? wa->targetType[b] : v.type;
    s->text = target == SQLV_TYPE_CHAR || target == SQLV_TYPE_VARCHAR;
    s->limit = wa->targetMaxLength[b];
    return true;
}

// Whether a step's value can be longer than its text target: the longest
// length a row can give it against the target's limit.
bool mayBeLong(const RowStep& s) {
    if (!s.text || s.limit <= 0) return false;
    const int32_t longest = s.kind == StepKind::Varying ? int32_t(s.varyingMax) : std::max(s.preset, s.sourceLength);
    return longest > s.limit;
}

// The straight form: each value's step with its places. False when a
// step's value may be over-long (its check and undo go column by column)
// or no memory was left. Each record's hold reach becomes the end of what
// the steps read of it.
bool makeStraight(Uiiwa* wa, IxfRowPlan* plan, sqlz_value* values) {
    const int32_t count = plan->count;
    const size_t slots = size_t(std::max(count, 1));
    plan->straightSteps = static_cast<StraightStep*>(sqluIxfBlock(wa, sizeof(StraightStep) * (slots + 1)));
    plan->absent = static_cast<uint16_t*>(sqluIxfBlock(wa, sizeof(uint16_t) * slots));
    if (!plan->straightSteps || !plan->absent) return false;
    plan->straightCount = plan->absentCount = 0;
    for (int32_t b = 0; b < count; ++b) {
        const RowStep& s = plan->steps[b];
        if (s.kind == StepKind::Absent) {
            plan->absent[plan->absentCount++] = uint16_t(b);
            continue;
        }
        // A varying length is taken as the value's length unchecked
        // against INT16_MAX: the row fails when it exceeds the column.
        if (mayBeLong(s) || (s.kind == StepKind::Varying && s.varyingMax > INT16_MAX)) return false;
        StraightStep& t = plan->straightSteps[plan->straightCount++];
        t = StraightStep{};
        t.value = &values[b];
        t.record = s.record;
        t.homeAt = s.valueAt;
        t.valueEnd = s.valueEnd;
        t.type = s.type;
        t.varyingMax = s.kind == StepKind::Varying ? s.varyingMax : 0;
        t.packedBytes = uint8_t(((s.preset & 0xFF) + 2) / 2);
        const uint16_t presentLength = uint16_t(s.sourceLength ? s.sourceLength : s.preset);
        t.nullBits = uint64_t(uint16_t(s.preset)) << 16 | uint64_t(SQLZ_VALUE_NULL) << 32;
        t.presentDiff = (uint64_t(presentLength) << 16) ^ t.nullBits;
        StraightOp op = StraightOp::Fixed;
        switch (s.kind) {
        case StepKind::Varying: op = StraightOp::Varying; break;
        case StepKind::Double: op = StraightOp::Double; break;
        case StepKind::Real: op = StraightOp::Real; break;
        case StepKind::Decimal: op = StraightOp::Decimal; break;
        default: break;
        }
        t.op = StraightOp(uint8_t(op) + (s.indicator ? 1 : 0));
    }
    plan->straightSteps[plan->straightCount] = StraightStep{};
    plan->straightSteps[plan->straightCount].op = StraightOp::End;
    plan->parts = static_cast<RowPart*>(sqluIxfBlock(wa, sizeof(RowPart) * size_t(std::max(wa->dataRecordCount, 1))));
    if (!plan->parts) return false;
    plan->recordWords =
        static_cast<uint32_t*>(sqluIxfBlock(wa, sizeof(uint32_t) * size_t(std::max(wa->dataRecordCount, 1))));
    if (!plan->recordWords) return false;
    for (int32_t r = 0; r < wa->dataRecordCount; ++r) {
        const uint32_t n = uint32_t(r + 1);
        plan->recordWords[r] =
            n > 999 ? 0 : 'D' | uint32_t('0' + n / 100) << 8 | uint32_t('0' + n / 10 % 10) << 16 | uint32_t('0' + n % 10) << 24;
    }
    // A varying value's bytes are read only once the row is found to
    // hold them; its prefix always is.
    for (int32_t i = 0; i < plan->straightCount; ++i) {
        const StraightStep& t = plan->straightSteps[i];
        UiiwaDataRecord& rec = wa->dataRecords[t.record];
        rec.holdReach = std::max(rec.holdReach, t.valueEnd);
    }
    return true;
}

}  // namespace

const IxfRowPlan* buildRowPlan(Uiiwa* wa, sqlz_value* values, int32_t count) {
    auto* plan = static_cast<IxfRowPlan*>(sqluIxfBlock(wa, sizeof(IxfRowPlan)));
    if (!plan) return nullptr;
    plan->values = values;
    plan->count = count;
    // Only a straight form reads records in place; the heads seen so far
    // were taken for the plan before.
    for (int32_t r = 0; r < wa->dataRecordCount; ++r) {
        UiiwaDataRecord& rec = wa->dataRecords[r];
        rec.holdReach = 0;
        rec.seen[0].size = rec.seen[1].size = 0;
    }
    if (rowsArePlain(wa, count)) {
        plan->steps = static_cast<RowStep*>(sqluIxfBlock(wa, sizeof(RowStep) * size_t(std::max(count, 1))));
        plan->usable = plan->steps != nullptr;
        for (int32_t b = 0; plan->usable && b < count; ++b) plan->usable = makeStep(wa, values[b], b, &plan->steps[b]);
        plan->straight = plan->usable && makeStraight(wa, plan, values);
    }
    wa->rowPlan = plan;
    return plan;
}

}  // namespace ixf
