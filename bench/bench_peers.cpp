// The peers (peers/): the view's paints and refreshes done with Qt 5 and with cairo, on the
// same PNG files, measured in this run beside the view and its floors. They run in
// nubesko-bench-peers, a child process started on first use (on this process's cores, its
// affinity being inherited), since the toolkits' classes cannot share a process with the
// platform's. Each peer benchmark here asks the child for as many iterations as the library
// chose and reports the child's CPU time for them as manual time, so that the library's
// random interleaving mixes the peers' repetitions with everyone else's. Without the program
// beside this one (the toolkits' development packages were not installed) there are none.

#include "bench_peers.h"
#include "benchsupport.h"

#include <PathParts.h>
#include <qpixmap.h>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

std::string g_program;
std::vector<std::string> g_peers;

// The child, with one socket for its standard input and output.
struct Child
{
    pid_t pid { -1 };
    int fd { -1 };
    std::string pending; // read beyond the last answer
};
Child g_child;
std::map<std::pair<int, int>, std::unique_ptr<TempDir>> g_files; // widget size -> directory of its pictures

std::string programBesideThis()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return std::string();
    std::string path(self, size_t(n));
    return pathIn(directoryOf(path), "nubesko-bench-peers");
}

bool spawnChild(const std::vector<std::string>& arguments, Child* child)
{
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], 1);
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, arguments[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    if (rc != 0) {
        close(sockets[0]);
        return false;
    }
    child->pid = pid;
    child->fd = sockets[0];
    child->pending.clear();
    return true;
}

void endChild(Child* child)
{
    if (child->fd >= 0) {
        shutdown(child->fd, SHUT_RDWR);
        close(child->fd);
    }
    if (child->pid > 0) {
        int status = 0;
        while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    *child = Child();
}

bool readLine(Child* child, std::string* line)
{
    for (;;) {
        const size_t end = child->pending.find('\n');
        if (end != std::string::npos) {
            *line = child->pending.substr(0, end);
            child->pending.erase(0, end + 1);
            return true;
        }
        char buffer[512];
        const ssize_t n = read(child->fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        child->pending.append(buffer, size_t(n));
    }
}

// The pictures the view benchmarks give the plug-in, for a widget of w × h, and the wallpaper's
// pattern of that size for its region; written once per size.
std::string filesFor(int w, int h, std::string* error)
{
    std::unique_ptr<TempDir>& dir = g_files[{ w, h }];
    if (dir && !dir->root().empty())
        return dir->root();
    dir.reset(new TempDir("nubesko-peers-"));
    const std::string made = dir->root();
    if (made.empty()) {
        *error = "cannot make a directory for the peers' pictures";
        return std::string();
    }
    const bool saved = benchWeatherPicture(w, h).save(QString((made + "/weather.png").c_str()), "PNG")
        && benchOverlayPicture(w, h).save(QString((made + "/back.png").c_str()), "PNG")
        && benchWallpaperPicture(w, h).save(QString((made + "/wallpaper.png").c_str()), "PNG");
    if (!saved) {
        *error = "cannot write the peers' pictures in " + made;
        dir.reset();
        return std::string();
    }
    return made;
}

// One request to the child; the rest of its "OK " answer.
bool askChild(const std::string& request, std::string* result, std::string* error)
{
    if (g_child.pid < 0 && !spawnChild({ g_program }, &g_child)) {
        *error = "cannot start " + g_program;
        return false;
    }
    std::string answer;
    if (!writeAllTo(g_child.fd, request + "\n") || !readLine(&g_child, &answer)) {
        endChild(&g_child);
        *error = g_program + " stopped answering";
        return false;
    }
    if (answer.compare(0, 3, "OK ") != 0) {
        *error = answer.compare(0, 4, "ERR ") == 0 ? answer.substr(4) : "unexpected answer: " + answer;
        return false;
    }
    *result = answer.substr(3);
    return true;
}

// `iterations` of one operation in the child; its CPU time in nanoseconds.
bool runInChild(const std::string& request, long long* ns, std::string* error)
{
    std::string result;
    if (!askChild(request, &result, error))
        return false;
    *ns = std::stoll(result);
    return true;
}

enum class Kind { Paint, PaintFull, RefreshPicture, RefreshBackground };

void BM_Peer(benchmark::State& state, const std::string& peer, Kind kind)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    // The 20 × 20 paint exposes the middle of a 200 × 100 widget, as BM_ViewPaint does.
    const int ww = kind == Kind::Paint ? 200 : w, wh = kind == Kind::Paint ? 100 : h;
    const char* operation = kind == Kind::RefreshPicture ? "refreshPicture"
        : kind == Kind::RefreshBackground                ? "refreshBackground"
                                                         : "paint";
    std::string error;
    const std::string dir = filesFor(ww, wh, &error);
    if (dir.empty()) {
        benchFail(state, error);
        return;
    }
    const long iterations = long(state.max_iterations);
    const std::string request = "RUN " + peer + " " + operation + " " + std::to_string(ww) + " " + std::to_string(wh)
        + " " + std::to_string((ww - w) / 2) + " " + std::to_string((wh - h) / 2) + " " + std::to_string(w) + " "
        + std::to_string(h) + " " + std::to_string(iterations) + " " + dir;
    long long ns = 0;
    bool asked = false;
    for (auto _ : state) {
        if (!asked) {
            asked = true;
            if (!runInChild(request, &ns, &error)) {
                benchFail(state, peer + ": " + error);
                break;
            }
        }
        state.SetIterationTime(double(ns) / 1e9 / double(iterations));
    }
}

std::string capitalised(const std::string& name)
{
    return name == "qt5" ? "Qt5" : name == "cairo" ? "Cairo" : name;
}

} // namespace

