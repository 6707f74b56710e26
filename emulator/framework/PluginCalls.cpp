#include "framework/PluginCalls.h"

#include "system/Transcript.h"

#include <qcallgate_p.h>
#include <qevent.h>
#include <qobject.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <link.h>
#include <setjmp.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <ucontext.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

struct Range
{
    uintptr_t begin;
    uintptr_t end;
};

// How deep the names of nested calls are kept for the crash line; deeper ones share the last.
constexpr int kNames = 8;
constexpr size_t kNameLength = 64;
constexpr int kFrames = 64;

struct State
{
    bool survive { false };
    PluginCalls::Observer* observer { nullptr };
    std::function<void()> crashListener;

    // The loaded library's mappings, and those of libraries that crashed and stay mapped.
    std::vector<Range> library;
    std::vector<Range> crashedLibraries;
    bool crashed { false };
    int fd { -1 };
    std::string name;
    uintptr_t base { 0 };

    int depth { 0 };
    char names[kNames][kNameLength] {};

    // Where a survived crash comes back to: the outermost call's frame.
    sigjmp_buf jump;
    QCallGate::Mark mark {};
    // What the handler saw: the signal and the addresses of the stack.
    volatile sig_atomic_t signal { 0 };
    int code { 0 };
    void* frames[kFrames] {};
    int frameCount { 0 };
};

State& state()
{
    static State s;
    return s;
}

bool inRanges(const std::vector<Range>& ranges, uintptr_t address)
{
    for (const Range& r : ranges) {
        if (address >= r.begin && address < r.end)
            return true;
    }
    return false;
}

// The class of a polymorphic object is its virtual table's: where that lies says whose code
// its virtual functions (event(), eventFilter(), a slot's dispatcher) are.
uintptr_t vtableOf(const QObject* object)
{
    return *reinterpret_cast<const uintptr_t*>(object);
}

const char* eventName(int type)
{
    switch (type) {
    case QEvent::Timer: return "timer";
    case QEvent::Paint: return "paint";
    case QEvent::Resize: return "resize";
    case QEvent::Move: return "move";
    case QEvent::KeyPress: return "keyPress";
    case QEvent::KeyRelease: return "keyRelease";
    case QEvent::Show: return "show";
    case QEvent::Hide: return "hide";
    case QEvent::FocusIn: return "focusIn";
    case QEvent::FocusOut: return "focusOut";
    case QEvent::Close: return "close";
    case QEvent::DeferredDelete: return "deferredDelete";
    case QEvent::ChildInserted: return "childInserted";
    case QEvent::ChildRemoved: return "childRemoved";
    default: return "event";
    }
}

void pushName(const char* name, size_t length)
{
    State& s = state();
    const int at = s.depth < kNames ? s.depth : kNames - 1;
    if (length >= kNameLength)
        length = kNameLength - 1;
    memcpy(s.names[at], name, length);
    s.names[at][length] = '\0';
    ++s.depth;
}

const char* innermostName()
{
    const State& s = state();
    if (s.depth <= 0)
        return "";
    return s.names[(s.depth < kNames ? s.depth : kNames) - 1];
}

std::string demangled(const char* symbol)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(symbol, nullptr, nullptr, &status), free);
    return status == 0 && text ? std::string(text.get()) : std::string(symbol);
}

