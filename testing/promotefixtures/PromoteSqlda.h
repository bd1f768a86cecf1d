// Test support: the parameter area of a promote call as the database
// server builds it (the procedure host's layout): texts as a 16-bit length
// and their bytes, integers, large objects with their extensions at entry
// count + k, the member index, the step code and the result, each with its
// indicator; and what the call wrote back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sqlda.h"

namespace satpromotetest {

class PromoteSqlda {
public:
    // `count` entries in use; every parameter null until it is given.
    explicit PromoteSqlda(int count = 25);
    PromoteSqlda(const PromoteSqlda&) = delete;
    PromoteSqlda& operator=(const PromoteSqlda&) = delete;

    // The usual outputs: scripts of 100000, 1000, 1000 and 1000 bytes, the
    // member index, an 8-byte step code and the result.
    PromoteSqlda& withOutputs(uint32_t script1 = 100000, uint32_t others = 1000);
    PromoteSqlda& text(int n, const std::string& value, uint16_t room = 0);
    PromoteSqlda& integer(int n, int32_t value);
    PromoteSqlda& null(int n);
    PromoteSqlda& lob(int n, uint32_t capacity);
    PromoteSqlda& room(int n, uint16_t size);   // a text output
    PromoteSqlda& fixed(int n, uint16_t size);  // a fixed-length output
    // A text whose 16-bit length says more than its room holds.
    PromoteSqlda& overlong(int n, uint16_t said, uint16_t room);

    sqlda* da() { return reinterpret_cast<sqlda*>(m_area.data()); }
    int16_t indicator(int n) const { return m_params.at(n).indicator; }
    // A script parameter's returned length and bytes.
    uint32_t lobLength(int n) const { return m_params.at(n).actualLength; }
    std::string lobText(int n) const;
    const std::vector<char>& data(int n) const { return m_params.at(n).data; }
    std::string stepCode() const;       // parameter 24 up to its first zero
    int32_t result() const;             // parameter 25
    std::string memberIndex() const;    // parameter 23

private:
    struct Param {
        std::vector<char> data;
        int16_t indicator = -1;
        uint32_t actualLength = 0;
    };
    Param& param(int n, uint16_t type, uint16_t length);

    int m_count;
    std::vector<unsigned char> m_area;
    std::map<int, Param> m_params;
};

}  // namespace satpromotetest