bool countInPeer(const std::string& peer, const std::string& operation, int w, int h, const std::string& name,
                 std::optional<uint64_t>* count, std::string* error)
{
    const std::string dir = filesFor(w, h, error);
    if (dir.empty())
        return false;
    const bool small = operation == "paint20";
    const int ew = small ? 20 : w, eh = small ? 20 : h;
    const std::string word = operation == "paint20" || operation == "paintFull" ? "paint" : operation;
    const std::string request = "COUNT " + peer + " " + word + " " + std::to_string(w) + " " + std::to_string(h) + " "
        + std::to_string((w - ew) / 2) + " " + std::to_string((h - eh) / 2) + " " + std::to_string(ew) + " "
        + std::to_string(eh) + " " + name + " " + dir;
    std::string result;
    if (!askChild(request, &result, error))
        return false;
    count->reset();
    if (result != "-")
        *count = std::stoull(result);
    return true;
}

void registerPeerBenchmarks()
{
    g_program = programBesideThis();
    if (g_program.empty() || access(g_program.c_str(), X_OK) != 0)
        return;
    Child lister;
    if (!spawnChild({ g_program, "--list" }, &lister))
        return;
    std::string name;
    while (readLine(&lister, &name))
        if (!name.empty())
            g_peers.push_back(name);
    endChild(&lister);

    for (const std::string& peer : g_peers) {
        const std::string base = peerBenchmarkPrefix(peer);
        const struct { const char* suffix; Kind kind; } kinds[] = {
            { "Paint", Kind::Paint },
            { "PaintFull", Kind::PaintFull },
            { "RefreshPicture", Kind::RefreshPicture },
            { "RefreshBackground", Kind::RefreshBackground },
        };
        for (const auto& k : kinds) {
            auto* b = benchmark::RegisterBenchmark((base + k.suffix).c_str(), BM_Peer, peer, k.kind);
            b->ArgNames({ "w", "h" })->UseManualTime();
            if (k.kind == Kind::Paint)
                b->Args({ 20, 20 });
            else
                b->Args({ 200, 100 })->Args({ 240, 320 });
        }
    }
}

const std::vector<std::string>& peerNames()
{
    return g_peers;
}

std::string peerBenchmarkPrefix(const std::string& peer)
{
    return "BM_Peer" + capitalised(peer);
}

void endPeers()
{
    endChild(&g_child);
    g_files.clear();
}
