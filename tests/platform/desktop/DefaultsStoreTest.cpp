#include "platform/desktop/DefaultsStore.h"

#include "support/UnwritableStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

#include <cctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <functional>
#include <optional>
#include <vector>

namespace {

// QSettings keeps a parsed file cached for the life of the process, so a second QSettings over
// the same path sees the typed values the first one wrote. The next start of the application
// reads the file's text instead; a copy under a new name is read the same way.
class DefaultsStoreTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    DefaultsStore reopenedAsNextStart(DefaultsStore& store)
    {
        store.sync();
        const QString copy = path(QStringLiteral("copy%1.ini").arg(m_copies++));
        // An empty store leaves no file behind.
        if (QFile::exists(store.fileName())) {
            EXPECT_TRUE(QFile::copy(store.fileName(), copy));
        }
        return DefaultsStore(copy);
    }

    DefaultsStore withFileText(const QByteArray& text)
    {
        const QString file = path(QStringLiteral("hand%1.ini").arg(m_copies++));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        return DefaultsStore(file);
    }

    QTemporaryDir m_dir;
    int m_copies = 0;
};

struct TypedReads {
    bool boolean;
    double number;
    std::optional<QString> string;
    std::optional<QByteArray> data;
};

void expectReads(const DefaultsStore& store, const TypedReads& expected, const char* where)
{
    SCOPED_TRACE(where);
    const QString key = QStringLiteral("key");
    EXPECT_EQ(store.boolForKey(key), expected.boolean);
    EXPECT_EQ(store.doubleForKey(key), expected.number);
    EXPECT_EQ(store.stringForKey(key), expected.string);
    EXPECT_EQ(store.dataForKey(key), expected.data);
}

struct StoredValueCase {
    const char* name;
    std::function<void(DefaultsStore&)> store;
    TypedReads expected;
};

