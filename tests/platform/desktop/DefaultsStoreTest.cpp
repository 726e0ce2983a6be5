/*
 * Tests DefaultsStore, a key-value settings store kept in a database file, through typed reads
 * before and after reopening, taking over an INI file that lies beside the database, writes that
 * reach the file at once, picking up another connection's saves on sync() and updateExclusively(),
 * behaviour under a foreign write lock or a full disk, moving an unreadable file aside, and
 * failures announced through writeFailure. Most tests open a second DefaultsStore on the same path
 * to stand for the next start. OtherConnection opens the file through Qt Sql directly so a test
 * can hold a lock.
 */
#include "platform/desktop/DefaultsStore.h"

#include "support/SmallDisk.h"
#include "support/UnwritableStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cctype>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Returns the whole file, or an empty array when it can't be opened, so a missing file compares
// equal to an empty one.
QByteArray contents(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The ASSERT_ macros return only from this void helper, so a failed write ends the helper while
// the calling test goes on.
void writeFile(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Comparing the count written with the input size catches a short write as well as an error,
    // which write() reports as -1.
    ASSERT_EQ(out.write(bytes), bytes.size());
}

// Another program's connection to the same file, straight through Qt Sql.
class OtherConnection {
public:
    // Registers a QSQLITE connection under m_name; a second OtherConnection alive at the same time
    // would reuse that name and replace this connection.
    explicit OtherConnection(const QString& file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
    }
    // The handle fetched with open=false is a temporary, so no QSqlDatabase copy is alive when
    // removeDatabase runs.
    ~OtherConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool exec(const QString& statement)
    {
        // Each statement runs on a new query against the same named connection, so a BEGIN stays
        // open across calls until a later ROLLBACK or COMMIT.
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        return query.exec(statement);
    }

private:
    // Connection name shared by the constructor, exec() and the destructor.
    const QString m_name = QStringLiteral("other program");
};

class DefaultsStoreTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // An older Corvane's INI file of exactly this text beside a new database, taken over.
    std::unique_ptr<DefaultsStore> fromIniText(const QByteArray& text)
    {
        // m_files grows by one per call, giving hand0, hand1 and so on, so no store finds an INI
        // file written for an earlier case.
        const QString base = path(QStringLiteral("hand%1").arg(m_files++));
        writeFile(base + QStringLiteral(".ini"), text);
        // The store gets only the .db path and finds the .ini with the same base name beside it.
        return std::make_unique<DefaultsStore>(base + QStringLiteral(".db"));
    }

    // Deleted with its contents when the fixture ends, so each test starts in an empty folder.
    QTemporaryDir m_dir;
    int m_files = 0;
};

// The answer each typed getter should give for one key; nullopt for string or data means that
// getter reports no value of that kind.
struct TypedReads {
    bool boolean;
    double number;
    std::optional<QString> string;
    std::optional<QByteArray> data;
};

// Always reads the key named "key", the one every case writes; the trace labels a failure with
// where, e.g. "same process" or "next start".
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

// The typed reads give the same answers in the writing process and at the next start, and each
// value comes back as the kind it was stored as.
TEST_F(DefaultsStoreTest, TypedReadsAgreeBeforeAndAfterRestart)
{
    const QString key = QStringLiteral("key");
    // For example, setDouble(0.5) reads back as true, 0.5 and "0.5", while 0.0 reads as false.
    // Text gives a number only when it parses as one ("1.5"), binary data never reads as text, and
    // a list answers none of the four getters.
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
        {"a list of text", [&](DefaultsStore& s) { s.setObject(key, QStringList{QStringLiteral("a"), QStringLiteral("b")}); }, {false, 0.0, std::nullopt, std::nullopt}},
    };
    // The cases run in one test. Each uses its own file, so a case never sees a value stored by
    // another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is named after the case, e.g. "bool true.db".
        DefaultsStore store(path(QStringLiteral("%1.db").arg(c.name)));
        c.store(store);
        expectReads(store, c.expected, "same process");
        // A second store on the same file stands for the next start. It is const, so only reads
        // happen through it.
        const DefaultsStore next(store.fileName());
        expectReads(next, c.expected, "next start");
        // Comparing typeId shows the stored kind survives the round trip, e.g. a double does not
        // come back as a string.
        EXPECT_EQ(next.object(key).typeId(), store.object(key).typeId()) << "the kind is kept";
    }
}

