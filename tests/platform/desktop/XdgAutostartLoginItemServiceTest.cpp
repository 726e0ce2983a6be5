#include "platform/desktop/XdgAutostartLoginItemService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

const QString kIdentifier = QStringLiteral("app.corvane.Corvane.Helper");

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QString execLine(const QByteArray& entry)
{
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return {};
}

// The Desktop Entry rules give these forms: quoting escapes " ` $ \ with a backslash, and the
// string escape of the file then doubles every backslash; % is written %%.
TEST(XdgAutostartExec, QuotesThePathAsDesktopEntriesRequire)
{
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/lib/corvane/Helper", R"("/usr/lib/corvane/Helper")"},
        {"/home/a b/Corvane.app/Helper", R"("/home/a b/Corvane.app/Helper")"},
        {R"(/x/"q"/Helper)", R"("/x/\\"q\\"/Helper")"},
        {"/x/$HOME/Helper", R"("/x/\\$HOME/Helper")"},
        {"/x/`id`/Helper", R"("/x/\\`id\\`/Helper")"},
        {R"(/x/back\slash/Helper)", R"("/x/back\\\\slash/Helper")"},
        {"/x/100%/Helper", R"("/x/100%%/Helper")"},
        {"/x/%f/Helper", R"("/x/%%f/Helper")"},
        {"/x/a'b;c&d|e<f>g~h*i?j#k(l)m/Helper", R"("/x/a'b;c&d|e<f>g~h*i?j#k(l)m/Helper")"},
        {"/x/tab\there/new\nline/Helper", R"("/x/tab\there/new\nline/Helper")"},
        {"/x/caf\xc3\xa9/Helper", "\"/x/caf\xc3\xa9/Helper\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XdgAutostartLoginItemService::execValue(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec))
            << c.path;
    }
}

class XdgAutostartTest : public ::testing::Test {
public:
    QString configFolder() const { return m_dir.filePath(QStringLiteral("config")); }
    // An executable launcher at this path below the test's folder (registering refuses any other).
    QString launcherAt(const QString& relativePath) const
    {
        const QString path = m_dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFile(path, "#!/bin/sh\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString entryPath() const { return configFolder() + QStringLiteral("/autostart/app.corvane.Corvane.Helper.desktop"); }

    QTemporaryDir m_dir;
};

TEST_F(XdgAutostartTest, RegisteringWritesTheEntryAndUnregisteringRemovesIt)
{
    const QString helper = launcherAt(QStringLiteral("My \"Apps\"/Corvane.app/Contents/Library/LoginItems/Helper.app/Helper"));
    XdgAutostartLoginItemService service(configFolder(), helper);
    EXPECT_EQ(service.entryPath(kIdentifier), entryPath());

    EXPECT_TRUE(service.setEnabled(kIdentifier, false)) << "nothing registered is already unregistered";
    EXPECT_TRUE(service.setEnabled(kIdentifier, true)) << "the autostart folder is made when missing";
    const QByteArray entry = readFile(entryPath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.constData();
    EXPECT_TRUE(entry.contains("\nType=Application\n")) << entry.constData();
    EXPECT_EQ(execLine(entry), XdgAutostartLoginItemService::execValue(helper));

    EXPECT_TRUE(service.setEnabled(kIdentifier, true)) << "registering again replaces the entry";
    EXPECT_EQ(readFile(entryPath()), entry);

    EXPECT_TRUE(service.setEnabled(kIdentifier, false));
    EXPECT_FALSE(QFile::exists(entryPath()));
}

// The reference validator of desktop entries accepts what is written, awkward path included.
TEST_F(XdgAutostartTest, EntryPassesTheDesktopFileValidator)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    for (const char* path : {"opt/Corvane.app/Helper", "a b/\"q\" $x `c` \\d %e 'f';g/Helper"}) {
        XdgAutostartLoginItemService service(configFolder(), launcherAt(QString::fromUtf8(path)));
        ASSERT_TRUE(service.setEnabled(kIdentifier, true));
        QProcess process;
        process.start(validator, {entryPath()});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << path << "\n" << process.readAllStandardOutput().constData()
                                         << readFile(entryPath()).constData();
    }
}

// A desktop's own reader (GLib's, used by GNOME and others for autostart) starts exactly the
// program at a path full of characters that need quoting.
TEST_F(XdgAutostartTest, DesktopLauncherStartsTheHelperAtAnAwkwardPath)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    const QString folder = m_dir.filePath(QStringLiteral("My \"Apps\" $HOME `x` back\\slash; (1)"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString helper = folder + QStringLiteral("/Helper");
    const QString marker = m_dir.filePath(QStringLiteral("started"));
    writeFile(helper, "#!/bin/sh\nprintf '%s' \"$0\" > '" + marker.toUtf8() + "'\n");
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    XdgAutostartLoginItemService service(configFolder(), helper);
    ASSERT_TRUE(service.setEnabled(kIdentifier, true));
    QProcess launch;
    launch.start(gio, {QStringLiteral("launch"), entryPath()});
    ASSERT_TRUE(launch.waitForFinished(30000));
    EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().constData();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker) && !readFile(marker).isEmpty(); }, 30000));
    EXPECT_EQ(QString::fromUtf8(readFile(marker)), helper);
}

