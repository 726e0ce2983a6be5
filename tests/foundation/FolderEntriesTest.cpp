/*
 * Checks folderEntries against QDir::entryList on one temporary folder, with QDir as the oracle:
 * each row pairs a wildcard with the prefix or suffix it stands for, and both name orders must
 * give the same list.
 */
#include "foundation/FolderEntries.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

// A prefix or suffix gives the names QDir's own wildcard filter gives, kinds, letter case and
// order included: QDir is the oracle for each row.
TEST(FolderEntriesTest, GivesWhatTheWildcardGives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The names sit at each match's edge: a bare suffix, the stem alone, a name only containing
    // the suffix, one extending it, and names differing from the pattern only in letter case.
    for (const char* file : {"b.json", "A.JSON", "c.json.bak", ".json", "json", "x.jsonx", "video10", "Video2", "vide"}) {
        QFile f(dir.filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file;
    }
    // Folders that also match let the Files-only and Dirs-only rows differ from the AllEntries
    // ones.
    for (const char* folder : {"d.json", "video0", "videos"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(folder)));

    const struct {
        const char* wildcard;
        const char16_t* prefix;
        const char16_t* suffix;
        QDir::Filters filters;
    } rows[] = {
        {"*.json", u"", u".json", QDir::Files},
        {"*.json", u"", u".json", QDir::Files | QDir::Hidden},
        {"*.json", u"", u".json", QDir::AllEntries | QDir::NoDotAndDotDot},
        {"video*", u"video", u"", QDir::Dirs | QDir::NoDotAndDotDot},
        {"video*", u"video", u"", QDir::AllEntries | QDir::NoDotAndDotDot},
    };
    const QDir folder(dir.path());
    for (const auto& row : rows) {
        for (const QDir::SortFlags sort : {QDir::SortFlags(QDir::Name), QDir::SortFlags(QDir::Name | QDir::Reversed)}) {
            const QStringList expected = folder.entryList({QString::fromLatin1(row.wildcard)}, row.filters, sort);
            EXPECT_EQ(folderEntries(folder, row.prefix, row.suffix, row.filters, sort), expected)
                << row.wildcard << " filters " << row.filters.toInt();
        }
    }
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(folderEntries(QDir(dir.filePath(QStringLiteral("missing"))), {}, u".json", QDir::Files).isEmpty());
}
