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
// Return runs what it holds and leaves the keys with it: the GUI would let go of the field,
// and the next keys typed would reach the phone as its keys.
bool textField(const char* id, std::string* text, float reserve)
{
    ImGui::SetNextItemWidth(std::max(60.0f, ImGui::GetContentRegionAvail().x - reserve));
    // Taken again with all its text selected: typing replaces it, Return runs it again.
    const bool entered = ImGui::InputText(id, text, ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    if (entered)
        ImGui::SetKeyboardFocusHere(-1);
    return entered;
}

// A text field and its button on one line: either runs what the field holds. Both are laid
// out in every frame, so that the button does not vanish for the frame in which Return is
// pressed.
// `after` keeps room for what follows the button on the line.
bool fieldWithButton(const char* id, std::string* text, const char* button, float buttonWidth = 0, const char* after = nullptr)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    auto widthOf = [&style](const char* label) {
        return ImGui::CalcTextSize(label, nullptr, true).x + style.FramePadding.x * 2 + style.ItemSpacing.x;
    };
    const float width = buttonWidth > 0 ? buttonWidth + style.ItemSpacing.x : widthOf(button);
    const bool entered = textField(id, text, width + (after ? widthOf(after) : 0));
    ImGui::SameLine();
    const bool clicked = ImGui::Button(button, ImVec2(buttonWidth, 0));
    return entered || clicked;
}

const ImVec4 kErrorColour(1.0f, 0.45f, 0.35f, 1.0f);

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

void SidePanel::ask(const char* control, const std::string& line)
{
    m_askedBy = control;
    m_askedLine = line;
    m_refusal.clear();
    m_commands->push_back(line);
}

void SidePanel::refuse(const char* control, const std::string& why)
{
    m_askedBy = control;
    m_askedLine.clear();
    m_refusal = why;
}

void SidePanel::answer(const char* control, const State& state)
{
    if (m_askedBy != control)
        return;
    const std::string* text = nullptr;
    if (!m_refusal.empty())
        text = &m_refusal;
    else if (state.lastFailed && state.lastLine == m_askedLine)
        text = &state.lastResult;
    if (!text)
        return;
    ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
    ImGui::TextWrapped("%s", text->c_str());
    ImGui::PopStyleColor();
}

void SidePanel::build(const State& state, std::vector<std::string>* commands)
{
    m_commands = commands;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove
        | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("panel", nullptr, flags);
    ImGui::TextUnformatted(state.title.c_str());
    ImGui::TextDisabled("instance");
    ImGui::SameLine(110);
    ImGui::TextWrapped("%s", state.instance.c_str());
    commandSection(state, commands);
    // A panel that has the room for it shows the controls in a column of their own, and the
    // views (the budget, the configuration, the log) beside them at full height, so that long
    // log lines and values need no sideways scrolling and nothing needs the panel scrolled.
    const bool twoColumns = ImGui::GetContentRegionAvail().x >= 2 * kControlsWidth;
    m_twoColumns = twoColumns;
    if (twoColumns)
        ImGui::BeginChild("controls", ImVec2(kControlsWidth, 0));
    clockSection(state, commands);
    pluginSection(state, commands);
    if (!twoColumns)
        budgetSection(state);
    measureSection(commands);
    displaySection(state, commands);
    messageSection(state, commands);
    captureSection(state, commands);
    // What would need the panel (or a column) scrolled to be seen, as the GUI measured the
    // frame before this one, which a settled frame draws the same as.
    m_overflow = 0;
    if (twoColumns) {
        m_overflow = std::max(m_overflow, ImGui::GetScrollMaxY());
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("views");
        budgetSection(state);
    }
    configurationSection(state);
    logSection(state);
    if (twoColumns) {
        m_overflow = std::max(m_overflow, ImGui::GetScrollMaxY());
        ImGui::EndChild();
    }
    m_overflow = std::max(m_overflow, ImGui::GetScrollMaxY());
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

    if (fieldWithButton("##advance", &m_advance, "advance", 0, "next deadline"))
        ask("advance", "advance " + quoted(m_advance));
    ImGui::SameLine();
    if (ImGui::Button("next deadline"))
        ask("advance", "next");
    answer("advance", state);
    ImGui::TextUnformatted("speed");
    for (int speed : { 1, 10, 60, 600, 3600 }) {
        ImGui::SameLine();
        const std::string label = "×" + std::to_string(speed);
        if (ImGui::RadioButton(label.c_str(), state.speed == speed) && state.speed != speed)
            ask("speed", "speed " + std::to_string(speed));
    }
    answer("speed", state);
    // Only the zooms that fit the desktop are offered.
    ImGui::TextUnformatted("zoom");
    for (int zoom = 1; zoom <= std::max(1, state.fitZoom); ++zoom) {
        ImGui::SameLine();
        const std::string label = std::to_string(zoom) + "##zoom";
        if (ImGui::RadioButton(label.c_str(), state.zoom == "zoom " + std::to_string(zoom)))
            ask("zoom", "zoom " + std::to_string(zoom));
    }
    answer("zoom", state);
}

