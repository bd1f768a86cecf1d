// The request and reply buffers of the JDBC natives over the TCP path:
// requests and replies of 1 KiB to 64 KiB through sendBuff and recvBuff (a
// connection of DBConnect's remote path, to an echo peer on loopback) beside
// the same bytes through kvt::comm::Connection called directly from C++, and
// beside a raw loopback socket ping-pong, in alternating rounds. Goal: the
// natives reach at least 0.8 of the direct connection's rate; the raw
// socket's share is reported.
#include <jni.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Connection.h"
#include "JavaText.h"
#include "JavaVm.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "com_jqz_kvt_vnx_uw_UWConnection.h"
#include "com_jqz_kvt_vnx_uw_UWReply.h"
#include "com_jqz_kvt_vnx_uw_UWRequest.h"
#include "dssframe.h"
#include "kvtnumbers.h"
#include "loopbackports.h"
#include "sqloenv.h"
#include "targetpaths.h"

namespace {

namespace drda = kvt::drda;

// JNI ties this pointer to the thread it was obtained on. It is set in main before Paths is built,
// and the code that uses it must stay on that thread; the peer threads must not touch it.
JNIEnv* env = nullptr;

// An echo peer: answers a connect chain as the DRDA peer does (Connect),
// then sends back every chain it reads (Chains from the first one; Raw:
// every byte it reads).
enum class Echo { Connect, Chains, Raw };
// Each peer serves a single client on a thread of its own, so a blocking connect or round trip on
// the benchmark's thread can be answered within the same process.
class EchoPeer {
public:
    explicit EchoPeer(Echo mode) : raw_(mode == Echo::Raw), connected_(mode != Echo::Connect) {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Port 0 lets the kernel pick a free port, which getsockname then reads back into the same
        // address for port().
        sockaddr_in address = zqtest::loopbackAddress(0);
        socklen_t length = sizeof address;
        (void)bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        (void)::listen(listen_, 8);
        (void)getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The socket already listens when the thread starts, so a client that connects before
        // accept4 is reached waits in the backlog and is not refused.
        thread_ = std::thread([this] { run(); });
    }
    ~EchoPeer() {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        ::close(listen_);
    }
    unsigned port() const { return port_; }

private:
    void run() {
        const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        std::string pending;
        std::vector<char> buffer(1 << 17);
        // Connect mode starts with false, so its first chain gets the connect answer; Chains mode
        // starts with true and echoes from the first chain on.
        bool connected = connected_;
        while (!stop_) {
            const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0) break;
            // Raw mode sends back each piece as it arrives, with no framing, so the client has to
            // count bytes to know when its reply is whole.
            if (raw_) {
                (void)::send(fd, buffer.data(), std::size_t(n), MSG_NOSIGNAL);
                continue;
            }
            // TCP keeps no message borders, so the bytes gather here until a whole chain can be
            // parsed. If a chain of 8192 bytes arrives as 5000 and 3192, the first pass finds no
            // complete chain and leaves the inner loop, and the second finds it with used at 8192.
            pending.append(buffer.data(), std::size_t(n));
            for (;;) {
                std::vector<drda::DdmObject> objects;
                std::size_t used = 0;
                if (drda::parseChain(pending, objects, &used) != drda::Parse::Ok) break;
                std::string reply = pending.substr(0, used);
                if (!connected) {
                    connected = true;
                    // This replaces the echo for the first chain only: one reply chain carries all
                    // five objects of the connect answer.
                    reply = drda::buildChain(drda::kReply, 1,
                                             {{drda::kExcsatrd, drda::serverAttributes()}, {drda::kSecchkrm, ""},
                                              {drda::kSqlcard, drda::sqlcard(0, "00000")}, {drda::kAccrdbrm, ""},
                                              {drda::kSqlcard, drda::sqlcard(0, "00000")}});
                }
                (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                // The amount removed is the size of the chain read, not of the reply, which
                // differs for the connect answer. Bytes of a following chain stay for the next
                // pass.
                pending.erase(0, used);
            }
        }
        ::close(fd);
    }
    const bool raw_, connected_;
    int listen_ = -1;
    unsigned port_ = 0;
    // Atomic because the destroying thread sets it while run() reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The constructor gives an Integer of its own; Integer.valueOf(0) would hand out the object that
// the whole virtual machine shares.
jobject newInteger() {
    jclass cls = env->FindClass("java/lang/Integer");
    return env->NewObject(cls, env->GetMethodID(cls, "<init>", "(I)V"), 0);
}

// One connection of each kind, and the request of each size.
struct Paths {
    EchoPeer jniPeer{Echo::Connect}, directPeer{Echo::Chains}, rawPeer{Echo::Raw};
    jobject connection = nullptr;
    jlong handle = 0;
    // Must stay declared before direct, whose initializer takes it: members are initialized in the
    // order of their declaration.
    kvt::comm::Protocol protocol;
    kvt::comm::Connection direct{protocol};
    int raw = -1;

