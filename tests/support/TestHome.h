#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>

// Every test program runs with config, data and runtime folders of the build's own, never the
// user's: set here, before anything reads them, and not only in ctest's environment, so that a
// test program started by hand (build/tests/test_settings --gtest_filter=...) does not touch the
// user's own settings either.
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
