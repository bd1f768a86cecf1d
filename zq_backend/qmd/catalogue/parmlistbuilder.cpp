/*
 * Turns constant parameter rows into new ProgParm objects on a caller's list, and gathers the
 * program families' tables into one vector. The builders stop at the first setter that fails.
 */
#include "parmlistbuilder.h"

#include <memory>

#include "ZQSTRING.h"

namespace qmd {
namespace {

// Sets the row's fields on a new parameter; the first failing setter's result.
ZQRC fill(ProgParm& parm, const ParmRow& row) {
    const ZQSTRING name = textOf(row.name);
    ZQRC rc = parm.setName(name);
    // An unset description skips the setter; one marked nameText reuses the name already loaded
    // instead of reading a text again.
    if (rc == 0 && row.description.isSet())
        rc = parm.setShortDescription(row.description.nameText ? name : textOf(row.description));
    if (rc == 0) rc = parm.setOrderNo(row.order);
    if (rc == 0) rc = parm.setParmData(ZQSTRING(row.data));
    if (rc == 0 && row.type) rc = parm.setParmDataType(*row.type);
    return rc;
}

}  // namespace

ZQRC buildParmList(std::span<const ParmRow> rows, ZQLIST<ProgParm*>* list) {
    ZQRC rc;
    for (const ParmRow& row : rows) {
        auto parm = std::make_unique<ProgParm>();
        if (rc = fill(*parm, row); rc != 0) return rc;  // the unfinished parameter goes with parm
        list->append(parm.get());  // from here on the list's owner owns it
        // Released only after append has returned, so the parameter is still freed if append
        // throws.
        parm.release();
    }
    return rc;
}

ZQRC buildParmList(std::span<const ParmRow> head, std::span<const ParmRow> rows,
                   ZQLIST<ProgParm*>* list) {
    ZQRC rc = buildParmList(head, list);
    // The rows are appended only when the whole head went in.
    return rc != 0 ? rc : buildParmList(rows, list);
}

// Copies the table entries only; their head and rows spans still view the families' own arrays.
std::vector<ParmListTable> builtinParmLists() {
    std::vector<ParmListTable> all;
    for (std::span<const ParmListTable> family :
         {transformerParmLists(), olapParmLists(), replicationParmLists(), metadataParmLists(),
          databaseUtilityParmLists(), midrangeLoadParmLists(), hostUtilityParmLists(),
          fileParmLists(), quillmarshParmLists(), scriptParmLists()})
        all.insert(all.end(), family.begin(), family.end());
    return all;
}

}  // namespace qmd
