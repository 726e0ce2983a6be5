#include "foundation/CrossThreadMailbox.h"

#include "foundation/TsanAnnotations.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

QEvent::Type callEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

struct CallEvent : QEvent {
    explicit CallEvent(std::function<void()> call) : QEvent(callEventType()), call(std::move(call)) {}
    std::function<void()> call;
};

} // namespace

CrossThreadMailbox::CrossThreadMailbox(QObject* parent) : QObject(parent) {}

CrossThreadMailbox::~CrossThreadMailbox()
{
    // QObject's destructor deletes the calls still on their way, unrun, on this thread; their
    // captures were made on the posting one.
    TsanAnnotations::acquire(this);
}

void CrossThreadMailbox::post(std::function<void()> call)
{
    auto* event = new CallEvent(std::move(call));
    TsanAnnotations::release(this);
    QCoreApplication::postEvent(this, event);
}

void CrossThreadMailbox::runPosted()
{
    QCoreApplication::sendPostedEvents(this, callEventType());
}

bool CrossThreadMailbox::event(QEvent* event)
{
    // Before anything of the event is read, its type included.
    TsanAnnotations::acquire(this);
    if (event->type() != callEventType())
        return QObject::event(event);
    const auto* call = static_cast<const CallEvent*>(event);
    if (call->call)
        call->call();
    return true;
}
