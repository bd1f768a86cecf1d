// The password reader: through the caller's password callback, else key by
// key from the controlling terminal with its echo off. Nothing typed is
// shown, traced or kept beyond the caller's buffer, and the terminal gets
// its settings back on every path: a key that ends the input, a failed
// read, a cancel or a signal that wakes the wait, and a signal that would
// end the process while echo is off (it restores the terminal first).
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "clpfront.h"
#include "clplinereader.h"
#include "clptrace.h"

namespace {

constexpr char kBackspace = 0x08, kDelete = 0x7f;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The terminal whose echo is off, for the signal handler: its descriptor
// (-1: none) and its settings before.
std::atomic<int> g_terminal{-1};
struct termios g_saved;

// A signal that would end the process while echo is off: the terminal gets
// its settings back, then the signal does what it would have done.
void restoreAndRaise(int signal) {
    const int fd = g_terminal.exchange(-1);
    if (fd >= 0) tcsetattr(fd, TCSAFLUSH, &g_saved);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

// While echo is off, the ending signals that have their default action
// restore the terminal first; the handlers of the command line (which wake
// the wait) and ignored signals stay as they are.
class EchoOff {
public:
    explicit EchoOff(int fd) : m_fd(fd) {
        if (tcgetattr(fd, &g_saved) != 0) return;
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
            struct sigaction now {};
            sigaction(kEndingSignals[i], nullptr, &now);
            m_replaced[i] = now.sa_handler == SIG_DFL;
            if (!m_replaced[i]) continue;
            struct sigaction restoring {};
            restoring.sa_handler = restoreAndRaise;
            sigemptyset(&restoring.sa_mask);
            sigaction(kEndingSignals[i], &restoring, nullptr);
        }
        struct termios quiet = g_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON);
        quiet.c_cc[VMIN] = 1;
        quiet.c_cc[VTIME] = 0;
        g_terminal = fd;
        m_on = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
        if (!m_on) g_terminal = -1;
    }
    ~EchoOff() {
        if (g_terminal.exchange(-1) >= 0) tcsetattr(m_fd, TCSAFLUSH, &g_saved);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
            if (!m_replaced[i]) continue;
            struct sigaction fallback {};
            fallback.sa_handler = SIG_DFL;
            sigaction(kEndingSignals[i], &fallback, nullptr);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool on() const { return m_on; }

private:
    int m_fd;
    bool m_on = false;
    bool m_replaced[std::size(kEndingSignals)] = {};
};

// One key from the terminal: 1, or 0 when the input ends (a stop, a hang-up
// or a failure).
int readKey(int fd, char* key) {
    for (;;) {
        if (clp_wait_readable(fd) != 1) return 0;
        const ssize_t got = read(fd, key, 1);
        if (got == 1) return 1;
        if (got < 0 && errno == EINTR) continue;
        return 0;
    }
}

int fromTerminal(char* buffer, const char* prompt, int max_chars) {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    int result = 0;
    {
        EchoOff quiet(fd);
        if (quiet.on()) {
            clp_screen(prompt ? prompt : "");
            int typed = 0, kept = 0;
            char key = 0;
            for (;;) {
                if (!readKey(fd, &key)) {
                    kept = typed = 0;
                    buffer[0] = '\0';
                    break;
                }
                if (key == '\r' || key == '\n') {
                    buffer[kept] = '\0';
                    clp_screen("\n");
                    result = typed <= kept ? 1 : 0;
                    break;
                }
                if (key == kBackspace || key == kDelete) {
                    if (typed > 0 && --typed < kept) kept = typed;
                    continue;
                }
                if (typed < max_chars) {
                    buffer[typed] = key;
                    kept = ++typed;
                } else {
                    ++typed;
                }
            }
            explicit_bzero(&key, sizeof key);
            // What was typed beyond what is kept stays nowhere either.
            if (kept < max_chars) explicit_bzero(buffer + kept + 1, static_cast<size_t>(max_chars - kept));
        }
    }
    close(fd);
    return result;
}

}  // namespace

int clp_get_password(char* buffer, const char* prompt, int max_chars) {
    ClpTrace trace(CLP_TRACE_PASSWORD);
    if (!buffer || max_chars < 0) return trace.result(0);
    buffer[0] = '\0';
    if (clp_getpw_fn get = clp_getpw_callback.load()) {
        const int length = get(prompt, buffer, max_chars);
        buffer[max_chars] = '\0';
        return trace.result(length >= 0 && length <= max_chars ? 1 : 0);
    }
    return trace.result(fromTerminal(buffer, prompt, max_chars));
}
