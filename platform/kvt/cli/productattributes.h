// The product's own attributes and options of environments, connections and
// statements (kvtsqlcli.h, KVTCLI_ATTR_*): no driver knows them, so the
// library keeps them itself, answers them back, and never passes them on.
#pragma once

#include <sql.h>

#include <atomic>
#include <mutex>
#include <string>

namespace kvt::cli {

class HandleRecord;

// What a connection keeps of the product's attributes.
class ConnectionProductAttributes {
public:
    // KVTCLI_ATTR_ACCOUNTING: `length` bytes or SQL_NTS; at most
    // KVTCLI_MAX_ACCOUNTING characters.
    SQLRETURN setAccounting(HandleRecord& record, SQLPOINTER value, SQLINTEGER length);
    SQLRETURN getAccounting(SQLPOINTER value, SQLINTEGER size, SQLINTEGER* length) const;
    void setWrapperConnection(SQLINTEGER value) { wrapper_.store(value, std::memory_order_relaxed); }
    SQLINTEGER wrapperConnection() const { return wrapper_.load(std::memory_order_relaxed); }
    // KVTCLI_CONNECT_TWO_PHASE: 1 or 2, any other value HY024.
    SQLRETURN setTwoPhase(HandleRecord& record, SQLULEN value);
    SQLINTEGER twoPhase() const { return twoPhase_.load(std::memory_order_relaxed); }

private:
    mutable std::mutex mutex_;
    std::string accounting_;  // guarded by mutex_
    std::atomic<SQLINTEGER> wrapper_{0};
    std::atomic<SQLINTEGER> twoPhase_{0};
};

// Whether the connection attribute or option is one of the product's.
bool isProductConnectAttribute(SQLINTEGER attribute);
bool isProductConnectOption(SQLUSMALLINT option);
bool isProductStatementOption(SQLUSMALLINT option);

// KVTCLI_ATTR_PROCESS_CONTROL, set on the null environment: the process's.
void setProcessControl(SQLINTEGER value);
SQLINTEGER processControl();

}  // namespace kvt::cli
