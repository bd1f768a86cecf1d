// The fields of a message part, described once and walked by four visitors:
// FieldSizer (the bytes packing takes), FieldWriter (packs), FieldReader
// (unpacks, bounded by the bytes received) and FieldResetter (empties). A
// message part lists its fields in wire order in one function template,
//
//   template <class Self, class Visitor> static void fields(Self& m, Visitor& v);
//
// called with a const message for sizing and writing and a non-const one for
// reading and resetting, so that sizes, packing, unpacking and reset can never
// disagree about which fields a part has or in which order they travel.
//
// Visitor operations (field kinds as in wirefields.h):
//   text(t)               a text field
//   secret(t)             a text field holding a password
//   statement(t, name)    a text field holding an SQL statement; name is the
//                         field's name for a refusal
//   secretStatement(t, name)
//                         a statement (or an argument string) that may hold
//                         passwords in clear: refused whole when too long, as
//                         a statement is, and masked whole, as a secret is
//   number(n)             a number field; any 32-bit integer type
//   stamp(t)              a time-stamp field
//   stamp(sent, received) a time-stamp field packed from one member and
//                         unpacked into another
//   list(l)               a payload list (payloadlists.h)
//   resultSet(rows, n)    the sample rows; the reader is given n rows
//   rc(r)                 a carried return code as its 20 fields
//
// Secrets and statements are text fields on the wire, and
// every visitor sizes, writes, reads and resets them as such. They differ off
// the wire: a masking reader masks the secrets in what it reads (and the
// connect-string passwords of every text), so that traces can show a packed
// message (messagemasking.h), and a statement that a field cannot hold whole
// is refused rather than sent cut (FieldSizer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "RWTValSlist.h"
#include "TimeStamp.h"
#include "ZQRC.h"
#include "ZQResultSetData.h"
#include "ZQSTRING.h"
#include "masking.h"
#include "payloadlists.h"
#include "wirefields.h"

// The special text fields as plain ones, for the visitors to which they are
// no different.
template <class Visitor>
class TextFieldKinds {
public:
    template <class Text>
    void secret(Text& t) {
        self().text(t);
    }
    template <class Text>
    void statement(Text& t, const char*) {
        self().text(t);
    }
    template <class Text>
    void secretStatement(Text& t, const char* name) {
        self().statement(t, name);
    }

private:
    Visitor& self() { return static_cast<Visitor&>(*this); }
};

// Counts the bytes, and finds the first statement too long for its field.
class FieldSizer : public TextFieldKinds<FieldSizer> {
public:
    void text(const ZQSTRING& t) { bytes += textFieldSize(t); }
    void statement(const ZQSTRING& t, const char* name) {
        text(t);
        if (!fitsTextField(t) && !overlongStatement) {
            overlongStatement = name;
            overlongUnits = t.size();
        }
    }
    template <class N>
    void number(const N& n) {
        bytes += numberFieldSize(static_cast<std::int32_t>(n));
    }
    void stamp(const TimeStamp& t) { bytes += timeStampFieldSize(t); }
    void stamp(const TimeStamp& sent, const TimeStamp&) { stamp(sent); }
    template <class E>
    void list(const RWTValSlist<E>& l) {
        bytes += listOps<E>().size(l);
    }
    // Also notes a result set that the reader would refuse for its rows:
    // more than it may hold, or a row count it cannot be given.
    void resultSet(const RWTValSlist<ZQResultSetData>& rows, std::int32_t count) {
        bytes += CalculateResultSetSize(rows);
        if (!resultSetRowsAllowed(static_cast<long long>(rows.entries())) || !resultSetRowsAllowed(count))
            refusedResultSet = true;
    }
    void rc(const ZQRC& r);

    unsigned long bytes = 0;
    bool refusedResultSet = false;
    // The name of the first statement field over kMaxFieldUnits and its
    // length in units; null when every statement fits.
    const char* overlongStatement = nullptr;
    std::size_t overlongUnits = 0;
};