// The plug-in's frames among the handler's addresses, innermost first: "function (file:line)"
// where the library has line tables, else "function (library+0xoffset)".
std::string pluginFrames()
{
    State& s = state();
    std::string text;
    static char* debuginfoPath = nullptr;
    static const Dwfl_Callbacks callbacks = { nullptr, dwfl_standard_find_debuginfo, nullptr, &debuginfoPath };
    Dwfl* dwfl = nullptr;
    Dwfl_Module* module = nullptr;
    if (s.fd >= 0) {
        const int fd = dup(s.fd);
        dwfl = fd >= 0 ? dwfl_begin(&callbacks) : nullptr;
        if (dwfl) {
            dwfl_report_begin(dwfl);
            module = dwfl_report_elf(dwfl, s.name.c_str(), s.name.c_str(), fd, s.base, false);
            dwfl_report_end(dwfl, nullptr, nullptr);
        } else if (fd >= 0) {
            close(fd);
        }
    }
    int shown = 0;
    for (int i = 0; i < s.frameCount && shown < 6; ++i) {
        const uintptr_t address = reinterpret_cast<uintptr_t>(s.frames[i]);
        // The unwinder reports the faulting instruction too, the first entry's.
        if (!inRanges(s.library, address) || (i > 0 && s.frames[i] == s.frames[0]))
            continue;
        // A return address points after its call, perhaps into the next line or function.
        const uintptr_t at = i == 0 ? address : address - 1;
        std::string frame;
        const char* symbol = module ? dwfl_module_addrname(module, GElf_Addr(at)) : nullptr;
        frame = symbol ? demangled(symbol) : std::string("?");
        Dwfl_Line* line = module ? dwfl_module_getsrc(module, GElf_Addr(at)) : nullptr;
        int lineNumber = 0;
        const char* file = line ? dwfl_lineinfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr) : nullptr;
        char where[256];
        if (file && lineNumber > 0) {
            const char* slash = strrchr(file, '/');
            snprintf(where, sizeof where, " (%s:%d)", slash ? slash + 1 : file, lineNumber);
        } else {
            snprintf(where, sizeof where, " (%s+0x%llx)", s.name.c_str(), (unsigned long long)(at - s.base));
        }
        frame += where;
        text += (shown ? " < " : "") + frame;
        ++shown;
    }
    if (dwfl)
        dwfl_end(dwfl);
    return shown ? text : std::string("none of its frames found on the stack");
}

std::string crashLine()
{
    const State& s = state();
    const int sig = s.signal;
    const char* abbreviation = sigabbrev_np(sig);
    char head[256];
    snprintf(head, sizeof head, "crash: SIG%s (%s, signal %d) in the plug-in's call %s; its frames: ", abbreviation ? abbreviation : "?",
             strsignal(sig), sig, innermostName());
    return head + pluginFrames();
}

void crashed(int sig, siginfo_t* info, void* context)
{
    State& s = state();
    if (s.depth == 0) {
        // The emulator's own: as if nobody had caught it. A fault returns to the instruction
        // and meets the default action; a sent signal is sent again.
        signal(sig, SIG_DFL);
        if (info->si_code <= 0)
            raise(sig);
        return;
    }
    s.signal = sig;
    s.code = info->si_code;
    s.frameCount = backtrace(s.frames + 1, kFrames - 1) + 1;
    // The faulting instruction itself, which the unwinder may not report as a frame.
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    s.frames[0] = reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    s.frames[0] = reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__arm__)
    s.frames[0] = reinterpret_cast<void*>(uc->uc_mcontext.arm_pc);
#elif defined(__aarch64__)
    s.frames[0] = reinterpret_cast<void*>(uc->uc_mcontext.pc);
#else
    (void)uc;
    s.frames[0] = nullptr;
#endif
    if (s.survive)
        siglongjmp(s.jump, 1);
    // Not safe to call from a handler in general; the process ends right after, and a line
    // that names the fault is worth the risk of a lock held by the crashed code.
    fflush(stdout);
    const std::string line = crashLine() + "\n";
    (void)!write(STDERR_FILENO, line.data(), line.size());
    _exit(PluginCalls::kCrashStatus);
}

void installHandlers()
{
    // Room to run on when the plug-in overflowed its stack.
    static std::vector<char> alternate(256 * 1024);
    stack_t stack {};
    stack.ss_sp = alternate.data();
    stack.ss_size = alternate.size();
    sigaltstack(&stack, nullptr);
    // backtrace() loads the unwinder on its first call: not inside a handler.
    void* warm[4];
    backtrace(warm, 4);
    // Installed after a sanitizer runtime's own handlers (which come at start-up), and the
    // runtime lets a program's handler replace its own: ours is the one that names the call.
    struct sigaction action {};
    action.sa_sigaction = crashed;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS })
        sigaction(sig, &action, nullptr);
}

