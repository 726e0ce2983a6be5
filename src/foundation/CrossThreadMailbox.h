#pragma once

#include <QObject>

#include <functional>

// Runs calls posted from any thread on the thread this object lives in, in the order they were
// posted; calls still on their way when it is destroyed are dropped, never run.
//
// Why not a queued QMetaObject::invokeMethod: Qt is used as installed, not instrumented, so the
// ordering of a post (locks and atomics inside libQt6Core) is invisible to ThreadSanitizer, and a
// queued call is built and posted in one step inside Qt, leaving no place to announce the
// hand-over. Here the call is wrapped whole before it is posted, and the hand-over is announced
// before the post and where it arrives (foundation/TsanAnnotations.h).
class CrossThreadMailbox : public QObject {
public:
    explicit CrossThreadMailbox(QObject* parent = nullptr);
    ~CrossThreadMailbox() override;

    // Any thread. The call, and everything the posting thread wrote before, is seen whole where it
    // runs.
    void post(std::function<void()> call);

    // This object's thread: runs the calls posted so far, now rather than from the event loop.
    void runPosted();

protected:
    bool event(QEvent* event) override;
};
