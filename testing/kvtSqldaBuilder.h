// Test support: an input descriptor area built the way a requester's
// transport delivers it, each variable with its data, its 16-bit indicator
// and, for a variable-length one, its 32-bit length in the extended entry
// numbered (variables used + its number).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sqlda.h"

namespace zqtest {

class kvtSqldaBuilder {
public:
    explicit kvtSqldaBuilder(int variables) : count_(variables), data_(size_t(variables)), indicators_(size_t(variables), 0) {
        memory_.assign((SQLDA_SIZE(variables) + 7) / 8, 0);
        da_ = reinterpret_cast<sqlda*>(memory_.data());
        std::memcpy(da_->sqldaid, SQLDA_EYECATCHER, 8);
        da_->sqldabc = int32_t(SQLDA_SIZE(variables));
        da_->sqln = da_->sqld = int16_t(variables);
    }
    kvtSqldaBuilder& bytes(int i, std::vector<uint8_t> b, bool longLength = false) {
        data_[size_t(i)] = std::move(b);
        sqlvar& v = da_->sqlvar[i].var;
        v.sqllen = uint16_t(data_[size_t(i)].size());
        v.sqldata = data_[size_t(i)].empty() ? nullptr : data_[size_t(i)].data();
        v.sqlind = &indicators_[size_t(i)];
        if (longLength) sqlda_extension(da_, i)->maxLength = uint32_t(data_[size_t(i)].size());
        return *this;
    }
    kvtSqldaBuilder& word(int i, uint32_t value) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &value, 4);
        return bytes(i, b);
    }
    kvtSqldaBuilder& text(int i, const std::string& s) {
        std::vector<uint8_t> b(s.begin(), s.end());
        b.push_back(0);
        return bytes(i, b);
    }
    kvtSqldaBuilder& null(int i) {
        bytes(i, {});
        indicators_[size_t(i)] = -1;
        return *this;
    }
    sqlda* area() { return da_; }
    std::vector<uint8_t>& data(int i) { return data_[size_t(i)]; }
    int16_t indicator(int i) const { return indicators_[size_t(i)]; }

private:
    int count_;
    std::vector<uint64_t> memory_;
    std::vector<std::vector<uint8_t>> data_;
    std::vector<int16_t> indicators_;
    sqlda* da_ = nullptr;
};

}  // namespace zqtest