class FieldWriter : public TextFieldKinds<FieldWriter> {
public:
    FieldWriter(unsigned char* buffer, unsigned position) : buffer_(buffer), position_(position) {}
    unsigned position() const { return position_; }

    void text(const ZQSTRING& t) { putTextField(buffer_, &position_, t); }
    template <class N>
    void number(const N& n) {
        putNumberField(buffer_, &position_, static_cast<std::int32_t>(n));
    }
    void stamp(const TimeStamp& t) { putTimeStampField(buffer_, &position_, t); }
    void stamp(const TimeStamp& sent, const TimeStamp&) { stamp(sent); }
    template <class E>
    void list(const RWTValSlist<E>& l) {
        listOps<E>().write(l, buffer_, &position_);
    }
    void resultSet(const RWTValSlist<ZQResultSetData>& rows, std::int32_t) {
        CopyResultSetToBuffer(rows, buffer_, &position_);
    }
    void rc(const ZQRC& r);

private:
    unsigned char* buffer_;
    unsigned position_;
};

// Reads nothing at or beyond length. After the first field that does not fit
// (or a list the list reader refuses) it reads no further and ok() is false;
// the fields read before it keep their new values.
class FieldReader : public TextFieldKinds<FieldReader> {
public:
    FieldReader(const unsigned char* buffer, unsigned length, unsigned position)
        : buffer_(buffer), length_(length), position_(position) {}
    // A reader that also masks, in the buffer, every unit of each secret
    // field it reads (maskText) and the passwords of connect strings in every
    // other text field (maskConnectString), keeping the field's length: any
    // text, a return code's comment, a statement or a command, may quote a
    // connect string.
    static FieldReader masking(unsigned char* buffer, unsigned length, unsigned position);
    bool ok() const { return ok_; }
    unsigned position() const { return position_; }

    void text(ZQSTRING& t) { readMasked(t, maskConnectString); }
    void secret(ZQSTRING& t) { readMasked(t, maskText); }
    void secretStatement(ZQSTRING& t, const char*) { secret(t); }
    template <class N>
    void number(N& n) {
        std::int32_t value = 0;
        ok_ = ok_ && getNumberField(buffer_, length_, &position_, value);
        if (ok_) n = static_cast<N>(value);  // unsigned fields take back the same 32 bits
    }
    void stamp(TimeStamp& t) { ok_ = ok_ && getTimeStampField(buffer_, length_, &position_, t); }
    void stamp(const TimeStamp&, TimeStamp& received) { stamp(received); }
    template <class E>
    void list(RWTValSlist<E>& l) {
        ok_ = ok_ && listOps<E>().read(l, buffer_, length_, &position_);
    }
    void resultSet(RWTValSlist<ZQResultSetData>& rows, std::int32_t count) {
        ok_ = ok_ && GetResultSetFromBuffer(rows, buffer_, length_, &position_, count);
    }
    // The carried code's comment is appended to the one the message holds.
    void rc(ZQRC& r);

private:
    void readText(ZQSTRING& t) { ok_ = ok_ && GetStringDataFromBuffer(buffer_, length_, &position_, t); }
    // Reads a text field, then replaces its units in the buffer by their mask
    // when this reader masks.
    void readMasked(ZQSTRING& t, ZQSTRING (*mask)(const ZQSTRING&));

    const unsigned char* buffer_;
    unsigned length_;
    unsigned position_;
    bool ok_ = true;
    unsigned char* masked_ = nullptr;  // the buffer, when this reader masks
};

// Texts empty, numbers 0, lists empty; time stamps keep their value.
class FieldResetter : public TextFieldKinds<FieldResetter> {
public:
    void text(ZQSTRING& t) { t.clear(); }
    template <class N>
    void number(N& n) {
        n = 0;
    }
    void stamp(const TimeStamp&) {}
    void stamp(const TimeStamp&, const TimeStamp&) {}
    template <class E>
    void list(RWTValSlist<E>& l) {
        l.clear();
    }
};
