/*
 * Reads one body with the reader that the first byte picks, writes the decoded message out again
 * and compares the result with the input. The three helpers take the same path: a refused body
 * returns early with accepted false and an empty failure, while an accepted one has to come back
 * byte for byte. A refusal is therefore an ordinary answer, not a broken property.
 */
#include "odbcframescheck.h"

#include <type_traits>
#include <vector>

#include "sqlframes.h"

namespace {

namespace sf = kvt::sqlframe;

// Message selects the overloads of sf::read and sf::write, so a type added to the switch below
// needs both.
template <typename Message>
OdbcFramesCheck roundTrip(const std::uint8_t* data, std::size_t size) {
    OdbcFramesCheck r;
    Message m;
    if (!sf::read(data, size, m)) return r;
    r.accepted = true;
    std::vector<std::uint8_t> again;
    sf::write(m, again);
    // The whole input is compared, so a reader that ignored trailing bytes would lose them in the
    // copy and be reported.
    if (again != std::vector<std::uint8_t>(data, data + size)) r.failure = "a body written again differs from its bytes";
    // Discarded at compile time for the other types, which need no rows or columns members.
    if constexpr (std::is_same_v<Message, sf::FetchAnswer>)
        for (const auto& row : m.rows)
            if (row.size() != m.columns) r.failure = "a row of another number of values than columns";
    return r;
}

OdbcFramesCheck endTran(const std::uint8_t* data, std::size_t size) {
    OdbcFramesCheck r;
    uint16_t action = 0;
    if (!sf::readEndTran(data, size, action)) return r;
    r.accepted = true;
    std::vector<std::uint8_t> again;
    sf::writeEndTran(action, again);
    if (again != std::vector<std::uint8_t>(data, data + size)) r.failure = "an ENDTRAN written again differs";
    return r;
}

OdbcFramesCheck sqlcaOnly(const std::uint8_t* data, std::size_t size) {
    OdbcFramesCheck r;
    sqlca ca;
    if (!sf::readSqlca(data, size, ca)) return r;
    r.accepted = true;
    std::vector<std::uint8_t> again;
    sf::writeSqlca(ca, again);
    if (again != std::vector<std::uint8_t>(data, data + size)) r.failure = "an sqlca written again differs";
    return r;
}

}  // namespace

OdbcFramesCheck checkOdbcFramesInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const std::uint8_t* body = data + 1;
    const std::size_t length = size - 1;
    // A first byte of 15 gives 15 % 13 = 2, the fetch answer; remainder 12 reaches the default.
    // Changing the modulus gives saved inputs another reader.
    switch (data[0] % 13) {
    case 0: return roundTrip<sf::PrepareAnswer>(body, length);
    case 1: return roundTrip<sf::ExecuteAnswer>(body, length);
    case 2: return roundTrip<sf::FetchAnswer>(body, length);
    case 3: return roundTrip<sf::GetDataAnswer>(body, length);
    case 4: return sqlcaOnly(body, length);
    case 5: return roundTrip<sf::PrepareRequest>(body, length);
    case 6: return roundTrip<sf::ExecuteRequest>(body, length);
    case 7: return roundTrip<sf::FetchRequest>(body, length);
    case 8: return roundTrip<sf::GetDataRequest>(body, length);
    case 9: return roundTrip<sf::PutDataRequest>(body, length);
    case 10: return roundTrip<sf::CloseRequest>(body, length);
    case 11: return endTran(body, length);
    default: return roundTrip<sf::CatalogRequest>(body, length);
    }
}
