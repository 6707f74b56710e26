#ifndef NUBESKO_EMU_SIDEPANEL_H
#define NUBESKO_EMU_SIDEPANEL_H

#include "framework/ConfigurationCheck.h"

#include <string>
#include <utility>
#include <vector>

class EventLog;

// The side panel beside the phone: what the emulator knows, live, and a control for each of
// its commands. It is laid out with Dear ImGui in a frame the window opens (SdlWindow), and it
// does nothing itself: every control hands back a command's script text ("advance 10m",
// "lcd dim", "qcop EZX/System LCDOn"), which the session runs through the one command registry
// after the frame, so that the panel can do nothing a script cannot, and a command that runs a
// nested loop (the settings screen) never runs inside a frame.
class SidePanel
{
public:
    // What the panel shows, gathered by the session before each frame.
    struct State
    {
        std::string title;              // the emulator of which plug-in, and the build
        std::string instance;           // the QCop socket, or why there is none
        std::string clock;              // the virtual clock as date and time
        std::string elapsed;            // how much virtual time has passed
        std::vector<std::string> deadlines;   // the phone's next timers, soonest first
        int speed { 1 };
        std::string zoom;               // as the title says it
        int fitZoom { 1 };
        int depth { 32 };
        std::string renderer;
        bool live { false };
        bool suspended { false };
        bool covered { false };
        bool focused { false };
        bool editMode { false };
        std::string display;            // on, dimmed, off
        std::string rectangle;          // "x,y wxh", or empty
        bool hasRectangle { false };
        int rectangleX { 0 };
        int rectangleY { 0 };
        std::string noPluginReason;     // why no plug-in object is live
        bool recording { false };
        std::string configurationPath;
        struct Setting
        {
            ConfigurationRow now;       // the file as it is
            std::string inEffect;       // what the live plug-in read at its activation; empty: none live
        };
        std::vector<Setting> configuration;
        std::vector<std::string> wallpaperSamples;
        std::string lastResult;         // the last command and how it went
        // What the plug-in's calls cost, one row per kind of call (CallBudget), the costliest
        // first: its name, how many, its CPU time last, at worst and in total, the heap's
        // worst peak and the heap still live after them all, the descriptors and children
        // they left.
        struct BudgetRow
        {
            std::string call;
            std::string calls;
            std::string cpu[3];
            std::string heapPeak;
            std::string heapLive;
            std::string left;
        };
        std::vector<BudgetRow> budget;
        std::string lastLine;           // that command's line
        bool diagnostics { false };
        bool scripting { false };       // the session recorded as a script
        unsigned long paints { 0 };
        std::string pixel;              // under the mouse, in the display's depth
        bool lastFailed { false };
    };

    // The controls' column, where the panel is wide enough for two.
    static constexpr float kControlsWidth = 420;

    explicit SidePanel(const EventLog& log);

    // Lays the panel out as one GUI window filling the frame's next window rectangle; the
    // commands asked for are appended to `commands`.
    void build(const State& state, std::vector<std::string>* commands);

    // How far, in pixels, the last frame's sections ran past the panel's bottom in the
    // column that ran furthest: 0 when every section is in view without scrolling the panel.
    float overflow() const { return m_overflow; }

    // The Command field takes the keys from the next frame on.
    void focusCommandField() { m_focusCommand = true; }

    // The window shot's file starts out there rather than in the working directory.
    void setScreenshotDirectory(const std::string& dir) { m_windowShot = dir + "/window.png"; }

    // A word of a command line, quoted so that the script's word splitting gives it back.
    static std::string quoted(const std::string& word);

private:
    void clockSection(const State& state, std::vector<std::string>* commands);
    void pluginSection(const State& state, std::vector<std::string>* commands);
    void displaySection(const State& state, std::vector<std::string>* commands);
    void messageSection(const State& state, std::vector<std::string>* commands);
    void captureSection(const State& state, std::vector<std::string>* commands);
    void configurationSection(const State& state);
    void budgetSection(const State& state);
    void measureSection(std::vector<std::string>* commands);
    void commandSection(const State& state, std::vector<std::string>* commands);
    void logSection(const State& state);
    // Asks for a command on behalf of a control, whose row then shows how it failed.
    void ask(const char* control, const std::string& line);
    // What a control does not ask for, and why, shown on its row.
    void refuse(const char* control, const std::string& why);
    // The failure of the control's last command (or its refusal), beside it.
    void answer(const char* control, const State& state);

    const EventLog& m_log;
    std::vector<std::string>* m_commands { nullptr };
    std::string m_askedBy;
    std::string m_askedLine;
    std::string m_refusal;
    int m_movedFromX { -1 };
    int m_movedFromY { -1 };
    std::string m_advance { "10m" };
    std::string m_moveX { "0" };
    std::string m_moveY { "0" };
    std::string m_wallpaper;
    std::string m_language;
    std::string m_channel { "EZX/System" };
    std::string m_message { "LCDOn" };
    std::string m_arguments;
    std::string m_windowShot { "window.png" };
    std::string m_record { "session.gif" };
    std::string m_script { "session.txt" };
    std::string m_command;
    bool m_focusCommand { false };
    std::string m_filter;
    bool m_showEmulator { true };
    bool m_showWarnings { true };
    bool m_showOut { true };
    bool m_showErr { true };
    bool m_followLog { true };
    std::string m_logExport { "log.txt" };
    std::string m_moment { "2027-03-28 01:59:30" };
    std::string m_soak { "30d" };
    float m_overflow { 0 };
    bool m_twoColumns { false };
    static constexpr size_t kBudgetRowsInOneColumn = 6;
    // The log follows its newest line while it is scrolled to the end.
    unsigned long m_logSeen { ~0UL };
};

#endif