// What an older Corvane's INI file, hand-edited or damaged, can hold once taken over: numbers
// and booleans arrive as text, and typed reads fall back instead of guessing.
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
    // Each line sits under [General], the section QSettings uses for keys outside any group.
    for (const auto& c : cases) {
        const auto store = fromIniText(QByteArray("[General]\n") + c.line + "\n");
        expectReads(*store, c.expected, c.line);
        // A fresh store on the database written by the takeover must answer the same, so what was
        // converted is also what was saved.
        expectReads(DefaultsStore(store->fileName()), c.expected, c.line);
    }
}

// An absent key reads as missing and invalid without creating a file; removal is checked both in
// memory and in a reopened store.
TEST_F(DefaultsStoreTest, AbsentKeyAndRemoval)
{
    DefaultsStore store(path(QStringLiteral("r.db")));
    const QString key = QStringLiteral("lastDevice");
    EXPECT_FALSE(store.contains(key));
    EXPECT_FALSE(store.object(key).isValid());
    EXPECT_FALSE(QFile::exists(store.fileName())) << "reading makes no file";
    store.setString(key, QStringLiteral("cam"));
    EXPECT_TRUE(store.contains(key));
    store.remove(key);
    EXPECT_FALSE(store.contains(key));
    EXPECT_FALSE(DefaultsStore(store.fileName()).contains(key));
}

// standard() lives in the user's config folder; useFile() re-points the very same object, so a
// reference taken before stays valid.
TEST_F(DefaultsStoreTest, StandardStoreIsInTheConfigFolderAndCanBeRepointed)
{
    // A scope guard puts the saved XDG_CONFIG_HOME back so the change does not leak into later
    // tests; pointing it at m_dir makes standard()'s path predictable.
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", savedConfigHome); });
    qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    DefaultsStore& standard = DefaultsStore::standard();
    EXPECT_EQ(standard.fileName(), m_dir.filePath(QStringLiteral("Corvane/Corvane.db")));

    const QString testFile = path(QStringLiteral("standard.db"));
    // useFile() changes only the file behind the shared object, so the reference taken above still
    // points at standard().
    DefaultsStore::useFile(testFile);
    EXPECT_EQ(&DefaultsStore::standard(), &standard);
    EXPECT_EQ(standard.fileName(), testFile);
    standard.setBool(QStringLiteral("login"), true);
    // A separate store on testFile confirms that the write reached the file and not just the
    // shared object.
    EXPECT_TRUE(DefaultsStore(testFile).boolForKey(QStringLiteral("login")));
}

// Each write reaches the file at once: the next start sees it without anyone calling sync(),
// and nothing is left beside the file once the store ends.
TEST_F(DefaultsStoreTest, EveryWriteReachesTheFileAtOnce)
{
    // The store gets a subfolder of its own, so the listing at the end sees only what the store
    // left there.
    QDir().mkpath(path(QStringLiteral("folder")));
    const QString file = path(QStringLiteral("folder/through.db"));
    {
        DefaultsStore store(file);
        std::vector<std::optional<QString>> published;
        // subscribe() delivers the current value at once. With no failure that is a single
        // nullopt, and that is all published may hold at the end.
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
        // The writes run in order, so remove comes last and finds k present. After each write a
        // fresh store must read what the writing store holds.
        for (const auto& [name, write] : writes) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(write());
            const DefaultsStore next(file);
            EXPECT_EQ(next.object(key), store.object(key));
            EXPECT_EQ(next.contains(key), std::string(name) != "remove");
        }
        EXPECT_EQ(published, (std::vector<std::optional<QString>>{std::nullopt})) << "no failure announced";
    }
    // Hidden files are listed too, so any journal or lock file left beside the database would make
    // the list longer than the one name.
    EXPECT_EQ(QDir(path(QStringLiteral("folder"))).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("through.db")});
}

