/*
 * Tests ObjectStore, a store kept as <name>.sqlite inside the folder handed to load(). load() and
 * save() return nullopt on success and an error description otherwise. Edits made with setValue()
 * and removeValue() stay pending, as hasChanges() shows, until a save succeeds. Each test opens
 * the folder with a new ObjectStore to stand for the next run.
 */
#include "platform/desktop/ObjectStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

class ObjectStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The store's folder inside the temporary directory, not yet created when a test starts.
    QString folder() const { return dir.filePath(QStringLiteral("Corvane")); }
};

TEST_F(ObjectStoreTest, EmptyStoreLoadsInANewFolderAndHasNothingToSave)
{
    ObjectStore store(QStringLiteral("Corvane"));

    // load() creates the missing folder and its database file, as the next line checks.
    EXPECT_EQ(store.load(folder()), std::nullopt);

    EXPECT_TRUE(QFile::exists(QDir(folder()).filePath(QStringLiteral("Corvane.sqlite"))));
    EXPECT_TRUE(store.commitEditing());
    // An empty store has no pending edits, and saving them succeeds with nothing to write.
    EXPECT_FALSE(store.hasChanges());
    EXPECT_EQ(store.save(), std::nullopt);
}

TEST_F(ObjectStoreTest, SavedValuesAndRemovalsReachTheNextRun)
{
    {
        ObjectStore store(QStringLiteral("Corvane"));
        ASSERT_EQ(store.load(folder()), std::nullopt);
        store.setValue(QStringLiteral("kept"), QStringLiteral("one"));
        store.setValue(QStringLiteral("dropped"), 2);
        EXPECT_TRUE(store.hasChanges());
        ASSERT_EQ(store.save(), std::nullopt);
        EXPECT_FALSE(store.hasChanges());
        // The removal is itself a pending edit, and only the second save writes it.
        store.removeValue(QStringLiteral("dropped"));
        ASSERT_EQ(store.save(), std::nullopt);
    }
    ObjectStore again(QStringLiteral("Corvane"));
    ASSERT_EQ(again.load(folder()), std::nullopt);
    EXPECT_EQ(again.value(QStringLiteral("kept")).toString(), QStringLiteral("one"));
    EXPECT_FALSE(again.value(QStringLiteral("dropped")).isValid());
    EXPECT_FALSE(again.hasChanges());
}

// Edits still pending when the store is destroyed are not written.
TEST_F(ObjectStoreTest, UnsavedEditsAreLostWithTheStore)
{
    {
        ObjectStore store(QStringLiteral("Corvane"));
        ASSERT_EQ(store.load(folder()), std::nullopt);
        store.setValue(QStringLiteral("pending"), 1);
        EXPECT_EQ(store.value(QStringLiteral("pending")).toInt(), 1);
    }
    ObjectStore again(QStringLiteral("Corvane"));
    ASSERT_EQ(again.load(folder()), std::nullopt);
    EXPECT_FALSE(again.value(QStringLiteral("pending")).isValid());
}

TEST_F(ObjectStoreTest, LoadFailsWithADescriptionForUnusableFolders)
{
    // A plain file where the folder should be, a file that is not a database, and a database
    // written by a newer schema: each must stop the application rather than be overwritten.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // An empty file named blocker, so blocker/Corvane cannot be created as a folder.
    blocker.close();

    const QString garbageFolder = dir.filePath(QStringLiteral("garbage"));
    QDir().mkpath(garbageFolder);
    QFile garbage(QDir(garbageFolder).filePath(QStringLiteral("Corvane.sqlite")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // A database file of 4096 bytes that are not a database.
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();

    const QString newerFolder = dir.filePath(QStringLiteral("newer"));
    QDir().mkpath(newerFolder);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(QDir(newerFolder).filePath(QStringLiteral("Corvane.sqlite")));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 99"));
        // Closed and removed before the loop, so only the store under test opens this file.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));

    for (const QString& folder : {dir.filePath(QStringLiteral("blocker/Corvane")), garbageFolder, newerFolder}) {
        ObjectStore store(QStringLiteral("Corvane"));
        const auto error = store.load(folder);
        ASSERT_TRUE(error.has_value()) << folder.toStdString();
        EXPECT_FALSE(error->isEmpty());
        EXPECT_FALSE(store.isLoaded());
    }
    // size() reads the length from disk again, showing the failed load left all 4096 bytes in
    // place.
    EXPECT_EQ(garbage.size(), 4096) << "a file that is not a store must be left alone";
}

TEST_F(ObjectStoreTest, FailedSaveKeepsTheEditsPendingAndALaterSaveWritesThem)
{
    ObjectStore store(QStringLiteral("Corvane"));
    ASSERT_EQ(store.load(folder()), std::nullopt);

    // Another writer holds the database locked, as a second instance in the middle of a save
    // would.
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(store.filePath());
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        // BEGIN EXCLUSIVE holds the lock until the COMMIT below, so the save in between fails and
        // the edit stays pending.
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));

        store.setValue(QStringLiteral("key"), 7);
        const auto error = store.save();
        ASSERT_TRUE(error.has_value());
        EXPECT_FALSE(error->isEmpty());
        EXPECT_TRUE(store.hasChanges());

        ASSERT_TRUE(lock.exec(QStringLiteral("COMMIT")));
    }
    // The second connection is closed and removed, so the next save runs with nothing else holding
    // the file.
    QSqlDatabase::database(QStringLiteral("other"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    // With the lock gone, the same pending edit is written and nothing is left pending.
    EXPECT_EQ(store.save(), std::nullopt);
    EXPECT_FALSE(store.hasChanges());
}

} // namespace
