#pragma once

#include "foundation/ObservableObject.h"
#include "platform/usb/WatchedUsbInterface.h"

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

// One camera's control requests, run one after another on a thread of the camera's own, so that
// a slow camera never delays the window or another camera.
//
// A job runs on the I/O thread and only sends requests and updates control caches; its
// completion then runs on the thread that owns this object (the main thread), where the model
// objects live. Jobs run in the order they were submitted. A job submitted with a key replaces
// a job of the same key that is still waiting (a slider drag sends its latest value next, never
// a queue of stale ones); the replacement waits at the end of the queue, behind everything
// submitted before it, so the value the user chose last is also the last one sent.
//
// Whether the camera is answering is followed through the interface objects watched by gate():
// a job during which a request timed out makes notResponding() true, a job the camera answered
// makes it false again; objectWillChange announces the change.
//
// Destroying the object drops every waiting job and completion, shuts the gate (requests not yet
// sent fail at once) and waits a bounded time for the request on the wire; should the camera hold
// on to it longer, the thread finishes on its own, keeping alive only what its job holds.
//
// At quit (the application's aboutToQuit) the jobs still waiting are not dropped: what the user
// asked for last is sent. Every camera works off its queue at the same time, within one short
// shared time; what is left then is dropped as above, and quitting goes on.
class CameraIoThread : public ObservableObject {
    Q_OBJECT
public:
    using Job = std::function<void()>;
    using Completion = std::function<void()>;
    // Two addresses naming what a job changes (a property and which of its values); null: no key.
    using Key = std::pair<const void*, const void*>;

    explicit CameraIoThread(QObject* parent = nullptr);
    ~CameraIoThread() override;

    void submit(Job job, Completion completion = {}, Key key = {});

    // No job waiting, running, or with its completion still to run.
    bool isIdle() const { return m_outstanding == 0; }
    bool notResponding() const { return m_notResponding; }
    const std::shared_ptr<WatchedUsbInterface::Gate>& gate() const { return m_gate; }

    // Jobs of every camera not yet completed (lets a caller wait until every camera is quiet).
    static int outstandingEverywhere();

    // What quitting does: every camera sends what is waiting in its queue, all cameras at once,
    // for at most `wait` in all; each then lets its camera go as on destruction, without a second
    // wait. The completions of the jobs done run before this returns.
    static void finishAll(std::chrono::milliseconds wait);

private:
    struct Shared;
    void complete(const Completion& completion, int answered);
    // Drops waiting jobs, shuts the gate and lets the thread end (bounded wait), once.
    void stop();
    // The same without the wait.
    void letGo();
    // When the application object goes first (a camera of an instance kept for the whole run):
    // every thread is let go at once, as it must not post to an event loop being torn down.
    static void letAllGo();
    void forgetOutstanding();

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<WatchedUsbInterface::Gate> m_gate;
    int m_outstanding = 0;
    bool m_notResponding = false;
    bool m_stopped = false;
};
