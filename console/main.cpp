#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("106"));
    QCoreApplication::setApplicationName(QStringLiteral("Zelvor Ondrel"));
    return 0;
}
