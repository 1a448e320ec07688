// The yardstick of the start-up benchmark: a bare Qt window of the console's
// size, with six stacked pages of buttons and nothing else, started the way
// the program starts.
#include <QApplication>
#include <QDebug>
#include <QGridLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QStackedWidget>

namespace {

constexpr int PAGES = 6;
constexpr int BUTTONS_PER_PAGE = 12;

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    QMainWindow window;
    window.resize(1024, 768);
    window.setMinimumSize(1024, 685);
    auto* pages = new QStackedWidget(&window);
    for (int p = 0; p < PAGES; ++p) {
        auto* page = new QWidget(pages);
        auto* grid = new QGridLayout(page);
        for (int b = 0; b < BUTTONS_PER_PAGE; ++b) {
            grid->addWidget(
                new QPushButton(QStringLiteral("Page %1 button %2").arg(p).arg(b), page), b / 4,
                b % 4);
        }
        pages->addWidget(page);
    }
    window.setCentralWidget(pages);
    qDebug() << "bare window done";

    window.resize(window.minimumSize());
    window.show();
    return app.exec();
}
