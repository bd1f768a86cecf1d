// The load parameter object's texts and names brought into the database's
// code page before the request descriptor ships it.
#include <string.h>

#include <initializer_list>

#include "parmutil.h"
#include "sqluLoadParms.h"
#include "sqlucodepage.h"
#include "sqluint.h"

namespace {

int converted(int rc, int line) {
    if (rc != 0) (void)sqluReportErrToDiag("", rc, 0, line, SQLU_PARMS_MODULE);
    return rc;
}

}  // namespace

int sqluLoadParms::convertCodepage(uint32_t from, uint32_t to, struct sqlca* ca) {
    // Each text is replaced by its converted copy in the object's pool.
    for (sqlchar** text : {&modifierText, &insertColumnList, &text3})
        if (*text)
            if (const int rc = sqluReqCodepageConvertSqlChar(from, to, text, pool(), 1, ca))
                return converted(rc, __LINE__);
    if (const int rc = convertNames(from, to, ca)) return rc;
    if (!options || !options->h.useTablespace) return 0;
    if (const int rc = sqluReqCodepageConvert(from, to, &options->h.useTablespace, pool(), 1, 0, ca))
        return converted(rc, __LINE__);
    if (const int rc = sqluReqNormalizeName(options->h.useTablespace, to)) return converted(rc, __LINE__);
    options->h.useTablespaceLength = uint32_t(strlen(options->h.useTablespace)) + 1;
    return 0;
}

int sqluLoadParms::convertNames(uint32_t from, uint32_t to, struct sqlca* ca) {
    if (!columnMethod || columnMethod->dcolmeth != SQLU_METHOD_NAMES) return 0;
    const sqldcoln* first = nullptr;
    for (int16_t i = 0; i < columnMethod->dcolnum && !first; ++i)
        if (columnMethod->dcolname[i].dcolnlen > 0) first = &columnMethod->dcolname[i];
    if (!first) return 0;  // no name to convert
    const char* before = first->dcolnptr;
    if (const int rc = sqluReqCodepageConvertColumns(from, to, columnMethod, pool(), 0, ca))
        return converted(rc, __LINE__);
    // Names the converter moved into a block of its own come back into the
    // object's column data, end to end, and its block goes.
    char* moved = first->dcolnptr != before ? first->dcolnptr : nullptr;
    const int rc = gatherColumnData();
    if (rc != 0 && moved) {
        // The names stay where the converter put it; that block is ours now.
        sqluParmFree(&columnData);
        columnData = reinterpret_cast<uint8_t*>(moved);
        m_columnDataSize = 0;
        return rc;
    }
    if (moved) (void)sqlofmblkEx(moved);
    return rc;
}
