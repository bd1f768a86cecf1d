// ZQConfiguration: the process-wide configuration object, one per process,
// made on first use and never destroyed. It keeps an in-memory copy of the
// control database's configuration table (prefix.configuration): rows owned
// by a component and named, each holding a text or an integer. init connects
// the shared connection of the ODBC environment and loads the table once;
// any thread then reads settings by component and name. Changes live in
// memory until store, storeNewVariable, storeVariable or writeVariable
// writes them.
//
// Its integer rows named "TRACELVL" set the trace level of their component
// (tracelevels.h) when they are loaded or set. The value of the row named
// "password" is never written to the table.
//
// A lock inside the object lets any number of threads read while changes
// wait; the writers use the shared connection, whose use callers serialise.
#pragma once

#include <shared_mutex>

#include "ComponentEnum.h"
#include "RWTValSlist.h"
#include "ZQConfigurationElement.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQOdbcConnect;

class ZQConfiguration {
public:
    // The one object of the process; made empty on the first call (thread-safe).
    static ZQConfiguration* getInstance();
    // The object once made, null before the first getInstance.
    static ZQConfiguration* Instance;

    // Connects the shared connection to the data source database, makes the
    // schema prefix usable, switches to manual commit when asked, and loads
    // the table (once per database). Keeps the rows "dbName", "prefix",
    // "userid" and "password" of "QMD" in memory.
    static ZQRC init(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                     const ZQSTRING& password, int manualCommit);
    // init with the connection's no-user flag.
    static ZQRC initRegi(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                         const ZQSTRING& password, int manualCommit, int noUser);
    // Frees the process-wide ODBC environment; the rows stay in memory.
    static void terminate();
    // For tests only: empties the object as a new process finds it (no rows,
    // no table loaded, every trace level 0). The ODBC environment stays.
    static void resetForTests();

    // Getters: a failure fills rc (9162 no row, 9163 text row asked as
    // integer, 9164 integer row asked as text; domain 2, token 1 the name).
    static int getValueInt(ComponentEnum component, const ZQSTRING& name, ZQRC& rc);
    static ZQSTRING getValueString(ComponentEnum component, const ZQSTRING& name, ZQRC& rc);
    static ZQSTRING getShortName(ComponentEnum component, const ZQSTRING& name, ZQRC& rc);
    static unsigned getIsString(ComponentEnum component, ZQSTRING& name, ZQRC& rc);
    static ZQLIST<ZQConfigurationElement> getList(ComponentEnum component);
    static ZQLIST<ZQConfigurationElement> getListAll();
    // The prefix once the table is loaded, else empty.
    static ZQSTRING getPrefix();

    // In memory only; a changed row moves to the end of the rows.
    ZQRC setValueInt(ComponentEnum component, const ZQSTRING& name, int value,
                     const ZQSTRING& shortName);
    ZQRC setValueString(ComponentEnum component, const ZQSTRING& name, ZQSTRING value,
                        const ZQSTRING& shortName);

    // Replaces the whole table by the rows in memory, in one unit of work: a
    // failure leaves the table as it was. Work pending on the connection is
    // committed first.
    ZQRC store();
    // Inserts one row from memory; nothing when it is not in memory.
    ZQRC storeNewVariable(ComponentEnum component, ZQSTRING name);
    // Updates the value of one row from memory; 9162 when it is not in memory.
    ZQRC storeVariable(ComponentEnum component, const ZQSTRING& name);
    // Writes one row from memory inside the caller's unit of work: updates
    // the row of the table, or inserts it when the table has none; never
    // commits, so that it lands with the caller's other work or not at all.
    // 9162 when it is not in memory.
    ZQRC writeVariable(ComponentEnum component, const ZQSTRING& name);

    void print();

    ZQConfiguration(const ZQConfiguration&) = delete;
    ZQConfiguration& operator=(const ZQConfiguration&) = delete;

private:
    ZQConfiguration() = default;

    ZQRC connectAndLoad(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                        const ZQSTRING& password, int manualCommit, int noUser);
    ZQRC load(const ZQSTRING& prefix);
    // 1 and a copy of the row when found, else 0; the caller holds the lock.
    int getElement(ComponentEnum component, const ZQSTRING& name,
                   ZQConfigurationElement& element) const;
    // The configuration table qualified by the in-memory row "prefix".
    ZQRC tableName(ZQOdbcConnect& connection, ZQSTRING& table);
    // A copy of the row (component, name) under the lock: 1 when held, else 0.
    int heldRow(ComponentEnum component, const ZQSTRING& name,
                ZQConfigurationElement& element) const;
    // The row inserted, or its value updated, on the connection; no commit.
    ZQRC insertHeldRow(ZQOdbcConnect& connection, const ZQConfigurationElement& e);
    ZQRC updateHeldRow(ZQOdbcConnect& connection, const ZQConfigurationElement& e);
    // Copies the row held in memory into e and updates the table's row from
    // it; 9162 for method when no row is held.
    ZQRC updateFromMemory(ComponentEnum component, const ZQSTRING& name, const char* method,
                          ZQConfigurationElement& e);
    ZQRC replaceRows(ZQOdbcConnect& connection, const ZQSTRING& table,
                     const RWTValSlist<ZQConfigurationElement>& rows);

    mutable std::shared_mutex mutex_;
    int loaded_ = 0;
    ZQSTRING prefix_;
    RWTValSlist<ZQConfigurationElement> rows_;
};
