#include "window/SidePanel.h"

#include "framework/NetworkStandIn.h"
#include "window/EventLog.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

namespace {

// Each section is a collapsing header; those that only hold controls start closed, so that
// the log below has room.
enum class Start { Open, Closed };

bool section(const char* title, Start start = Start::Open)
{
    return ImGui::CollapsingHeader(title, start == Start::Open ? ImGuiTreeNodeFlags_DefaultOpen : 0);
}

void field(const char* label, const std::string& value)
{
    ImGui::TextDisabled("%s", label);
    ImGui::SameLine(110);
    ImGui::TextUnformatted(value.c_str());
}

const char* onOff(bool on)
{
    return on ? "on" : "off";
}

// A text field that takes the rest of the line but `reserve` pixels for the buttons after it.
bool textField(const char* id, std::string* text, float reserve)
{
    ImGui::SetNextItemWidth(std::max(60.0f, ImGui::GetContentRegionAvail().x - reserve));
    return ImGui::InputText(id, text, ImGuiInputTextFlags_EnterReturnsTrue);
}

} // namespace

SidePanel::SidePanel(const EventLog& log)
    : m_log(log)
{
}

std::string SidePanel::quoted(const std::string& word)
{
    if (!word.empty() && word.find_first_of(" \t'\"\\#") == std::string::npos)
        return word;
    std::string text = "'";
    for (char c : word) {
        if (c == '\'')
            text += "'\\''";
        else
            text += c;
    }
    return text + "'";
}

void SidePanel::build(const State& state, std::vector<std::string>* commands)
{
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove
        | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("panel", nullptr, flags);
    ImGui::TextUnformatted(state.title.c_str());
    ImGui::TextDisabled("instance");
    ImGui::SameLine(110);
    ImGui::TextWrapped("%s", state.instance.c_str());
    clockSection(state, commands);
    pluginSection(state, commands);
    budgetSection(state);
    measureSection(commands);
    displaySection(state, commands);
    messageSection(commands);
    captureSection(state, commands);
    configurationSection(state);
    commandSection(state, commands);
    logSection();
    ImGui::End();
}

void SidePanel::clockSection(const State& state, std::vector<std::string>* commands)
{
    if (!section("Clock"))
        return;
    field("clock", state.clock);
    field("elapsed", state.elapsed);
    if (state.deadlines.empty())
        field("deadlines", "none");
    for (size_t i = 0; i < state.deadlines.size(); ++i) {
        ImGui::TextDisabled("%s", i == 0 ? "deadlines" : "");
        ImGui::SameLine(110);
        ImGui::TextWrapped("%s", state.deadlines[i].c_str());
    }
    field("speed", "×" + std::to_string(state.speed));
    field("zoom", state.zoom + " (the desktop holds " + std::to_string(state.fitZoom) + ")");
    field("depth", std::to_string(state.depth) + " bits, " + state.renderer + " renderer");

    if (textField("##advance", &m_advance, 170) || (ImGui::SameLine(), ImGui::Button("advance")))
        commands->push_back("advance " + quoted(m_advance));
    ImGui::SameLine();
    if (ImGui::Button("next deadline"))
        commands->push_back("next");
    ImGui::TextUnformatted("speed");
    for (int speed : { 1, 10, 60, 600, 3600 }) {
        ImGui::SameLine();
        const std::string label = "×" + std::to_string(speed);
        if (ImGui::RadioButton(label.c_str(), state.speed == speed) && state.speed != speed)
            commands->push_back("speed " + std::to_string(speed));
    }
    ImGui::TextUnformatted("zoom");
    for (int zoom = 1; zoom <= 4; ++zoom) {
        ImGui::SameLine();
        const std::string label = std::to_string(zoom) + "##zoom";
        if (ImGui::RadioButton(label.c_str(), state.zoom == "zoom " + std::to_string(zoom)))
            commands->push_back("zoom " + std::to_string(zoom));
    }
}

