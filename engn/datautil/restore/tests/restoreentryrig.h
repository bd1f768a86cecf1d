// The rig of the restore entry tests: a database of SMS and DMS table
// spaces, backups through the backup agent, restores through the request
// block (a node's UTILITY frame) and a requester's descriptor area, the
// object and container files compared.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "kvtSqldaBuilder.h"
#include "readerrig.h"
#include "restoreentry.h"
#include "restorerun.h"
#include "sqlu.h"
#include "sqludaut.h"
#include "sqlubrun.h"

namespace restoretest {

namespace fs = std::filesystem;
using zqtest::KvtTriplet;

inline constexpr const char* kDatabase =
    "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
    "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1a' 160, FILE 'dms1b' 160);\n"
    "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n"
    "CREATE INDEX APP.TA ON APP.T (A);\n"
    "CREATE TABLE APP.D (A INTEGER NOT NULL, B VARCHAR(200)) IN DMS1;\n";

inline std::vector<uint8_t> word(uint32_t v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}
inline std::vector<uint8_t> text(const std::string& s) {
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    return b;
}
inline std::vector<uint8_t> localEntries(const std::vector<std::string>& folders) {
    std::vector<uint8_t> b(folders.size() * sizeof(sqlu_media_entry));
    for (size_t i = 0; i < folders.size(); ++i)
        std::memcpy(b.data() + i * sizeof(sqlu_media_entry) + 4, folders[i].data(), folders[i].size());
    return b;
}

// The triplets of a full restore request (1 to 33; index k - 1 is triplet k).
struct RestoreRequest {
    std::vector<KvtTriplet> t = std::vector<KvtTriplet>(33, KvtTriplet{SQLE_KVTRA_TEXT_IN, {}});
    RestoreRequest(uint32_t action, const std::string& timestamp, const std::vector<std::string>& folders) {
        set(1, SQLE_KVTRA_U32_IN, word(3));
        set(4, SQLE_KVTRA_TEXT_IN, text("SAMPLE"));
        set(7, SQLE_KVTRA_U32_IN, word(action));
        set(8, SQLE_KVTRA_TEXT_IN, text("SAMPLE"));
        set(10, SQLE_KVTRA_U32_IN, word(16));
        set(11, SQLE_KVTRA_U32_IN, word(4));
        set(12, SQLE_KVTRA_U32_IN, word(0));
        set(13, SQLE_KVTRA_TEXT_IN, text(timestamp));
        set(14, SQLE_KVTRA_OUTPUT | 1, std::vector<uint8_t>(33));
        set(15, SQLE_KVTRA_U32_INOUT, word(0));
        const char type = 'L';
        set(19, SQLE_KVTRA_INPUT, {uint8_t(type)});
        set(20, SQLE_KVTRA_U32_IN, word(uint32_t(folders.size())));
        set(21, SQLE_KVTRA_INPUT, localEntries(folders));
        set(23, SQLE_KVTRA_U32_OUT, word(0));
        set(25, SQLE_KVTRA_TEXT_IN, text("SAMPLE"));
        set(26, SQLE_KVTRA_U32_IN, word(uint32_t(folders.size())));
        set(28, SQLE_KVTRA_U32_IN, word(0));
        set(32, SQLE_KVTRA_U32_IN, word(0));
    }
    void set(uint32_t k, uint32_t kind, std::vector<uint8_t> bytes) { t[k - 1] = {kind, std::move(bytes)}; }
    int32_t status() const {
        int32_t s = 0;
        std::memcpy(&s, t[22].bytes.data(), 4);
        return s;
    }
};

class RestoreRig : public readtest::Database {
protected:
    using Files = std::map<std::string, std::vector<uint8_t>>;
    void SetUp() override {
        Database::SetUp();
        ddl(kDatabase);
        rows("APP.T", 300);
        rows("APP.D", 200);
    }
    Files manifest() {
        Files all;
        for (const auto& e : fs::recursive_directory_iterator(folder_ + "/sms1"))
            if (e.is_regular_file() && fs::file_size(e.path()) > 0 && e.path().extension() != ".lck")
                all["sms1/" + e.path().filename().string()] = readtest::fileBytes(e.path().string());
        for (const char* c : {"dms1a", "dms1b"}) all[c] = readtest::fileBytes(folder_ + "/" + c);
        return all;
    }
    void freshDatabase() {
        harness_.reset();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ASSERT_EQ(kvtCatalogCreateDatabase(folder_.c_str(), "KVTOWNER"), 0);
        ASSERT_EQ(kvt::inst::writeDefaultConfig(install_->layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database), 0);
        configure(kLogRetain, 1);
        configure(kTrackMod, 1);
        open();
    }
    std::vector<std::string> folders(const std::string& root, int sessions) {
        std::vector<std::string> out;
        for (int i = 0; i < sessions; ++i) {
            out.push_back(root + "/target" + std::to_string(i));
            fs::create_directories(out.back());
        }
        return out;
    }
    // A backup of the database into the folders (`incremental` 0x10 or 0x30):
    // its time stamp.
    std::string backUp(const std::vector<std::string>& to, uint32_t incremental = 0) {
        std::vector<sqlu_media_entry> local(to.size());
        for (size_t i = 0; i < to.size(); ++i)
            std::snprintf(local[i].media_entry, sizeof local[i].media_entry, "%s", to[i].c_str());
        sqlu_media_list media{'L', int32_t(to.size()), {}};
        media.target.media = local.data();
        SQLU_BAPP_CB r;
        std::memcpy(r.eyecatcher, "SQLUBACB", 8);
        std::snprintf(r.dbAlias, sizeof r.dbAlias, "SAMPLE");
        std::snprintf(r.name, sizeof r.name, "SAMPLE");  // the image's alias, as the route-in's backup names it
        r.bufferPages = 16;
        r.bufferCount = uint32_t(4 * to.size());
        r.incremental = incremental;
        char timestamp[15] = {}, agentId[33] = {};
        uint32_t size = 0;
        int32_t status = 0;
        sqlca ca{};
        harness_->run([&](sqle_agent_privatecb*) {
            (void)sqlubcka(0, timestamp, agentId, int32_t(to.size()), &size, &status, &r, nullptr, &media, 1, &ca);
        });
        EXPECT_EQ(status, 1) << ca.sqlcode << " " << diagLog();
        return timestamp;
    }
    // The route-in as a node's hook table holds it (the harness's end drops the table).
    void hooks() {
        hooks_.sqludrsa_route_in = reinterpret_cast<void*>(sqludrsa_route_in);
        kvtDatautilRegister(&hooks_);
    }
    // Through the request block; a waiting restore is told to go on.
    // `type` is the request's type word (0x110: an automatic incremental
    // restore of the database); `answers` bounds the continues.
    int32_t restoreByRequest(const std::string& timestamp, const std::vector<std::string>& from, sqlca* ca,
                             uint32_t type = 0, int answers = 8, uint32_t firstAction = SQLUD_ACTION_NOPROMPT,
                             int* continues = nullptr) {
        hooks();
        RestoreRequest q(firstAction, timestamp, from);
        q.set(12, SQLE_KVTRA_U32_IN, word(type));
        *ca = harness_->utility(SQLE_REQUEST_RESTORE, q.t);
        int32_t status = q.status();
        for (int i = 0; status == SQLUD_STATE_WAITING && i < answers; ++i) {
            RestoreRequest next(SQLUD_ACTION_CONTINUE, timestamp, from);
            next.set(12, SQLE_KVTRA_U32_IN, word(type));
            *ca = harness_->utility(SQLE_REQUEST_RESTORE, next.t);
            status = next.status();
            if (continues) ++*continues;
        }
        return status;
    }
    zqtest::kvtSqldaBuilder descriptor(uint32_t action, const std::string& timestamp,
                                       const std::vector<std::string>& from) {
        zqtest::kvtSqldaBuilder b(23);
        b.word(0, action).word(1, 0).bytes(2, std::vector<uint8_t>(33)).word(3, 0).text(4, timestamp);
        b.text(5, "SAMPLE").text(6, "SAMPLE").text(7, "SAMPLE").word(8, 0).word(9, 16).word(10, 4);
        b.word(11, uint32_t(from.size()));
        for (int i : {12, 13, 14, 15, 16, 20, 21, 22}) b.null(i);
        b.bytes(17, {uint8_t('L')}).word(18, uint32_t(from.size())).bytes(19, localEntries(from));
        return b;
    }
    int32_t restoreByDescriptor(const std::string& timestamp, const std::vector<std::string>& from, sqlca* ca) {
        int32_t status = 0;
        for (uint32_t action : {uint32_t(SQLUD_ACTION_NOPROMPT), uint32_t(SQLUD_ACTION_CONTINUE)}) {
            zqtest::kvtSqldaBuilder b = descriptor(action, timestamp, from);
            harness_->run([&](sqle_agent_privatecb*) { (void)sqludrsa_route_in_DA(b.area(), nullptr, ca); });
            std::memcpy(&status, b.data(1).data(), 4);
            if (status != SQLUD_STATE_WAITING) break;
        }
        return status;
    }
    KVT_DATAUTIL_HOOKS hooks_{};
};

}  // namespace restoretest