// Another program's save is taken in by sync() and by the start of an update, whatever its size
// and time (a save of the same length within one tick of the file system's clock included).
TEST_F(DefaultsStoreTest, SyncAndUpdatesSeeAnotherProgramsSave)
{
    const QString file = path(QStringLiteral("shared.db"));
    DefaultsStore store(file);
    DefaultsStore other(file);
    const QString key = QStringLiteral("list");
    ASSERT_TRUE(store.setString(key, QStringLiteral("p0,p1")));

    // The store last read the file when it wrote p0,p1, so a plain read does not yet see other's
    // p0,p2.
    ASSERT_TRUE(other.setString(key, QStringLiteral("p0,p2")));
    EXPECT_EQ(store.stringForKey(key), QStringLiteral("p0,p1")) << "read when the store last read the file";
    std::optional<QString> seen;
    // An update reads the file again before it runs its change, so the change starts from p0,p2.
    ASSERT_TRUE(store.updateExclusively([&] { seen = store.stringForKey(key); }));
    EXPECT_EQ(seen, QStringLiteral("p0,p2")) << "the update started from a list another program had replaced";

    ASSERT_TRUE(other.setString(key, QStringLiteral("p0,p3")));
    // sync() reads the file again outside an update and takes in p0,p3.
    store.sync();
    EXPECT_EQ(store.stringForKey(key), QStringLiteral("p0,p3"));
}

