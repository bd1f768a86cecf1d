// The entries through which the server reaches a replication step's control
// server settings and the texts of its subscription commands: each runs its
// plain member under DIRBase::semaphore, never without it (a lock that
// cannot be taken gives the empty value: an empty text, 0).
#include "BusinessView.h"
#include "InformationResource.h"

ZQSTRING BusinessView::sync_getJRControlODBCConnectString() {
    return syncQuiet([&] { return getJRControlODBCConnectString(); });
}
sdbType BusinessView::sync_getJRControlSubdbType() {
    return syncQuiet([&] { return getJRControlSubdbType(); });
}
ZQSTRING BusinessView::sync_getJRControlDbName() {
    return syncQuiet([&] { return getJRControlDbName(); });
}
ZQSTRING BusinessView::sync_getJRControlUserId() {
    return syncQuiet([&] { return getJRControlUserId(); });
}
ZQSTRING BusinessView::sync_getJRControlPassword() {
    return syncQuiet([&] { return getJRControlPassword(); });
}
unsigned BusinessView::sync_getJRControlCodePage() {
    return syncQuiet([&] { return getJRControlCodePage(); });
}
unsigned BusinessView::sync_getJRxTargetTableType() {
    return syncQuiet([&] { return getJRxTargetTableType(); });
}
ZQSTRING BusinessView::sync_getCreateJRControlSubscriptionSQL() {
    return syncQuiet([&] { return getCreateJRControlSubscriptionSQL(); });
}
ZQSTRING BusinessView::sync_getCreateJRSourceSubscriptionSQL() {
    return syncQuiet([&] { return getCreateJRSourceSubscriptionSQL(); });
}
ZQSTRING BusinessView::sync_getDeleteJRControlSubscriptionSQL() {
    return syncQuiet([&] { return getDeleteJRControlSubscriptionSQL(); });
}
ZQSTRING BusinessView::sync_getDeleteJRSourceSubscriptionSQL() {
    return syncQuiet([&] { return getDeleteJRSourceSubscriptionSQL(); });
}
ZQSTRING BusinessView::sync_getActivateJRSubscriptionSQL() {
    return syncQuiet([&] { return getActivateJRSubscriptionSQL(); });
}
ZQSTRING BusinessView::sync_getRunJRSubscriptionSQL() {
    return syncQuiet([&] { return getRunJRSubscriptionSQL(); });
}
ZQSTRING BusinessView::sync_getRunJRSubscriptionCommand() {
    return syncQuiet([&] { return getRunJRSubscriptionCommand(); });
}
ZQSTRING BusinessView::sync_getRunJRSubscriptionPWFile() {
    return syncQuiet([&] { return getRunJRSubscriptionPWFile(); });
}
