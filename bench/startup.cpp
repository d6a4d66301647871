// Start-up as a user meets it: from starting the program's process to its
// main window mapped on the display, against a bare Qt main window
// (kelvrix_bare_window) started the same way, in turn, on the same display.
// Both are separate processes, so process start, library loading, the
// application object and the first window all count. Without a display the
// benchmark starts its own virtual one (Xvfb).
//
// Each iteration starts the program, waits for the X server's MapNotify of a
// top-level window whose _NET_WM_PID is the child's, ends it, then does the
// same for the bare window, then for the bare window drawing without OpenGL
// as the program does (--raster). Reported: the median of the pair-by-pair
// ratios against each, the medians of the three times, and the processor time
// of every thread of each process over its whole run (from wait4).
#include <QDir>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Last: Xlib defines macros (Bool, Status, None) that other headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string ownFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string s(path);
    return s.substr(0, s.rfind('/'));
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0)
        return -1;
    return pid;
}

// The display both programs are shown on: the session's own, or a virtual
// one started for the run.
class BenchDisplay {
public:
    BenchDisplay()
    {
        const char* own = std::getenv("DISPLAY");
        if (own && *own) {
            m_name = own;
        } else if (!startServer()) {
            return;
        }
        for (int i = 0; i < 100 && !m_display; ++i) {
            m_display = XOpenDisplay(m_name.c_str());
            if (!m_display)
                usleep(50 * 1000);
        }
        if (m_display) {
            XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
            XSync(m_display, True);
        }
    }
    ~BenchDisplay()
    {
        if (m_display)
            XCloseDisplay(m_display);
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
    }
    Display* display() const { return m_display; }
    const std::string& name() const { return m_name; }

private:
    bool startServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        m_server = spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}, env);
        close(fds[1]);
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (m_server > 0 && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        m_name = ":" + number;
        return true;
    }

    std::string m_name;
    Display* m_display = nullptr;
    pid_t m_server = -1;
};

struct Run {
    double mappedMs = -1;  // process start to its window mapped; -1: never
    double cpuMs = 0;      // user + system time of all its threads
};

long windowPid(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return -1;
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data)
            == Success
        && data && items == 1 && format == 32)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

// Starts one program and waits until the server maps a top-level window of
// its own (at most 60 s: the sanitizer build is slow), then ends it.
Run timeProcess(Display* display, const std::vector<std::string>& command, const std::vector<std::string>& env)
{
    Run run;
    XSync(display, True);  // forget the events of earlier runs
    const auto start = Clock::now();
    const pid_t child = spawn(command, env);
    if (child <= 0)
        return run;
    const auto deadline = start + std::chrono::seconds(60);
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    while (run.mappedMs < 0 && Clock::now() < deadline) {
        while (XPending(display) && run.mappedMs < 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect
                && windowPid(display, event.xmap.window) == child)
                run.mappedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        if (run.mappedMs < 0 && waitpid(child, nullptr, WNOHANG) == child)
            return Run{};  // it ended without a window
        if (run.mappedMs < 0)
            poll(&p, 1, 20);
    }
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return run;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_ProcessStartToMappedWindow(benchmark::State& state)
{
    const BenchDisplay screen;
    if (!screen.display()) {
        state.SkipWithError("no X display, and Xvfb could not be started");
        return;
    }
    const std::string folder = ownFolder();
    char settingsTemplate[] = "/tmp/kelvrix-startup-XXXXXX";
    const char* settings = mkdtemp(settingsTemplate);
    if (!settings) {
        state.SkipWithError("no temporary folder for the settings");
        return;
    }
    // Both children: the same display and environment, settings kept apart
    // from the user's (kept from one start to the next, as a user's are).
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0
            && entry.rfind("XDG_CONFIG_HOME=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("DISPLAY=" + screen.name());
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back(std::string("XDG_CONFIG_HOME=") + settings);

    std::vector<double> ratios, rasterRatios, windowMs, bareMs, rasterMs, windowCpu, bareCpu, rasterCpu;
    const std::string bareWindow = folder + "/kelvrix_bare_window";
    for (auto _ : state) {
        const Run program = timeProcess(screen.display(), {folder + "/kelvrix"}, env);
        const Run bare = timeProcess(screen.display(), {bareWindow}, env);
        const Run raster = timeProcess(screen.display(), {bareWindow, "--raster"}, env);
        if (program.mappedMs < 0 || bare.mappedMs < 0 || raster.mappedMs < 0) {
            state.SkipWithError(program.mappedMs < 0 ? "the program showed no window" : "the bare window never showed");
            break;
        }
        state.SetIterationTime(program.mappedMs / 1e3);
        ratios.push_back(program.mappedMs / bare.mappedMs);
        rasterRatios.push_back(program.mappedMs / raster.mappedMs);
        windowMs.push_back(program.mappedMs);
        bareMs.push_back(bare.mappedMs);
        rasterMs.push_back(raster.mappedMs);
        windowCpu.push_back(program.cpuMs);
        bareCpu.push_back(bare.cpuMs);
        rasterCpu.push_back(raster.cpuMs);
    }
    QDir(QString::fromLocal8Bit(settings)).removeRecursively();
    if (ratios.empty())
        return;
    state.counters["ratio"] = median(ratios);
    state.counters["window_ms"] = median(windowMs);
    state.counters["bare_ms"] = median(bareMs);
    state.counters["window_cpu_ms"] = median(windowCpu);
    state.counters["bare_cpu_ms"] = median(bareCpu);
    state.counters["ratio_raster_bare"] = median(rasterRatios);
    state.counters["bare_raster_ms"] = median(rasterMs);
    state.counters["bare_raster_cpu_ms"] = median(rasterCpu);
}

const bool kRegistered = [] {
    auto* bench = benchmark::RegisterBenchmark("BM_ProcessStartToMappedWindow", BM_ProcessStartToMappedWindow);
    bench->UseManualTime()->Unit(benchmark::kMillisecond);
    if (!std::getenv("KELVRIX_BENCH_SHORT"))
        bench->Iterations(15);
    return true;
}();

}  // namespace
