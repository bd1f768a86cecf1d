// The secrets of a source or target as INFORESOURCE holds them (and those of
// the other metadata classes that keep passwords, in the same form): the
// UTF-16 units of the text in little-endian order and one zero unit,
// enciphered under the system key (passwordcipher.h), 2 x (units + 1) bytes;
// an empty text is an empty value. Only a value that has bytes needs the key.
#pragma once

#include <string>

#include "ZQRC.h"
#include "ZQSTRING.h"

namespace irsecret {

// Whose secret it is, as a failure names it: the source module
// (executable-name member), the class (token 1) and the object's name
// (token 2). The secret itself is never named.
struct SecretOwner {
    const char* module;
    const char* className;
    ZQSTRING name;
};

// A key that cannot be read is 9175 (tokens: the owner's class and name;
// its reason as the comment), raised for `method`.
ZQRC encipher(const ZQSTRING& text, std::string& bytes, const char* method, const SecretOwner& owner);
// The units of the deciphered bytes up to the first zero unit or the end;
// an odd last byte is no unit.
ZQRC decipher(const std::string& bytes, ZQSTRING& text, const char* method, const SecretOwner& owner);
// The older form of the password column: 8-bit text enciphered in place,
// any byte value, deciphered into 8-bit text of the same length. stored are
// the column's bytes exactly as the row holds them (Form::OldSecret): a
// cipher byte of 0x80 or more is no character, and decoding them as text
// would destroy it.
ZQRC decipherEightBit(const std::string& stored, ZQSTRING& text, const char* method,
                      const SecretOwner& owner);

// The same for the source or target named owner ("InformationResource").
ZQRC encipher(const ZQSTRING& text, std::string& bytes, const char* method, const ZQSTRING& owner);
ZQRC decipher(const std::string& bytes, ZQSTRING& text, const char* method, const ZQSTRING& owner);
ZQRC decipherEightBit(const std::string& stored, ZQSTRING& text, const char* method,
                      const ZQSTRING& owner);

}  // namespace irsecret