// Runs the call, outermost or nested; see PluginCalls.h.
bool guarded(const char* name, size_t length, QCallGate::Call call, void* context)
{
    State& s = state();
    if (s.crashed)
        return false;
    if (s.depth > 0) {
        pushName(name, length);
        call(context);
        --s.depth;
        return true;
    }
    pushName(name, length);
    const char* outer = s.names[0];
    if (s.observer)
        s.observer->begin(outer);
    if (s.survive) {
        s.mark = QCallGate::mark();
        if (sigsetjmp(s.jump, 0) != 0) {
            // Back from the handler, its signal still blocked (the jump kept the mask).
            sigset_t unblock;
            sigemptyset(&unblock);
            sigaddset(&unblock, s.signal);
            sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
            QCallGate::unwindTo(s.mark);
            const std::string line = crashLine();
            s.depth = 0;
            s.crashed = true;
            warn("%s", line.c_str());
            warn("crash: the plug-in's objects are left as they are and called no more; the emulator runs on until a "
                 "new build loads");
            if (s.observer)
                s.observer->end(outer);
            if (s.crashListener)
                s.crashListener();
            return false;
        }
    }
    call(context);
    s.depth = 0;
    if (s.observer)
        s.observer->end(outer);
    return true;
}

class Gate : public QCallGate
{
public:
    bool pass(QObject* receiver, Kind kind, const char* member, int eventType, Call call, void* context) override
    {
        State& s = state();
        const uintptr_t vtable = vtableOf(receiver);
        if (inRanges(s.crashedLibraries, vtable))
            return false;
        if (!inRanges(s.library, vtable)) {
            call(context);
            return true;
        }
        if (kind == Slot && member) {
            const char* open = strchr(member, '(');
            return guarded(member, open ? size_t(open - member) : strlen(member), call, context);
        }
        const char* name = eventName(eventType);
        return guarded(name, strlen(name), call, context);
    }
};

int addRanges(dl_phdr_info* info, size_t, void* data)
{
    auto* found = static_cast<std::pair<uintptr_t, std::vector<Range>*>*>(data);
    if (info->dlpi_addr != found->first)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD)
            found->second->push_back(Range { info->dlpi_addr + header.p_vaddr, info->dlpi_addr + header.p_vaddr + header.p_memsz });
    }
    return 1;
}

} // namespace

void PluginCalls::install(bool surviveCrashes)
{
    static Gate gate;
    state().survive = surviveCrashes;
    QCallGate::install(&gate);
    installHandlers();
}

void PluginCalls::setObserver(Observer* observer)
{
    state().observer = observer;
}

void PluginCalls::setCrashListener(std::function<void()> listener)
{
    state().crashListener = std::move(listener);
}

void PluginCalls::libraryLoaded(void* handle, int fd, const std::string& name)
{
    State& s = state();
    s.library.clear();
    s.crashed = false;
    if (s.fd >= 0)
        close(s.fd);
    s.fd = fd;
    s.name = name;
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return;
    s.base = map->l_addr;
    std::pair<uintptr_t, std::vector<Range>*> found { map->l_addr, &s.library };
    dl_iterate_phdr(addRanges, &found);
}

bool PluginCalls::libraryUnloading()
{
    State& s = state();
    const bool crashedBefore = s.crashed;
    if (crashedBefore)
        s.crashedLibraries.insert(s.crashedLibraries.end(), s.library.begin(), s.library.end());
    s.library.clear();
    s.crashed = false;
    if (s.fd >= 0)
        close(s.fd);
    s.fd = -1;
    return !crashedBefore;
}

bool PluginCalls::libraryCrashed()
{
    return state().crashed;
}

bool PluginCalls::run(const char* name, const std::function<void()>& call)
{
    return guarded(name, strlen(name), [](void* context) { (*static_cast<const std::function<void()>*>(context))(); },
                   const_cast<std::function<void()>*>(&call));
}

bool PluginCalls::inCall()
{
    return state().depth > 0;
}
