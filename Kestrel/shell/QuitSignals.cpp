/*
 * Turns SIGTERM, SIGINT and SIGHUP into one call of a quit function on the Qt thread, through a
 * pipe. The constructor makes a non-blocking pipe, watches its read end with a socket notifier and
 * installs OnSignal, saving the previous actions. OnSignal writes one byte, and OnReadable drains
 * the pipe and runs quit once. The destructor restores the saved actions before closing the pipe.
 */
#include "shell/QuitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kestrel {
namespace {

// The header writes the numbers as plain integers; this ties them to the platform's names, in the
// order g_previous is indexed.
static_assert(QuitSignals::kSignals[0] == SIGTERM && QuitSignals::kSignals[1] == SIGINT &&
              QuitSignals::kSignals[2] == SIGHUP);

// The pipe's writing end, read by the handler: it may do no more than write(2).
volatile sig_atomic_t g_writeFd = -1;
std::array<struct sigaction, 3> g_previous{};

void OnSignal(int) {
    const int saved = errno;
    // Later signals take their default course: a second Ctrl+C is not kept waiting.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (const int number : QuitSignals::kSignals)
        ::sigaction(number, &fallback, nullptr);
    if (g_writeFd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &byte, 1);
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit)) {
    int fds[2];
    // Without a pipe no handler is installed and readFd_ stays -1, which the destructor takes as
    // nothing to undo.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readFd_ = fds[0];
    g_writeFd = fds[1];
    notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < g_previous.size(); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

QuitSignals::~QuitSignals() {
    if (readFd_ < 0)
        return;
    delete notifier_;
    for (size_t i = 0; i < g_previous.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    const int writeFd = g_writeFd;
    g_writeFd = -1;
    ::close(writeFd);
    ::close(readFd_);
}

void QuitSignals::OnReadable() {
    char bytes[16];
    // Drains every byte, so several signals that arrive before the loop runs give one call.
    while (::read(readFd_, bytes, sizeof bytes) > 0) {
    }
    if (requested_)
        return;
    requested_ = true;
    if (quit_)
        quit_();
}

} // namespace kestrel
