#include "irsecrets.h"

#include "failure.h"
#include "irmodule.h"
#include "passwordcipher.h"
#include "zqcodes.h"

namespace irsecret {

namespace {

ZQRC cipher(int direction, std::string& bytes, const char* method, const SecretOwner& owner) {
    std::string reason;
    const int err = bytes.empty() ? 0 : cipherWithSystemKey(direction, bytes, reason);
    if (err == 0) return ZQRC();
    ZQRC rc = makeFailure({.code = zqcode::kSystemKey,
                           .secondary = err,
                           .domain = ZQRC::Windows,
                           .method = method,
                           .origin = moduleOrigin(owner.module),
                           .tokens = {owner.className, owner.name}});
    return rc.SetComment(reason);
}

SecretOwner definition(const ZQSTRING& name) { return {kIRModule, kIRClass, name}; }

}  // namespace

ZQRC encipher(const ZQSTRING& text, std::string& bytes, const char* method, const SecretOwner& owner) {
    std::u16string units(text);
    if (!units.empty()) units.push_back(u'\0');  // the zero unit that ends a stored value
    std::string framed = littleEndianBytes(units);
    ZQRC rc = cipher(1, framed, method, owner);
    if (rc == 0) bytes = std::move(framed);
    return rc;
}

ZQRC decipher(const std::string& bytes, ZQSTRING& text, const char* method, const SecretOwner& owner) {
    std::string plain = bytes;
    ZQRC rc = cipher(0, plain, method, owner);
    if (rc != 0) return rc;
    const std::u16string units = unitsFromLittleEndian(plain);
    text = units.substr(0, units.find(u'\0'));
    return rc;
}

ZQRC decipherEightBit(const std::string& stored, ZQSTRING& text, const char* method,
                      const SecretOwner& owner) {
    std::string bytes = stored;
    ZQRC rc = cipher(0, bytes, method, owner);
    if (rc == 0) text = ZQSTRING(bytes);
    return rc;
}

ZQRC encipher(const ZQSTRING& text, std::string& bytes, const char* method, const ZQSTRING& owner) {
    return encipher(text, bytes, method, definition(owner));
}

ZQRC decipher(const std::string& bytes, ZQSTRING& text, const char* method, const ZQSTRING& owner) {
    return decipher(bytes, text, method, definition(owner));
}

ZQRC decipherEightBit(const std::string& stored, ZQSTRING& text, const char* method,
                      const ZQSTRING& owner) {
    return decipherEightBit(stored, text, method, definition(owner));
}

}  // namespace irsecret
