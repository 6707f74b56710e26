#ifndef QCALLGATE_P_H
#define QCALLGATE_P_H

#include "qglobal.h"

class QObject;

// For a process that hosts code it does not trust (the emulator, hosting a plug-in library):
// every call the object model makes into an object's own code goes through the installed
// gate: a slot called by a signal, an event filter, an object's event handler. The gate
// decides whether the call is made at all (the objects of a plug-in that crashed are never
// called again) and may make it inside a frame of its own, to measure it or to come back
// from a crash in it. Without a gate, the calls are made directly.
class Q_EXPORT QCallGate
{
public:
    enum Kind { Slot, EventFilter, Event };
    typedef void (*Call)(void* context);

    virtual ~QCallGate() = default;
    // `receiver` is the object whose code runs (the filter, for an event filter); `member`
    // the slot's normalised signature for a Slot, else null; `eventType` the event's type for
    // an EventFilter or Event, else 0. Runs call(context), or not; returns whether it ran.
    virtual bool pass(QObject* receiver, Kind kind, const char* member, int eventType, Call call, void* context) = 0;

    // What the event loop keeps of the calls in progress: the loops running, the handlers and
    // the deliveries under way. A gate that leaves a call by a long jump (out of a crash)
    // skips the frames that would have ended them, and puts them back as they were when the
    // call began.
    struct Mark
    {
        int loops;
        int handlerDepth;
        unsigned long cursors;
    };
    static Mark mark();
    static void unwindTo(const Mark& mark);

    // Null removes it. Not owned.
    static void install(QCallGate* gate);
    static QCallGate* installed() { return s_gate; }

private:
    static QCallGate* s_gate;
};

#endif
