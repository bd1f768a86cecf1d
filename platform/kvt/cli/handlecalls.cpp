// Allocating and freeing handles, their attributes and options, and the end
// of a unit of work, which frees the connection's locators and makes the
// store's file changes that waited for it.
#include "callframe.h"
#include "clistoresession.h"
#include "currentconnection.h"
#include "fixturesource.h"
#include "keptconnections.h"
#include "xasessions.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"

namespace kvt::cli {

namespace {

HandleTable& table() { return HandleTable::instance(); }

// No record of the library stands for the new handle yet, so a failure here goes to traceFailure
// with its bare return code rather than through framed.
SQLRETURN allocEnvironment(SQLHANDLE input, SQLHANDLE* output) {
    // Asked before the driver manager allocates anything, so an injected failure leaves no
    // environment behind that would have to be freed.
    if (injectedFault(Call::AllocHandle, nullptr) == KVT_FAULT_CLI_FAIL) return traceFailure(Call::AllocHandle, SQL_ERROR);
    const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, input, output);
    if (!SQL_SUCCEEDED(rc)) return traceFailure(Call::AllocHandle, rc);
    // The product's environments speak ODBC 3 without being told; a caller
    // may still set another version.
    SQLSetEnvAttr(*output, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // Added only after the allocation succeeded: allocConnection finds its environment through
    // this table.
    table().add(std::make_shared<HandleRecord>(SQL_HANDLE_ENV, *output));
    return rc;
}

// The record keeps env as its environment, and connectionsOf compares that value when a unit of
// work ends for a whole environment. A failed allocation adds no record.
SQLRETURN allocConnection(SQLHENV env, SQLHANDLE* output) {
    return framed(Call::AllocHandle, table().find(SQL_HANDLE_ENV, env), [&](HandleRecord&) -> SQLRETURN {
        const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_DBC, env, output);
        if (SQL_SUCCEEDED(rc)) table().add(std::make_shared<ConnectionRecord>(*output, env));
        return rc;
    });
}

SQLRETURN allocStatement(SQLHDBC dbc, SQLHANDLE* output) {
    return framed(Call::AllocHandle, table().connection(dbc), [&](ConnectionRecord& record) -> SQLRETURN {
        // A fixture connection's statements are the library's own.
        if (std::shared_ptr<const Fixture> fixture = record.fixture()) {
            // The cursor's address serves as the handle, so the cursor has to live as long as the
            // handle does. The statement record takes the share of it below, and freeing the
            // statement gives that share up.
            std::shared_ptr<FixtureCursor> cursor = newFixtureCursor(std::move(fixture));
            *output = fixtureHandle(*cursor);
            auto connection = std::static_pointer_cast<ConnectionRecord>(table().share(SQL_HANDLE_DBC, dbc));
            table().add(std::make_shared<StatementRecord>(*output, std::move(connection), std::move(cursor)));
            // An empty list still marks the call as answered by the library. Without it ownRecords
            // would return nothing, and diagnostics would be looked for with the driver manager,
            // which took no part in this call.
            record.keepOwn({});
            return SQL_SUCCESS;
        }
        // A handle over an XA session makes its statements on the session.
        const SQLHDBC on = target(record);
        // The statement belongs to the connection it is really made on. For a handle over a
        // session, the record below therefore shares the session's ConnectionRecord, and locators
        // and removeStatementsOf follow the session rather than dbc.
        const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, on, output);
        if (SQL_SUCCEEDED(rc)) {
            // The statement keeps its connection's record (its locators) for as long as it lives.
            auto connection = std::static_pointer_cast<ConnectionRecord>(table().share(SQL_HANDLE_DBC, on));
            // StatementRecord::connection() dereferences this share without a check, so the
            // connection in `on` must have its own record in the table.
            table().add(std::make_shared<StatementRecord>(*output, std::move(connection)));
        }
        return rc;
    });
}

