// ZQRC: the return value of nearly every operation. A failure is described
// where it happens (code, secondary code, domain, method, tokens, texts) and
// then travels unchanged by value. Code 0 is success; comparisons with an int
// look at the code alone. A result is never dropped unseen: the compiler
// warns where a returned ZQRC is ignored. The codes are described in
// zqcodes.def, and failure.h builds the records.
#pragma once

#include <cstdint>
#include <memory>

#include "ZQSTRING.h"

class ZQRCCopy;

class [[nodiscard]] ZQRC {
public:
    // The family of a code. Any 32-bit value may be carried (a peer or a
    // stored record can hold one of its own); only the first six have a text
    // (domainTypeToString).
    enum domainType : std::int32_t {
        Windows = 0,     // operating system
        ODBC = 1,        // ODBC / CLI
        WhsQMD = 2,      // metadata library
        WhsSrv = 3,      // server and runtime; the default
        WhsClnt = 4,     // client
        Sockets = 5,     // TCP/IP sockets
        WhsImport = 11,  // the tag-file import program's own errors; no text
    };
    static constexpr int kTokens = 10;

    ZQRC(int code = 0, int secondaryCode = 0, domainType domain = WhsSrv)
        : code_(code), secondary_(secondaryCode), domain_(domain) {}
    ZQRC(const ZQRC& other);
    ZQRC(ZQRC&&) noexcept = default;
    ZQRC& operator=(const ZQRC& other);
    ZQRC& operator=(ZQRC&&) noexcept = default;
    ~ZQRC() = default;

    int GetCode() const { return code_; }
    operator int() const { return code_; }  // NOLINT: callers test results as numbers
    void SetCode(int code) { code_ = code; }
    bool operator==(int code) const { return code_ == code; }
    bool operator!=(int code) const { return code_ != code; }

    int GetSecondaryCode() const { return secondary_; }
    void SetSecondaryCode(int code) { secondary_ = code; }
    domainType GetDomain() const { return domain_; }
    void SetDomain(domainType domain) { domain_ = domain; }
    int GetWarning() const { return warning_; }
    void SetWarning(int warning) { warning_ = warning; }

    ZQSTRING GetMethodName() const { return text(&Texts::method); }
    void SetMethodName(const ZQSTRING& s) { texts().method = s; }
    ZQSTRING GetExecutableName() const { return text(&Texts::executable); }
    void SetExecutableName(const ZQSTRING& s) { texts().executable = s; }
    ZQSTRING GetSystemMessage() const { return text(&Texts::systemMessage); }
    void SetSystemMessage(const ZQSTRING& s) { texts().systemMessage = s; }
    ZQSTRING GetComment() const { return text(&Texts::comment); }
    ZQSTRING GetHostname() const { return text(&Texts::hostname); }
    void SetHostname(const ZQSTRING& s) { texts().hostname = s; }
    ZQSTRING GetSQLState() const { return text(&Texts::sqlState); }
    void SetSQLState(const ZQSTRING& s) { texts().sqlState = s; }

    // Replaces the comment; returns a copy of the whole object.
    ZQRCCopy SetComment(const ZQSTRING& text);
    // Appends a line (newline first when the comment is not empty); returns a
    // copy of the whole object, so a caller can remark and return in one go.
    ZQRCCopy AddComment(const ZQSTRING& text);

    // Replaces the ten message tokens in insert order; missing ones are empty.
    void SetZQMessage(const ZQSTRING& t1, const ZQSTRING& t2 = {}, const ZQSTRING& t3 = {},
                      const ZQSTRING& t4 = {}, const ZQSTRING& t5 = {}, const ZQSTRING& t6 = {},
                      const ZQSTRING& t7 = {}, const ZQSTRING& t8 = {}, const ZQSTRING& t9 = {},
                      const ZQSTRING& t10 = {});
    void GetZQMessage(ZQSTRING& t1, ZQSTRING& t2, ZQSTRING& t3, ZQSTRING& t4, ZQSTRING& t5,
                      ZQSTRING& t6, ZQSTRING& t7, ZQSTRING& t8, ZQSTRING& t9,
                      ZQSTRING& t10) const;
    // Token i (0 to 9) by reference, for code that packs or prints all ten.
    const ZQSTRING& token(int i) const { return texts_ ? texts_->tokens[i] : empty(); }

    // Back to a freshly constructed object: success in the server domain.
    void Reset() { *this = ZQRC(); }

    // No code is classed as retryable; callers that retry decide by the code.
    int isRetryableImmediate() const { return 0; }
    int isRetryableWithDelay() const { return 0; }

    static ZQSTRING domainTypeToString(int domain);
    // The domain named by text (exact match); WhsSrv, the default, otherwise.
    static domainType domainTypeFromString(const ZQSTRING& text);

private:
    int code_;
    int secondary_;
    int warning_ = 0;
    domainType domain_;
    // The texts of a record, in one block made at the first text set: a
    // success record, made and moved on every call, allocates nothing.
    struct Texts {
        ZQSTRING method, executable, systemMessage, comment, hostname, sqlState;
        ZQSTRING tokens[kTokens];
    };
    Texts& texts();
    const ZQSTRING& text(ZQSTRING Texts::*member) const {
        return texts_ ? (*texts_).*member : empty();
    }
    static const ZQSTRING& empty();

    std::unique_ptr<Texts> texts_;
};

// What the comment setters return: a copy of the whole record, which a caller
// may return at once or drop, the comment being set either way. Unlike ZQRC it
// may be ignored.
class ZQRCCopy final : public ZQRC {
public:
    explicit ZQRCCopy(const ZQRC& rc) : ZQRC(rc) {}
};