// The typed reads give the same answers in the writing process and at the next start.
TEST_F(DefaultsStoreTest, TypedReadsAgreeBeforeAndAfterRestart)
{
    const QString key = QStringLiteral("key");
    const std::vector<StoredValueCase> cases = {
        {"bool true", [&](DefaultsStore& s) { s.setBool(key, true); }, {true, 1.0, QStringLiteral("true"), std::nullopt}},
        {"bool false", [&](DefaultsStore& s) { s.setBool(key, false); }, {false, 0.0, QStringLiteral("false"), std::nullopt}},
        {"double 0.5", [&](DefaultsStore& s) { s.setDouble(key, 0.5); }, {true, 0.5, QStringLiteral("0.5"), std::nullopt}},
        {"double 0.1 exact", [&](DefaultsStore& s) { s.setDouble(key, 0.1); }, {true, 0.1, QStringLiteral("0.1"), std::nullopt}},
        {"double 2", [&](DefaultsStore& s) { s.setDouble(key, 2.0); }, {true, 2.0, QStringLiteral("2"), std::nullopt}},
        {"double 0", [&](DefaultsStore& s) { s.setDouble(key, 0.0); }, {false, 0.0, QStringLiteral("0"), std::nullopt}},
        {"double -1.25", [&](DefaultsStore& s) { s.setDouble(key, -1.25); }, {true, -1.25, QStringLiteral("-1.25"), std::nullopt}},
        {"plain text", [&](DefaultsStore& s) { s.setString(key, QStringLiteral("usb-0000:00:14.0-1")); }, {false, 0.0, QStringLiteral("usb-0000:00:14.0-1"), std::nullopt}},
        {"text with comma and @", [&](DefaultsStore& s) { s.setString(key, QStringLiteral("@cam, 2")); }, {false, 0.0, QStringLiteral("@cam, 2"), std::nullopt}},
        {"empty text", [&](DefaultsStore& s) { s.setString(key, QString()); }, {false, 0.0, QString(), std::nullopt}},
        {"numeric text", [&](DefaultsStore& s) { s.setString(key, QStringLiteral("1.5")); }, {true, 1.5, QStringLiteral("1.5"), std::nullopt}},
        {"binary data", [&](DefaultsStore& s) { s.setData(key, QByteArray("[1,\0x]", 6)); }, {false, 0.0, std::nullopt, QByteArray("[1,\0x]", 6)}},
        {"empty binary data", [&](DefaultsStore& s) { s.setData(key, QByteArray()); }, {false, 0.0, std::nullopt, QByteArray()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultsStore store(path(QStringLiteral("%1.ini").arg(c.name)));
        c.store(store);
        expectReads(store, c.expected, "same process");
        DefaultsStore next = reopenedAsNextStart(store);
        expectReads(next, c.expected, "next start");
    }
}

// The copy really is read from text: a stored double is a string there.
TEST_F(DefaultsStoreTest, NextStartSeesNumbersAsText)
{
    DefaultsStore store(path(QStringLiteral("a.ini")));
    store.setDouble(QStringLiteral("readRate"), 0.5);
    store.setData(QStringLiteral("profiles"), QByteArray("[]"));
    DefaultsStore next = reopenedAsNextStart(store);
    EXPECT_EQ(next.object(QStringLiteral("readRate")).typeId(), QMetaType::QString);
    EXPECT_EQ(next.object(QStringLiteral("profiles")).typeId(), QMetaType::QByteArray);
}

// What a hand-edited or damaged file can hold: typed reads fall back instead of guessing.
TEST_F(DefaultsStoreTest, TextWithoutATypedFormFallsBack)
{
    const struct {
        const char* line;
        TypedReads expected;
    } cases[] = {
        {"key=maybe", {false, 0.0, QStringLiteral("maybe"), std::nullopt}},
        {"key=TRUE", {true, 1.0, QStringLiteral("TRUE"), std::nullopt}},
        {"key=1", {true, 1.0, QStringLiteral("1"), std::nullopt}},
        {"key=0.25", {true, 0.25, QStringLiteral("0.25"), std::nullopt}},
        {"key=2s", {false, 0.0, QStringLiteral("2s"), std::nullopt}},
        {"key=", {false, 0.0, QString(), std::nullopt}},
        {"key=a, b", {false, 0.0, std::nullopt, std::nullopt}}, // a list, not one value
        {"key=@ByteArray(true)", {false, 0.0, std::nullopt, QByteArray("true")}},
        {"other=1", {false, 0.0, std::nullopt, std::nullopt}}, // absent
    };
    for (const auto& c : cases) {
        DefaultsStore store = withFileText(QByteArray("[General]\n") + c.line + "\n");
        expectReads(store, c.expected, c.line);
    }
}

TEST_F(DefaultsStoreTest, AbsentKeyAndRemoval)
{
    DefaultsStore store(path(QStringLiteral("r.ini")));
    const QString key = QStringLiteral("lastDevice");
    EXPECT_FALSE(store.contains(key));
    EXPECT_FALSE(store.object(key).isValid());
    store.setString(key, QStringLiteral("cam"));
    EXPECT_TRUE(store.contains(key));
    store.remove(key);
    EXPECT_FALSE(store.contains(key));
    EXPECT_FALSE(reopenedAsNextStart(store).contains(key));
}

// standard() lives in the user's config folder; useFile() re-points the very same object, so a
// reference taken before stays valid.
TEST_F(DefaultsStoreTest, StandardStoreIsInTheConfigFolderAndCanBeRepointed)
{
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", savedConfigHome); });
    qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    DefaultsStore& standard = DefaultsStore::standard();
    EXPECT_EQ(standard.fileName(), m_dir.filePath(QStringLiteral("Corvane/Corvane.ini")));

    const QString testFile = path(QStringLiteral("standard.ini"));
    DefaultsStore::useFile(testFile);
    EXPECT_EQ(&DefaultsStore::standard(), &standard);
    EXPECT_EQ(standard.fileName(), testFile);
    standard.setBool(QStringLiteral("login"), true);
    EXPECT_TRUE(DefaultsStore(testFile).boolForKey(QStringLiteral("login")));
}

// Each write reaches the file at once: the next start sees it without anyone calling sync().
TEST_F(DefaultsStoreTest, EveryWriteReachesTheFileAtOnce)
{
    const QString file = path(QStringLiteral("through.ini"));
    DefaultsStore store(file);
    std::vector<std::optional<QString>> published;
    Subscription subscription = store.writeFailure.subscribe([&](const std::optional<QString>& f) { published.push_back(f); });
    const QString key = QStringLiteral("k");
    const std::vector<std::pair<const char*, std::function<bool()>>> writes = {
        {"setBool", [&] { return store.setBool(key, true); }},
        {"setDouble", [&] { return store.setDouble(key, 0.5); }},
        {"setString", [&] { return store.setString(key, QStringLiteral("s")); }},
        {"setData", [&] { return store.setData(key, QByteArray("d")); }},
        {"setObject", [&] { return store.setObject(key, QVariant(QByteArray("o"))); }},
        {"remove", [&] { return store.remove(key); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(write());
        const QString copy = path(QStringLiteral("%1.ini").arg(QString::fromLatin1(name)));
        ASSERT_TRUE(QFile::copy(file, copy));
        const QSettings next(copy, QSettings::IniFormat);
        EXPECT_EQ(next.contains(key), std::string(name) != "remove");
    }
    EXPECT_EQ(published, (std::vector<std::optional<QString>>{std::nullopt})) << "no failure announced";
}

// Another program's save can leave the file with the size and the time of change (to the
// millisecond) it had when this program last read it: same-length values, written within one tick
// of the file system's clock. An update must still start from what is stored now, or it writes
// back the old value and that save is lost.
TEST_F(DefaultsStoreTest, AnUpdateSeesAnotherProgramsSaveOfTheSameSizeAndTime)
{
    const QString file = path(QStringLiteral("shared.ini"));
    DefaultsStore store(file);
    const QString key = QStringLiteral("list");
    ASSERT_TRUE(store.setString(key, QStringLiteral("p0,p1")));
    ASSERT_EQ(store.stringForKey(key), QStringLiteral("p0,p1"));

    // The other program's save, as it lands on disk: the file replaced, same length, same time.
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray text = original.readAll();
    original.close();
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    ASSERT_TRUE(text.contains("p0,p1"));
    text.replace("p0,p1", "p0,p2");
    QFile other(file);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(other.write(text), text.size());
    other.close();
    const timespec sameTime[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), sameTime, 0), 0);

    std::optional<QString> seen;
    ASSERT_TRUE(store.updateExclusively([&] { seen = store.stringForKey(key); }));
    EXPECT_EQ(seen, QStringLiteral("p0,p2")) << "the update started from a list another program had replaced";
}

// A store that cannot be written says so once, with the reason, and keeps the values for the run.
struct UnwritableCase {
    const char* name;
    std::function<QString(QTemporaryDir&)> prepare; // the store's file
    bool needsPermissions;                          // permission bits do not bind root
    const char* reasonMentions;
};

class DefaultsStoreWriteFailureTest : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(DefaultsStoreWriteFailureTest, FirstFailureIsPublishedOnceWithTheReason)
{
    const UnwritableCase& c = GetParam();
    if (c.needsPermissions && !unwritable::permissionsBind())
        GTEST_SKIP() << "permission bits do not stop root; the other cases cover an unwritable store";
    QTemporaryDir dir;
    const QString file = c.prepare(dir);
    DefaultsStore store(file);
    std::vector<std::optional<QString>> published;
    Subscription subscription = store.writeFailure.subscribe([&](const std::optional<QString>& f) { published.push_back(f); });

    bool first = true;
    bool second = true;
    {
        // Only the full-disk case sets a limit; the others write freely.
        std::optional<unwritable::FileSizeLimit> limit;
        if (std::string(c.name) == "full disk")
            limit.emplace(1);
        first = store.setDouble(QStringLiteral("readRate"), 0.5);
        second = store.setData(QStringLiteral("profiles"), QByteArray(4096, 'x'));
    }
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    ASSERT_EQ(published.size(), 2u) << "the absent value at once, then the first failure only";
    EXPECT_FALSE(published[0].has_value());
    ASSERT_TRUE(published[1].has_value());
    EXPECT_TRUE(published[1]->contains(QString::fromUtf8(c.reasonMentions))) << published[1]->toStdString();
    EXPECT_EQ(store.writeFailure.get(), published[1]);
    EXPECT_EQ(store.doubleForKey(QStringLiteral("readRate")), 0.5) << "kept in memory for the run";
}

INSTANTIATE_TEST_SUITE_P(
    Situations, DefaultsStoreWriteFailureTest,
    ::testing::Values(
        UnwritableCase{"folder path runs through a file", [](QTemporaryDir& d) { return unwritable::pathBelowAFile(d); },
                       false, "is not a folder"},
        UnwritableCase{"folder two levels below a file",
                       [](QTemporaryDir& d) { return unwritable::pathBelowAFile(d, QStringLiteral("Corvane/Corvane.ini")); },
                       false, "is not a folder"},
        UnwritableCase{"full disk", [](QTemporaryDir& d) { return d.filePath(QStringLiteral("full.ini")); }, false,
                       "the disk may be full"},
        UnwritableCase{"read-only folder",
                       [](QTemporaryDir& d) {
                           const QString folder = d.filePath(QStringLiteral("ro"));
                           QDir().mkpath(folder);
                           QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
                           return folder + QStringLiteral("/store.ini");
                       },
                       true, "is read-only"},
        UnwritableCase{"read-only file",
                       [](QTemporaryDir& d) {
                           const QString file = d.filePath(QStringLiteral("ro.ini"));
                           QFile out(file);
                           if (out.open(QIODevice::WriteOnly))
                               out.write("[General]\nkeep=1\n");
                           out.close();
                           QFile::setPermissions(file, QFile::ReadOwner);
                           return file;
                       },
                       true, "is read-only"}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

} // namespace
