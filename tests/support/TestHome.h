#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>

// Every test program runs with config, data and runtime folders of the build's own, never the
// user's: set here, before anything reads them, because the discovered tests' environment list
// does not reach them whole (gtest_discover_tests of CMake 3.25 splits it into separate values).
inline void useTestHome()
{
#ifdef CORVANE_TEST_HOME
    const QByteArray home(CORVANE_TEST_HOME);
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {{"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"}, {"XDG_RUNTIME_DIR", "/runtime"}};
    for (const auto& f : folders) {
        const QByteArray path = home + f.folder;
        QDir().mkpath(QString::fromLocal8Bit(path));
        qputenv(f.variable, path);
    }
    // Qt refuses a runtime folder that others may read.
    QFile::setPermissions(QString::fromLocal8Bit(home + "/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
}
