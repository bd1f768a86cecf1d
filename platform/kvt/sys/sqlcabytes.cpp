// The sqlca's 136 bytes as files and channels carry it: field by field,
// little-endian, whatever the machine's own layout.
#include <cstring>

#include "kvtchannel.h"
#include "kvtexport.h"

namespace {

// A cursor over the caller's buffer, moved on by the bytes each call puts down. It knows no end,
// so the caller must provide room for the whole record: 8+4+4+2+70+8+24+11+5 = 136 bytes.
class Writer {
public:
    explicit Writer(unsigned char* at) : m_at(at) {}
    void text(const char* from, size_t size) {
        std::memcpy(m_at, from, size);
        m_at += size;
    }
    void number(uint32_t value, int size) {
        // Shifting takes the low byte first on any machine: 0x01020304 in 4 bytes becomes 04 03 02
        // 01.
        for (int i = 0; i < size; ++i) *m_at++ = static_cast<unsigned char>(value >> (8 * i));
    }

private:
    unsigned char* m_at;
};

class Reader {
public:
    explicit Reader(const unsigned char* at) : m_at(at) {}
    void text(char* to, size_t size) {
        std::memcpy(to, m_at, size);
        m_at += size;
    }
    uint32_t number(int size) {
        uint32_t value = 0;
        // The cast comes before the shift: as a plain int, a byte of 0x80 or more moved up by 24
        // would reach the sign bit.
        for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(*m_at++) << (8 * i);
        return value;
    }

private:
    const unsigned char* m_at;
};

}  // namespace

extern "C" KVT_EXPORT void kvtSqlcaToBytes(const struct sqlca* ca, unsigned char* bytes) {
    Writer w(bytes);
    w.text(ca->sqlcaid, sizeof ca->sqlcaid);
    w.number(static_cast<uint32_t>(ca->sqlcabc), 4);
    w.number(static_cast<uint32_t>(ca->sqlcode), 4);
    w.number(static_cast<uint16_t>(ca->sqlerrml), 2);
    w.text(ca->sqlerrmc, sizeof ca->sqlerrmc);
    w.text(ca->sqlerrp, sizeof ca->sqlerrp);
    for (int32_t d : ca->sqlerrd) w.number(static_cast<uint32_t>(d), 4);
    w.text(ca->sqlwarn, sizeof ca->sqlwarn);
    w.text(ca->sqlstate, sizeof ca->sqlstate);
}

// Takes the fields in the order kvtSqlcaToBytes lays them down, since nothing in the bytes names
// them. No length is passed, so the caller must have checked it.
extern "C" KVT_EXPORT void kvtSqlcaFromBytes(const unsigned char* bytes, struct sqlca* ca) {
    Reader r(bytes);
    r.text(ca->sqlcaid, sizeof ca->sqlcaid);
    ca->sqlcabc = static_cast<int32_t>(r.number(4));
    ca->sqlcode = static_cast<int32_t>(r.number(4));
    ca->sqlerrml = static_cast<int16_t>(r.number(2));
    r.text(ca->sqlerrmc, sizeof ca->sqlerrmc);
    r.text(ca->sqlerrp, sizeof ca->sqlerrp);
    for (int32_t& d : ca->sqlerrd) d = static_cast<int32_t>(r.number(4));
    r.text(ca->sqlwarn, sizeof ca->sqlwarn);
    r.text(ca->sqlstate, sizeof ca->sqlstate);
}
