#include "TestStores.h"

#include <QFile>

#include <gtest/gtest.h>

TestStores::TestStores() : m_store(std::make_unique<DefaultsStore>(m_dir.filePath(QStringLiteral("store.ini"))))
{
    EXPECT_TRUE(m_dir.isValid()) << "no temporary folder for the test's store";
}

std::unique_ptr<DefaultsStore> TestStores::nextStart()
{
    m_store->sync();
    const QString copy = m_dir.filePath(QStringLiteral("start%1.ini").arg(++m_starts));
    if (QFile::exists(m_store->fileName())) {
        EXPECT_TRUE(QFile::copy(m_store->fileName(), copy));
    }
    return std::make_unique<DefaultsStore>(copy);
}

std::unique_ptr<DefaultsStore> TestStores::withFileText(const QByteArray& text)
{
    const QString file = m_dir.filePath(QStringLiteral("text%1.ini").arg(++m_starts));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    out.close();
    return std::make_unique<DefaultsStore>(file);
}