// While another program holds the write lock longer than a save takes, an update gives up
// without running its change, and a plain write is refused and held for the run; both go
// through once the lock is free.
TEST_F(DefaultsStoreTest, AnotherProgramsLockStopsAnUpdateWithoutRunningIt)
{
    const QString file = path(QStringLiteral("locked.db"));
    DefaultsStore store(file);
    ASSERT_TRUE(store.setString(QStringLiteral("k"), QStringLiteral("before")));
    {
        OtherConnection other(file);
        // BEGIN IMMEDIATE takes the write lock on the other connection and keeps it until the
        // ROLLBACK below, standing for another program in the middle of a save.
        ASSERT_TRUE(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
        bool ran = false;
        EXPECT_FALSE(store.updateExclusively([&] { ran = true; }));
        EXPECT_FALSE(ran);
        // The write returns false, but the value stays in memory and reads back at once.
        EXPECT_FALSE(store.setString(QStringLiteral("k"), QStringLiteral("while locked")));
        EXPECT_EQ(store.stringForKey(QStringLiteral("k")), QStringLiteral("while locked")) << "held for the run";
        ASSERT_TRUE(other.exec(QStringLiteral("ROLLBACK")));
    }
    // A fresh reader still sees "before", so the refused write never reached the file.
    EXPECT_EQ(DefaultsStore(file).stringForKey(QStringLiteral("k")), QStringLiteral("before"));
    // Once the lock is free, the update's own write also sends the held "while locked" value.
    EXPECT_TRUE(store.updateExclusively([&] { store.setString(QStringLiteral("other"), QStringLiteral("x")); }));
    const DefaultsStore next(file);
    EXPECT_EQ(next.stringForKey(QStringLiteral("k")), QStringLiteral("while locked")) << "sent again with the next write";
    EXPECT_EQ(next.stringForKey(QStringLiteral("other")), QStringLiteral("x"));
}

// A value this store could not save is held for the run and goes out with its next write, but
// not over a value another program saved meanwhile: that save was reported done, this one was
// reported failed.
TEST_F(DefaultsStoreTest, AValueAnotherProgramSavedIsNotUndoneByOneThatCouldNotBeSaved)
{
    SmallDisk disk;
    // The test needs a small disk that it can fill; when none can be mounted the test is skipped
    // with the reason given.
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal().toStdString();
    const QString file = disk.path(QStringLiteral("shared.db"));
    DefaultsStore store(file);
    ASSERT_TRUE(store.setString(QStringLiteral("a"), QStringLiteral("first")));
    ASSERT_TRUE(store.setString(QStringLiteral("b"), QStringLiteral("first")));
    // With no space left, the 20000-character values for a and b cannot be saved, and both are
    // held in memory.
    ASSERT_TRUE(disk.leaveFree(0));
    EXPECT_FALSE(store.setString(QStringLiteral("a"), QString(20000, QLatin1Char('x'))));
    EXPECT_FALSE(store.setString(QStringLiteral("b"), QString(20000, QLatin1Char('y'))));
    disk.removeFiller();

    // This save succeeds and is reported as done, so it must win over the a that store still
    // holds.
    ASSERT_TRUE(DefaultsStore(file).setString(QStringLiteral("a"), QStringLiteral("theirs")));
    // sync() takes in "theirs" and drops the held a, while the held b stays.
    store.sync();
    EXPECT_EQ(store.stringForKey(QStringLiteral("a")), QStringLiteral("theirs"));
    // The next successful write sends the held b along with c.
    EXPECT_TRUE(store.setString(QStringLiteral("c"), QStringLiteral("later")));
    const DefaultsStore next(file);
    EXPECT_EQ(next.stringForKey(QStringLiteral("a")), QStringLiteral("theirs"));
    EXPECT_EQ(next.stringForKey(QStringLiteral("b")), QString(20000, QLatin1Char('y'))) << "held and sent again";
    EXPECT_EQ(next.stringForKey(QStringLiteral("c")), QStringLiteral("later"));
}

// An older Corvane's INI file is taken over once: every value (binary data as binary data, keys
// in groups), the INI file kept as <name>.ini.bak, and nothing it left beside itself.
TEST_F(DefaultsStoreTest, AnIniFileIsTakenOverOnceAndKeptAsABackup)
{
    const QString folder = path(QStringLiteral("Corvane"));
    QDir().mkpath(folder);
    const QString ini = folder + QStringLiteral("/Corvane.ini");
    // Nineteen bytes that include a zero byte and a byte that is not valid text, so they can only
    // come through intact as binary data.
    const QByteArray profiles("[{\"name\":\"desk\"}]\0\xff", 19);
    {
        QSettings older(ini, QSettings::IniFormat);
        older.setValue(QStringLiteral("login"), true);
        older.setValue(QStringLiteral("readRate"), 0.5);
        older.setValue(QStringLiteral("lastDevice"), QStringLiteral("usb-3-1, port 2"));
        older.setValue(QStringLiteral("profiles"), profiles);
        // A key with a slash lands in a group of the INI file; the store must read it back under
        // the same full key.
        older.setValue(QStringLiteral("cameraProfiles/usb%3A1"), QStringLiteral("profile:desk"));
    }
    // An empty .update-lock file beside the INI file; the folder listing below shows that the
    // takeover removes it.
    writeFile(ini + QStringLiteral(".update-lock"), QByteArray());
    // Kept so the .bak file can be compared with these exact bytes.
    const QByteArray iniText = contents(ini);
    ASSERT_FALSE(iniText.isEmpty());

    const QString file = folder + QStringLiteral("/Corvane.db");
    const auto check = [&](const DefaultsStore& store, const char* where) {
        SCOPED_TRACE(where);
        EXPECT_TRUE(store.boolForKey(QStringLiteral("login")));
        EXPECT_EQ(store.doubleForKey(QStringLiteral("readRate")), 0.5);
        EXPECT_EQ(store.stringForKey(QStringLiteral("lastDevice")), QStringLiteral("usb-3-1, port 2"));
        EXPECT_EQ(store.dataForKey(QStringLiteral("profiles")), profiles);
        EXPECT_EQ(store.stringForKey(QStringLiteral("cameraProfiles/usb%3A1")), QStringLiteral("profile:desk"));
    };
    {
        const DefaultsStore store(file);
        check(store, "the start that takes it over");
        // When the takeover saved without trouble, writeFailure holds no value.
        EXPECT_FALSE(store.writeFailure.get().has_value());
    }
    check(DefaultsStore(file), "the next start");
    // The backup holds the INI bytes unchanged, and the folder holds nothing but the database and
    // the backup.
    EXPECT_EQ(contents(ini + QStringLiteral(".bak")), iniText);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Corvane.db"), QStringLiteral("Corvane.ini.bak")}));

    // An INI file that turns up later (an older Corvane run again) is not taken over again.
    {
        QSettings older(ini, QSettings::IniFormat);
        // login is set to false here, yet check still expects true: the database is read, and the
        // new INI file is left where it is.
        older.setValue(QStringLiteral("login"), false);
    }
    check(DefaultsStore(file), "with an INI file beside the database");
    EXPECT_TRUE(QFile::exists(ini));
}

// An INI file that cannot be taken over (the disk is full) is served from memory for the run,
// says why, and leaves no database behind, so the next start takes it over.
TEST_F(DefaultsStoreTest, AnIniFileIsTakenOverAtTheNextStartWhenTheDiskIsFull)
{
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal().toStdString();
    const QString ini = disk.path(QStringLiteral("Corvane.ini"));
    {
        QSettings older(ini, QSettings::IniFormat);
        // Written before the disk is filled, so the INI file exists when no space is left.
        older.setValue(QStringLiteral("profiles"), QByteArray(3000, 'p'));
    }
    const QString file = disk.path(QStringLiteral("Corvane.db"));
    ASSERT_TRUE(disk.leaveFree(0));
    {
        DefaultsStore store(file);
        EXPECT_EQ(store.dataForKey(QStringLiteral("profiles")), QByteArray(3000, 'p'));
        // The store serves the INI values from memory, and writeFailure carries a reason that
        // mentions a full disk.
        ASSERT_TRUE(store.writeFailure.get().has_value());
        EXPECT_TRUE(store.writeFailure.get()->contains(QStringLiteral("is full"))) << store.writeFailure.get()->toStdString();
    }
    // No partial database is left and the INI file is not renamed, so the next start tries the
    // takeover again.
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(ini));
    disk.removeFiller();
    // With space free again, the next start takes the file over and renames the INI file to .bak.
    EXPECT_EQ(DefaultsStore(file).dataForKey(QStringLiteral("profiles")), QByteArray(3000, 'p'));
    EXPECT_TRUE(QFile::exists(ini + QStringLiteral(".bak")));
    EXPECT_FALSE(QFile::exists(ini));
}

