#include "views/AlertPresenter.h"

#include <QCoreApplication>
#include <QMessageBox>

bool AlertPresenter::presentError(QWidget* window, const QString& description)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), description, QMessageBox::Ok, window);
    runModal(box);
    return false;
}

void AlertPresenter::runModal(QMessageBox& alert)
{
    alert.exec();
}
