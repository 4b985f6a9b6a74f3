// Linked into every QtTest suite, which run with QtTest's own crash handler switched off
// (-nocrashhandler): that handler forks a debugger for a stack dump, and fork() deadlocks when
// the crash came from a corrupted allocator, so a crash turned into a hang until ctest's timeout.
// This handler only writes: the signal, the suite and slot it hit, and a raw backtrace. Then the
// signal is raised again with the handler that was there before (the sanitizers' report, or the
// default action), so the suite fails at once with the crash as its status.

#include <QTest>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <iterator>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction g_previous[std::size(kSignals)];

void writeText(const char* text)
{
    if (!text)
        return;
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= size_t(written);
    }
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    }
    return "a fatal signal";
}

void onFatalSignal(int signal, siginfo_t* info, void* context)
{
    writeText("\nCRASH: ");
    writeText(signalName(signal));
    writeText(" in ");
    const char* app = QTest::currentAppName();
    const char* base = app ? std::strrchr(app, '/') : nullptr;
    writeText(base ? base + 1 : app);
    writeText("::");
    const char* slot = QTest::currentTestFunction();
    writeText(slot ? slot : "(outside a test function)");
    writeText("\n");
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);

    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] != signal)
            continue;
        const struct sigaction& previous = g_previous[i];
        if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
        } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
            previous.sa_handler(signal);
        }
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installCrashReport()
{
    // backtrace() loads its unwinder on first use, which allocates: do that now, not in the
    // handler.
    void* frame[1];
    ::backtrace(frame, 1);

    struct sigaction action = {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(installCrashReport)
