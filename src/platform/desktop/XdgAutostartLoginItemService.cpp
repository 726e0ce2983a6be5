#include "platform/desktop/XdgAutostartLoginItemService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

#include <utility>

namespace {
Q_LOGGING_CATEGORY(lcLoginItems, "corvane.desktop.loginitems")
} // namespace

XdgAutostartLoginItemService::XdgAutostartLoginItemService(QString configFolder, QString helperExecutable)
    : m_configFolder(std::move(configFolder)), m_helperExecutable(std::move(helperExecutable))
{
}

QString XdgAutostartLoginItemService::defaultHelperExecutable()
{
    return QCoreApplication::applicationDirPath()
        + QStringLiteral("/Contents/Library/LoginItems/Helper.app/Helper");
}

QString XdgAutostartLoginItemService::entryPath(const QString& bundleIdentifier) const
{
    const QString folder = m_configFolder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        : m_configFolder;
    return folder + QStringLiteral("/autostart/") + bundleIdentifier + QStringLiteral(".desktop");
}

// The Desktop Entry rules for Exec, in the order a reader undoes them:
// 1. the program is one argument in double quotes, with ", `, $ and \ inside escaped by a
//    backslash (quoting the whole argument covers every reserved character: space, tab,
//    newline, ' > < ~ | & ; * ? # ( ) and the four above);
// 2. a literal % is written %% so it is not taken for a field code;
// 3. the value is a string value of the file, so a backslash is written \\ and newline, tab and
//    carriage return as \n, \t, \r. Hence a literal backslash in the path is four backslashes in
//    the file, and a dollar sign \\$.
QString XdgAutostartLoginItemService::execValue(const QString& program)
{
    QString quoted;
    quoted.reserve(program.size() + 8);
    quoted += QLatin1Char('"');
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');

    QString value;
    value.reserve(quoted.size() + 8);
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

bool XdgAutostartLoginItemService::writeEntry(const QString& path) const
{
    const QString helper = m_helperExecutable.isEmpty() ? defaultHelperExecutable() : m_helperExecutable;
    // An entry whose program is missing (a moved or half-installed bundle) or not executable
    // starts nothing at login, and the desktop says nothing about it; refusing here lets the
    // switch tell the user now.
    const QFileInfo launcher(helper);
    if (!launcher.isFile() || !launcher.isExecutable()) {
        qCWarning(lcLoginItems).noquote() << "The launcher" << helper << "is"
                                          << (launcher.exists() ? "not an executable program" : "missing");
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Version=1.4\n"
                              "Name=Corvane Helper\n"
                              "Comment=Starts Corvane at login\n"
                              "Exec=%1\n"
                              "Terminal=false\n"
                              "NoDisplay=true\n"
                              "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(helper));
    // Written whole or not at all: a half-written entry would start nothing, or something else.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = entry.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool XdgAutostartLoginItemService::setEnabled(const QString& bundleIdentifier, bool enabled)
{
    const QString path = entryPath(bundleIdentifier);
    if (enabled)
        return writeEntry(path);
    // An entry that is not there is already unregistered.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}
