// nubesko-bench-peers: the peers' side of nubesko-bench. The benchmark starts this program as
// its child (on the same core, since the affinity is inherited) and has it run the peers'
// operations between its own, so that the peers are measured in the same interleaved run as
// the view and its floors. A separate program because the toolkits' classes and the
// platform's have the same names, headers and symbols alike.
//
//   nubesko-bench-peers --list      the peers built in, one name a line
//   nubesko-bench-peers             requests on standard input, one a line:
//       RUN PEER OPERATION W H X Y EW EH ITERATIONS DIR
//       COUNT PEER OPERATION W H X Y EW EH NAME DIR
//   answered on standard output with "OK NANOSECONDS" (the process's CPU time for all the
//   iterations, preparation excluded), for COUNT "OK INSTRUCTIONS" of one run as countrun.h
//   counts it (NAME is its callgrind dump's; "-" without a counter), or "ERR REASON". DIR, the
//   rest of the line, holds the pictures (peers.h); W × H is the widget, EW × EH at X, Y the
//   rectangle a Paint exposes.

#include "peers.h"

#include "../countrun.h"

#include <time.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

struct Prepared
{
    std::unique_ptr<Peer> peer;
    int w { 0 };
    int h { 0 };
    std::string dir;
};

bool operationNamed(const std::string& word, PeerOperation* operation)
{
    if (word == "paint")
        *operation = PeerOperation::Paint;
    else if (word == "refreshPicture")
        *operation = PeerOperation::RefreshPicture;
    else if (word == "refreshBackground")
        *operation = PeerOperation::RefreshBackground;
    else
        return false;
    return true;
}

long long processCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

} // namespace

int main(int argc, char** argv)
{
    const char* const names[] = {
#ifdef NUBESKO_PEER_QT5
        "qt5",
#endif
#ifdef NUBESKO_PEER_CAIRO
        "cairo",
#endif
    };
    if (argc > 1 && std::string(argv[1]) == "--list") {
        for (const char* name : names)
            std::printf("%s\n", name);
        return 0;
    }

    std::map<std::string, Prepared> peers;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string verb, name, operationWord, dir, countName;
        int w = 0, h = 0, x = 0, y = 0, ew = 0, eh = 0;
        long iterations = 0;
        in >> verb >> name >> operationWord >> w >> h >> x >> y >> ew >> eh;
        if (verb == "COUNT")
            in >> countName;
        else
            in >> iterations;
        std::getline(in >> std::ws, dir);
        PeerOperation operation {};
        std::string error;
        if (!in.fail() && (verb == "RUN" || verb == "COUNT") && operationNamed(operationWord, &operation) && w > 0
            && h > 0 && (iterations > 0 || verb == "COUNT") && !dir.empty()) {
            Prepared& p = peers[name];
            if (!p.peer) {
#ifdef NUBESKO_PEER_QT5
                if (name == "qt5")
                    p.peer = makeQt5Peer(&argc, argv);
#endif
#ifdef NUBESKO_PEER_CAIRO
                if (name == "cairo")
                    p.peer = makeCairoPeer();
#endif
            }
            if (!p.peer) {
                error = "no peer named " + name;
            } else if (p.w != w || p.h != h || p.dir != dir) {
                p.w = p.h = 0;
                if (p.peer->prepare(w, h, dir, &error)) {
                    p.w = w;
                    p.h = h;
                    p.dir = dir;
                }
            }
            if (error.empty() && verb == "COUNT") {
                std::optional<uint64_t> count;
                countRuns(countName, [&] { p.peer->run(operation, x, y, ew, eh); return true; }, &count);
                std::cout << "OK " << (count ? std::to_string(*count) : std::string("-")) << std::endl;
                continue;
            }
            if (error.empty()) {
                const long long start = processCpuNs();
                for (long i = 0; i < iterations; ++i)
                    p.peer->run(operation, x, y, ew, eh);
                const long long spent = processCpuNs() - start;
                std::cout << "OK " << spent << std::endl;
                continue;
            }
        } else {
            error = "cannot read the request: " + line;
        }
        std::cout << "ERR " << error << std::endl;
    }
    return 0;
}
