/*
 * Keeps the search attributes and operators in one process-wide list and answers lookups and
 * listings by walking it. Every lookup and listing goes through getInstance, which fills the list
 * under a mutex on the first call, and gives up with an empty result when rc holds a failure. A
 * listing keeps no state here: the caller's index carries its position from call to call.
 */
#include "FindObject.h"

#include <mutex>

#include "qmdtrace.h"

FindObject* FindObject::Instance = nullptr;

namespace {
std::mutex g_creation;
}  // namespace

FindObject* FindObject::getInstance(ZQRC& rc) {
    std::lock_guard<std::mutex> lock(g_creation);
    if (Instance) return Instance;
    // Assigned before the load, since readFromKVTTable appends through Instance; other threads
    // wait on the mutex until the load is over.
    Instance = new FindObject;  // lives as long as the process, loaded or not
    rc = readFromKVTTable();
    if (rc != 0) rc.AddComment("FindObject::GetInstance");
    return Instance;
}

void FindObject::resetForTests() {
    std::lock_guard<std::mutex> lock(g_creation);
    delete Instance;
    Instance = nullptr;
}

ZQRC FindObject::readFromKVTTable() {
    QmdTrace trace("FindObject::readFromKVTTable");
    FindAttributeKVT row;
    for (ZQRC rc = row.listFirst();; rc = row.listNext()) {
        if (DIRBase::isNotFound(rc)) return ZQRC();  // the end of the rows
        if (rc != 0) return rc;
        Instance->entries_.push_back({row.getName(), row.getColumnName(), row.getLogicalOper(),
                                      row.getQMDClass(), row.getFindIdentifier(),
                                      row.getQuotes()});
    }
}

findElement FindObject::getFindInformation(const ZQSTRING& attributeName,
                                           const ZQSTRING& qmdClass, ZQRC& rc) {
    const FindObject* cache = getInstance(rc);
    if (rc != 0) return findElement();
    // Operator flag 0 keeps an operator of the same name and class from matching; the empty column
    // name plays no part in the comparison.
    const findElement key{attributeName, {}, 0, qmdClass};
    for (const findElement& e : cache->entries_)
        if (e == key) return e;
    return findElement();
}

template <class Test>
ZQSTRING FindObject::listFrom(std::size_t from, findIterator& index, ZQRC& rc, Test test) {
    const FindObject* cache = getInstance(rc);
    if (rc != 0) return ZQSTRING();
    // A walk that finds nothing leaves index as it came in.
    for (std::size_t i = from; i < cache->entries_.size(); ++i) {
        if (test(cache->entries_[i])) {
            index = static_cast<findIterator>(i);
            return cache->entries_[i].displayName;
        }
    }
    return ZQSTRING();
}

namespace {
auto attributeOf(const ZQSTRING& qmdClass) {
    return [&qmdClass](const findElement& e) {
        return e.logicalOper == 0 && e.qmdClass == qmdClass;
    };
}
bool isOperator(const findElement& e) { return e.logicalOper == 1; }
}  // namespace

ZQSTRING FindObject::listFirstByAttribute(const ZQSTRING& qmdClass, findIterator& index,
                                          ZQRC& rc) {
    index = 0;
    return listFrom(0, index, rc, attributeOf(qmdClass));
}

ZQSTRING FindObject::listNextByAttribute(const ZQSTRING& qmdClass, findIterator& index,
                                         ZQRC& rc) {
    // With matches at 3 and 7, index 3 becomes 4, the search starts there and sets 7. Without the
    // step the entry at 3 would be found again.
    ++index;  // moves on even when nothing more is found
    return listFrom(index, index, rc, attributeOf(qmdClass));
}

ZQSTRING FindObject::listFirstByLogOper(findIterator& index, ZQRC& rc) {
    index = 0;
    return listFrom(0, index, rc, isOperator);
}

ZQSTRING FindObject::listNextByLogOper(findIterator& index, ZQRC& rc) {
    ++index;
    return listFrom(index, index, rc, isOperator);
}
