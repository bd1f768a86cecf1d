#include "productattributes.h"

#include <cstring>

#include "handles.h"
#include "kvtsqlcli.h"

namespace kvt::cli {

namespace {

std::atomic<SQLINTEGER> g_processControl{0};

}  // namespace

bool isProductConnectAttribute(SQLINTEGER attribute) {
    return attribute == KVTCLI_ATTR_ACCOUNTING || attribute == KVTCLI_ATTR_WRAPPER_CONNECTION ||
           attribute == KVTCLI_CONNECT_TWO_PHASE;
}

bool isProductConnectOption(SQLUSMALLINT option) { return option == KVTCLI_CONNECT_TWO_PHASE; }

bool isProductStatementOption(SQLUSMALLINT option) { return option == KVTCLI_STMT_CURSOR_HOLD; }

void setProcessControl(SQLINTEGER value) { g_processControl.store(value, std::memory_order_relaxed); }

SQLINTEGER processControl() { return g_processControl.load(std::memory_order_relaxed); }

SQLRETURN ConnectionProductAttributes::setAccounting(HandleRecord& record, SQLPOINTER value, SQLINTEGER length) {
    const char* text = static_cast<const char*>(value);
    if (!text && length != 0) return record.fail("HY009", 0, "the accounting string is missing");
    if (length == SQL_NTS) length = text ? static_cast<SQLINTEGER>(strnlen(text, KVTCLI_MAX_ACCOUNTING + 1)) : 0;
    if (length < 0) return record.fail("HY090", 0, "the accounting string's length is not valid");
    // A cut accounting string would charge another account: refused whole.
    if (length > KVTCLI_MAX_ACCOUNTING) return record.fail("HY090", 0, "the accounting string is too long");
    std::lock_guard lock(mutex_);
    accounting_.assign(text ? text : "", static_cast<size_t>(length));
    return SQL_SUCCESS;
}

SQLRETURN ConnectionProductAttributes::getAccounting(SQLPOINTER value, SQLINTEGER size, SQLINTEGER* length) const {
    std::lock_guard lock(mutex_);
    if (length) *length = static_cast<SQLINTEGER>(accounting_.size());
    if (!value || size <= 0) return SQL_SUCCESS_WITH_INFO;
    const size_t room = static_cast<size_t>(size) - 1;
    const size_t n = accounting_.size() < room ? accounting_.size() : room;
    std::memcpy(value, accounting_.data(), n);
    static_cast<char*>(value)[n] = '\0';
    return n < accounting_.size() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN ConnectionProductAttributes::setTwoPhase(HandleRecord& record, SQLULEN value) {
    if (value != KVTCLI_TWO_PHASE_OFF && value != KVTCLI_TWO_PHASE_ON)
        return record.fail("HY024", 0, "the two-phase commit option takes 1 or 2");
    twoPhase_.store(static_cast<SQLINTEGER>(value), std::memory_order_relaxed);
    return SQL_SUCCESS;
}

}  // namespace kvt::cli
