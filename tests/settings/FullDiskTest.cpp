// The store on a nearly full disk: whatever a save, a profile update or a preference change
// reports is what the file holds when it is opened afresh, and the profiles saved before are
// all there either way. The disk is a small tmpfs of the test's own, filled to leave from
// nothing to a little more than one save needs.

#include "platform/desktop/DefaultsStore.h"
#include "settings/ProfileManager.h"
#include "settings/UserSettings.h"
#include "support/FakeLoginItemService.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace {

DeviceSettings settingsWithGain(float gain)
{
    return DeviceSettings{2, 100.0f, gain, 0.0f, 32.0f, 64.0f, 3.0f, true, 4600.0f,
                          1.0f, 1.0f, 100.0f, 0.0f, 0.0f, true, 0.0f};
}

QList<Profile> threeProfiles()
{
    return {Profile(QStringLiteral("P1"), settingsWithGain(1.0f)), Profile(QStringLiteral("P2"), settingsWithGain(2.0f)),
            Profile(QStringLiteral("P3"), settingsWithGain(3.0f))};
}

// The application's objects over one store, as a run of the application holds them.
struct AppRun {
    explicit AppRun(const QString& file) : store(file), profiles(store), settings(store, loginItems) {}
    DefaultsStore store;
    FakeLoginItemService loginItems;
    ProfileManager profiles;
    UserSettings settings;
};

struct Operation {
    const char* name;
    // Does the change; answers whether it reported success.
    std::function<bool(AppRun&)> change;
    // What the file holds when the change reached it.
    QList<Profile> profilesAfter;
    RefreshSettingsRate readRateAfter;
};

std::optional<QByteArray> encoded(const QList<Profile>& list)
{
    return Profile::encodeList(list);
}

TEST(FullDiskTest, WhatIsReportedIsWhatTheFileHoldsAndNoProfileIsLost)
{
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal().toStdString();

    QList<Profile> updated = threeProfiles();
    updated[1] = Profile(QStringLiteral("P2"), settingsWithGain(20.0f));
    const std::vector<Operation> operations = {
        {"profile save",
         [](AppRun& run) {
             run.profiles.addProfile(QStringLiteral("P4"), settingsWithGain(4.0f));
             return run.profiles.lastChangeStored();
         },
         threeProfiles() << Profile(QStringLiteral("P4"), settingsWithGain(4.0f)), RefreshSettingsRate::oneSecond},
        {"profile update",
         [](AppRun& run) {
             run.profiles.updateProfile(*run.profiles.profileNamed(QStringLiteral("P2")), settingsWithGain(20.0f));
             return run.profiles.lastChangeStored();
         },
         updated, RefreshSettingsRate::oneSecond},
        {"preference change",
         [](AppRun& run) {
             run.settings.readRate = RefreshSettingsRate::twoSeconds;
             return !run.store.writeFailure.get().has_value();
         },
         threeProfiles(), RefreshSettingsRate::twoSeconds},
    };
    const qint64 leaveKiB[] = {0, 1, 4, 8, 16, 64};

    std::set<std::string> outcomes;
    for (const Operation& operation : operations) {
        for (const qint64 kib : leaveKiB) {
            SCOPED_TRACE(std::string(operation.name) + " with " + std::to_string(kib) + " KiB free");
            const QString folder = disk.path(QStringLiteral("config%1-%2").arg(operation.name).arg(kib));
            const QString file = folder + QStringLiteral("/Corvane.db");
            {
                AppRun seed(file);
                for (const Profile& profile : threeProfiles())
                    seed.profiles.addProfile(profile.name, *profile.settings);
                seed.settings.readRate = RefreshSettingsRate::oneSecond;
                ASSERT_TRUE(seed.profiles.lastChangeStored());
                ASSERT_FALSE(seed.store.writeFailure.get().has_value());
            }

            bool reported = false;
            std::optional<QString> failure;
            {
                AppRun run(file);
                ASSERT_TRUE(disk.leaveFree(kib * 1024)) << disk.freeBytes() << " bytes free before filling";
                reported = operation.change(run);
                failure = run.store.writeFailure.get();
                EXPECT_EQ(reported, !failure.has_value()) << "the result and writeFailure agree";
                if (failure) {
                    EXPECT_TRUE(failure->contains(QStringLiteral("is full"))) << failure->toStdString();
                }
            }
            outcomes.insert(reported ? "saved" : "refused");

            // Read back on the full disk: a reader needs no room.
            DefaultsStore afresh(file);
            ProfileManager stored(afresh);
            const QList<Profile> expected = reported ? operation.profilesAfter : threeProfiles();
            EXPECT_EQ(encoded(stored.profiles.get()), encoded(expected))
                << (reported ? "reported saved, but the file holds something else" : "refused, but the file changed");
            FakeLoginItemService loginItems;
            UserSettings preferences(afresh, loginItems);
            EXPECT_EQ(preferences.readRate.get(), reported ? operation.readRateAfter : RefreshSettingsRate::oneSecond);
            EXPECT_FALSE(QFile::exists(file + QStringLiteral("-journal"))) << "a journal left beside the file";
            disk.removeFiller();
        }
    }
    // The table is only worth something when it holds both outcomes.
    EXPECT_EQ(outcomes, (std::set<std::string>{"refused", "saved"}));
}

} // namespace
