// The DSS chains that the client layer and the DRDA peer exchange: the
// framing the TCP/IP driver's receive mode 144 follows (a DSS is a 2-byte
// big-endian length counting itself, with bit 0x8000 continuing it in a
// further segment of its own length; the magic byte 0xD0; a format byte
// whose bit 0x40 chains another DSS after it; a 2-byte correlation id) and,
// inside a DSS, objects of a 2-byte length (counting itself and the code
// point; 0xFFFF: a 4-byte length follows) and a 2-byte code point. Only the
// framing and the two reply code points 0x2205 and 0x2219 are the
// protocol's; the other code points and the objects' contents are this
// system's own minimal ones. Reading is bounded: at most 1 MiB a chain, and
// nothing is read past the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::drda {

// Requests.
inline constexpr uint16_t kExcsat = 0x1041;     // exchange of server attributes
inline constexpr uint16_t kSecchk = 0x106E;     // security check: user, password
inline constexpr uint16_t kAccrdb = 0x2001;     // access to a database: its alias
inline constexpr uint16_t kOpnqry = 0x200C;     // open a query: the statement text
inline constexpr uint16_t kExcsqlstt = 0x200A;  // execute a statement
inline constexpr uint16_t kRdbcmm = 0x200E;     // commit
inline constexpr uint16_t kRdbrllbck = 0x200F;  // rollback
inline constexpr uint16_t kIntrdbrqs = 0x2003;  // interrupt the running request
// Replies.
inline constexpr uint16_t kExcsatrd = 0x1443;   // the server's attributes
inline constexpr uint16_t kSecchkrm = 0x1219;   // the security check's outcome (an SQLCARD follows)
inline constexpr uint16_t kAccrdbrm = 0x2201;   // the access's outcome (an SQLCARD follows)
inline constexpr uint16_t kOpnqryrm = 0x2205;   // a query opened
inline constexpr uint16_t kRslsetrm = 0x2219;   // a statement returned result sets
inline constexpr uint16_t kEnduowrm = 0x220C;   // the unit of work ended
inline constexpr uint16_t kCmdnsprm = 0x1250;   // a request the server does not know
inline constexpr uint16_t kSyntaxrm = 0x124C;   // a request that does not hold what it announces
inline constexpr uint16_t kQrydta = 0x241B;     // rows
inline constexpr uint16_t kSqlcard = 0x2408;    // an SQL code, SQLSTATE and tokens

// DSS kinds (the format byte's low bits).
inline constexpr uint8_t kRequest = 1, kReply = 2;

inline constexpr std::size_t kMaxChain = 1u << 20;

struct DdmObject {
    uint16_t codePoint = 0;
    std::string data;
};

// A chain of one DSS per object, all but the last chained.
std::string buildChain(uint8_t kind, uint16_t correlation, const std::vector<DdmObject>& objects);

enum class Parse { Ok, Incomplete, Malformed };
// Reads the chain at the start of `bytes`: its objects in order and the
// bytes it took. Incomplete: the bytes end inside it; Malformed: a length
// shorter than its header, a wrong magic byte, an object longer than its
// DSS, or a chain above kMaxChain.
Parse parseChain(std::string_view bytes, std::vector<DdmObject>& objects, std::size_t* used);

// Fields of an object's data: big-endian numbers and texts of a 4-byte length.
void putU16(std::string& out, uint16_t value);
void putI32(std::string& out, int32_t value);
void putText(std::string& out, std::string_view text);
bool getU16(std::string_view& in, uint16_t& value);
bool getI32(std::string_view& in, int32_t& value);
bool getText(std::string_view& in, std::string& text, std::size_t limit = kMaxChain);

// The SQLCARD: the SQL code, a 5-character SQLSTATE and the tokens (0xFF
// between them, as the sqlca holds them).
std::string sqlcard(int32_t sqlcode, std::string_view sqlstate, std::string_view tokens = {});
bool readSqlcard(std::string_view data, int32_t& sqlcode, std::string& sqlstate, std::string& tokens);

// The data of EXCSATRD that the peer answers: the product id "SQL08015",
// server strings 1 to 4, nine levels, the flags word, three code pages
// (1208, 1208, 1200) and the server flag.
std::string serverAttributes();

// Rows of QRYDTA: the column count, then each value as a text (a length
// of 0xFFFFFFFF: null).
inline constexpr uint32_t kNullValue = 0xFFFFFFFFu;

}  // namespace kvt::drda
