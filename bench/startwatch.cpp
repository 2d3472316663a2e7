// Starts a program and reports how long it took until windows with the given titles were
// mapped, in microseconds from just before the program's exec, and how much CPU its main
// thread had used by then (microseconds, from the kernel's scheduler statistics). The
// program is then ended with SIGTERM. Usage: startwatch <title>... -- <program> [args...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

long long nowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

// The main thread's time on a CPU so far, in nanoseconds; -1 when it cannot be read.
long long mainThreadCpuNs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    in >> ns;
    return in ? ns : -1;
}

std::string windowTitle(Display *d, Window w)
{
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
    }
    return title;
}

} // namespace

int main(int argc, char **argv)
{
    std::set<std::string> wanted;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        wanted.insert(argv[i]);
    if (i + 1 >= argc || wanted.empty()) {
        std::fprintf(stderr, "usage: startwatch <title>... -- <program> [args...]\n");
        return 2;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "startwatch: no display\n");
        return 2;
    }
    // Without a window manager every top-level window is a child of the root window.
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);

    const long long start = nowUs();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[i + 1], argv + i + 1);
        _exit(127);
    }
    long long mapped = -1;
    long long cpuNs = -1;
    const long long deadline = start + 30'000'000;
    while (!wanted.empty() && nowUs() < deadline) {
        if (XPending(d) == 0) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 100);
            continue;
        }
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type != MapNotify)
            continue;
        const std::string title = windowTitle(d, ev.xmap.window);
        if (wanted.erase(title) && wanted.empty()) {
            mapped = nowUs();
            cpuNs = mainThreadCpuNs(child);
        }
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    XCloseDisplay(d);
    if (mapped < 0) {
        std::fprintf(stderr, "startwatch: windows not mapped within 30 s\n");
        return 1;
    }
    if (cpuNs < 0) {
        std::fprintf(stderr, "startwatch: no scheduler statistics for the program\n");
        return 1;
    }
    std::printf("%lld %lld\n", mapped - start, cpuNs / 1000);
    return 0;
}
