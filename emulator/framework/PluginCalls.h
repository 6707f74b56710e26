#ifndef NUBESKO_EMU_PLUGINCALLS_H
#define NUBESKO_EMU_PLUGINCALLS_H

#include <functional>
#include <string>

// Every call into the plug-in's code goes through here: the framework's own calls (the entry
// points, the plug-in object's operations, the settings screen) through run(), and the ones
// the event loop makes into the plug-in's objects (a timer's slot, a QCop handler, an event
// filter on the host widget) through the platform's call gate (qcallgate_p.h), which hands a
// call here when the receiver's class is the library's (its virtual table lies in the
// library's mappings).
//
// The outermost call is told to the observer (the budget measures it) and guarded: a signal
// that stops the plug-in inside it (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS)
// ends the emulator with one line naming the innermost call, the signal and the plug-in's
// frames, symbolised, with status kCrashStatus. Where crashes are survived (--watch), the
// call is left by a long jump instead, the same line is said, and the library's objects are
// never called again, nor deleted, nor is its code unmapped: their state is suspect, and a
// destructor is plug-in code too. A reload brings the next build.
//
// A crash outside any call into the plug-in is the emulator's own and ends it as before.
class PluginCalls
{
public:
    static constexpr int kCrashStatus = 4;

    class Observer
    {
    public:
        virtual ~Observer() = default;
        // Around each outermost call, `name` as the transcript names it.
        virtual void begin(const char* name) = 0;
        virtual void end(const char* name) = 0;
    };

    // Installs the gate and the signal handlers. Once, at start.
    static void install(bool surviveCrashes);
    static void setObserver(Observer* observer);
    // Told, from the loop and never inside the crashed call, once a survived crash has left
    // the library's objects behind: the framework forgets its plug-in object.
    static void setCrashListener(std::function<void()> listener);

    // After dlopen: the library's mappings, and a descriptor of its file (kept for naming its
    // frames; taken over) with the name to show for it.
    static void libraryLoaded(void* handle, int fd, const std::string& name);
    // Before dlclose. False when the library crashed: then it must stay mapped.
    static bool libraryUnloading();
    // Whether the loaded library crashed; it is called no more.
    static bool libraryCrashed();

    // Runs `call` as the call `name`. False when it was not made (the library crashed before)
    // or crashed now (only where crashes are survived).
    static bool run(const char* name, const std::function<void()>& call);
    // Whether a call into the plug-in is in progress.
    static bool inCall();
};

#endif
