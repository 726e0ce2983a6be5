#pragma once

// One run of the command line (the program CORVANE_CTL names) for the checks in the test guest.

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <cstdio>

struct CorvanectlRun {
    int exit = -1; // -1 when it crashed or did not end
    QByteArray out;
    QByteArray err;
};

// Runs it with these arguments and waits for it; what it printed goes into the test's log too.
inline CorvanectlRun corvanectl(const QStringList& arguments)
{
    QProcess process;
    process.start(qEnvironmentVariable("CORVANE_CTL"), arguments);
    CorvanectlRun run;
    // Generous: each run loads its libraries over 9p and reads every control of the camera, in an
    // emulated machine.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.err = "did not end within two minutes";
        return run;
    }
    run.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    std::printf("$ corvanectl %s\n%s%s(exit %d)\n", qPrintable(arguments.join(QLatin1Char(' '))), run.out.constData(),
                run.err.constData(), run.exit);
    return run;
}
