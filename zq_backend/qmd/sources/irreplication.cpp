// The queries that import replication sources: an agent runs them on the
// source database as it gets them, so every value the caller gives is a
// quoted literal (apostrophes doubled) and the capture schema a delimited
// identifier (double quotes doubled).
#include "InformationResource.h"

namespace {

// The text between apostrophes, each apostrophe inside it doubled.
ZQSTRING literal(const ZQSTRING& value) {
    ZQSTRING out = u"'";
    for (char16_t c : value) {
        out += c;
        if (c == u'\'') out += u'\'';
    }
    return out + u"'";
}

// The owner or name condition of a filter: none when empty, an equality
// without wildcards, else a LIKE with * and ? turned into % and _. A
// pattern of single-character wildcards only is padded with blanks to 18
// characters, the width of the names it is compared with.
ZQSTRING filterCondition(const char* column, const ZQSTRING& filter) {
    if (filter.empty()) return ZQSTRING();
    ZQSTRING pattern;
    bool wildcard = false, multiple = false;
    for (char16_t c : filter) {
        if (c == u'*') c = u'%';
        if (c == u'?') c = u'_';
        wildcard = wildcard || c == u'%' || c == u'_';
        multiple = multiple || c == u'%';
        pattern += c;
    }
    if (!wildcard) return " AND " + ZQSTRING(column) + " = " + literal(pattern);
    if (!multiple && pattern.size() < 18) pattern.append(18 - pattern.size(), u' ');
    return " AND " + ZQSTRING(column) + " LIKE " + literal(pattern);
}

}  // namespace

ZQSTRING InformationResource::getImportCaptureSchemasSQL() {
    return ZQSTRING("SELECT CAP_SCHEMA_NAME FROM JVB.JQZSNAP_CAPSCHEMAS ") + " ORDER BY CAP_SCHEMA_NAME ";
}

ZQSTRING InformationResource::getImportJRTableNamesSQL(const ZQSTRING& schemaFilter,
                                                       const ZQSTRING& tableFilter,
                                                       const ZQSTRING& captureSchema, long filterFlag) {
    ZQSTRING schema = captureSchema.empty() ? ZQSTRING("JVB") : captureSchema;
    schema.toUpper();
    ZQSTRING delimited = u"\"";
    for (char16_t c : schema) {
        delimited += c;
        if (c == u'"') delimited += u'"';
    }
    delimited += u"\"";
    ZQSTRING sql = "SELECT SOURCE_TABLE, SOURCE_OWNER, SOURCE_VIEW_QUAL, CD_TABLE, CD_OWNER,"
                   " BEFORE_IMG_PREFIX, ARCH_LEVEL FROM " +
                   delimited + ".JQZSNAP_REGISTER WHERE GLOBAL_RECORD = 'N'";
    sql += filterCondition("SOURCE_OWNER", schemaFilter);
    sql += filterCondition("SOURCE_TABLE", tableFilter);
    const bool tables = (filterFlag & 1) != 0, views = (filterFlag & 4) != 0;
    if (tables && !views) sql += u" AND SOURCE_VIEW_QUAL = 0";
    if (views && !tables) sql += u" AND SOURCE_VIEW_QUAL > 0";
    return sql + " ORDER BY SOURCE_TABLE";
}
