// The reference for command-line start-up times: a Qt Core program that starts its application
// object and ends, nothing else. tools/measure-corvanectl.sh measures corvanectl against it.
#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return 0;
}
