#include "views/AlertPresenter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>

bool AlertPresenter::presentError(QWidget* window, const QString& description)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), description, QMessageBox::Ok, window);
    runModal(box);
    return false;
}

bool AlertPresenter::canShowAlerts() const
{
    const QString platform = QGuiApplication::platformName();
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && platform != QLatin1String("offscreen") &&
           platform != QLatin1String("minimal");
}

void AlertPresenter::runModal(QMessageBox& alert)
{
    alert.exec();
}
