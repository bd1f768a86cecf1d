#include "defaultconfiguration.h"

#include "ZQConfiguration.h"
#include "configurationrows.h"
#include "enumTable.h"

ZQRC storeDefaultConfiguration(const ZQSTRING& database, const ZQSTRING& prefix,
                               const ZQSTRING& userId, const ZQSTRING& password, int noLogin) {
    if (ZQRC rc = ZQConfiguration::initRegi(database, prefix, userId, password, 0, noLogin); rc != 0)
        return rc;
    const ConfigurationDefaults defaults = ConfigurationDefaults::local(enumTable::NLSLoadResString);
    // A row that cannot be set keeps what memory holds; the store tells the rest.
    for (const ConfigurationRow& row : defaultConfigurationRows()) (void)setDefaultRow(row, defaults);
    return ZQConfiguration::getInstance()->store();
}