void SidePanel::pluginSection(const State& state, std::vector<std::string>* commands)
{
    if (!section("Plug-in"))
        return;
    field("object", state.live ? "live" : "none");
    if (!state.live && !state.noPluginReason.empty()) {
        // Why there is none, whole: a build that did not load says here what was wrong.
        ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
        ImGui::TextWrapped("%s", state.noPluginReason.c_str());
        ImGui::PopStyleColor();
    }
    field("suspended", state.suspended ? "yes" : "no");
    field("focus", state.focused ? "on the plug-in" : "away");
    field("edit mode", onOff(state.editMode));
    field("rectangle", state.rectangle.empty() ? "-" : state.rectangle);

    if (ImGui::Button(state.covered ? "resume" : "suspend"))
        ask("plugin", state.covered ? "resume" : "suspend");
    ImGui::SameLine();
    bool focused = state.focused;
    if (ImGui::Checkbox("focus", &focused))
        ask("plugin", std::string("focus ") + onOff(focused));
    ImGui::SameLine();
    bool editing = state.editMode;
    if (ImGui::Checkbox("edit mode", &editing))
        ask("plugin", std::string("edit-mode ") + onOff(editing));
    ImGui::SameLine();
    if (ImGui::Button("settings"))
        ask("plugin", "settings");
    ImGui::SameLine();
    if (ImGui::Button("reload"))
        ask("plugin", "reload");
    answer("plugin", state);

    // The fields start at the plug-in's position and follow where it goes.
    if (state.hasRectangle && (state.rectangleX != m_movedFromX || state.rectangleY != m_movedFromY)) {
        m_movedFromX = state.rectangleX;
        m_movedFromY = state.rectangleY;
        m_moveX = std::to_string(state.rectangleX);
        m_moveY = std::to_string(state.rectangleY);
    }
    ImGui::TextUnformatted("move to");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(60);
    ImGui::InputText("##x", &m_moveX, ImGuiInputTextFlags_CharsDecimal);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(60);
    ImGui::InputText("##y", &m_moveY, ImGuiInputTextFlags_CharsDecimal);
    ImGui::SameLine();
    if (ImGui::Button("move"))
        ask("move", "move " + quoted(m_moveX) + " " + quoted(m_moveY));
    answer("move", state);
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
            ask("backlight", light.command);
    }
    answer("backlight", state);
    bool diagnostics = state.diagnostics;
    if (ImGui::Checkbox("paint diagnostics", &diagnostics))
        ask("diagnostics", std::string("diagnostics ") + onOff(diagnostics));
    if (state.diagnostics) {
        ImGui::SameLine();
        ImGui::TextDisabled("%lu paints", state.paints);
        field("pixel", state.pixel);
    }
    answer("diagnostics", state);

    ImGui::TextUnformatted("wallpaper");
    if (fieldWithButton("##wallpaper", &m_wallpaper, "set##wallpaper")) {
        if (m_wallpaper.empty())
            refuse("wallpaper", "name a picture file first (PNG or JPEG), or pick a sample below");
        else
            ask("wallpaper", "wallpaper " + quoted(m_wallpaper));
    }
    if (!state.wallpaperSamples.empty()) {
        ImGui::SetNextItemWidth(-1);
        if (ImGui::BeginCombo("##samples", "a sample picture...")) {
            for (const std::string& sample : state.wallpaperSamples) {
                if (ImGui::Selectable(sample.c_str())) {
                    m_wallpaper = sample;
                    ask("wallpaper", "wallpaper " + quoted(sample));
                }
            }
            ImGui::EndCombo();
        }
    }
    answer("wallpaper", state);

    ImGui::TextUnformatted("language file");
    if (fieldWithButton("##language", &m_language, "load", 0, "built-in")) {
        // An empty field would mean the built-in texts, which its own button says.
        if (m_language.empty())
            refuse("language", "name a language file first; \"built-in\" goes back to the built-in texts");
        else
            ask("language", "language " + quoted(m_language));
    }
    ImGui::SameLine();
    if (ImGui::Button("built-in"))
        ask("language", "language -");
    answer("language", state);
}

