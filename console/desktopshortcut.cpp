#include "console/desktopshortcut.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

namespace {

// One argument of an Exec key: quoted, with the characters that are special
// inside quotes escaped, "%" doubled (field codes), and then the backslashes
// escaped once more for the file's string syntax.
QString execArgument(const QString& argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted.append(QLatin1Char('\\'));
        }
        quoted.append(c);
    }
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A value of the file's string type.
QString stringValue(const QString& value)
{
    QString escaped = value;
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return escaped;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

bool createDesktopShortcut(const char* aliasPath, const char* targetPath)
{
    const QString alias = QString::fromUtf8(aliasPath);
    const QString target = QString::fromUtf8(targetPath);
    // A line break cannot be written into a key of the file.
    if (alias.isEmpty() || target.isEmpty() || hasLineBreak(alias) || hasLineBreak(target)) {
        return false;
    }

    QString name = QFileInfo(alias).fileName();
    if (name.endsWith(QLatin1String(".desktop"))) {
        name.chop(int(sizeof(".desktop")) - 1);
    }

    // The menu's categories as the installed menu entry has them (desktops
    // refuse "Audio" without "AudioVideo").
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Version=1.0\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "TryExec=%3\n"
                                         "Icon=%4\n"
                                         "Terminal=false\n"
                                         "Categories=Education;Music;\n")
                              .arg(stringValue(name), execArgument(target), stringValue(target),
                                   QLatin1String(PROGRAM_ICON_NAME));

    QSaveFile file(alias);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray bytes = entry.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        return false;
    }
    return QFile::setPermissions(alias, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
}

QString installedProgramPath()
{
#ifdef ZO_INSTALLED_PROGRAM
    return QString::fromUtf8(ZO_INSTALLED_PROGRAM);
#else
    return QString();
#endif
}

QString desktopShortcutTarget(const QString& running, const QString& installed)
{
    const QFileInfo program(installed);
    return !installed.isEmpty() && program.isFile() && program.isExecutable() ? installed : running;
}