// A file that is not a database, or a damaged one, is never written over: it is moved aside as
// it was, the store starts empty, and the next write makes a new database.
TEST_F(DefaultsStoreTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsEmpty)
{
    // Fifty keys of 100 characters each make the file large enough for the offsets used in the
    // third case.
    const auto aDatabase = [&](const QString& file) {
        DefaultsStore store(file);
        for (int i = 0; i < 50; ++i)
            store.setString(QStringLiteral("key%1").arg(i), QString(100, QLatin1Char('v')));
    };
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"an INI file under the database's name", [](const QString& file) { writeFile(file, "[General]\nlogin=true\n"); }},
        {"a database whose header is overwritten",
         [&](const QString& file) {
             aDatabase(file);
             QFile damaged(file);
             ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
             // Overwrites the first 16 bytes of an otherwise valid database.
             damaged.write(QByteArray(16, 'x'));
         }},
        {"a database whose table is overwritten",
         [&](const QString& file) {
             aDatabase(file);
             QFile damaged(file);
             ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
             // The file must be longer than 3 * 4096 bytes, so the 2 * 4096 bytes written from
             // offset 4096 stay inside it and the start of the file is left intact.
             ASSERT_GT(damaged.size(), 3 * 4096);
             damaged.seek(4096);
             damaged.write(QByteArray(2 * 4096, '\xff'));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so each case finds exactly one file moved aside.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Corvane.db"));
        c.make(file);
        // The bytes as they were, compared with the file moved aside at the end.
        const QByteArray unreadable = contents(file);

        DefaultsStore store(file);
        EXPECT_FALSE(store.contains(QStringLiteral("login")));
        EXPECT_FALSE(store.contains(QStringLiteral("key1")));
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("Corvane.db.unreadable-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << QDir(dir.path()).entryList(QDir::Files).join(u' ').toStdString();
        // The name moved aside is the file name with .unreadable- added, then eight digits, a dash
        // and six digits.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Corvane\\.db\\.unreadable-\\d{8}-\\d{6}$")).match(aside[0]).hasMatch())
            << aside[0].toStdString();

        // The first write after the move makes a new database that a fresh store can read.
        EXPECT_TRUE(store.setBool(QStringLiteral("login"), false));
        EXPECT_FALSE(DefaultsStore(file).boolForKey(QStringLiteral("login")));
        EXPECT_EQ(contents(dir.filePath(aside[0])), unreadable) << "kept as it was";
    }
}

// A store that cannot be written says so once, with the reason, and keeps the values for the run.
struct UnwritableCase {
    const char* name;
    // Builds the situation in the given folder and returns the path the store should use.
    std::function<QString(QTemporaryDir&)> prepare; // the store's file
    bool needsPermissions;                          // permission bits do not bind root
    // A word that the published failure reason must contain.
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
    // The file's bytes before the store opens it, empty when it does not exist yet; used to show
    // the failed writes left it alone.
    const QByteArray before = contents(file);
    DefaultsStore store(file);
    std::vector<std::optional<QString>> published;
    Subscription subscription = store.writeFailure.subscribe([&](const std::optional<QString>& f) { published.push_back(f); });

    // These start true, so each EXPECT_FALSE passes only if the call really returned false.
    bool first = true;
    bool second = true;
    bool update = true;
    {
        // Only the file size case sets a limit; the others write freely.
        std::optional<unwritable::FileSizeLimit> limit;
        // The limit lives only inside this block, so the reads below run without it.
        if (std::string(c.name) == "file size limit")
            limit.emplace(1);
        first = store.setDouble(QStringLiteral("readRate"), 0.5);
        second = store.setData(QStringLiteral("profiles"), QByteArray(4096, 'x'));
        update = store.updateExclusively([&] { store.setString(QStringLiteral("lastDevice"), QStringLiteral("cam")); });
    }
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(update);
    ASSERT_EQ(published.size(), 2u) << "the absent value at once, then the first failure only";
    EXPECT_FALSE(published[0].has_value());
    ASSERT_TRUE(published[1].has_value());
    EXPECT_TRUE(published[1]->contains(QString::fromUtf8(c.reasonMentions))) << published[1]->toStdString();
    // get() still holds the first failure, not one from the later writes.
    EXPECT_EQ(store.writeFailure.get(), published[1]);
    EXPECT_EQ(store.doubleForKey(QStringLiteral("readRate")), 0.5) << "kept in memory for the run";
    EXPECT_EQ(store.stringForKey(QStringLiteral("lastDevice")), QStringLiteral("cam")) << "kept in memory for the run";
    EXPECT_EQ(contents(file), before) << "the file is as it was";
}

// Each case builds one unwritable situation and names a word its reason must contain; only the two
// read-only cases rely on permission bits.
INSTANTIATE_TEST_SUITE_P(
    Situations, DefaultsStoreWriteFailureTest,
    ::testing::Values(
        UnwritableCase{"folder path runs through a file", [](QTemporaryDir& d) { return unwritable::pathBelowAFile(d); },
                       false, "is not a folder"},
        UnwritableCase{"folder two levels below a file",
                       [](QTemporaryDir& d) { return unwritable::pathBelowAFile(d, QStringLiteral("Corvane/Corvane.db")); },
                       false, "is not a folder"},
        UnwritableCase{"file size limit",
                       [](QTemporaryDir& d) {
                           const QString file = d.filePath(QStringLiteral("limited.db"));
                           // A store with one key is saved first, so the file exists before the
                           // limit applies to it.
                           DefaultsStore(file).setString(QStringLiteral("keep"), QStringLiteral("1"));
                           return file;
                       },
                       false, "writing"},
        UnwritableCase{"read-only folder",
                       [](QTemporaryDir& d) {
                           const QString folder = d.filePath(QStringLiteral("ro"));
                           QDir().mkpath(folder);
                           // Owner read and execute only: the folder can be listed and entered,
                           // but nothing can be made in it.
                           QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
                           return folder + QStringLiteral("/store.db");
                       },
                       true, "is read-only"},
        UnwritableCase{"read-only file",
                       [](QTemporaryDir& d) {
                           const QString file = d.filePath(QStringLiteral("ro.db"));
                           DefaultsStore(file).setString(QStringLiteral("keep"), QStringLiteral("1"));
                           // Owner read only, set after one key was saved, so the file exists and
                           // can still be read.
                           QFile::setPermissions(file, QFile::ReadOwner);
                           return file;
                       },
                       true, "is read-only"}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) {
        // Test names allow only letters, digits and underscores, so "read-only file" becomes
        // read_only_file.
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

} // namespace
