#pragma once

#include "controls/CameraControl.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Every control of one camera that the Basic and Advanced tabs do not show, in the order the
// window lists them (grouped, groups in the order they first appear). Built once by the probe,
// on the camera's I/O thread, then only read: the controls' caches change, the set does not.
class ControlSet {
public:
    ControlSet() = default;
    explicit ControlSet(std::vector<std::shared_ptr<CameraControl>> controls);

    const std::vector<std::shared_ptr<CameraControl>>& controls() const { return m_controls; }
    bool isEmpty() const { return m_controls.empty(); }
    // The control with this stable name, or null.
    std::shared_ptr<CameraControl> find(const QString& name) const;
    // The group names in list order.
    QStringList groups() const;

    // Adds controls after those present; one whose name is already taken is left out (the first
    // source to offer a control keeps it).
    void append(const std::vector<std::shared_ptr<CameraControl>>& more);

private:
    std::vector<std::shared_ptr<CameraControl>> m_controls;
};
