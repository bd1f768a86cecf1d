// The DCS directory calls: catalogue, uncatalogue and the process's scan.
#include <cstring>
#include <mutex>

#include "directories.h"
#include "recordtext.h"
#include "kvtexport.h"
#include "sqle.h"

namespace kvt::app {

namespace {

// The process's one DCS scan: the entries taken at its open, and the next.
struct DcsScan {
    std::mutex mutex;
    bool open = false;
    std::vector<inst::DirEntry> entries;
    size_t next = 0;
};

DcsScan& dcsScan() {
    static DcsScan scan;
    return scan;
}

// The record's text fields, by directory field.
struct DcsField {
    const char* field;
    size_t offset;
    size_t width;
};
const DcsField kDcsFields[] = {
    {"comment", offsetof(sql_dir_entry, comment), sizeof(sql_dir_entry::comment)},
    {"targetDatabase", offsetof(sql_dir_entry, tdb), sizeof(sql_dir_entry::tdb)},
    {"ar", offsetof(sql_dir_entry, ar), sizeof(sql_dir_entry::ar)},
    {"parameters", offsetof(sql_dir_entry, parm), sizeof(sql_dir_entry::parm)},
};

Outcome dcsEntryOf(const sql_dir_entry* record, inst::DirEntry& entry) {
    if (!record || record->struct_id != SQLE_DCS_STRUCT_ID) return badParameter("struct_id");
    std::optional<std::string> local = fieldText(record->ldb, sizeof record->ldb);
    std::optional<std::string> name = local ? directoryName(local->c_str()) : std::nullopt;
    if (!name) return Outcome(SQLE_RC_INVALID_NAME, {local.value_or(std::string(record->ldb, sizeof record->ldb))});
    entry = inst::DirEntry{{"name", *name}, {"release", std::to_string(record->release)}};
    const auto* bytes = reinterpret_cast<const char*>(record);
    for (const DcsField& field : kDcsFields) {
        std::optional<std::string> text = fieldText(bytes + field.offset, field.width);
        if (!text) return badParameter(field.field);
        entry.set(field.field, *text);
    }
    return Outcome();
}

void fillDcsRecord(const inst::DirEntry& entry, sql_dir_entry& record) {
    std::memset(&record, 0, sizeof record);
    record.struct_id = SQLE_DCS_STRUCT_ID;
    const std::string release = entry.get("release");
    record.release = static_cast<uint16_t>(release.empty() ? 0 : std::stol(release));
    putTerminated(record.ldb, sizeof record.ldb, entry.get("name"));
    auto* bytes = reinterpret_cast<char*>(&record);
    // The fields keep their terminating zero: the widths of the store fit.
    for (const DcsField& field : kDcsFields) putTerminated(bytes + field.offset, field.width - 1, entry.get(field.field));
}

Outcome catalogDcs(const sql_dir_entry* record) {
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(layout)) return Outcome(rc);
    inst::DirEntry entry;
    if (Outcome outcome = dcsEntryOf(record, entry); outcome.failed()) return outcome;
    return addToDirectory(dcsDirectory(*layout), entry);
}

Outcome openDcsScan(int16_t* count) {
    if (!count) return badParameter("count");
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(layout)) return Outcome(rc);
    std::vector<inst::DirEntry> entries;
    if (Outcome outcome = readDirectory(dcsDirectory(*layout), entries); outcome.failed()) return outcome;
    DcsScan& scan = dcsScan();
    std::lock_guard<std::mutex> lock(scan.mutex);
    *count = static_cast<int16_t>(std::min<size_t>(entries.size(), INT16_MAX));
    scan.entries = std::move(entries);
    scan.next = 0;
    scan.open = true;
    return Outcome();
}

Outcome readDcsEntries(int16_t* count, sql_dir_entry* records) {
    if (!count || *count < 1) return badParameter("count");
    if (!records || records[0].struct_id != SQLE_DCS_STRUCT_ID) return badParameter("struct_id");
    DcsScan& scan = dcsScan();
    std::lock_guard<std::mutex> lock(scan.mutex);
    if (!scan.open) return Outcome(SQLE_RC_BAD_SCAN_HANDLE, {"0"});
    if (scan.next == scan.entries.size()) return Outcome(SQLE_RC_NO_MORE_ENTRIES);
    int16_t copied = 0;
    for (; copied < *count && scan.next < scan.entries.size(); ++copied)
        fillDcsRecord(scan.entries[scan.next++], records[copied]);
    *count = copied;
    return Outcome();
}

Outcome closeDcsScan() {
    DcsScan& scan = dcsScan();
    std::lock_guard<std::mutex> lock(scan.mutex);
    if (!scan.open) return Outcome(SQLE_RC_BAD_SCAN_HANDLE, {"0"});
    scan.open = false;
    scan.entries.clear();
    return Outcome();
}

}  // namespace

}  // namespace kvt::app

using kvt::app::Outcome;
using kvt::app::report;

extern "C" KVT_EXPORT int sqlegdad_api(struct sql_dir_entry* entry, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::catalogDcs(entry); });
}

extern "C" KVT_EXPORT int sqlegdel_api(const char* name, struct sqlca* ca) {
    return report(ca, [&] {
        std::optional<std::string> upper = kvt::app::directoryName(name);
        if (!upper) return Outcome(SQLE_RC_INVALID_NAME, {name ? name : ""});
        std::optional<kvt::inst::InstanceLayout> layout;
        if (int32_t rc = kvt::app::currentLayout(layout)) return Outcome(rc);
        return kvt::app::removeFromDirectory(kvt::app::dcsDirectory(*layout), *upper);
    });
}

extern "C" KVT_EXPORT int sqlegdsc_api(int16_t* count, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::openDcsScan(count); });
}

extern "C" KVT_EXPORT int sqlegdgt_api(int16_t* count, struct sql_dir_entry* entries, struct sqlca* ca) {
    return report(ca, [&] { return kvt::app::readDcsEntries(count, entries); });
}

extern "C" KVT_EXPORT int sqlegdcl_api(struct sqlca* ca) {
    return report(ca, [] { return kvt::app::closeDcsScan(); });
}
