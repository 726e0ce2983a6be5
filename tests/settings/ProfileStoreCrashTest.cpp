#include "settings/ProfileManager.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <optional>
#include <thread>

#include <sys/types.h>

namespace {

// The list the writer holds after save k: profiles "a", "b", "c" in that order, each with the
// gain of the last save that touched it (save k touches profile k mod 3); 0 before any.
std::vector<float> gainsAfterSave(long long k)
{
    std::vector<float> gains(3, 0.0f);
    for (long long s = std::max(1LL, k - 2); s <= k; ++s)
        gains[static_cast<size_t>(s % 3)] = static_cast<float>(s);
    return gains;
}

DeviceSettings seedSettings()
{
    return DeviceSettings{2, 100.0f, 0.0f, 0.0f, 32.0f, 64.0f, 3.0f, true, 4600.0f,
                          1.0f, 1.0f, 100.0f, 0.0f, 0.0f, true, 0.0f};
}

struct WriterRun {
    std::optional<long long> lastBegun;
    std::optional<long long> lastFinished;
    int exitCode = -1;
    bool crashed = false;
};

WriterRun parse(QProcess& writer)
{
    WriterRun run;
    for (const QByteArray& line : writer.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 2)
            continue;
        if (words[0] == "begin")
            run.lastBegun = words[1].toLongLong();
        else if (words[0] == "end")
            run.lastFinished = words[1].toLongLong();
    }
    run.exitCode = writer.exitCode();
    run.crashed = writer.exitStatus() == QProcess::CrashExit;
    return run;
}

// The highest gain in a readable list of three: the save it came from.
// Read as the next program to open the file reads it: a save the killed writer left half done
// (its journal beside the file) is rolled back first.
std::optional<long long> saveHeld(const QString& storeFile, std::vector<float>& gains)
{
    DefaultsStore store(storeFile);
    ProfileManager manager(store);
    const QList<Profile> list = manager.profiles.get();
    if (list.size() != 3)
        return std::nullopt;
    gains.clear();
    for (const Profile& p : list)
        gains.push_back(p.settings ? p.settings->gain : -1.0f);
    return static_cast<long long>(*std::max_element(gains.begin(), gains.end()));
}

// A profile save killed at any point leaves the previous list or the new one readable, never
// neither, and never a mix; the next writer is not blocked by what the killed one left behind
// (its journal, its lock on the file). The writer is killed at many points: after a different delay each time,
// from nothing to a few milliseconds into its stream of saves.
TEST(ProfileStoreCrashTest, AKilledSaveLeavesThePreviousOrTheNewList)
{
    QTemporaryDir dir;
    const QString storeFile = dir.filePath(QStringLiteral("Corvane.db"));
    {
        DefaultsStore seed(storeFile);
        ProfileManager manager(seed);
        for (const char* name : {"a", "b", "c"})
            manager.addProfile(QString::fromLatin1(name), seedSettings());
    }

    constexpr int kKills = 60;
    int killedMidSave = 0;
    long long held = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        QProcess writer;
        writer.start(QStringLiteral(CORVANE_PROFILE_STORE_WRITER), {storeFile});
        ASSERT_TRUE(writer.waitForStarted(30000));
        // Wait for the first save to begin, then let it run on for a different while each time.
        ASSERT_TRUE(writer.waitForReadyRead(30000)) << writer.readAllStandardError().constData();
        std::this_thread::sleep_for(std::chrono::microseconds((kill * 397) % 4000));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(30000));
        const WriterRun run = parse(writer);
        ASSERT_TRUE(run.crashed) << "the writer ended on its own, exit code " << run.exitCode;
        ASSERT_TRUE(run.lastBegun.has_value());
        if (!run.lastFinished || *run.lastFinished < *run.lastBegun)
            ++killedMidSave;

        std::vector<float> gains;
        const auto k = saveHeld(storeFile, gains);
        ASSERT_TRUE(k.has_value()) << "the store holds no readable list of three profiles";
        const long long finished = run.lastFinished.value_or(held);
        EXPECT_TRUE(*k == finished || *k == *run.lastBegun)
            << "holds save " << *k << "; finished " << finished << ", begun " << *run.lastBegun;
        EXPECT_EQ(gains, gainsAfterSave(*k)) << "the list of one save, whole";
        held = *k;
    }
    // The point of the test: most kills land inside a save, since the writer does nothing else.
    EXPECT_GT(killedMidSave, 0);

    // A writer that is left alone saves and ends normally after all those kills.
    QProcess writer;
    writer.start(QStringLiteral(CORVANE_PROFILE_STORE_WRITER), {storeFile, QStringLiteral("5")});
    ASSERT_TRUE(writer.waitForFinished(60000));
    const WriterRun last = parse(writer);
    EXPECT_EQ(last.exitCode, 0);
    ASSERT_TRUE(last.lastFinished.has_value());
    std::vector<float> gains;
    EXPECT_EQ(saveHeld(storeFile, gains), last.lastFinished);
}

} // namespace
