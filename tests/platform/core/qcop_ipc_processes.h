#ifndef QCOP_IPC_PROCESSES_H
#define QCOP_IPC_PROCESSES_H

// For the test programs that run QCop clients in other processes beside a server of their own
// (the inter-process tests, the qcop tool's): a child program waited for while the event loop
// serves the server, and a runtime directory of the test's own.

#include "childprocess.h"
#include "qcop_ipc_support.h"
#include "tempdir.h"

#include <qcstring.h>

#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qcoptest {

// The framework messages' payload: the QDataStream QString "Nubesko".
const unsigned char kNubeskoPayload[18] = { 0x00, 0x00, 0x00, 0x0E, 0x00, 0x4E, 0x00, 0x75, 0x00,
                                            0x62, 0x00, 0x65, 0x00, 0x73, 0x00, 0x6B, 0x00, 0x6F };

inline std::string bytesOf(const QByteArray& a)
{
    return a.isNull() ? std::string() : std::string(a.data(), a.size());
}

// A program run (tests/support/childprocess.h) with the environment's overrides (a null value
// unsets the variable), waited for while the event loop serves this process's server.
class Process
{
public:
    using Env = std::vector<std::pair<std::string, const char*>>;

    Process(const std::vector<std::string>& args, const Env& env = {})
    {
        ChildProcess::Environment changes;
        for (const auto& e : env)
            changes.push_back({ e.first, e.second ? std::optional<std::string>(e.second) : std::nullopt });
        m_child.setEnvironment(changes);
        m_child.start(args);
    }

    // True once the process has ended.
    bool poll() { return m_child.hasExited(); }
    // The exit status, or -1 on timeout.
    int wait(int timeoutMs = 10000)
    {
        if (!waitUntil([this] { return poll(); }, timeoutMs))
            return -1;
        return m_child.exitStatus();
    }
    std::string stderrText() const { return m_child.err(); }
    int stderrLines() const
    {
        const std::string text = stderrText();
        return int(std::count(text.begin(), text.end(), '\n'));
    }

private:
    ChildProcess m_child;
};

// Sets XDG_RUNTIME_DIR to a fresh directory of this test's while it lives.
class PrivateRuntime
{
public:
    PrivateRuntime()
    {
        const char* saved = getenv("XDG_RUNTIME_DIR");
        m_saved = saved ? std::optional<std::string>(saved) : std::nullopt;
        setenv("XDG_RUNTIME_DIR", m_base.root().c_str(), 1);
    }
    ~PrivateRuntime()
    {
        if (m_saved)
            setenv("XDG_RUNTIME_DIR", m_saved->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    std::string defaultSocket() const { return m_base.path("nubesko/qcop"); }

private:
    TempDir m_base { "qcop-test-xdg-" };
    std::optional<std::string> m_saved;
};

} // namespace qcoptest

#endif
