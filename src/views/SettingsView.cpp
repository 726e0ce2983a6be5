#include "views/SettingsView.h"

SettingsView::SettingsView(DevicesManager&, QWidget* parent) : QGroupBox(tr("Settings"), parent)
{
    setFixedSize(430, 200);
}
