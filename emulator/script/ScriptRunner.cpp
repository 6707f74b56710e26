#include "script/ScriptRunner.h"

#include "screen/Screenshots.h"
#include "system/Console.h"
#include "system/InputFile.h"
#include "system/Interrupt.h"

#include <qeventloop.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// A script larger than this is surely not one.
constexpr size_t kMaxScriptBytes = 4 * 1024 * 1024;

} // namespace

ScriptRunner::ScriptRunner(HomeScreen& home, const std::string& name)
    : m_commands(home)
    , m_name(name)
{
    m_commands.setQuitHandler([this] { finish(0); });
}

ScriptRunner::~ScriptRunner()
{
    QEventLoop::instance()->setIdleHandler(nullptr);
}

std::vector<std::string> ScriptRunner::filesNamed() const
{
    using Kind = ScriptParser::Kind;
    std::vector<std::string> files;
    for (const Line& line : m_lines) {
        const ScriptParser::Command& command = line.command;
        if (command.kind == Kind::Screenshot || command.kind == Kind::Wallpaper
            || (command.kind == Kind::Language && !command.path.empty())) {
            files.push_back(command.path);
        } else if (command.kind == Kind::ExpectScreenshot) {
            files.push_back(command.path);
            files.push_back(Screenshots::besideReference(command.path, "actual"));
            files.push_back(Screenshots::besideReference(command.path, "diff"));
        }
    }
    return files;
}

ScriptRunner::Load ScriptRunner::load()
{
    std::string text;
    const std::string shown = m_name == "-" ? std::string("stdin") : m_name;
    {
        if (m_name != "-") {
            std::string error;
            if (!readRegularFile(m_name, kMaxScriptBytes, &text, &error)) {
                warn("cannot read the script: %s", error.c_str());
                return Load::Unreadable;
            }
        }
        std::istream* in = m_name == "-" ? &std::cin : nullptr;
        char buffer[65536];
        while (in && (in->read(buffer, sizeof buffer) || in->gcount() > 0)) {
            text.append(buffer, size_t(in->gcount()));
            if (text.size() > kMaxScriptBytes) {
                warn("the script %s is larger than %zu bytes", shown.c_str(), kMaxScriptBytes);
                return Load::Unreadable;
            }
        }
    }
    m_name = shown;

    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    bool ok = true;
    while (std::getline(lines, raw)) {
        ++number;
        if (ScriptParser::isBlank(raw))
            continue;
        Line line;
        line.number = number;
        std::string error;
        if (!ScriptParser::parse(raw, &line.command, &error)) {
            fprintf(stderr, "%s:%d: %s\n", m_name.c_str(), number, error.c_str());
            ok = false;
            continue;
        }
        m_lines.push_back(std::move(line));
    }
    fflush(stderr);
    return ok ? Load::Ok : Load::Invalid;
}

void ScriptRunner::install(std::function<void()> beforeEachCommand)
{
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
    if (m_next >= m_lines.size()) {
        say("script: end");
        finish(0);
        return;
    }
    // A copy: the command may run the rest of the script in a nested loop.
    const Line line = m_lines[m_next++];
    const CommandResult result = m_commands.run(line.command);
    if (result.ok)
        return;
    fflush(stdout);
    fprintf(stderr, "%s:%d: %s\n", m_name.c_str(), line.number, result.error.c_str());
    fflush(stderr);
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
