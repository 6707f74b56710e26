#include "framework/CallBudget.h"

#include "framework/PluginShell.h"
#include "system/HeapCounter.h"
#include "system/Transcript.h"

#include <insncount.h>

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

CallBudget* g_installed = nullptr;
// Whether the jobs that outlive their shell are given to this process (PR_SET_CHILD_SUBREAPER).
bool g_subreaper = false;

double threadCpuMs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

bool isNumber(const char* name)
{
    if (!*name)
        return false;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

// The parent's pid and the process group in /proc/PID/stat: the fourth and fifth fields,
// after the command's name in parentheses, which may itself hold blanks and parentheses.
bool parentAndGroupOf(const char* pid, long* parent, long* group)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%s/stat", pid);
    FILE* file = fopen(path, "re");
    if (!file)
        return false;
    char line[512];
    const size_t n = fread(line, 1, sizeof line - 1, file);
    fclose(file);
    line[n] = '\0';
    const char* close = strrchr(line, ')');
    char state = 0;
    return close && sscanf(close + 1, " %c %ld %ld", &state, parent, group) == 3;
}

std::string costText(const CallBudget::Cost& cost, int mhz)
{
    char text[320];
    char counted[96] = "";
    if (cost.instructions >= 0)
        snprintf(counted, sizeof counted, "%lld instructions, %.3f ms at %d MHz, ", cost.instructions, cost.phoneMs, mhz);
    std::string heap = HeapCounter::kNotCounted;
    if (HeapCounter::available())
        heap = "heap +" + sizeText(cost.heapPeak) + " at its peak and " + (cost.heapLive < 0 ? "-" : "+")
               + sizeText(cost.heapLive < 0 ? -cost.heapLive : cost.heapLive) + " after";
    snprintf(text, sizeof text, "%s%.2f ms CPU, %s, descriptors %+d, children %+d", counted, cost.cpuMs, heap.c_str(),
             cost.descriptors, cost.children);
    return text;
}

// The markers' own instructions, counted once around nothing, so that an empty call counts 0.
long long markerInstructions()
{
    InsnCount::begin(1);
    const std::optional<uint64_t> empty = InsnCount::end(1);
    return empty ? (long long)*empty : -1;
}

} // namespace

std::string sizeText(long long bytes)
{
    char text[32];
    if (bytes < 1024)
        snprintf(text, sizeof text, "%lld", bytes);
    else if (bytes < 1024 * 1024)
        snprintf(text, sizeof text, "%.1fk", bytes / 1024.0);
    else
        snprintf(text, sizeof text, "%.1fM", bytes / (1024.0 * 1024.0));
    return text;
}

CallBudget& CallBudget::install()
{
    if (!g_installed) {
        g_installed = new CallBudget;
        // The shell's background jobs outlive the shell: as their subreaper the emulator
        // sees them as its children, and reaps them.
        g_subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
        // Opens the counter's pipe now, so that no call seems to leave its two descriptors.
        g_installed->m_counting = markerInstructions() >= 0;
        PluginCalls::setObserver(g_installed);
    }
    return *g_installed;
}

CallBudget* CallBudget::installed()
{
    return g_installed;
}

void CallBudget::setPhone(int megahertz, double cyclesPerInstruction)
{
    m_phoneMhz = megahertz;
    m_cyclesPerInstruction = cyclesPerInstruction;
}

const CallBudget::Figures* CallBudget::find(const std::string& name) const
{
    for (const Figures& figures : m_figures) {
        if (figures.name == name)
            return &figures;
    }
    return nullptr;
}

int CallBudget::openDescriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return 0;
    int count = 0;
    while (dirent* entry = readdir(dir))
        count += isNumber(entry->d_name);
    closedir(dir);
    // Not the directory's own.
    return count - 1;
}

int CallBudget::runningChildren()
{
    // Only the emulator starts processes (the plug-in's shell, which waits for its own), so
    // whatever has ended here is an orphan of a shell that nobody else waits for.
    int status;
    while (waitpid(-1, &status, WNOHANG) > 0) {
    }
    // Where this process cannot be the subreaper (qemu-user refuses the request), an orphaned
    // job is another process's child: it is known by the process group of the shell that
    // started it instead, which it stays in.
    const std::vector<int> groups = g_subreaper ? std::vector<int>() : PluginShell::jobGroups();
    DIR* dir = opendir("/proc");
    if (!dir)
        return 0;
    const long self = long(getpid());
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        long parent = -1, group = -1;
        if (isNumber(entry->d_name) && parentAndGroupOf(entry->d_name, &parent, &group)
            && (parent == self || std::find(groups.begin(), groups.end(), int(group)) != groups.end()))
            ++count;
    }
    closedir(dir);
    return count;
}

void CallBudget::begin(const char*)
{
    m_descriptorsStart = openDescriptors();
    m_spawnsStart = PluginShell::commandsRun();
    // Counting children means reading every process's parent: only worth it where the call
    // started a process, which is known at its end; the count before is the last one known.
    m_childrenStart = -1;
    HeapCounter::start();
    m_cpuStart = threadCpuMs();
    if (m_counting)
        InsnCount::begin(1);
}

void CallBudget::end(const char* name)
{
    Cost cost;
    if (m_counting) {
        static const long long markers = markerInstructions();
        const std::optional<uint64_t> counted = InsnCount::end(1);
        if (counted) {
            cost.instructions = std::max(0LL, (long long)*counted - markers);
            cost.phoneMs = cost.instructions * m_cyclesPerInstruction / (m_phoneMhz * 1000.0);
        }
    }
    cost.cpuMs = threadCpuMs() - m_cpuStart;
    cost.heapPeak = (long long)HeapCounter::stop();
    cost.heapLive = HeapCounter::grown();
    cost.descriptors = openDescriptors() - m_descriptorsStart;
    if (PluginShell::commandsRun() != m_spawnsStart) {
        // The shell's children were started and waited for inside the call: what runs now
        // and did not before are its background jobs.
        static int knownChildren = 0;
        const int now = runningChildren();
        cost.children = std::max(0, now - knownChildren);
        knownChildren = now;
    }
    Figures* figures = const_cast<Figures*>(find(name));
    if (!figures) {
        m_figures.push_back(Figures {});
        figures = &m_figures.back();
        figures->name = name;
    }
    ++figures->calls;
    figures->last = cost;
    Cost& worst = figures->worst;
    worst.cpuMs = std::max(worst.cpuMs, cost.cpuMs);
    worst.heapPeak = std::max(worst.heapPeak, cost.heapPeak);
    worst.heapLive = std::max(worst.heapLive, cost.heapLive);
    worst.descriptors = std::max(worst.descriptors, cost.descriptors);
    worst.children = std::max(worst.children, cost.children);
    worst.instructions = std::max(worst.instructions, cost.instructions);
    worst.phoneMs = std::max(worst.phoneMs, cost.phoneMs);
    Cost& total = figures->total;
    total.cpuMs += cost.cpuMs;
    total.heapPeak = std::max(total.heapPeak, cost.heapPeak);
    total.heapLive += cost.heapLive;
    total.descriptors += cost.descriptors;
    total.children += cost.children;
    if (cost.instructions >= 0) {
        total.instructions = std::max(0LL, total.instructions) + cost.instructions;
        total.phoneMs += cost.phoneMs;
    }
    ++m_generation;
    if (m_verbose)
        say("budget: %s: %s", name, costText(cost, m_phoneMhz).c_str());
}
