#include "console/filedialogs.h"

#include <QFileDialog>

namespace {

FileDialogs::Handler& handlerSlot()
{
    static FileDialogs::Handler handler;
    return handler;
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
    if (request.kind == Kind::Open) {
        return QFileDialog::getOpenFileName(request.parent, request.caption, request.directory,
                                            request.filter);
    }
    return QFileDialog::getSaveFileName(request.parent, request.caption, request.directory,
                                        request.filter);
}
