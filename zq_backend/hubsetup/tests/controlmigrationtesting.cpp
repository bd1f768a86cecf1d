/*
 * Runs the control-database migration inside the test process while making it look like a fresh
 * one. The constructor points the registry at a scratch folder that holds an install path, and the
 * destructor puts the caller's setting back. runMigration closes the connection and clears the
 * cached configuration and objects, migrates, and then calls reopen, so that later reads come from
 * the database. The helpers that store rows commit them themselves.
 */
#include "controlmigrationtesting.h"

#include <cstdlib>

#include "FindObject.h"
#include "RegistryKey.h"
#include "ZQConfiguration.h"
#include "controlmigration.h"
#include "defaultobjects.h"
#include "passwordcipher.h"

namespace cmtest {

MigrationFixture::MigrationFixture() {
    if (const char* root = std::getenv("ZQ_REGISTRY_ROOT")) {
        hadRegistry_ = true;
        // Copied, because the setenv below may invalidate the pointer that getenv returned; the
        // flag keeps an unset variable apart from an empty one.
        registryBefore_ = root;
    }
    setenv("ZQ_REGISTRY_ROOT", registry_.path().c_str(), 1);
    zqwin::RegistryKey key;
    EXPECT_EQ(key.create(u"SOFTWARE\\JQZ\\KVT\\Tarnel\\CurrentVersion"), 0);
    // The value is stored as UTF-16 little-endian with its closing null, which the explicit u'\0'
    // adds.
    const std::string path = littleEndianBytes(std::u16string(u"/opt/tarnel") + u'\0');
    EXPECT_EQ(key.setValue(u"Install Path", zqwin::RegType::String, path.data(), path.size()), 0);
}

MigrationFixture::~MigrationFixture() {
    if (hadRegistry_)
        setenv("ZQ_REGISTRY_ROOT", registryBefore_.c_str(), 1);
    else
        unsetenv("ZQ_REGISTRY_ROOT");
}

ZQRC MigrationFixture::runMigration(const char* mode) {
    const zqtest::ControlDatabase& d = db.database();
    // As a new process: no connection, no rows in memory.
    (void)db.connection().commit();
    (void)db.connection().disconnect();
    ZQConfiguration::resetForTests();
    FindObject::resetForTests();
    // The result is kept until after reopen, so a failed migration still leaves the fixture with a
    // connection for its checks.
    const ZQRC rc = migrateControlDatabase(d.dataSource(), d.prefix(), d.userId(), d.password(), mode);
    reopen();
    return rc;
}

void MigrationFixture::reopen() {
    const zqtest::ControlDatabase& d = db.database();
    // A failed migration leaves the connection open, its work rolled back.
    if (db.connection().state() >= ZQOdbcConnect::Connected) (void)db.connection().disconnect();
    ZQConfiguration::resetForTests();
    FindObject::resetForTests();
    const ZQRC rc = ZQConfiguration::init(d.dataSource(), d.prefix(), d.userId(), d.password(), 1);
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
}

void MigrationFixture::storeText(const char* name, const std::string& value) {
    db.setText(name, ZQSTRING(value));
    const ZQRC rc = ZQConfiguration::getInstance()->writeVariable(COMP_QMD, name);
    ASSERT_EQ(rc, 0) << name << progtest::everything(rc);
    ASSERT_EQ(db.connection().commit(), 0);
}

std::string MigrationFixture::storedText(const char* name) {
    return value("SELECT value_char FROM " + t("configuration") + " WHERE component = 'QMD' AND name = " + r6test::q(name));
}

void MigrationFixture::recordEngine() {
    ZQRC rc;
    // Taken from the connection, not from constants, because type and version depend on the engine
    // that the test runs on.
    const std::string type = progtest::text(db.connection().getDBType(rc));
    const std::string version = progtest::text(db.connection().getDBVersion(rc));
    storeText("DBTYPE", type);
    storeText("DBVERSION", version);
}

Dump MigrationFixture::dump() {
    Dump all;
    for (const std::string& table : tables()) all[table] = older.rows(table.c_str());
    return all;
}

void MigrationFixture::defaultObjects() {
    const ZQRC rc = createObjects("warehouse", "Dw0#default", "not read", db.prefix());
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    ASSERT_EQ(db.connection().commit(), 0);
}

}  // namespace cmtest
