#pragma once

#include "platform/desktop/DefaultsStore.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>

// Stores in files of a temporary folder, never the user's settings.
//
// nextStart() opens what the store holds as the next start of the application would: QSettings
// keeps a parsed file cached for the life of the process (a second QSettings over the same
// path would see the typed values in memory), so the file is read from a copy under a new name.
class TestStores {
public:
    TestStores();

    DefaultsStore& store() { return *m_store; }

    std::unique_ptr<DefaultsStore> nextStart();
    // A store whose file holds exactly this text, as a hand edit or damage would leave it.
    std::unique_ptr<DefaultsStore> withFileText(const QByteArray& text);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DefaultsStore> m_store;
    int m_starts = 0;
};