void SidePanel::pluginSection(const State& state, std::vector<std::string>* commands)
{
    if (!section("Plug-in"))
        return;
    field("object", state.live ? "live" : "none");
    field("suspended", state.suspended ? "yes" : "no");
    field("focus", state.focused ? "on the plug-in" : "away");
    field("edit mode", onOff(state.editMode));
    field("rectangle", state.rectangle.empty() ? "-" : state.rectangle);

    if (ImGui::Button(state.covered ? "resume" : "suspend"))
        commands->push_back(state.covered ? "resume" : "suspend");
    ImGui::SameLine();
    bool focused = state.focused;
    if (ImGui::Checkbox("focus", &focused))
        commands->push_back(std::string("focus ") + onOff(focused));
    ImGui::SameLine();
    bool editing = state.editMode;
    if (ImGui::Checkbox("edit mode", &editing))
        commands->push_back(std::string("edit-mode ") + onOff(editing));
    ImGui::SameLine();
    if (ImGui::Button("settings"))
        commands->push_back("settings");
    ImGui::SameLine();
    if (ImGui::Button("reload"))
        commands->push_back("reload");

    ImGui::TextUnformatted("move to");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(60);
    ImGui::InputText("##x", &m_moveX, ImGuiInputTextFlags_CharsDecimal);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(60);
    ImGui::InputText("##y", &m_moveY, ImGuiInputTextFlags_CharsDecimal);
    ImGui::SameLine();
    if (ImGui::Button("move"))
        commands->push_back("move " + quoted(m_moveX) + " " + quoted(m_moveY));
}

void SidePanel::displaySection(const State& state, std::vector<std::string>* commands)
{
    if (!section("Display"))
        return;
    ImGui::TextUnformatted("backlight");
    const struct {
        const char* label;
        const char* shown;
        const char* command;
    } lights[] = { { "on", "on", "lcd on" }, { "dimmed", "dimmed", "lcd dim" }, { "off", "off", "lcd off" } };
    for (const auto& light : lights) {
        ImGui::SameLine();
        if (ImGui::RadioButton(light.label, state.display == light.shown) && state.display != light.shown)
            commands->push_back(light.command);
    }

    ImGui::TextUnformatted("wallpaper");
    if (textField("##wallpaper", &m_wallpaper, 60) || (ImGui::SameLine(), ImGui::Button("set##wallpaper")))
        commands->push_back("wallpaper " + quoted(m_wallpaper));
    if (!state.wallpaperSamples.empty()) {
        ImGui::SetNextItemWidth(-1);
        if (ImGui::BeginCombo("##samples", "a sample picture...")) {
            for (const std::string& sample : state.wallpaperSamples) {
                if (ImGui::Selectable(sample.c_str())) {
                    m_wallpaper = sample;
                    commands->push_back("wallpaper " + quoted(sample));
                }
            }
            ImGui::EndCombo();
        }
    }

    ImGui::TextUnformatted("language file");
    if (textField("##language", &m_language, 130) || (ImGui::SameLine(), ImGui::Button("load")))
        commands->push_back("language " + quoted(m_language.empty() ? "-" : m_language));
    ImGui::SameLine();
    if (ImGui::Button("built-in"))
        commands->push_back("language -");
}

void SidePanel::messageSection(std::vector<std::string>* commands)
{
    if (!section("QCop message", Start::Closed))
        return;
    ImGui::SetNextItemWidth(-1);
    ImGui::InputTextWithHint("##channel", "channel", &m_channel);
    ImGui::SetNextItemWidth(-1);
    ImGui::InputTextWithHint("##message", "message, e.g. setValue(int,QString)", &m_message);
    bool send = textField("##arguments", &m_arguments, 60);
    ImGui::SameLine();
    send = ImGui::Button("send") || send;
    if (send) {
        // The arguments are script words as typed: quotes keep a QString's blanks.
        std::string line = "qcop " + quoted(m_channel) + " " + quoted(m_message);
        if (!m_arguments.empty())
            line += " " + m_arguments;
        commands->push_back(line);
    }
}

void SidePanel::captureSection(const State& state, std::vector<std::string>* commands)
{
    if (!section("Capture", Start::Closed))
        return;
    if (ImGui::Button("screenshot"))
        commands->push_back("screenshot");
    ImGui::SameLine();
    ImGui::TextDisabled("the screen, numbered, in the screenshot directory");
    if (textField("##window", &m_windowShot, 130) || (ImGui::SameLine(), ImGui::Button("window shot")))
        commands->push_back("screenshot --window " + quoted(m_windowShot));
    if (state.recording) {
        if (ImGui::Button("stop recording"))
            commands->push_back("record stop");
    } else if (textField("##record", &m_record, 130) || (ImGui::SameLine(), ImGui::Button("start recording"))) {
        commands->push_back("record " + quoted(m_record));
    }
}

