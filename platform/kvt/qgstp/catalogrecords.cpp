// The catalog records of nicknames, columns and indexes, and the
// definitions of wrappers, servers and users.
#include "qgtrace.h"
#include "sqlqgcatalog.h"

Column_Info::Column_Info(int* rc) : Catalog_Info(rc) {}
Column_Info::~Column_Info() = default;
Index_Info::Index_Info(int* rc) : Catalog_Info(rc) {}
Index_Info::~Index_Info() = default;
Wrapper_Info::Wrapper_Info(int* rc) : Catalog_Info(rc) {}
Wrapper_Info::~Wrapper_Info() = default;
Server_Info::Server_Info(int* rc) : Catalog_Info(rc) {}
Server_Info::~Server_Info() = default;
User_Info::User_Info(int* rc) : Catalog_Info(rc) {}
User_Info::~User_Info() = default;

Nickname_Info::Nickname_Info(int* rc) : Catalog_Info(rc) {}

// The nickname owns every column and index linked into it, so deleting it ends both lists. Each
// next pointer is read before its record is deleted, because it lies inside that record.
Nickname_Info::~Nickname_Info() {
    while (m_firstColumn) {
        Column_Info* next = m_firstColumn->m_next;
        delete m_firstColumn;
        m_firstColumn = next;
    }
    while (m_firstIndex) {
        Index_Info* next = m_firstIndex->m_next;
        delete m_firstIndex;
        m_firstIndex = next;
    }
}

// Appends at the tail, so columns keep the order of insertion. On success the nickname owns the
// column; on an error nothing was linked and the caller still owns it.
int Nickname_Info::insert_column(Column_Info* column) {
    kvt::qg::TraceCall trace(kvt::qg::kFnInsertColumn);
    if (column == nullptr) return trace.result(kvt::qg::raise("insert_column", "null column"));
    // With 65535 columns in the list the next one is refused before any pointer changes.
    if (m_columnCount == UINT16_MAX) return trace.result(kvt::qg::raise("insert_column", "too many columns"));
    (m_lastColumn ? m_lastColumn->m_next : m_firstColumn) = column;
    m_lastColumn = column;
    ++m_columnCount;
    return trace.result(0);
}

// Takes ownership and appends in the same way, but keeps no count and sets no limit.
int Nickname_Info::insert_index(Index_Info* index) {
    if (index == nullptr) return kvt::qg::raise("insert_index", "null index");
    (m_lastIndex ? m_lastIndex->m_next : m_firstIndex) = index;
    m_lastIndex = index;
    return 0;
}
