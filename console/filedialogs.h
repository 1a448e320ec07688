#pragma once

#include <QString>
#include <functional>

class QWidget;

// The program's file dialogs (CSV class import, backup, restore) go through
// here, so that tests can hand in a path instead of a person picking one.
class FileDialogs {
public:
    enum class Kind { Open, Save };
    // What a replacement receives: the dialog that would have been shown.
    struct Request {
        Kind kind = Kind::Open;
        QWidget* parent = nullptr;
        QString caption;
        QString directory;
        QString filter;
    };
    // Returns the chosen path, or an empty string for a cancelled dialog.
    using Handler = std::function<QString(const Request&)>;

    static QString getOpenFileName(QWidget* parent, const QString& caption,
                                   const QString& directory = QString(),
                                   const QString& filter = QString());
    static QString getSaveFileName(QWidget* parent, const QString& caption,
                                   const QString& directory = QString(),
                                   const QString& filter = QString());

    // Replaces the platform's dialogs until reset with an empty handler.
    static void setHandler(Handler handler);

private:
    static QString run(const Request& request);
};
