#include "script/ScriptRunner.h"

#include "framework/DescriptorWatch.h"
#include "system/Transcript.h"
#include "system/InputFile.h"
#include "system/Interrupt.h"

#include <qeventloop.h>

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// A script larger than this is surely not one.
constexpr size_t kMaxScriptBytes = 4 * 1024 * 1024;

} // namespace

// Standard input's script: read as it arrives, one complete line at a time.
struct ScriptRunner::StandardInput
{
    std::unique_ptr<DescriptorWatch> watch;
    std::string pending;    // the start of a line whose end has not come yet
    int lineNumber { 0 };
    bool ended { false };
    // A person typing goes on after a mistake; a program's stream ends as a file's does.
    bool keepGoing { false };
};

ScriptRunner::ScriptRunner(CommandRegistry& registry, const std::string& name)
    : m_registry(registry)
    , m_name(name)
{
}

ScriptRunner::~ScriptRunner()
{
    QEventLoop::instance()->setIdleHandler(nullptr);
}

std::vector<std::string> ScriptRunner::filesNamed() const
{
    std::vector<std::string> files;
    for (const Line& line : m_lines)
        files.insert(files.end(), line.command.files.begin(), line.command.files.end());
    return files;
}

ScriptRunner::Load ScriptRunner::load()
{
    std::string text;
    const std::string shown = m_name == "-" ? std::string("stdin") : m_name;
    if (m_name == "-") {
        m_name = shown;
        m_input.reset(new StandardInput);
        m_input->keepGoing = isatty(STDIN_FILENO);
        return Load::Ok;
    }
    std::string error;
    if (!readRegularFile(m_name, kMaxScriptBytes, &text, &error)) {
        warn("cannot read the script: %s", error.c_str());
        return Load::Unreadable;
    }

    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    bool ok = true;
    while (std::getline(lines, raw)) {
        ++number;
        if (CommandRegistry::isBlank(raw))
            continue;
        Line line;
        line.number = number;
        std::string error;
        if (!m_registry.parse(raw, &line.command, &error)) {
            fprintf(stderr, "%s:%d: %s\n", m_name.c_str(), number, error.c_str());
            ok = false;
            continue;
        }
        m_lines.push_back(std::move(line));
    }
    fflush(stderr);
    return ok ? Load::Ok : Load::Invalid;
}

void ScriptRunner::readInput()
{
    StandardInput& input = *m_input;
    char buffer[65536];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        input.ended = true;
        input.watch.reset();
        if (input.pending.empty())
            return;
        input.pending += '\n';
    } else {
        input.pending.append(buffer, size_t(n));
    }
    size_t start = 0;
    for (size_t end; !m_finished && (end = input.pending.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string raw = input.pending.substr(start, end - start);
        const int number = ++input.lineNumber;
        if (CommandRegistry::isBlank(raw))
            continue;
        Line line;
        line.number = number;
        std::string error;
        if (m_registry.parse(raw, &line.command, &error)) {
            m_lines.push_back(std::move(line));
            continue;
        }
        fprintf(stderr, "%s:%d: %s\n", m_name.c_str(), number, error.c_str());
        fflush(stderr);
        if (!input.keepGoing)
            finish(1);
    }
    input.pending.erase(0, start);
    if (input.pending.size() > kMaxScriptBytes) {
        warn("%s:%d: a line longer than %zu bytes", m_name.c_str(), input.lineNumber + 1, kMaxScriptBytes);
        finish(1);
    }
}

void ScriptRunner::install(std::function<void()> beforeEachCommand)
{
    if (m_input)
        m_input->watch.reset(new DescriptorWatch(STDIN_FILENO, [this] { readInput(); }));
    QEventLoop::instance()->setIdleHandler([this, beforeEachCommand] {
        if (beforeEachCommand)
            beforeEachCommand();
        runNext();
    });
}

void ScriptRunner::runNext()
{
    if (m_finished)
        return;
    if (interruptRequested()) {
        warn("interrupted");
        finish(130);
        return;
    }
    if (m_next >= m_lines.size() && m_input && !m_input->ended) {
        // Until a line comes, in one wait that serves QCop too and leaves the clock where
        // it is; whatever else arrives meanwhile has its own idle pass first.
        QEventLoop::instance()->processEvents(INT_MAX);
        return;
    }
    if (m_next >= m_lines.size()) {
        say("script: end");
        finish(0);
        return;
    }
    // A copy: the command may run the rest of the script in a nested loop.
    const Line line = m_lines[m_next++];
    const CommandResult result = m_registry.run(line.command);
    if (result.ok)
        return;
    fflush(stdout);
    fprintf(stderr, "%s:%d: %s\n", m_name.c_str(), line.number, result.error.c_str());
    fflush(stderr);
    if (!m_input || !m_input->keepGoing)
        finish(1);
}

void ScriptRunner::finish(int code)
{
    if (m_finished)
        return;
    m_finished = true;
    m_exitCode = code;
    // Ends every running loop, nested ones too: the modal screens return and their openers
    // clean up on the way out.
    QEventLoop::instance()->exit(code);
}
