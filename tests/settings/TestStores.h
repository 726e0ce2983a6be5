#pragma once

#include "platform/desktop/DefaultsStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

// Stores in files of a temporary folder, never the user's settings.
//
// nextStart() opens what the store holds as the next start of the application would: QSettings
// keeps a parsed file cached for the life of the process (a second QSettings over the same
// path would see the typed values in memory), so the file is read from a copy under a new name.
class TestStores {
public:
    TestStores() : m_store(std::make_unique<DefaultsStore>(m_dir.filePath(QStringLiteral("store.ini")))) {}

    DefaultsStore& store() { return *m_store; }

    std::unique_ptr<DefaultsStore> nextStart()
    {
        m_store->sync();
        const QString copy = m_dir.filePath(QStringLiteral("start%1.ini").arg(++m_starts));
        if (QFile::exists(m_store->fileName())) {
            EXPECT_TRUE(QFile::copy(m_store->fileName(), copy));
        }
        return std::make_unique<DefaultsStore>(copy);
    }

    // A store whose file holds exactly this text, as a hand edit or damage would leave it.
    std::unique_ptr<DefaultsStore> withFileText(const QByteArray& text)
    {
        const QString file = m_dir.filePath(QStringLiteral("text%1.ini").arg(++m_starts));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        return std::make_unique<DefaultsStore>(file);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DefaultsStore> m_store;
    int m_starts = 0;
};
