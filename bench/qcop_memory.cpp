// nubesko-qcop-memory: the QCop server's resident memory under 100 hostile clients.
//
// Each round, a child process connects 100 clients that register a channel, leave half a
// frame in the server's input buffer and then never read, while this process (the server)
// broadcasts 60 KiB messages to that channel until every client has been dropped for not
// reading. It prints the resident set size before the first round, at its highest and after
// each round; after a round it should be back near where it started.
//
//   nubesko-qcop-memory [ROUNDS]      (default 3)

#include <Integers.h>
#include <PrivateTmp.h>

#include <qcopchannel_qws.h>
#include <qcopframe_p.h>
#include <qcopserver.h>
#include <qcstring.h>
#include <qeventloop.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kClients = 100;

long residentKb()
{
    FILE* f = fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, f) && sscanf(line, "VmRSS: %ld", &kb) != 1) {
    }
    fclose(f);
    return kb;
}

std::string encoded(QCopFrame::Type type, const char* channel, int dataSize)
{
    QCopFrame frame;
    frame.type = type;
    frame.channel = channel;
    frame.message = "m";
    frame.data = QByteArray(dataSize);
    std::string bytes;
    frame.encode(&bytes);
    return bytes;
}

// The child's side: connects, registers, sends half a frame, reports, then holds on.
[[noreturn]] void runClients(const std::string& path, int readyFd, int holdFd)
{
    const std::string reg = encoded(QCopFrame::Register, "bench/all", 0);
    const std::string big = encoded(QCopFrame::Send, "bench/none", 60000);
    std::vector<int> fds;
    for (int i = 0; i < kClients; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            _exit(2);
        int small = 4096;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        if (send(fd, reg.data(), reg.size(), MSG_NOSIGNAL) < 0 || send(fd, big.data(), big.size() / 2, MSG_NOSIGNAL) < 0)
            _exit(2);
        fds.push_back(fd);
    }
    char c = 'r';
    if (write(readyFd, &c, 1) != 1)
        _exit(2);
    (void)!read(holdFd, &c, 1);   // until the server's side closes the pipe
    _exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    int rounds = 3;
    if (argc > 1 && !parseInteger(argv[1], 1, 1000000, &rounds)) {
        fprintf(stderr, "nubesko-qcop-memory: ROUNDS must be a positive number\n");
        return 2;
    }
    if (isolateTmp("nubesko-qcop-memory") == TmpIsolation::Failed)
        return 1;
    QEventLoop* loop = QEventLoop::instance();
    loop->setClockMode(QEventLoop::Real);
    // The drops are the point; one line each would drown the figures.
    qInstallMsgHandler([](QtMsgType, const char*) {});
    QCopServer server;
    if (!server.isListening()) {
        fprintf(stderr, "nubesko-qcop-memory: %s\n", server.errorString().data());
        return 1;
    }
    const std::string path = server.socketPath().data();
    const long baseline = residentKb();
    long peak = baseline;
    printf("resident before: %ld kB\n", baseline);
    for (int round = 1; round <= rounds; ++round) {
        int ready[2], hold[2];
        if (pipe(ready) != 0 || pipe(hold) != 0)
            return 1;
        const pid_t child = fork();
        if (child == 0) {
            close(hold[1]);
            runClients(path, ready[1], hold[0]);
        }
        close(hold[0]);
        // The backlog of the listening socket is short: accept while the clients connect.
        for (;;) {
            pollfd p { ready[0], POLLIN, 0 };
            if (poll(&p, 1, 0) == 1)
                break;
            loop->processEvents(5);
        }
        const QByteArray chunk(60 * 1024);
        for (int i = 0; i < 200 && server.clientCount() > 0; ++i) {
            for (int k = 0; k < 5; ++k)
                loop->processEvents(1);
            QCopChannel::send("bench/all", "chunk", chunk);
            peak = std::max(peak, residentKb());
        }
        const int left = server.clientCount();
        close(hold[1]);
        close(ready[0]);
        close(ready[1]);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        for (int k = 0; k < 200 && server.clientCount() > 0; ++k)
            loop->processEvents(5);
        printf("round %d: %d of %d clients dropped for not reading; resident after: %ld kB\n", round,
               kClients - left, kClients, residentKb());
    }
    printf("resident at the highest: %ld kB\n", peak);
    return 0;
}