// What a connection keeps of an attribute set through it (and the kept
// connection it stands over): automatic commit, or that it is no longer
// one that another connect may take over.
void noteConnectAttribute(ConnectionRecord& record, SQLINTEGER attribute, SQLULEN value) {
    // For a handle that stands over another connection this is the other connection's record,
    // otherwise the record itself. Both are marked, because either may be asked later.
    ConnectionRecord& on = reached(record);
    if (attribute != SQL_ATTR_AUTOCOMMIT) {
        record.setCustomised();
        on.setCustomised();
        return;
    }
    // Every value except SQL_AUTOCOMMIT_OFF (0) counts as on, so 1 stores true and 0 stores false.
    record.setAutocommit(value != SQL_AUTOCOMMIT_OFF);
    on.setAutocommit(value != SQL_AUTOCOMMIT_OFF);
    // The handle's own setting follows, for its next connect.
    if (&on != &record)
        SQLSetConnectAttr(record.handle(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0);
}

// Frees the locators of the connections whose unit of work ended, and
// makes the store's file changes that waited for it.
void unitOfWorkEnded(SQLSMALLINT type, SQLHANDLE handle, bool committed) {
    // The same steps serve a fixture connection, a driver's connection and each connection of an
    // environment. Clearing the locators ends their validity whether the work was committed or
    // rolled back; only the store's step depends on `committed`.
    auto ended = [committed](ConnectionRecord& connection) {
        connection.noteEndOfWork();
        connection.locators().clear();
        storeUnitOfWorkEnded(connection, committed);
    };
    if (type == SQL_HANDLE_DBC) {
        if (ConnectionRecord* connection = table().connection(handle)) ended(*connection);
        return;
    }
    // connectionsOf returns shares and has released the table's lock by now, so the steps run
    // without that lock and a record stays alive even if its handle is freed meanwhile.
    for (const std::shared_ptr<ConnectionRecord>& connection : table().connectionsOf(handle)) ended(*connection);
}

// Both SQLEndTran and SQLTransact end here; `call` tells framed which of the two the application
// made.
SQLRETURN endTran(Call call, SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) {
    return framed(call, table().find(type, handle), [&](HandleRecord& record) -> SQLRETURN {
        // The type is tested before the cast because an environment's record is a plain
        // HandleRecord, not a ConnectionRecord. No driver is involved for a fixture, but the end
        // of the work is still noted and the locators are freed.
        if (type == SQL_HANDLE_DBC && static_cast<ConnectionRecord&>(record).fixture()) {
            unitOfWorkEnded(type, handle, completion == SQL_COMMIT);
            record.keepOwn({});
            return SQL_SUCCESS;
        }
        if (type == SQL_HANDLE_DBC) {
            // Over an XA session: the branch is the switch's to end.
            if (const SQLHDBC session = static_cast<ConnectionRecord&>(record).over()) {
                // over() is also set for a handle over a kept connection. With no branch open on
                // the connection below, the call goes on with that connection's handle.
                const ConnectionRecord* owner = table().connection(session);
                if (owner && owner->xaBranch())
                    return record.fail("25000", 0, "the unit of work is an open XA branch");
                // From here on `handle` is the connection underneath, so both SQLEndTran and
                // unitOfWorkEnded act on the one that holds the work, its locators and its waiting
                // file changes.
                handle = session;
            }
        }
        const SQLRETURN rc = SQLEndTran(type, handle, completion);
        // After a failed end nothing is cleared: the unit of work may still be open, and its
        // locators and waiting file changes stay for another attempt.
        if (SQL_SUCCEEDED(rc)) unitOfWorkEnded(type, handle, completion == SQL_COMMIT);
        return type == SQL_HANDLE_DBC ? reachedOutcome(static_cast<ConnectionRecord&>(record), rc) : rc;
    });
}

}  // namespace

}  // namespace kvt::cli

using namespace kvt::cli;

