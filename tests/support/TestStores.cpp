#include "TestStores.h"

#include <QFile>

#include <gtest/gtest.h>

TestStores::TestStores() : m_store(std::make_unique<DefaultsStore>(m_dir.filePath(QStringLiteral("store.db"))))
{
    EXPECT_TRUE(m_dir.isValid()) << "no temporary folder for the test's store";
}

std::unique_ptr<DefaultsStore> TestStores::nextStart()
{
    return std::make_unique<DefaultsStore>(m_store->fileName());
}

std::unique_ptr<DefaultsStore> TestStores::fromIniText(const QByteArray& text)
{
    ++m_iniFiles;
    QFile out(m_dir.filePath(QStringLiteral("text%1.ini").arg(m_iniFiles)));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    out.close();
    return std::make_unique<DefaultsStore>(m_dir.filePath(QStringLiteral("text%1.db").arg(m_iniFiles)));
}