TEST_F(XdgAutostartTest, ReportsFailureWhenTheEntryCannotBeWrittenOrRemoved)
{
    // The config folder is a file: no autostart folder can be made in it (permission bits
    // would not stop a test running as root).
    writeFile(configFolder(), "not a folder");
    const QString helper = launcherAt(QStringLiteral("Helper"));
    XdgAutostartLoginItemService blockedFolder(configFolder(), helper);
    EXPECT_FALSE(blockedFolder.setEnabled(kIdentifier, true));

    // The entry's name is taken by a folder with something in it: it can be neither replaced
    // nor removed.
    QTemporaryDir other;
    const QString entry = other.filePath(QStringLiteral("autostart/app.corvane.Corvane.Helper.desktop"));
    ASSERT_TRUE(QDir().mkpath(entry));
    writeFile(entry + QStringLiteral("/keep"), "x");
    XdgAutostartLoginItemService blockedEntry(other.path(), helper);
    EXPECT_FALSE(blockedEntry.setEnabled(kIdentifier, true));
    EXPECT_FALSE(blockedEntry.setEnabled(kIdentifier, false));
    EXPECT_TRUE(QFile::exists(entry + QStringLiteral("/keep")));
}

TEST_F(XdgAutostartTest, DefaultsFollowTheConfigFolderAndTheRunningBundle)
{
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", savedConfigHome); });
    qputenv("XDG_CONFIG_HOME", configFolder().toLocal8Bit());
    XdgAutostartLoginItemService service;
    EXPECT_EQ(service.entryPath(kIdentifier), entryPath());
    EXPECT_EQ(XdgAutostartLoginItemService::defaultHelperExecutable(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/Contents/Library/LoginItems/Helper.app/Helper"));
    // The test program's folder is no bundle: without a launcher there, registering is refused.
    const QString launcher = XdgAutostartLoginItemService::defaultHelperExecutable();
    if (!QFile::exists(launcher)) {
        EXPECT_FALSE(service.setEnabled(kIdentifier, true));
        EXPECT_FALSE(QFile::exists(entryPath()));
        const QString bundleRoot = QCoreApplication::applicationDirPath() + QStringLiteral("/Contents");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(launcher).absolutePath()));
        writeFile(launcher, "#!/bin/sh\n");
        QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto removeBundle = qScopeGuard([bundleRoot] { QDir(bundleRoot).removeRecursively(); });
        ASSERT_TRUE(service.setEnabled(kIdentifier, true));
    } else {
        ASSERT_TRUE(service.setEnabled(kIdentifier, true));
    }
    EXPECT_EQ(execLine(readFile(entryPath())),
              XdgAutostartLoginItemService::execValue(XdgAutostartLoginItemService::defaultHelperExecutable()));
}

// An entry whose launcher is missing or cannot be run would start nothing at login: registering
// is refused and nothing is written; an entry already there is left as it was.
TEST_F(XdgAutostartTest, RefusesALauncherThatCannotRun)
{
    const struct {
        const char* name;
        std::function<QString(XdgAutostartTest&)> launcher;
        bool accepted;
    } cases[] = {
        {"missing", [](XdgAutostartTest& t) { return t.m_dir.filePath(QStringLiteral("gone/Helper")); }, false},
        {"not executable",
         [](XdgAutostartTest& t) {
             const QString path = t.launcherAt(QStringLiteral("plain/Helper"));
             QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
             return path;
         },
         false},
        {"a folder",
         [](XdgAutostartTest& t) {
             const QString path = t.m_dir.filePath(QStringLiteral("folder/Helper"));
             QDir().mkpath(path);
             return path;
         },
         false},
        {"a link to nothing",
         [](XdgAutostartTest& t) {
             const QString path = t.m_dir.filePath(QStringLiteral("dangling-Helper"));
             QFile::link(t.m_dir.filePath(QStringLiteral("nowhere")), path);
             return path;
         },
         false},
        {"an executable program", [](XdgAutostartTest& t) { return t.launcherAt(QStringLiteral("ok/Helper")); }, true},
        {"a link to an executable program",
         [](XdgAutostartTest& t) {
             const QString path = t.m_dir.filePath(QStringLiteral("link-Helper"));
             QFile::link(t.launcherAt(QStringLiteral("target/Helper")), path);
             return path;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(entryPath());
        XdgAutostartLoginItemService service(configFolder(), c.launcher(*this));
        EXPECT_EQ(service.setEnabled(kIdentifier, true), c.accepted);
        EXPECT_EQ(QFile::exists(entryPath()), c.accepted);
        if (!c.accepted) {
            // A working entry written before stays as it was.
            XdgAutostartLoginItemService working(configFolder(), launcherAt(QStringLiteral("earlier/Helper")));
            ASSERT_TRUE(working.setEnabled(kIdentifier, true));
            const QByteArray before = readFile(entryPath());
            EXPECT_FALSE(service.setEnabled(kIdentifier, true));
            EXPECT_EQ(readFile(entryPath()), before);
        }
    }
}

} // namespace
