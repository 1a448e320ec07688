#pragma once

#include <QString>

// Makes a desktop alias at `aliasPath` that starts the program at
// `targetPath` (both UTF-8), with the program's icon. On Linux the alias is
// an XDG desktop entry file, marked executable so that file managers offer to
// launch it. Returns false when it could not be written.
bool createDesktopShortcut(const char* aliasPath, const char* targetPath);

// The name of the program's icon in the desktop's icon theme, as
// `cmake --install` puts it into share/icons/hicolor.
constexpr char PROGRAM_ICON_NAME[] = "zelvor-ondrel";

// Where `cmake --install` puts the program (empty when the build knows none).
QString installedProgramPath();

// What a launcher made at the first start should start: the installed
// program when there is one at `installed`, so that a first start from a
// build directory does not leave the desktop pointing there; otherwise the
// program at `running`.
QString desktopShortcutTarget(const QString& running,
                              const QString& installed = installedProgramPath());
