#pragma once

#include "platform/desktop/LoginItemService.h"

#include <QString>

// Login items as XDG autostart entries: registering writes
// <config folder>/autostart/<bundle identifier>.desktop whose Exec starts the launcher inside the
// application bundle; unregistering removes that file. Desktops that follow the XDG Autostart
// rules start every such entry when the user logs in. Registering is refused when the launcher
// is missing or not executable: such an entry would start nothing.
class XdgAutostartLoginItemService : public LoginItemService {
public:
    // configFolder: the user's config folder; empty means $XDG_CONFIG_HOME (~/.config).
    // helperExecutable: the launcher to start; empty means the one inside the bundle of the
    // running application (defaultHelperExecutable()).
    explicit XdgAutostartLoginItemService(QString configFolder = {}, QString helperExecutable = {});

    bool setEnabled(const QString& bundleIdentifier, bool enabled) override;

    // Where the entry for this identifier lives.
    QString entryPath(const QString& bundleIdentifier) const;
    // <folder of the running executable>/Contents/Library/LoginItems/Helper.app/Helper
    static QString defaultHelperExecutable();
    // The value of an Exec key that starts exactly this program, without arguments.
    static QString execValue(const QString& program);

private:
    bool writeEntry(const QString& path) const;

    QString m_configFolder;
    QString m_helperExecutable;
};
