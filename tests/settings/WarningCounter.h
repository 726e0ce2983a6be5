#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

// Counts warnings logged under one logging category while it exists.
class WarningCounter {
public:
    explicit WarningCounter(const char* category)
    {
        s_category = category;
        s_count = 0;
        m_previous = qInstallMessageHandler(&WarningCounter::handle);
    }
    ~WarningCounter() { qInstallMessageHandler(m_previous); }
    WarningCounter(const WarningCounter&) = delete;
    WarningCounter& operator=(const WarningCounter&) = delete;

    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString&)
    {
        if (type == QtWarningMsg && context.category && QByteArray(context.category) == s_category)
            ++s_count;
    }

    static inline QByteArray s_category;
    static inline int s_count = 0;
    QtMessageHandler m_previous = nullptr;
};

// Keeps the text of every warning logged under one logging category while it exists.
class LoggedMessages {
public:
    explicit LoggedMessages(const char* category)
    {
        s_category = category;
        s_texts.clear();
        m_previous = qInstallMessageHandler(&LoggedMessages::handle);
    }
    ~LoggedMessages() { qInstallMessageHandler(m_previous); }
    LoggedMessages(const LoggedMessages&) = delete;
    LoggedMessages& operator=(const LoggedMessages&) = delete;

    const QStringList& texts() const { return s_texts; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg && context.category && QByteArray(context.category) == s_category)
            s_texts.append(text);
    }

    static inline QByteArray s_category;
    static inline QStringList s_texts;
    QtMessageHandler m_previous = nullptr;
};
