// The connection's XA operations.
#include "drdatrace.h"
#include "drdawrap.h"
#include "sqlqg.h"

using namespace drda;

namespace {
int notAvailable() { return -3; }
}  // namespace

int sqlqg_drda_connection::xa_open(int, long) { return notAvailable(); }
int sqlqg_drda_connection::xa_close(int, long) { return notAvailable(); }
int sqlqg_drda_connection::xa_start(SQLQG_XID*, int, long) { return notAvailable(); }
int sqlqg_drda_connection::xa_end(SQLQG_XID*, int, long) { return notAvailable(); }
int sqlqg_drda_connection::xa_prepare(SQLQG_XID*, int, long) { return notAvailable(); }
int sqlqg_drda_connection::xa_commit(SQLQG_XID*, int, long) { return notAvailable(); }
int sqlqg_drda_connection::xa_rollback(SQLQG_XID*, int, long) { return notAvailable(); }
int sqlqg_drda_connection::xa_forget(SQLQG_XID*, int, long) { return notAvailable(); }
int sqlqg_drda_connection::xa_recover(SQLQG_XID*, long, int, long) { return notAvailable(); }
int sqlqg_drda_connection::report_xa_error(int, const char*, int) { return 0; }
