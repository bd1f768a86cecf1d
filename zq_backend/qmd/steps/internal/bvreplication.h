// The pieces of the replication statements that a step builds for the
// replication control tables (schema JVB on the replication servers, never
// the control database): values as string literals, server aliases, the
// server level test and the one form of INSERT. Several statements are
// joined with nothing between them; each ends with a semicolon.
#pragma once

#include <initializer_list>

#include "ZQSTRING.h"

namespace bvrepl {

// The built-in replication programs (plain form) and their target kinds.
inline constexpr int kStagingTable = 3;

// Every single quote doubled once, walking from the left.
inline ZQSTRING doubled(const ZQSTRING& value) {
    ZQSTRING out;
    for (char16_t c : value) {
        out += c;
        if (c == u'\'') out += c;
    }
    return out;
}

// The value between single quotes, its quotes doubled.
inline ZQSTRING literal(const ZQSTRING& value) { return "'" + doubled(value) + "'"; }
// A value whose quotes are doubled already, between single quotes.
inline ZQSTRING quoted(const ZQSTRING& value) { return "'" + value + "'"; }

// One pair of enclosing double quotes removed (each end by itself).
inline ZQSTRING undelimited(const ZQSTRING& value) {
    ZQSTRING out = value;
    if (!out.empty() && out.front() == u'"') out.erase(0, 1);
    if (!out.empty() && out.back() == u'"') out.pop_back();
    return out;
}

// A server's alias: its name cut to 8 characters.
inline ZQSTRING alias(const ZQSTRING& server) {
    return server.length() > 8 ? ZQSTRING(server.substr(0, 8)) : server;
}

// A level is "0201" only when it is exactly that text.
inline bool isLevel0201(const ZQSTRING& level) { return level == ZQSTRING("0201"); }

inline ZQSTRING joined(std::initializer_list<ZQSTRING> parts, const char* separator) {
    ZQSTRING out;
    bool first = true;
    for (const ZQSTRING& p : parts) {
        if (!first) out += ZQSTRING(separator);
        out += p;
        first = false;
    }
    return out;
}

// "INSERT INTO table (c1, c2) VALUES (v1, v2);"
inline ZQSTRING insert(const char* table, std::initializer_list<ZQSTRING> columns,
                       std::initializer_list<ZQSTRING> values) {
    return "INSERT INTO " + ZQSTRING(table) + " (" + joined(columns, ", ") + ") VALUES (" +
           joined(values, ", ") + ");";
}

}  // namespace bvrepl
