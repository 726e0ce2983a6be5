#include "model/ControlChangeFollower.h"

#include "model/DeviceController.h"

#include <QSocketNotifier>

#include <poll.h>

#include <algorithm>

namespace {

// The offered controls of the controller, each with the members of the profile record it holds
// and the read that refreshes its cache. The property objects are taken here, on the model's
// thread; the reads run on the camera's.
template <typename Followed>
std::vector<Followed> offeredControls(const DeviceController& c)
{
    std::vector<Followed> followed;
    const auto add = [&followed](const auto& property, QStringList members) {
        if (!property->isCapable)
            return;
        const auto& control = property->control;
        followed.push_back({static_cast<uint8_t>(control->uvcUnit), static_cast<uint8_t>(control->uvcSelector),
                            std::move(members), [control] { control->readCurrent(); }});
    };
    add(c.exposureMode.get(), {QStringLiteral("exposureMode")});
    add(c.exposureTime.get(), {QStringLiteral("exposureTime")});
    add(c.gain.get(), {QStringLiteral("gain")});
    add(c.brightness.get(), {QStringLiteral("brightness")});
    add(c.contrast.get(), {QStringLiteral("contrast")});
    add(c.saturation.get(), {QStringLiteral("saturation")});
    add(c.sharpness.get(), {QStringLiteral("sharpness")});
    add(c.whiteBalanceAuto.get(), {QStringLiteral("whiteBalanceAuto")});
    add(c.whiteBalance.get(), {QStringLiteral("whiteBalance")});
    add(c.powerLineFrequency.get(), {QStringLiteral("powerline")});
    add(c.backlightCompensation.get(), {QStringLiteral("backlightCompensation")});
    add(c.zoomAbsolute.get(), {QStringLiteral("zoom")});
    add(c.panTiltAbsolute.get(), {QStringLiteral("pan"), QStringLiteral("tilt")});
    add(c.focusAuto.get(), {QStringLiteral("focusAuto")});
    add(c.focusAbsolute.get(), {QStringLiteral("focus")});
    return followed;
}

} // namespace

ControlChangeFollower::ControlChangeFollower(DeviceController& controller, std::shared_ptr<ControlChangeEvents> events,
                                             QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_events(std::move(events))
    , m_followed(std::make_shared<const std::vector<Followed>>(offeredControls<Followed>(controller)))
{
    auto any = std::make_shared<bool>(false);
    m_controller.request(
        [events = m_events, followed = m_followed, any] {
            for (const Followed& f : *followed)
                *any = events->follow(f.unit, f.selector) == UsbError::Ok || *any;
        },
        [self = QPointer<ControlChangeFollower>(this), any] {
            if (self)
                self->subscribed(*any);
        });
}

ControlChangeFollower::~ControlChangeFollower() = default;

bool ControlChangeFollower::isFollowing() const
{
    return m_notifier != nullptr;
}

bool ControlChangeFollower::hasPending() const
{
    if (m_taking)
        return true;
    if (!m_notifier)
        return false;
    pollfd ready{m_events->descriptor(), POLLPRI, 0};
    return ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLPRI);
}

void ControlChangeFollower::subscribed(bool any)
{
    const int descriptor = m_events->descriptor();
    if (!any || descriptor < 0)
        return;
    m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ControlChangeFollower::takeChanges);
}

void ControlChangeFollower::takeChanges()
{
    // Quiet until the I/O thread has taken what is queued: the descriptor stays ready till then.
    m_notifier->setEnabled(false);
    m_taking = true;
    struct Taken {
        UsbError result = UsbError::Ok;
        QStringList members;
    };
    auto taken = std::make_shared<Taken>();
    m_controller.request(
        [events = m_events, followed = m_followed, taken] {
            std::vector<ControlChangeEvents::Change> changes;
            taken->result = events->takeChanges(changes);
            for (const auto& change : changes) {
                const auto f = std::find_if(followed->begin(), followed->end(), [&](const Followed& f) {
                    return f.unit == change.unit && f.selector == change.selector;
                });
                if (f == followed->end())
                    continue;
                f->read();
                taken->members << f->members;
            }
        },
        [self = QPointer<ControlChangeFollower>(this), taken] {
            if (!self)
                return;
            self->m_taking = false;
            if (!taken->members.isEmpty()) {
                emit self->m_controller.objectWillChange();
                emit self->changedElsewhere(taken->members);
            }
            if (taken->result == UsbError::NoDevice)
                self->stop();
            else if (self->m_notifier)
                self->m_notifier->setEnabled(true);
        });
}

void ControlChangeFollower::stop()
{
    delete m_notifier;
}