// One row per kind of plug-in call; each figure's last, worst and total one above another.
void SidePanel::budgetSection(const State& state)
{
    if (!section("Budget"))
        return;
    if (state.budget.empty()) {
        ImGui::TextDisabled("no call into the plug-in yet");
        return;
    }
    ImGui::TextDisabled("CPU ms: last, worst, total; heap: worst peak, live after all; left: fds, children");
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit;
    if (!ImGui::BeginTable("budget", 8, flags))
        return;
    for (const char* heading : { "call", "n", "last", "worst", "total", "peak", "live", "left" })
        ImGui::TableSetupColumn(heading);
    ImGui::TableHeadersRow();
    for (const State::BudgetRow& row : state.budget) {
        ImGui::TableNextRow();
        for (const std::string* text : { &row.call, &row.calls, &row.cpu[0], &row.cpu[1], &row.cpu[2], &row.heapPeak,
                                         &row.heapLive, &row.left }) {
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(text->c_str());
        }
    }
    ImGui::EndTable();
}

// The measuring commands: the wall clock set to a moment, a soak, the network's profile.
void SidePanel::measureSection(std::vector<std::string>* commands)
{
    if (!section("Measure", Start::Closed))
        return;
    ImGui::TextUnformatted("clock");
    ImGui::SameLine();
    if (textField("##moment", &m_moment, 60) || (ImGui::SameLine(), ImGui::Button("set")))
        commands->push_back("clock " + quoted(m_moment));
    ImGui::TextUnformatted("soak");
    ImGui::SameLine();
    if (textField("##soak", &m_soak, 60) || (ImGui::SameLine(), ImGui::Button("play")))
        commands->push_back("soak " + quoted(m_soak));
    ImGui::TextUnformatted("network");
    static const std::vector<const char*> profiles = NetworkStandIn::profileList();
    for (size_t i = 0; i < profiles.size(); ++i) {
        if (i % 6)
            ImGui::SameLine();
        if (ImGui::SmallButton(profiles[i]))
            commands->push_back(std::string("network ") + profiles[i]);
    }
}

void SidePanel::configurationSection(const State& state)
{
    if (!section("Configuration", Start::Closed))
        return;
    ImGui::TextDisabled("%s", state.configurationPath.c_str());
    if (ImGui::BeginTable("configuration", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) {
        for (const auto& entry : state.configuration) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(entry.first.c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(entry.second.c_str());
        }
        ImGui::EndTable();
    }
}

void SidePanel::commandSection(const State& state, std::vector<std::string>* commands)
{
    if (!section("Command", Start::Closed))
        return;
    bool run = textField("##command", &m_command, 50);
    ImGui::SameLine();
    run = ImGui::Button("run") || run;
    if (run && !m_command.empty())
        commands->push_back(m_command);
    if (!state.lastResult.empty())
        ImGui::TextWrapped("%s", state.lastResult.c_str());
}

void SidePanel::logSection()
{
    if (!section("Log"))
        return;
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 140);
    ImGui::InputTextWithHint("##filter", "filter", &m_filter);
    ImGui::SameLine();
    ImGui::Checkbox("warnings", &m_warningsOnly);
    const float height = std::max(160.0f, ImGui::GetContentRegionAvail().y);
    ImGui::BeginChild("log", ImVec2(0, height), true, ImGuiWindowFlags_HorizontalScrollbar);
    const bool atEnd = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
    std::vector<const EventLog::Entry*> shown;
    for (const EventLog::Entry& entry : m_log.entries()) {
        if ((!m_warningsOnly || entry.isWarning) && (m_filter.empty() || entry.line.find(m_filter) != std::string::npos))
            shown.push_back(&entry);
    }
    // Only the lines in view are laid out: the log holds thousands.
    ImGuiListClipper clipper;
    clipper.Begin(int(shown.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const EventLog::Entry& entry = *shown[size_t(i)];
            if (entry.isWarning)
                ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.6f, 0.4f, 1.0f));
            ImGui::TextUnformatted(entry.line.c_str());
            if (entry.isWarning)
                ImGui::PopStyleColor();
        }
    }
    clipper.End();
    if (m_log.changeCount() != m_logSeen && atEnd)
        ImGui::SetScrollHereY(1.0f);
    m_logSeen = m_log.changeCount();
    ImGui::EndChild();
}
