#include "platform/desktop/DefaultsStoreWatcher.h"

#include "platform/desktop/DefaultsStore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <vector>

namespace {

// Another program's commit is read into the watched store before changed() is emitted: the one
// that makes the file (seen in the folder) and a later one (seen on the file, changed in place).
TEST(DefaultsStoreWatcherTest, AnotherProgramsCommitIsReadBeforeChangedIsEmitted)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Corvane/Corvane.db"));
    DefaultsStore store(file);
    DefaultsStoreWatcher watcher(store);
    std::vector<std::optional<QString>> seen;
    QObject context;
    QObject::connect(&watcher, &DefaultsStoreWatcher::changed, &context,
                     [&] { seen.push_back(store.stringForKey(QStringLiteral("k"))); });
    for (const char* value : {"created", "changed"}) {
        SCOPED_TRACE(value);
        DefaultsStore other(file);
        ASSERT_TRUE(other.setString(QStringLiteral("k"), QString::fromLatin1(value)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.empty() && seen.back() == QString::fromLatin1(value); }, 5000))
            << "changed() never came with the new value read";
    }
}

} // namespace
