// The IXF readers' tests past the front: a target table made here, the
// load's column flags and code pages, the column matching run over a front
// read from a kvtgen file, and the rows read with the plan it made.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "ixftestsupport.h"
#include "kvtnumbers.h"
#include "sqlz.h"
#include "sqluFileTMod.h"
#include "sqluint.h"

namespace ixftest {

struct Target {
    uint16_t type;
    int16_t length;               // bytes (graphic: 2 a character), or the DECIMAL precision and scale
    uint32_t flags = SQLU_COLUMN_NULLABLE;
    uint32_t singleByte = 1208;   // the target's code pages (0: binary)
    uint32_t doubleByte = 0;
    uint32_t lobMax = 0;
};

class Matched {
public:
    explicit Matched(std::vector<Target> targets) : targets_(std::move(targets)) {
        for (const Target& t : targets_) {
            columns_.push_back(SQLD_COLUMN{t.type, t.length, 0, 0});
            lobs_.push_back(SQLD_LOB_COLUMN{t.lobMax, 0, 0});
            flags.push_back(sqluColumnFlags{t.flags, t.singleByte, t.doubleByte});
            single_.push_back(t.singleByte);
            double_.push_back(t.doubleByte);
        }
        table.columnCount = uint16_t(targets_.size());
        table.columns = columns_.data();
        table.lobColumns = lobs_.data();
        f.feed.cb.columnFlags = flags.data();
        f.feed.cb.tableTCB = &table;
        f.feed.cb.tableColumnCount = uint16_t(targets_.size());
        f.feed.setTarget(1208, 1208, 1200);
        f.feed.options->rowWarnings = 1;  // the load's default: row warnings are written
        f.feed.codePages.inputCodePage = 1208;
        f.feed.codePages.inputSingleByte = 1208;
        values.assign(targets_.size(), sqlz_value{});
    }
    // Reads the front of `file` and matches; the matcher's result.
    int match(const std::string& file, size_t size = 65536, const sqluColumnSelection* selection = nullptr,
              int32_t report = 1) {
        const int rc = f.read(file, size);
        return rc < 0 ? rc : run(selection, report);
    }
    int run(const sqluColumnSelection* selection = nullptr, int32_t report = 1) {
        const int m = sqluiirb(&table, values.data(), selection, single_.data(), double_.data(), f.wa, nullptr,
                               nullptr, int32_t(values.size()), &f.feed.ca, report);
        if (m >= 0) snapshot();
        return m;
    }
    // The formatter's part after a row: values moved over their prefixes
    // are put back, as the formatter does once it converted the row.
    int row(int32_t skip = 0) {
        if (moved_) undoPrefixes();
        const int rc = sqluiirr(f.wa, skip, values.data(), int32_t(values.size()));
        moved_ = (rc == 0 || rc == 3125 || rc == 3511 || rc == 3133) && !skip;
        return rc;
    }
    bool isNull(size_t b) const { return (values[b].flags & SQLZ_VALUE_NULL) != 0; }
    std::string text(size_t b) const {
        return std::string(static_cast<const char*>(values[b].data), size_t(std::max<int16_t>(values[b].length, 0)));
    }

    Front f;
    SQLD_TCB table{};
    std::vector<sqluColumnFlags> flags;
    std::vector<sqlz_value> values;

private:
    // Every value, spare descriptor and header data address back where
    // the matcher put them.
    void undoPrefixes() {
        Uiiwa* wa = f.wa;
        for (size_t b = 0; b < values.size(); ++b) {
            values[b].data = home_[b];
            wa->lobDescriptor[b] = spare_[b];
            if (headerData_[b]) std::memcpy(static_cast<uint8_t*>(home_[b]) + 48, &headerData_[b], sizeof(void*));
        }
    }
    void snapshot() {
        Uiiwa* wa = f.wa;
        home_.resize(values.size());
        spare_.resize(values.size());
        headerData_.assign(values.size(), nullptr);
        for (size_t b = 0; b < values.size(); ++b) {
            home_[b] = values[b].data;
            spare_[b] = wa->lobDescriptor[b];
            if (wa->lobHeaded && wa->lobHeaded[b])
                std::memcpy(&headerData_[b], static_cast<uint8_t*>(home_[b]) + 48, sizeof(void*));
        }
    }
    std::vector<void*> home_, spare_, headerData_;
    std::vector<Target> targets_;
    std::vector<SQLD_COLUMN> columns_;
    std::vector<SQLD_LOB_COLUMN> lobs_;
    std::vector<uint32_t> single_, double_;
    bool moved_ = false;
};

}  // namespace ixftest
