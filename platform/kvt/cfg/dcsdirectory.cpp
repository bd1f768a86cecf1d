// The DCS directory of the current instance.
#include "cfgcalls.h"
#include "instancedirectories.h"
#include "kvtexport.h"
#include "recordfields.h"

namespace kvt::cfg {

namespace {

const RecordField kDcsFields[] = {
    CFG_RECORD_FIELD(cfgDCS, release, "release", U16),
    CFG_RECORD_FIELD(cfgDCS, comment, "comment", Text),
    CFG_RECORD_FIELD(cfgDCS, name, "name", Text),
    CFG_RECORD_FIELD(cfgDCS, tdb, "targetDatabase", Text),
    CFG_RECORD_FIELD(cfgDCS, ar, "ar", Text),
    CFG_RECORD_FIELD(cfgDCS, parm, "parameters", Text),
};

void fillDcs(const inst::DirEntry& entry, cfgDCS& dcs) { takeFields(kDcsFields, entry, &dcs); }

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

extern "C" KVT_EXPORT int cfgReadDcsDirectory(cfgList<cfgDCS>** list, sqlca* ca) {
    return guarded(ca, [&] { return readCurrent(ca, &dcsDirectory, list, &fillDcs); });
}

extern "C" KVT_EXPORT int cfgResetDcsDirectory(sqlca* ca) {
    return guarded(ca, [&] {
        return resetCurrent(ca, &dcsDirectory, [](const kvt::inst::DirEntry&) { return false; });
    });
}

KVT_EXPORT int cfgDCS::catalog(sqlca* ca) const {
    return guarded(ca, [&] {
        kvt::inst::DirEntry entry;
        putFields(kDcsFields, this, entry);
        return catalogEntry(ca, &dcsDirectory, entry);
    });
}

KVT_EXPORT int cfgDCS::uncatalog(sqlca* ca) const {
    return guarded(ca, [&] { return uncatalogName(ca, &dcsDirectory, name); });
}
