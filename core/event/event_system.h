#pragma once

#include "core/export.h"

// Told of events by the event system; called on the thread that sends or dispatches them.
class QV_API cEventHandler {
public:
    // payload is valid only during the call; with length 0 it must not be read.
    virtual void onEvent(const void* sender, int eventId, const void* payload, int length) = 0;

protected:
    virtual ~cEventHandler() = default;
};

// Publish and subscribe by integer event id. Workers post (the payload is copied); the UI thread
// dispatches, and the handlers run there in posting order. Handlers are not owned.
class QV_API cEventSystem {
public:
    // Registers handler for eventId (0: a fresh id, counted from 1) and returns the id. A handler may be
    // registered more than once; it is then called once per registration.
    virtual int addHandler(int eventId, cEventHandler* handler) = 0;
    // Removes the first registration; an id without handlers is forgotten.
    virtual void removeHandler(int eventId, cEventHandler* handler) = 0;
    // Delivers at once on the calling thread; the payload is not copied.
    virtual void sendEvent(const void* sender, int eventId, const void* payload, int length) = 0;
    // Any thread: queues the event with a copy of the payload (and reserve more bytes of room) for the
    // next dispatch of its channel.
    virtual void postEvent(const void* sender, int eventId, const void* payload, int length, int reserve,
                           int channel) = 0;
    // Delivers the queued events of channel in posting order, without holding the lock while handlers
    // run, so they may post, add or remove handlers.
    virtual void dispatchEvents(int channel) = 0;
    virtual void release() = 0;

protected:
    virtual ~cEventSystem() = default;
};

// A new event system of its own (the program uses gEventSystem); ended with release().
[[nodiscard]] QV_API cEventSystem* createEventSystem();
QV_API extern cEventSystem* const gEventSystem;
