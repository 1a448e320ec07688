#include "console/filedialogs.h"

#include "console/childwindowfont.h"
#include "console/desktopmetricsstyle.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>
#include <QWindow>
#include <algorithm>

namespace {

// Text of Qt's own file dialog at the size a desktop gives it (the console's
// text is drawn at one pixel per point, which leaves a dialog's 9 points at
// 9 pixels), and never below this.
constexpr int MIN_DIALOG_TEXT_PX = 13;
constexpr qreal DESKTOP_DPI = DesktopMetricsStyle::DESKTOP_DPI;
constexpr qreal POINTS_PER_INCH = 72.0;
// Room for the name, size, type and date columns beside the side bar, and
// for the side bar's places.
constexpr int SIDE_BAR_WIDTH = 200;
constexpr int MIN_DIALOG_WIDTH = 880;
constexpr int MIN_DIALOG_HEIGHT = 540;

FileDialogs::Handler& handlerSlot()
{
    static FileDialogs::Handler handler;
    return handler;
}

// Qt's own widget dialog, which a desktop without a native one gets, made
// to read as an ordinary desktop dialog. A native dialog has no widgets of
// its own, and this changes nothing of it.
void makeReadable(QFileDialog& dialog)
{
    QFont font = dialog.font();
    const int fromPoints = font.pointSizeF() > 0
                               ? qRound(font.pointSizeF() * DESKTOP_DPI / POINTS_PER_INCH)
                               : font.pixelSize();
    font.setPixelSize(std::max(MIN_DIALOG_TEXT_PX, fromPoints));
    dialog.setFont(font);
    dialog.resize(dialog.size().expandedTo(QSize(MIN_DIALOG_WIDTH, MIN_DIALOG_HEIGHT)));
    if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"))) {
        splitter->setSizes({SIDE_BAR_WIDTH, dialog.width() - SIDE_BAR_WIDTH});
    }
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column) {
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
}

// Centred over the window, and kept whole on the window's screen. The
// dialog's frame is not known before it is shown; the window's own stands
// for it.
void placeOver(QFileDialog& dialog, const QWidget& window)
{
    const QRect client = window.geometry();
    const QRect outer = window.frameGeometry();
    const QMargins frame(client.left() - outer.left(), client.top() - outer.top(),
                         outer.right() - client.right(), outer.bottom() - client.bottom());
    const QScreen* screen = window.screen();
    const QRect free = screen != nullptr ? screen->availableGeometry() : QRect();
    // Its layout's minimum size holds from here on, not only once shown.
    if (dialog.layout() != nullptr) {
        dialog.layout()->activate();
    }
    if (!free.isEmpty()) {
        dialog.resize(dialog.size().boundedTo(free.size().shrunkBy(frame)));
    }
    QRect placed(QPoint(0, 0), dialog.size().grownBy(frame));
    placed.moveCenter(outer.center());
    if (!free.isEmpty()) {
        placed.moveLeft(
            std::max(free.left(), std::min(placed.left(), free.right() + 1 - placed.width())));
        placed.moveTop(
            std::max(free.top(), std::min(placed.top(), free.bottom() + 1 - placed.height())));
    }
    // A window's position is its frame's.
    dialog.move(placed.topLeft());
}

QString runDialog(const FileDialogs::Request& request)
{
    // The dialog has no parent widget: Qt's own dialog would take the
    // console's style sheets from its parent and draw its buttons as the
    // console's flat blue links. It stays the parent window's dialog as its
    // transient window, modal and placed over it.
    QFileDialog dialog(nullptr, request.caption, request.directory, request.filter);
    const bool save = request.kind == FileDialogs::Kind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setWindowModality(Qt::ApplicationModal);
    makeReadable(dialog);
    // The questions it asks (a file that exists, one that does not) with the
    // same text.
    ChildWindowFont questionsFont;
    dialog.installEventFilter(&questionsFont);
    QWidget* window = request.parent != nullptr ? request.parent->window() : nullptr;
    if (window != nullptr) {
        dialog.winId();
        if (dialog.windowHandle() != nullptr && window->windowHandle() != nullptr) {
            dialog.windowHandle()->setTransientParent(window->windowHandle());
        }
        placeOver(dialog, *window);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    return dialog.selectedFiles().value(0);
}

} // namespace

QString FileDialogs::getOpenFileName(QWidget* parent, const QString& caption,
                                     const QString& directory, const QString& filter)
{
    return run({Kind::Open, parent, caption, directory, filter});
}

QString FileDialogs::getSaveFileName(QWidget* parent, const QString& caption,
                                     const QString& directory, const QString& filter)
{
    return run({Kind::Save, parent, caption, directory, filter});
}

void FileDialogs::setHandler(Handler handler)
{
    handlerSlot() = std::move(handler);
}

QString FileDialogs::run(const Request& request)
{
    if (handlerSlot()) {
        return handlerSlot()(request);
    }
    return runDialog(request);
}