// The output is set to null before the type is looked at, so a refused type or a failure before
// the allocation leaves the caller a null handle instead of an old value.
extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    if (!output) return traceFailure(Call::AllocHandle, SQL_ERROR);
    *output = SQL_NULL_HANDLE;
    switch (type) {
    case SQL_HANDLE_ENV:
        return allocEnvironment(input, output);
    case SQL_HANDLE_DBC:
        return allocConnection(input, output);
    case SQL_HANDLE_STMT:
        return allocStatement(input, output);
    default:  // descriptors are not offered
        return traceFailure(Call::AllocHandle, SQL_ERROR);
    }
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    // Shared: the record outlives its removal until the call ends.
    const std::shared_ptr<HandleRecord> freed = table().share(type, handle);
    // For an unknown handle, or one of another type, share gives null and framed receives a null
    // record, so the body can rely on the record matching `type` when it casts.
    return framed(Call::FreeHandle, freed.get(), [&](HandleRecord& record) -> SQLRETURN {
        // The driver manager never saw this handle and must not be asked to free it. Removing the
        // record drops the table's share; the cursor goes when the last share of the record does.
        if (type == SQL_HANDLE_STMT && static_cast<StatementRecord&>(record).fixture()) {
            table().remove(record);
            return SQL_SUCCESS;
        }
        // A handle over a kept connection has to be disconnected first, as with an ordinary open
        // connection; HY010 is the state for a call out of sequence.
        if (type == SQL_HANDLE_DBC && static_cast<ConnectionRecord&>(record).keptOver())
            return record.fail("HY010", 0, "the connection is still open");
        // This comes before SQLFreeHandle because the driver manager refuses to free an
        // environment that still has connections allocated.
        if (type == SQL_HANDLE_ENV) endKeptConnections(handle);
        const SQLRETURN rc = SQLFreeHandle(type, handle);
        // The handle is still valid after a failed free, so its record stays in the table and the
        // caller can go on using it.
        if (!SQL_SUCCEEDED(rc)) return rc;
        if (type == SQL_HANDLE_DBC) {
            forgetIfCurrent(handle);
            // A statement record may still share this connection record after the handle is gone,
            // so the password is wiped and the locators are freed now instead of waiting for the
            // destructor.
            static_cast<ConnectionRecord&>(record).disconnected();
        }
        // Between SQLFreeHandle and this line another thread may be given the same handle value.
        // remove therefore takes the record itself and leaves a newer one under that value alone.
        table().remove(record);
        return rc;
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value,
                                                     SQLINTEGER length) {
    // Without an environment the attribute is the process's (connection
    // pooling, or the product's process control, which the library keeps).
    if (!env && attribute == KVTCLI_ATTR_PROCESS_CONTROL) {
        // ODBC passes integer attributes inside the pointer argument, so the pointer's own value
        // is the number and is never dereferenced.
        setProcessControl(static_cast<SQLINTEGER>(reinterpret_cast<intptr_t>(value)));
        return SQL_SUCCESS;
    }
    // A null environment has no record to frame the call with, so it goes straight to the driver
    // manager.
    if (!env) return SQLSetEnvAttr(env, attribute, value, length);
    return framed(Call::SetEnvAttr, table().find(SQL_HANDLE_ENV, env), [&](HandleRecord&) -> SQLRETURN {
        if (attribute != KVTCLI_ATTR_KEEP_CONNECTIONS) return SQLSetEnvAttr(env, attribute, value, length);
        // The pointer is again the number: 0 turns keeping connections off, any other value turns
        // it on.
        setKeepsConnections(env, value != nullptr);
        return SQL_SUCCESS;
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                                                         SQLINTEGER length) {
    return framed(Call::SetConnectAttr, table().connection(dbc), [&](ConnectionRecord& record) -> SQLRETURN {
        // Over an XA session automatic commit stays off.
        if (record.over() && !record.keptOver() && attribute == SQL_ATTR_AUTOCOMMIT) return SQL_SUCCESS;
        // A fixture connection takes every attribute (automatic commit, isolation).
        if (record.fixture() && !isProductConnectAttribute(attribute)) return SQL_SUCCESS;
        // For a string attribute this number is just an address. That does no harm, since
        // noteConnectAttribute uses the value for automatic commit alone.
        const auto number = static_cast<SQLULEN>(reinterpret_cast<uintptr_t>(value));
        if (!isProductConnectAttribute(attribute)) {
            const SQLRETURN rc = reachedOutcome(record, SQLSetConnectAttr(target(record), attribute, value, length));
            // Noted only when the driver took the attribute, so the record's automatic commit does
            // not drift from the driver's after a refusal.
            if (SQL_SUCCEEDED(rc)) noteConnectAttribute(record, attribute, number);
            return rc;
        }
        noteConnectAttribute(record, attribute, number);
        ConnectionRecord& on = reached(record);
        // The values live in product() of the reached connection, where SQLGetConnectAttr reads
        // them back. The default case stores the wrapper connection, so a new attribute accepted
        // by isProductConnectAttribute needs a case of its own here and in SQLGetConnectAttr.
        switch (attribute) {
        case KVTCLI_ATTR_ACCOUNTING: return on.product().setAccounting(record, value, length);
        case KVTCLI_CONNECT_TWO_PHASE: return on.product().setTwoPhase(record, number);
        default: on.product().setWrapperConnection(static_cast<SQLINTEGER>(number)); return SQL_SUCCESS;
        }
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLGetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                                                         SQLINTEGER size, SQLINTEGER* length) {
    return framed(Call::GetConnectAttr, table().connection(dbc), [&](ConnectionRecord& record) -> SQLRETURN {
        // A fixture connection still answers the product's attributes below; only the driver's are
        // refused, with HYC00.
        if (record.fixture() && !isProductConnectAttribute(attribute)) return fixtureUnsupported(record, "SQLGetConnectAttr");
        if (!isProductConnectAttribute(attribute))
            return reachedOutcome(record, SQLGetConnectAttr(target(record), attribute, value, size, length));
        ConnectionRecord& on = reached(record);
        if (attribute == KVTCLI_ATTR_ACCOUNTING) return on.product().getAccounting(value, size, length);
        const SQLINTEGER number = attribute == KVTCLI_CONNECT_TWO_PHASE ? on.product().twoPhase()
                                                                        : on.product().wrapperConnection();
        // Both outputs are optional. `size` is not consulted for a number, so a caller's value
        // must have room for a whole SQLINTEGER.
        if (value) *static_cast<SQLINTEGER*>(value) = number;
        if (length) *length = sizeof number;
        return SQL_SUCCESS;
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLSetConnectOption(SQLHDBC dbc, SQLUSMALLINT option, SQLULEN value) {
    return framed(Call::SetConnectOption, table().connection(dbc), [&](ConnectionRecord& record) -> SQLRETURN {
        // Each option that isProductConnectOption accepts is set as two-phase here; another kind
        // of product option would need its own branch.
        if (isProductConnectOption(option)) {
            noteConnectAttribute(record, option, value);
            return reached(record).product().setTwoPhase(record, value);
        }
        if (record.fixture()) return SQL_SUCCESS;
        const SQLRETURN rc = reachedOutcome(record, SQLSetConnectOption(target(record), option, value));
        if (SQL_SUCCEEDED(rc)) noteConnectAttribute(record, option, value);
        return rc;
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value,
                                                      SQLINTEGER length) {
    return framed(Call::SetStmtAttr, table().statement(stmt), [&](StatementRecord& record) -> SQLRETURN {
        // Handled before the fixture test, so it works for fixture and driver statements alike and
        // never reaches a driver.
        if (attribute == KVTCLI_STMT_KEPT_WITH_CONNECTION) {
            record.setKeptWithConnection(value != nullptr);
            return SQL_SUCCESS;
        }
        if (record.fixture()) return fixtureSetStmtAttr(record, attribute, value);
        return SQLSetStmtAttr(stmt, attribute, value, length);
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLSetStmtOption(SQLHSTMT stmt, SQLUSMALLINT option, SQLULEN value) {
    return framed(Call::SetStmtOption, table().statement(stmt), [&](StatementRecord& record) -> SQLRETURN {
        if (!isProductStatementOption(option))
            return record.fixture() ? fixtureUnsupported(record, "SQLSetStmtOption") : SQLSetStmtOption(stmt, option, value);
        // The one product option kept here is the cursor hold, which kvtcliGetProductAttribute
        // reads back from the same record.
        record.setCursorHold(value);
        return SQL_SUCCESS;
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) {
    return endTran(Call::EndTran, type, handle, completion);
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLTransact(SQLHENV env, SQLHDBC dbc, SQLUSMALLINT completion) {
    // The connection when one is named, else every connection of the environment.
    const auto completionType = static_cast<SQLSMALLINT>(completion);
    // When both handles are given the connection wins and env is ignored.
    return dbc ? endTran(Call::Transact, SQL_HANDLE_DBC, dbc, completionType)
               : endTran(Call::Transact, SQL_HANDLE_ENV, env, completionType);
}

// Runs outside framed and adds no diagnostic record, so a caller learns of a failure from the
// return code alone. `*value` is written only on success.
extern "C" KVT_EXPORT SQLRETURN kvtcliGetProductAttribute(SQLSMALLINT type, SQLHANDLE handle, SQLINTEGER attribute,
                                                          SQLINTEGER* value) {
    if (!value) return SQL_ERROR;
    if (type == SQL_HANDLE_ENV && attribute == KVTCLI_ATTR_PROCESS_CONTROL) {
        *value = processControl();
        return SQL_SUCCESS;
    }
    if (type == SQL_HANDLE_STMT && attribute == KVTCLI_STMT_CURSOR_HOLD) {
        StatementRecord* record = table().statement(handle);
        if (!record) return SQL_INVALID_HANDLE;
        *value = static_cast<SQLINTEGER>(record->cursorHold());
        return SQL_SUCCESS;
    }
    if (type == SQL_HANDLE_DBC && (attribute == KVTCLI_ATTR_WRAPPER_CONNECTION || attribute == KVTCLI_CONNECT_TWO_PHASE)) {
        ConnectionRecord* found = table().connection(handle);
        if (!found) return SQL_INVALID_HANDLE;
        // Reads through to the connection underneath, the same record that SQLSetConnectAttr wrote
        // to.
        ConnectionRecord* record = &reached(*found);
        *value = attribute == KVTCLI_CONNECT_TWO_PHASE ? record->product().twoPhase()
                                                       : record->product().wrapperConnection();
        return SQL_SUCCESS;
    }
    return SQL_ERROR;
}
