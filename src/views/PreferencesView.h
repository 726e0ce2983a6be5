#pragma once

#include <QPointer>
#include <QWidget>

class DeferredRefresh;
class QCheckBox;
class QComboBox;
class QGroupBox;
class UserSettings;

// The application preferences: open at login, and how often the selected camera's settings are
// re-read and pushed again. Every change goes straight into the preferences object; the view
// keeps nothing and shows what the object holds after each change, also one made elsewhere.
class PreferencesView : public QWidget {
    Q_OBJECT
public:
    // Over UserSettings::shared().
    explicit PreferencesView(QWidget* parent = nullptr);
    explicit PreferencesView(UserSettings& settings, QWidget* parent = nullptr);

    QCheckBox* openAtLoginSwitch() const { return m_openAtLogin; }
    QComboBox* readRatePicker() const { return m_readRate; }
    QComboBox* writeRatePicker() const { return m_writeRate; }

private:
    QGroupBox* applicationSettings();
    QGroupBox* readSettings();
    QGroupBox* writeSettings();
    QGroupBox* rateSection(const QString& title, QComboBox*& picker);
    void refresh();

    QPointer<UserSettings> m_settings;
    QCheckBox* m_openAtLogin = nullptr;
    QComboBox* m_readRate = nullptr;
    QComboBox* m_writeRate = nullptr;
    DeferredRefresh* m_deferredRefresh;
};
