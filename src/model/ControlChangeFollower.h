#pragma once

#include "platform/usb/ControlChangeEvents.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class DeviceController;
class QSocketNotifier;

// Shows at once what another program (or the camera's automatic mode) changed on a camera whose
// driver reports control changes: every control the controller offers is followed; a change
// reported is read back into that control's cache on the camera's I/O thread, then the
// controller announces it, so the panels redraw with the camera's value without waiting for the
// read tick. A panel ignores such a refresh for the slider the user holds (see ValueSlider).
//
// Waiting is done here, on the controller's thread, by a socket notifier on the driver's event
// descriptor, which never blocks; taking the events and reading the values is done on the I/O
// thread, with the camera's other requests, in their order. Once the driver says the camera is
// gone (unplugged), nothing is waited for any more.
class ControlChangeFollower : public QObject {
    Q_OBJECT
public:
    // Starts following at once (the subscriptions are the I/O thread's first job from here).
    ControlChangeFollower(DeviceController& controller, std::shared_ptr<ControlChangeEvents> events,
                          QObject* parent = nullptr);
    ~ControlChangeFollower() override;

    // True from the moment the driver took at least one subscription until the camera is gone.
    bool isFollowing() const;
    // Changes are waiting to be taken, or being taken and read: whoever judges the camera's values
    // right now cannot yet tell which of them another program made.
    bool hasPending() const;

signals:
    // After the values changed elsewhere were read and announced; named as the profile record's
    // members ("brightness", "pan", ...).
    void changedElsewhere(const QStringList& members);

private:
    struct Followed {
        uint8_t unit;
        uint8_t selector;
        QStringList members;
        std::function<void()> read; // runs on the I/O thread
    };

    void subscribed(bool any);
    void takeChanges();
    void stop();

    DeviceController& m_controller;
    std::shared_ptr<ControlChangeEvents> m_events;
    std::shared_ptr<const std::vector<Followed>> m_followed;
    QPointer<QSocketNotifier> m_notifier;
    bool m_taking = false;
};
