#pragma once

#include "platform/desktop/DefaultsStore.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>

// Stores in files of a temporary folder, never the user's settings.
//
// nextStart() opens what the store holds as the next start of the application would: a store
// of its own over the same file, which reads only what reached the file.
class TestStores {
public:
    TestStores();

    DefaultsStore& store() { return *m_store; }

    std::unique_ptr<DefaultsStore> nextStart();
    // A store that takes over an older Corvane's INI file holding exactly this text, as a hand
    // edit or damage would leave it.
    std::unique_ptr<DefaultsStore> fromIniText(const QByteArray& text);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DefaultsStore> m_store;
    int m_iniFiles = 0;
};