void SidePanel::messageSection(const State& state, std::vector<std::string>* commands)
{
    if (!section("QCop message", Start::Closed))
        return;
    // Labelled fields: the hints go once text is typed.
    auto labelled = [](const char* label, const char* id, const char* hint, std::string* text) {
        ImGui::TextUnformatted(label);
        ImGui::SameLine(90);
        ImGui::SetNextItemWidth(-1);
        ImGui::InputTextWithHint(id, hint, text);
    };
    labelled("channel", "##channel", "e.g. EZX/System", &m_channel);
    labelled("message", "##message", "e.g. setValue(int,QString)", &m_message);
    ImGui::TextUnformatted("arguments");
    ImGui::SameLine(90);
    if (fieldWithButton("##arguments", &m_arguments, "send")) {
        // The arguments are script words as typed: quotes keep a QString's blanks.
        std::string line = "qcop " + quoted(m_channel) + " " + quoted(m_message);
        if (!m_arguments.empty())
            line += " " + m_arguments;
        ask("qcop", line);
    }
    answer("qcop", state);
}

void SidePanel::captureSection(const State& state, std::vector<std::string>* commands)
{
    if (!section("Capture", Start::Closed))
        return;
    if (ImGui::Button("screenshot"))
        ask("screenshot", "screenshot");
    ImGui::SameLine();
    ImGui::TextDisabled("the screen, numbered, in the screenshot directory");
    answer("screenshot", state);
    // The buttons have one width, so that "stop recording" takes the place of "start
    // recording" under the mouse.
    const float buttonWidth = ImGui::CalcTextSize("start recording").x + ImGui::GetStyle().FramePadding.x * 2;
    if (fieldWithButton("##window", &m_windowShot, "window shot", buttonWidth))
        ask("window", "screenshot --window " + quoted(m_windowShot));
    answer("window", state);
    if (fieldWithButton("##record", &m_record, state.recording ? "stop recording" : "start recording", buttonWidth))
        ask("record", state.recording ? std::string("record stop") : "record " + quoted(m_record));
    answer("record", state);
    if (fieldWithButton("##script", &m_script, state.scripting ? "stop script" : "record script", buttonWidth))
        ask("script", state.scripting ? std::string("record-script stop") : "record-script " + quoted(m_script));
    answer("script", state);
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
    ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit;
    // In one column, under the controls, the table shows its costliest rows and scrolls the
    // rest, so that the log below keeps its room on a desktop of ordinary height.
    ImVec2 size(0, 0);
    if (!m_twoColumns && state.budget.size() > kBudgetRowsInOneColumn) {
        flags |= ImGuiTableFlags_ScrollY;
        size.y = ImGui::GetFrameHeight() * float(kBudgetRowsInOneColumn + 1);
    }
    if (!ImGui::BeginTable("budget", 8, flags, size))
        return;
    ImGui::TableSetupScrollFreeze(0, 1);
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
    ImGui::TextWrapped("The plug-in reads these keys when it is activated: a change in the file takes effect at the "
                       "next activation (reload, or deactivePlugIn() and activePlugIn()).");
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingStretchProp;
    if (ImGui::BeginTable("configuration", 3, flags)) {
        ImGui::TableSetupColumn("key", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("in the file", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableSetupColumn("in effect", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableHeadersRow();
        for (const State::Setting& setting : state.configuration) {
            const ConfigurationRow& row = setting.now;
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(row.key.c_str());
            ImGui::TableNextColumn();
            // Long values (an address, a command line) wrap in their column.
            if (!row.inFile)
                ImGui::TextDisabled("missing");
            else
                ImGui::TextWrapped("%s", row.text.c_str());
            if (!row.invalid.empty()) {
                ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
                ImGui::TextWrapped("invalid: %s", row.invalid.c_str());
                ImGui::PopStyleColor();
            }
            ImGui::TableNextColumn();
            const std::string& effect = setting.inEffect.empty() ? row.value : setting.inEffect;
            if (effect == row.fallback)
                ImGui::TextWrapped("%s (the default)", effect.c_str());
            else
                ImGui::TextWrapped("%s", effect.c_str());
            if (!setting.inEffect.empty() && setting.inEffect != row.value) {
                ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
                ImGui::TextWrapped("%s at the next activation", row.value.c_str());
                ImGui::PopStyleColor();
            }
        }
        ImGui::EndTable();
    }
}

void SidePanel::commandSection(const State& state, std::vector<std::string>* commands)
{
    // At the top and always open: the one field that takes any command.
    if (m_focusCommand) {
        ImGui::SetKeyboardFocusHere();
        m_focusCommand = false;
    }
    if (fieldWithButton("##command", &m_command, "run") && !m_command.empty())
        ask("command", m_command);
    // The last command from any control, and how it went.
    if (!state.lastResult.empty()) {
        if (state.lastFailed)
            ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
        ImGui::TextWrapped("%s", state.lastResult.c_str());
        if (state.lastFailed)
            ImGui::PopStyleColor();
    }
}

void SidePanel::logSection(const State& state)
{
    if (!section("Log"))
        return;
    ImGui::SetNextItemWidth(std::max(80.0f, ImGui::GetContentRegionAvail().x * 0.35f));
    ImGui::InputTextWithHint("##filter", "filter", &m_filter);
    // Which sources are shown: the emulator's lines, its warnings, the plug-in's output.
    for (bool* shown : { &m_showEmulator, &m_showWarnings, &m_showOut, &m_showErr }) {
        ImGui::SameLine();
        const char* label = shown == &m_showEmulator ? "emulator"
            : shown == &m_showWarnings               ? "warnings"
            : shown == &m_showOut                    ? "stdout"
                                                     : "stderr";
        ImGui::Checkbox(label, shown);
    }
    ImGui::SameLine();
    if (ImGui::Button("clear"))
        ask("log", "log clear");
    if (fieldWithButton("##logexport", &m_logExport, "export"))
        ask("log", "log export " + quoted(m_logExport));
    answer("log", state);
    const float height = std::max(160.0f, ImGui::GetContentRegionAvail().y);
    ImGui::BeginChild("log", ImVec2(0, height), true, ImGuiWindowFlags_HorizontalScrollbar);
    // The log follows its newest line while the user leaves it at the end; looked at only in
    // frames without new lines, since a new line moves the end away from where the view is.
    const bool newLines = m_log.changeCount() != m_logSeen;
    if (!newLines)
        m_followLog = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - ImGui::GetTextLineHeight() * 0.5f;
    std::vector<const EventLog::Entry*> shown;
    for (const EventLog::Entry& entry : m_log.entries()) {
        const bool sourceShown = entry.source == EventLog::Source::Emulator ? m_showEmulator
            : entry.source == EventLog::Source::Warning                     ? m_showWarnings
            : entry.source == EventLog::Source::PluginOut                   ? m_showOut
                                                                            : m_showErr;
        if (sourceShown && (m_filter.empty() || entry.line.find(m_filter) != std::string::npos))
            shown.push_back(&entry);
    }
    // Only the lines in view are laid out: the log holds thousands.
    ImGuiListClipper clipper;
    clipper.Begin(int(shown.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const EventLog::Entry& entry = *shown[size_t(i)];
            ImGui::TextDisabled("%s", EventLog::stamp(entry.atMs).c_str());
            ImGui::SameLine();
            const bool coloured = entry.source != EventLog::Source::Emulator;
            if (coloured) {
                const ImVec4 colour = entry.isWarning()                     ? ImVec4(1.0f, 0.6f, 0.4f, 1.0f)
                    : entry.source == EventLog::Source::PluginErr ? ImVec4(0.95f, 0.85f, 0.45f, 1.0f)
                                                                  : ImVec4(0.6f, 0.85f, 1.0f, 1.0f);
                ImGui::PushStyleColor(ImGuiCol_Text, colour);
            }
            if (*EventLog::sourceName(entry.source)) {
                ImGui::Text("%s: %s", EventLog::sourceName(entry.source), entry.line.c_str());
            } else {
                ImGui::TextUnformatted(entry.line.c_str());
            }
            if (coloured)
                ImGui::PopStyleColor();
        }
    }
    clipper.End();
    if (newLines && m_followLog)
        ImGui::SetScrollHereY(1.0f);
    m_logSeen = m_log.changeCount();
    ImGui::EndChild();
}
