#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QString>
#include <QWidget>
#include <QtTest>

// Keys as a teacher types them, for the tests that look at where keys go
// after the program changed the screen by itself. The window must be active
// for the keyboard focus to exist.
namespace keyboard {

// Each key goes to whatever holds the keyboard focus when it is pressed (to
// `window` when nothing does, as the active window gets it then): letters,
// blanks, '\r' for Return and '\t' for Tab.
inline void type(QWidget* window, const QString& keys)
{
    for (const QChar key : keys) {
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) {
            target = window;
        }
        if (key == QLatin1Char('\r')) {
            QTest::keyClick(target, Qt::Key_Return);
        } else if (key == QLatin1Char('\t')) {
            QTest::keyClick(target, Qt::Key_Tab);
        } else {
            QTest::keyClick(target, key.toLatin1());
        }
    }
}

// True when no button holds the keyboard focus (a space or Return would
// press it).
inline bool noButtonFocused()
{
    return qobject_cast<QAbstractButton*>(QApplication::focusWidget()) == nullptr;
}

// What holds the keyboard focus, for messages.
inline QString focusName()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QStringLiteral("nothing");
}

} // namespace keyboard
