#pragma once

#include "cli/CorvaneCtl.h"
#include "cli/SettingCatalog.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class CameraControl;
class CaptureDevice;

// corvanectl set NAME=VALUE...: settings and further controls of one camera. Every assignment is
// checked before anything is sent; then the settings go in the controller's order (automatic
// modes before the values they govern), then the further controls (those that are another's
// automatic mode first), and the answer lists what the camera accepted, in the order given.
class SetCommand {
public:
    static int run(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation);

private:
    // One further control to change: NAME=VALUE, or NAME alone (a button).
    struct ControlAssignment {
        QString name;
        std::optional<QString> text;
        std::shared_ptr<CameraControl> control;
        int64_t value = 0;
        // Its automatic mode is switched in this command: checked once that has been sent.
        bool checkAfterLock = false;
        bool refused = false;
    };

    SetCommand(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation);

    int readArguments(const QStringList& arguments);
    int checkSettings();
    int checkControls();
    void sendControls();
    int answer();
    bool assignsName(const QString& name) const;

    CorvaneCtl& m_ctl;
    const CorvaneCtl::Invocation& m_invocation;
    std::shared_ptr<CaptureDevice> m_device;
    // Settings by the catalog's position, which is the controller's order.
    std::map<qsizetype, std::pair<const SettingCatalog::Setting*, double>> m_settings;
    QList<ControlAssignment> m_controls;
    // The order typed: a setting's catalog position, or -1 - the index in m_controls.
    QList<qsizetype> m_typed;
};
