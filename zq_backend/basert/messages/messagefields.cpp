#include "messagefields.h"

#include <cstring>

namespace {

// The 20 fields of a carried return code, in wire order, for the visitors
// that only look at it.
template <class Visitor>
void returnCodeFields(const ZQRC& r, Visitor& v) {
    v.text(r.GetMethodName());
    v.text(r.GetExecutableName());
    v.number(r.GetCode());
    v.number(r.GetSecondaryCode());
    v.number(r.GetWarning());
    v.number(static_cast<std::int32_t>(r.GetDomain()));
    v.text(r.GetSystemMessage());
    v.text(r.GetHostname());
    v.text(r.GetComment());
    for (int i = 0; i < ZQRC::kTokens; ++i) v.text(r.token(i));
    v.text(r.GetSQLState());
}

}  // namespace

void FieldSizer::rc(const ZQRC& r) { returnCodeFields(r, *this); }

void FieldWriter::rc(const ZQRC& r) { returnCodeFields(r, *this); }

void FieldReader::rc(ZQRC& r) {
    ZQSTRING method, executable, systemMessage, host, comment, sqlState;
    std::int32_t code = 0, secondary = 0, warning = 0, domain = 0;
    ZQSTRING tokens[ZQRC::kTokens];
    text(method);
    text(executable);
    number(code);
    number(secondary);
    number(warning);
    number(domain);
    text(systemMessage);
    text(host);
    text(comment);
    for (ZQSTRING& token : tokens) text(token);
    text(sqlState);
    if (!ok_) return;
    r.SetMethodName(method);
    r.SetExecutableName(executable);
    r.SetCode(code);
    r.SetSecondaryCode(secondary);
    r.SetWarning(warning);
    // Any domain travels as it was sent; one without a name prints as "WhsInvDom".
    r.SetDomain(static_cast<ZQRC::domainType>(domain));
    r.SetSystemMessage(systemMessage);
    r.SetHostname(host);
    // An empty comment adds nothing: appending it would only grow the
    // comment of a reused message by a line end per message.
    if (!comment.empty()) r.AddComment(comment);
    r.SetZQMessage(tokens[0], tokens[1], tokens[2], tokens[3], tokens[4], tokens[5], tokens[6], tokens[7],
                   tokens[8], tokens[9]);
    r.SetSQLState(sqlState);
}

FieldReader FieldReader::masking(unsigned char* buffer, unsigned length, unsigned position) {
    FieldReader reader(buffer, length, position);
    reader.masked_ = buffer;
    return reader;
}

void FieldReader::readMasked(ZQSTRING& t, ZQSTRING (*mask)(const ZQSTRING&)) {
    const unsigned start = position_;
    readText(t);
    if (!ok_ || !masked_) return;
    // Every unit the field holds, also those behind a zero unit, which the
    // text read ends at.
    const unsigned from = start + kFieldHeaderBytes;
    std::u16string units((position_ - from) / 2, u'\0');
    std::memcpy(units.data(), masked_ + from, units.size() * 2);
    const ZQSTRING hidden = mask(units);
    std::memcpy(masked_ + from, hidden.data(), hidden.size() * 2);
}
