#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

// Records every log message while it exists (and still passes it on to the
// test framework's own handler). One capture at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Messages of the given type, in the order they were written.
    QStringList messages(QtMsgType type) const;
    // Number of messages of the given type that contain fragment.
    int count(QtMsgType type, const QString& fragment) const;
    bool contains(QtMsgType type, const QString& fragment) const
    {
        return count(type, fragment) > 0;
    }
    // True when, for each fragment in turn, a later message of the type holds it.
    bool inOrder(QtMsgType type, const QStringList& fragments) const;
    void clear() { entries.clear(); }

private:
    struct Entry {
        QtMsgType type;
        QString text;
    };
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QVector<Entry> entries;
    QtMessageHandler previous = nullptr;
};
