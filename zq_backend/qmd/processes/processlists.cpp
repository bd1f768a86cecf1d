// The lists of processes: the object is its own cursor. A list start opens
// a list on a statement of the object's own and loads the first process;
// listNext loads the next, whichever start opened the list (a search, which
// listNextByStepFind continues, is no list of these).
#include "Process.h"
#include "procmodule.h"
#include "processcolumns.h"
#include "qmdfailure.h"

void Process::closeList() {
    // The statements first: they bind the row buffer.
    searchCursor.reset();
    searchSelect.reset();
    list.close();
    listRow.reset();
}

ZQRC Process::takeListed(bool fetched, const ZQRC& rc, const char* method,
                         const FailureTokens& tokens) {
    if (fetched) {
        takeRow(*listRow);
        return rc;
    }
    if (rc != 0) return rc;  // the list stays, for the caller to go on or drop
    closeList();
    return qmd::failure(qmd::kNotFound, kProcessModule, method, tokens);
}

ZQRC Process::openList(std::unique_ptr<DIRSelect> select, const char* method,
                       const ZQSTRING& comment) {
    const ZQSTRING before = name;
    closeList();  // one list, or search, at a time
    listRow = std::make_unique<ProcessTableColumns>();
    if (ZQRC rc = addColumnsSelect(*select, *listRow); rc != 0) return rc.AddComment(comment);
    if (ZQRC rc = list.open(std::move(select)); rc != 0) return rc.AddComment(comment);
    ZQRC rc;
    const bool fetched = list.next(*this, rc) == 1;
    return takeListed(fetched, rc, method, {kProcessClass, before});
}

ZQRC Process::nextListed(const char* method, const FailureTokens& endTokens) {
    // The relations, texts and values of the previous row are read again for this one.
    for (RelationCollectionBase* c : collections) c->unload();
    longDescription.unload();
    graphicsData.unload();
    guiPositions.unload();
    ZQRC rc;
    const bool fetched = searchCursor ? SQLFetch(*searchSelect, *searchCursor, rc) == 1
                                      : list.next(*this, rc) == 1;
    return takeListed(fetched, rc, method, endTokens);
}

ZQRC Process::listFirst() {
    constexpr const char* kMethod = " Process::listFirst";
    auto select = std::make_unique<DIRSelect>(
        proccol::table(), " where (processtype <> 2 and processtype <> 3) ORDER BY name");
    return openList(std::move(select), kMethod, kMethod);
}

ZQRC Process::listNext() {
    constexpr const char* kMethod = "Process::listNext";
    // A search has a cursor and a row buffer but no list statement: it goes
    // on with listNextByStepFind only.
    if (!list.hasStatement() && !searchCursor) return qmd::failure(qmd::kNoListing, kProcessModule, kMethod);
    if (!listRow) return qmd::failure(qmd::kNoListCursorBuffer, kProcessModule, kMethod);
    if (!list.hasSelect()) return qmd::failure(qmd::kNoListSelect, kProcessModule, kMethod);
    return nextListed("Process::ListNext", {});
}
