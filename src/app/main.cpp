#include <QCoreApplication>
#include <QTextStream>

// Placeholder entry until the main window exists.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << "Corvane\n";
    return 0;
}