    Paths() {
        jclass cls = env->FindClass("com/jqz/kvt/vnx/uw/UWConnection");
        // AllocObject runs no constructor, so the object's fields hold Java's default values when
        // DBConnect receives it.
        connection = env->NewGlobalRef(env->AllocObject(cls));
        jclass stringClass = env->FindClass("java/lang/String");
        // The two arrays run in parallel: the value at an index belongs to the name at the same
        // index.
        jobjectArray names = env->NewObjectArray(4, stringClass, nullptr);
        jobjectArray values = env->NewObjectArray(4, stringClass, nullptr);
        const std::string port = std::to_string(jniPeer.port());
        const char* const n[] = {"user", "password", "serverName", "serviceName"};
        const char* const v[] = {"bench", "bench", "127.0.0.1", port.c_str()};
        for (int i = 0; i < 4; ++i) {
            env->SetObjectArrayElement(names, i, env->NewStringUTF(n[i]));
            env->SetObjectArrayElement(values, i, env->NewStringUTF(v[i]));
        }
        // A handle of 0 means failure and is tested further down, together with the raw socket's
        // connect. Exit code 3 stands for a failed setup, 4 for the natives, 5 for the direct
        // connection and 6 for the raw socket.
        handle = Java_com_jqz_kvt_vnx_uw_UWConnection_DBConnect(env, connection, env->NewStringUTF("BENCH"),
                                                                env->NewIntArray(19),
                                                                env->NewObjectArray(5, stringClass, nullptr), names,
                                                                values, 0, JNI_FALSE);
        if (direct.open("127.0.0.1", std::to_string(directPeer.port()), false) != 0) std::exit(3);
        raw = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = zqtest::loopbackAddress(rawPeer.port());
        if (!handle || connect(raw, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) std::exit(3);
        // Without this, Nagle's algorithm could hold back the last small segment of a request
        // until earlier ones are acknowledged, which would slow the raw baseline.
        int on = 1;
        setsockopt(raw, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
};

Paths* paths = nullptr;

// A request chain of `size` bytes in all.
std::string requestOf(std::size_t size) {
    // The 10 bytes taken off leave room for the framing, so 1024 gives 1014 bytes of filler. A
    // size below 10 would wrap around; the smallest one registered is 1024.
    return drda::buildChain(drda::kRequest, 1, {{drda::kExcsqlstt, std::string(size - 10, 'r')}});
}

// The natives are the measured side in both variants; againstRaw only picks the baseline they
// alternate with.
void BM_Buffers(benchmark::State& state, bool againstRaw) {
    const std::size_t size = std::size_t(state.range(0));
    const std::string request = requestOf(size);
    // Taken from the built chain, so the arrays, the loops and the byte count all follow what is
    // really sent.
    const jint length = jint(request.size());
    // The Java arrays and the error object are made once, before the rounds, and reused by every
    // trip, so their creation is not timed.
    jbyteArray data = static_cast<jbyteArray>(env->NewGlobalRef(env->NewByteArray(length)));
    env->SetByteArrayRegion(data, 0, length, reinterpret_cast<const jbyte*>(request.data()));
    jbyteArray reply = static_cast<jbyteArray>(env->NewGlobalRef(env->NewByteArray(length)));
    jobject error = env->NewGlobalRef(newInteger());
    // The extra 65536 bytes keep the room offered to a receive large to the end: with 1000 of 1024
    // bytes in hand, 65560 are still free.
    std::vector<char> buffer(request.size() + 65536);
    constexpr int kTrips = 20;
    auto natives = [&] {
        for (int i = 0; i < kTrips; ++i) {
            // A single recvBuff has to deliver the whole reply, as a short count ends the program.
            // The two baselines below collect theirs in pieces instead.
            if (Java_com_jqz_kvt_vnx_uw_UWRequest_sendBuff(env, paths->connection, data, length, paths->handle) != 0 ||
                Java_com_jqz_kvt_vnx_uw_UWReply_recvBuff(env, paths->connection, 0, reply, length, length, paths->handle,
                                                         error) != length)
                std::exit(4);
        }
    };
    auto direct = [&] {
        for (int i = 0; i < kTrips; ++i) {
            if (paths->direct.send(request.data(), length) != 0) std::exit(5);
            uint32_t have = 0;
            // Reading on until the full length is in hand leaves no bytes of this reply to be
            // counted in the next trip.
            while (have < uint32_t(length)) {
                uint32_t got = 0;
                if (paths->direct.receive(SQLCC_MODE_DSS_CHAIN, buffer.data() + have, int32_t(buffer.size() - have), {},
                                          &got) != 0)
                    std::exit(5);
                have += got;
            }
        }
    };
    auto raw = [&] {
        for (int i = 0; i < kTrips; ++i) {
            if (::send(paths->raw, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) std::exit(6);
            std::size_t have = 0;
            while (have < request.size()) {
                const ssize_t got = recv(paths->raw, buffer.data() + have, buffer.size() - have, 0);
                if (got <= 0) std::exit(6);
                have += std::size_t(got);
            }
        }
    };
    if (againstRaw) {
        zqtest::warmUp(std::chrono::milliseconds(100), natives, raw);
        // Each call of a side makes kTrips round trips, the item count given here, and 4 slices a
        // round make 80 trips for each side. A change to the loops' count must go through kTrips,
        // or the rates no longer match the work.
        zqtest::slicedRounds(state, kTrips, 4, natives, raw, [] {});
    } else {
        zqtest::warmUp(std::chrono::milliseconds(100), natives, direct);
        zqtest::slicedRounds(state, kTrips, 4, natives, direct, [] {});
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTrips * 2 * length);
    env->DeleteGlobalRef(data);
    env->DeleteGlobalRef(reply);
    env->DeleteGlobalRef(error);
}

}  // namespace

int main(int argc, char** argv) {
    // The client layer loads the TCP/IP driver from the install's lib folder.
    const zqtest::ScratchFolder install("jdbcbench");
    std::filesystem::create_directories(install.path() / "lib");
    std::filesystem::create_symlink(TCPPROTO_LIBRARY, install.path() / "lib" / "libtcpproto.so");
    // Set before the virtual machine starts its threads, since setenv is not safe beside
    // concurrent readers of the environment, and before Paths connects.
    setenv("KVT_INSTALL_PATH", install.path().c_str(), 1);
    sqlo_force_refresh_env();
    JavaVM* vm = nullptr;
    env = jni::startJavaVm(&vm, {std::string("-Djava.class.path=") + JDBCNATIVE_BENCH_CLASSPATH,
                                 std::string("-Djava.library.path=") + JDBCNATIVE_BENCH_FOLDER, "-XX:-UsePerfData",
                                 "-Xmx256m"});
    if (!env) {
        std::fprintf(stderr, "the virtual machine could not be started\n");
        return 2;
    }
    // Needs env and the install folder in place, as its constructor calls DBConnect. Nothing
    // deletes it, so the peers and connections last as long as the benchmarks run.
    paths = new Paths;
    std::vector<zqtest::Comparison> comparisons;
    for (int size : {1024, 8192, 65536}) {
        const std::string s = std::to_string(size);
        benchmark::RegisterBenchmark(("BM_NativesVsDirect/" + s).c_str(), BM_Buffers, false)->Arg(size);
        benchmark::RegisterBenchmark(("BM_NativesVsRawSocket/" + s).c_str(), BM_Buffers, true)->Arg(size);
        // The size appears twice because the registered name already ends in it and Arg appends it
        // again: 1024 is reported as BM_NativesVsDirect/1024/1024. Adding Iterations or
        // UseRealTime to the registration would lengthen the name, and these keys would have to
        // follow.
        comparisons.push_back({"sendBuff/recvBuff against kvt::comm::Connection, " + s + " bytes",
                               {"BM_NativesVsDirect/" + s + "/" + s, "class_per_s"},
                               {"BM_NativesVsDirect/" + s + "/" + s, "raw_per_s"}, 0.8});
        comparisons.push_back({"sendBuff/recvBuff against a raw loopback socket, " + s + " bytes",
                               {"BM_NativesVsRawSocket/" + s + "/" + s, "class_per_s"},
                               {"BM_NativesVsRawSocket/" + s + "/" + s, "raw_per_s"}});
    }
    return zqtest::runWithRatios(argc, argv, comparisons);
}
