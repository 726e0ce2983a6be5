// Saves the profile list over and over until it is killed, telling on standard output which
// save it starts and which it finished, so a test can kill it at any point of a save and check
// what the store holds afterwards.
//
//   corvane_profile_store_writer STORE_FILE [SAVES]
//
// The list holds three profiles, "a", "b" and "c"; save K gives profile K mod 3 the gain K, so
// the list after save K is known from K alone (the highest gain in it). Without SAVES it runs
// until killed.
#include "platform/desktop/DefaultsStore.h"
#include "settings/ProfileManager.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const long long saves = argc > 2 ? std::atoll(argv[2]) : -1;
    DefaultsStore store(QString::fromLocal8Bit(argv[1]));
    ProfileManager manager(store);
    const QList<Profile> start = manager.profiles.get();
    if (start.size() != 3)
        return 3;
    long long k = 0;
    for (const Profile& p : start)
        k = std::max(k, static_cast<long long>(p.settings ? p.settings->gain : 0.0f));
    for (long long done = 0; saves < 0 || done < saves; ++done) {
        ++k;
        const int position = static_cast<int>(k % 3);
        DeviceSettings settings = *start[position].settings;
        settings.gain = static_cast<float>(k);
        std::printf("begin %lld\n", k);
        std::fflush(stdout);
        if (!manager.updateProfileAt(position, manager.profiles.get()[position], settings))
            return 4;
        std::printf("end %lld\n", k);
        std::fflush(stdout);
    }
    return 0;
}
