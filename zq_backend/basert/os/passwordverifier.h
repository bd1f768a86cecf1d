// One-way password verifiers: what a store keeps of a log-on password so
// that a password can be checked later without being recoverable from the
// stored value. A verifier is yescrypt through the system's libxcrypt, with
// a random salt per password, in crypt's text form ("$y$" + cost + salt +
// hash), which records the algorithm and its cost: a verifier made under an
// older cost still checks after the cost is raised.
//
// The hash is taken over a fixed-size digest of the password (SHA-512 of its
// UTF-16 units as little-endian bytes, in hexadecimal): crypt takes at most
// 511 bytes without a zero byte, and a password of 512 units needs up to
// 1,536. The units are hashed as they are, so that two passwords verify
// alike only when they have the same units.
#pragma once

#include <string>
#include <string_view>

// The text form of every verifier this module makes begins with this.
inline constexpr std::string_view kVerifierPrefix = "$y$";

// A new verifier of the password, under a fresh salt. Returns 0, or the
// error number of the failing libxcrypt call with reason set (verifier
// unchanged).
int makePasswordVerifier(std::u16string_view password, std::string& verifier, std::string& reason);

// True when the password gives the verifier under its own salt and cost.
// A verifier that crypt cannot read (damaged, unknown algorithm) matches no
// password. Takes as long whether the password matches or not.
bool passwordMatchesVerifier(std::u16string_view password, std::string_view verifier);

// True when both hold the same bytes; the time depends on the lengths only.
bool constantTimeEqual(std::string_view a, std::string_view b);
