#include "ZQRC.h"

namespace {
constexpr const char* kDomainTexts[] = {"Windows", "ODBC", "WhsQMD", "WhsSrv", "WhsClnt", "Sockets"};
constexpr int kDomainCount = sizeof kDomainTexts / sizeof kDomainTexts[0];
}  // namespace

ZQRC::ZQRC(const ZQRC& other)
    : code_(other.code_),
      secondary_(other.secondary_),
      warning_(other.warning_),
      domain_(other.domain_),
      texts_(other.texts_ ? std::make_unique<Texts>(*other.texts_) : nullptr) {}

ZQRC& ZQRC::operator=(const ZQRC& other) {
    if (this != &other) *this = ZQRC(other);
    return *this;
}

ZQRC::Texts& ZQRC::texts() {
    if (!texts_) texts_ = std::make_unique<Texts>();
    return *texts_;
}

const ZQSTRING& ZQRC::empty() {
    static const ZQSTRING none;
    return none;
}

ZQRCCopy ZQRC::SetComment(const ZQSTRING& text) {
    texts().comment = text;
    return ZQRCCopy(*this);
}

ZQRCCopy ZQRC::AddComment(const ZQSTRING& text) {
    ZQSTRING& comment = texts().comment;
    if (!comment.empty()) comment += u'\n';
    comment += text;
    return ZQRCCopy(*this);
}

void ZQRC::SetZQMessage(const ZQSTRING& t1, const ZQSTRING& t2, const ZQSTRING& t3,
                        const ZQSTRING& t4, const ZQSTRING& t5, const ZQSTRING& t6,
                        const ZQSTRING& t7, const ZQSTRING& t8, const ZQSTRING& t9,
                        const ZQSTRING& t10) {
    const ZQSTRING* in[kTokens] = {&t1, &t2, &t3, &t4, &t5, &t6, &t7, &t8, &t9, &t10};
    Texts& t = texts();
    for (int i = 0; i < kTokens; ++i) t.tokens[i] = *in[i];
}

void ZQRC::GetZQMessage(ZQSTRING& t1, ZQSTRING& t2, ZQSTRING& t3, ZQSTRING& t4, ZQSTRING& t5,
                        ZQSTRING& t6, ZQSTRING& t7, ZQSTRING& t8, ZQSTRING& t9,
                        ZQSTRING& t10) const {
    ZQSTRING* out[kTokens] = {&t1, &t2, &t3, &t4, &t5, &t6, &t7, &t8, &t9, &t10};
    for (int i = 0; i < kTokens; ++i) *out[i] = token(i);
}

ZQSTRING ZQRC::domainTypeToString(int domain) {
    return domain >= 0 && domain < kDomainCount ? kDomainTexts[domain] : "WhsInvDom";
}

ZQRC::domainType ZQRC::domainTypeFromString(const ZQSTRING& text) {
    for (int i = 0; i < kDomainCount; ++i)
        if (text == ZQSTRING(kDomainTexts[i])) return static_cast<domainType>(i);
    return WhsSrv;
}
