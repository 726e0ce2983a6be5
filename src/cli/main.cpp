#include "cli/CorvaneCtl.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    CorvaneCtl ctl(out, err);
    return ctl.run(QCoreApplication::arguments());
}
