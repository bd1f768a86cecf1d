// Replication targets: the control columns that the apply program needs in
// its target table, added where missing, and the index over one of them.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <memory>
#include <vector>

#include "Attribute.h"
#include "DataResource.h"
#include "generatedname.h"

namespace {

// A control column: its type (native and ODBC), its length (0: left as a
// new column has it), its text flag, and the kinds of target it belongs to.
struct ControlColumn {
    const char* name = nullptr;
    const char* type = nullptr;
    std::int32_t length = 0;
    std::int32_t isText = 0;
    bool staging = false;      // kind 3
    bool unitOfWork = false;   // kind 3 with unit-of-work columns
    bool pointInTime = false;  // kind 4
    bool aggregate = false;    // kinds 5 and 6
};

// In the order they are added. The authorisation token's length depends on
// the owner (kAuthTokenIndex).
constexpr ControlColumn kControlColumns[] = {
    {.name = "JQZSNAP_INTENTSEQ", .type = "CHAR", .length = 10, .isText = 0, .staging = true},
    {.name = "JQZSNAP_OPERATION", .type = "CHAR", .length = 1, .isText = 1, .staging = true},
    {.name = "JQZSNAP_COMMITSEQ", .type = "CHAR", .length = 10, .isText = 0, .staging = true},
    {.name = "JQZSNAP_LOGMARKER", .type = "TIMESTAMP", .staging = true, .pointInTime = true},
    {.name = "JQZSNAP_UOWID", .type = "CHAR", .length = 10, .isText = 0, .unitOfWork = true},
    {.name = "JQZSNAP_AUTHTKN", .type = "CHAR", .length = 12, .isText = 1, .unitOfWork = true},
    {.name = "JQZSNAP_AUTHID", .type = "CHAR", .length = 18, .isText = 1, .unitOfWork = true},
    {.name = "JQZSNAP_REJ_CODE", .type = "CHAR", .length = 1, .isText = 1, .unitOfWork = true},
    {.name = "JQZSNAP_APPLY_QUAL", .type = "CHAR", .length = 18, .isText = 1, .unitOfWork = true},
    {.name = "JQZSNAP_LLOGMARKER", .type = "TIMESTAMP", .aggregate = true},
    {.name = "JQZSNAP_HLOGMARKER", .type = "TIMESTAMP", .aggregate = true},
};
constexpr std::size_t kControlCount = std::size(kControlColumns);
constexpr std::size_t kAuthTokenIndex = 5;
constexpr std::int32_t kLongAuthToken = 26;

bool belongsTo(const ControlColumn& c, replTargetTableType kind, bool unitOfWork) {
    switch (kind) {
        case REPL_TARGET_STAGING_TABLE: return c.staging || (unitOfWork && c.unitOfWork);
        case REPL_TARGET_POINT_IN_TIME: return c.pointInTime;
        case REPL_TARGET_BASE_AGGREGATE:
        case REPL_TARGET_CHANGE_AGGREGATE: return c.aggregate;
        default: return false;
    }
}

}  // namespace

ZQSTRING DataResource::getCreateJRIndexStatement(replTargetTableType targetTableType) {
    constexpr const char* kMethod = "DataResource::getCreateJRIndexStatement";
    const char* column = nullptr;
    if (targetTableType == REPL_TARGET_STAGING_TABLE) column = " (JQZSNAP_COMMITSEQ)";
    if (targetTableType == REPL_TARGET_BASE_AGGREGATE || targetTableType == REPL_TARGET_CHANGE_AGGREGATE)
        column = " (JQZSNAP_LLOGMARKER DESC)";
    if (!column) return ZQSTRING();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char indexName[64];
    std::snprintf(indexName, sizeof indexName, "IX%4.4d%2.2d%2.2d%2.2d%2.2d%2.2d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    ZQSTRING schema, table;
    if (!row.schemaName.empty() && qmd::generatedName(row.schemaName, kMethod, schema) != 0) return ZQSTRING();
    if (targetName(kMethod, table) != 0) return ZQSTRING();
    const ZQSTRING index = schema.empty() ? ZQSTRING(indexName) : schema + "." + indexName;
    return "CREATE INDEX " + index + " ON " + table + column;
}

ZQRC DataResource::createJRAttributes(std::int32_t start, replTargetTableType targetTableType,
                                      int createUOWColumns) {
    ZQRC rc;
    const InformationResource* owner = getInformationResource(rc);
    if (rc != 0) return rc;
    // The control columns there already (exact names) and the highest
    // sequence number; a failed scan counts what it saw.
    bool present[kControlCount] = {};
    std::int32_t highest = 1;
    Attribute scan;
    for (ZQRC listed = scan.listFirstDR(this); listed == 0; listed = scan.listNext()) {
        highest = std::max(highest, scan.getSeqNo());
        for (std::size_t i = 0; i < kControlCount; ++i)
            present[i] = present[i] || scan.getName() == ZQSTRING(kControlColumns[i].name);
    }
    if (start == -1) start = highest + 1;
    const bool nullable = targetTableType == REPL_TARGET_POINT_IN_TIME || targetTableType == REPL_TARGET_BASE_AGGREGATE;
    std::vector<std::unique_ptr<Attribute>> added;
    ZQLIST<Attribute*> list;
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const ControlColumn& c = kControlColumns[i];
        if (present[i] || !belongsTo(c, targetTableType, createUOWColumns != 0)) continue;
        auto column = std::make_unique<Attribute>();
        (void)column->setName(c.name);
        (void)column->setNativeDataType(c.type);
        (void)column->setODBCDataType(c.type);
        std::int32_t length = c.length;
        const bool longToken = owner && (owner->getSubdbType() == IR_SDBTYPE_HUVEKCISC ||
                                         owner->getSubdbType() == IR_SDBTYPE_HUVEKRISC);
        if (i == kAuthTokenIndex && longToken) length = kLongAuthToken;
        if (length != 0) {
            (void)column->setPrecDigits(length);
            (void)column->setColLength(length);
            (void)column->setIsText(c.isText);
        }
        (void)column->setIsNull(nullable ? 1 : 0);
        (void)column->setSeqNo(start++);
        list.append(column.get());
        added.push_back(std::move(column));
    }
    return createAttributes(&list);
}
