#ifndef NUBESKO_EMU_CALLBUDGET_H
#define NUBESKO_EMU_CALLBUDGET_H

#include "framework/PluginCalls.h"

#include <string>
#include <vector>

// What each call into the plug-in costs, per kind of call (as PluginCalls names them:
// activate, timerEvent, slotSystemMessage, paint, openSettings, ...): the processor time the
// emulator's thread spent in it, the heap it grew at its peak and the heap still taken after it
// (HeapCounter, inside the emulator), the descriptors it left open and the child processes it
// left running (the emulator is their subreaper, so that a shell's background job counts as
// the emulator's child). Nested calls count in the outermost one.
//
// Where the emulator runs on the phones' CPU under qemu-arm with the project's instruction
// counter, the instructions of each call too, and their time at the phone's clock (the model
// is in the manual); elsewhere those figures are absent.
class CallBudget : public PluginCalls::Observer
{
public:
    struct Cost
    {
        double cpuMs { 0 };
        long long heapPeak { 0 };   // bytes
        long long heapLive { 0 };   // bytes, negative when the call freed more than it took
        int descriptors { 0 };
        int children { 0 };
        long long instructions { -1 };   // -1: not counted (no counter attached)
        double phoneMs { 0 };             // instructions at the phone's clock
    };
    struct Figures
    {
        std::string name;
        long long calls { 0 };
        Cost last;
        Cost worst;   // each figure's largest, not one call's
        Cost total;
    };

    // Starts measuring every outermost plug-in call.
    static CallBudget& install();
    static CallBudget* installed();

    // Says each call's cost on one transcript line.
    void setVerbose(bool verbose) { m_verbose = verbose; }
    // The phone that counted instructions are timed on: its clock in MHz and the cycles one
    // instruction takes on average.
    void setPhone(int megahertz, double cyclesPerInstruction);
    // Whether the instruction counter answers (the armel build under qemu-arm with it).
    bool countsInstructions() const { return m_counting; }
    static constexpr int kDefaultPhoneMhz = 312;
    static constexpr double kDefaultCyclesPerInstruction = 1.5;
    // One entry per kind of call, in the order first seen.
    const std::vector<Figures>& figures() const { return m_figures; }
    // Null when no such call was made.
    const Figures* find(const std::string& name) const;
    // Changes with every measured call: for a front end that redraws on change.
    unsigned long generation() const { return m_generation; }

    // The process's open descriptors, and its children still running (zombies reaped first).
    static int openDescriptors();
    static int runningChildren();

    void begin(const char* name) override;
    void end(const char* name) override;

private:
    CallBudget() = default;

    bool m_verbose { false };
    bool m_counting { false };
    int m_phoneMhz { kDefaultPhoneMhz };
    double m_cyclesPerInstruction { kDefaultCyclesPerInstruction };
    std::vector<Figures> m_figures;
    unsigned long m_generation { 0 };
    // The outermost call's start.
    double m_cpuStart { 0 };
    int m_descriptorsStart { 0 };
    int m_childrenStart { 0 };
    unsigned long m_spawnsStart { 0 };
};

// A size as the transcript shows one: "512", "12.5k", "3.1M" (bytes, 1k = 1024).
std::string sizeText(long long bytes);

#endif
