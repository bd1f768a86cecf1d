/*
 * Plays a series of open, read and close requests against one client file object and checks each
 * answer. The object may serve names from a list that the first input byte selects, in a folder
 * made once per process. The map of handles follows how far data.del has been read, so each read
 * can be compared with the bytes expected at that place.
 */
#include "clientfilescheck.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include "clientfiles.h"
#include "kvtnumbers.h"
#include "sqleclientfiles.h"

namespace {

// The position is the bit in the first input byte: 0x05 lists data.del and link.del. The last name
// is not created, so it stands for a listed file that does not exist.
const char* const kNames[] = {"data.del", "secret.del", "link.del", "none.del"};

// The client's folder, made once: data.del, secret.del, link.del -> data.del.
struct Folder {
    std::string path;
    std::string data;
    Folder() {
        char t[] = "/tmp/clientfiles-XXXXXX";
        if (mkdtemp(t)) path = t;
        // The letters repeat every 23 bytes, so data from a wrong offset differs unless the shift
        // is a multiple of 23.
        for (int i = 0; i < 70000; ++i) data.push_back(char('a' + i % 23));
        std::ofstream(path + "/data.del", std::ios::binary) << data;
        std::ofstream(path + "/secret.del", std::ios::binary) << "secret";
        if (symlink((path + "/data.del").c_str(), (path + "/link.del").c_str()) != 0) path.clear();
    }
    ~Folder() {
        for (const char* n : kNames) (void)unlink((path + "/" + n).c_str());
        (void)rmdir(path.c_str());
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

// Reads the low byte first; widening each byte before the shift keeps the top one out of the sign
// bit of an int.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

ClientFilesCheck checkClientFilesInput(const std::uint8_t* data, std::size_t size) {
    ClientFilesCheck out;
    Folder& f = folder();
    if (f.path.empty()) {
        out.failure = "no client folder";
        return out;
    }
    if (size == 0) return out;
    std::vector<std::string> request;
    for (int i = 0; i < 4; ++i)
        if (data[0] & (1 << i)) request.push_back(kNames[i]);
    kvt::load::ClientFiles files(request, f.path);
    const uint32_t kinds[] = {KVT_CHANNEL_CLIENT_FILE_OPEN, KVT_CHANNEL_CLIENT_FILE_READ,
                              KVT_CHANNEL_CLIENT_FILE_CLOSE};
    std::map<uint32_t, size_t> offsets;  // handle → bytes read of data.del
    size_t at = 1;
    while (at + 2 <= size && out.failure.empty()) {
        const uint32_t kind = kinds[data[at] % 3];
        // The length byte is cut to what is left: with 10 bytes in all and at = 1, a length of 200
        // becomes 7.
        const size_t n = std::min<size_t>(data[at + 1], size - at - 2);
        const uint8_t* body = data + at + 2;
        at += 2 + n;
        const std::vector<uint8_t> a = files.answer(kind, body, uint32_t(n));
        if (a.size() < 4) {
            out.failure = "an answer without its result";
            break;
        }
        const int32_t result = int32_t(get32(a.data()));
        // The end of a file is a normal result of reading, not a refusal.
        if (result != 0 && result != SQLE_CLIENT_FILE_EOF) out.refused = true;
        if (kind == KVT_CHANNEL_CLIENT_FILE_OPEN) {
            if (a.size() != 8) out.failure = "an open's answer is not 8 bytes";
            if (result != 0) continue;
            // The name follows two leading bytes. A shorter body gives an empty name, which is not
            // in the list, so opening it counts as a failure.
            const std::string name = n >= 2 ? std::string(reinterpret_cast<const char*>(body + 2), n - 2) : "";
            const bool listed = std::find(request.begin(), request.end(), name) != request.end();
            // Being listed is not enough: the link and the absent file must be refused even when
            // the list names them.
            if (!listed || (name != "data.del" && name != "secret.del")) out.failure = "served " + name;
            if (name == "data.del") offsets[get32(a.data() + 4)] = 0;
            out.opened = true;
        } else if (kind == KVT_CHANNEL_CLIENT_FILE_READ) {
            if (a.size() < 8) {
                out.failure = "a read's answer without its count";
                break;
            }
            const uint32_t count = get32(a.data() + 4);
            // A read body is a handle and a byte count, four bytes each. Any other size counts as
            // asking for 0, so an answer with data then fails.
            const uint32_t asked = n == 8 ? get32(body + 4) : 0;
            if (a.size() != 8 + size_t(count)) out.failure = "a read's count is not its bytes";
            if (count > SQLE_CLIENT_FILE_READ_MAX || count > asked) out.failure = "a read gave more than asked";
            // Only handles of data.del are in the map; reads of secret.del are checked for their
            // sizes alone.
            auto it = n == 8 ? offsets.find(get32(body)) : offsets.end();
            if (result == 0 && it != offsets.end()) {
                if (f.data.compare(it->second, count, reinterpret_cast<const char*>(a.data() + 8), count) != 0)
                    out.failure = "a read gave other bytes than the file's";
                // The offset moves on success only, and by the count given rather than the count
                // asked, since a read may be short.
                it->second += count;
                out.read = out.read || count > 0;
            }
        } else if (a.size() != 4) {
            out.failure = "a close's answer is not 4 bytes";
        } else if (result == 0 && n == 4) {
            // After a close the handle is no longer followed; if a later open gives the same
            // number, it starts again at 0.
            offsets.erase(get32(body));
        }
    }
    return out;
}
