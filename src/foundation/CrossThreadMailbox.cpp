#include "foundation/CrossThreadMailbox.h"

#include "foundation/TsanAnnotations.h"

#include <QCoreApplication>
#include <QEvent>

#include <mutex>

namespace {

std::mutex& postLock()
{
    static std::mutex lock;
    return lock;
}

QEvent::Type callEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

struct CallEvent : QEvent {
    CallEvent(const void* tag, std::function<void()> call) : QEvent(callEventType()), tag(tag), call(std::move(call)) {}
    // Also reached without running: Qt deletes the events still waiting for a receiver that is
    // destroyed, on the receiver's thread, and the call's captures were made on another.
    ~CallEvent() override { TsanAnnotations::acquire(tag); }
    const void* tag;
    std::function<void()> call;
};

} // namespace

CrossThreadMailbox::CrossThreadMailbox(QObject* parent) : QObject(parent) {}

void CrossThreadMailbox::post(std::function<void()> call)
{
    auto* event = new CallEvent(this, std::move(call));
    TsanAnnotations::release(this);
    std::lock_guard posting(postLock());
    QCoreApplication::postEvent(this, event);
}

void CrossThreadMailbox::runPosted()
{
    QCoreApplication::sendPostedEvents(this, callEventType());
}

bool CrossThreadMailbox::event(QEvent* event)
{
    if (event->type() != callEventType())
        return QObject::event(event);
    TsanAnnotations::acquire(this);
    const auto* call = static_cast<const CallEvent*>(event);
    if (call->call)
        call->call();
    return true;
}
