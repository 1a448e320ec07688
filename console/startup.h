#pragma once

#include <QString>

// Start-up steps of the program that come before the main window.

// Qt's scaling for the whole program, as planned (console/screenscaling.h)
// for the real environment, command line and desktop: the variables Qt reads
// when it starts are set for the program. Must run before the application
// object is made. Where no platform can start (an X display that does not
// answer), it ends the program with a message naming the display, status 1.
void followDesktopScale(int argc, char** argv);

// The environment as the user had it before followDesktopScale, so that the
// programs started from the console (the desktop's URL opener and what it
// starts) get the user's own settings; Qt has taken the program's for good
// once the application object exists, which must be the case here.
void restoreUserEnvironment();

// Whether Qt's Wayland platform plugin is installed where Qt looks for
// platforms; `programPath` is the program's own path (argv[0]).
bool waylandPluginInstalled(const QString& programPath);

// The default style's indicators, scroll bars and small icons at the sizes of
// an ordinary desktop, while text stays at one pixel per point. For the whole
// program; runs once the application object exists.
void useDesktopStyleMetrics();

// The program's steps once the application object exists and before its
// window: the user's environment back, its version and name, the style
// metrics, the data directory and the first-run alias, and pictures at the
// screen's density.
void prepareApplication();

// The per-user data directory, made when missing; on a user's first start a
// desktop alias of the program is made there once, marked by the empty file
// "firstrun" in the data directory (also when the alias could not be made).
void prepareUserDataDirectory();

// The file name of the desktop alias in the desktop directory.
QString desktopAliasFileName();
