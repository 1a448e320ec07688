#pragma once

#include "database/tavikdatabaseinterface.h"

#include <QString>

// What a second copy of the program tells before it ends.
constexpr char ALREADY_RUNNING_TITLE[] = "Zelvor Ondrel Is Already Running";
constexpr char ALREADY_RUNNING_TEXT[] =
    "Zelvor Ondrel is already running on this computer. Use the window that is open.";
// The title of the message of a database that cannot be opened at start-up.
constexpr char CANNOT_OPEN_TITLE[] = "Cannot Open the Database";

// Tells why the program cannot start (another copy runs, the database cannot
// be read): on the terminal, and in a message dialog where there is a screen
// to show it on (not on Qt's offscreen or minimal platforms, where nobody
// could answer it). Needs the application object. Returns the exit status to
// end with, a failure.
int tellStartupProblem(const QString& title, const QString& text);

// Whether the platform the program runs on shows windows to anybody.
bool platformShowsWindows();

// What the teacher is told when the database cannot be opened at all, from
// what its opening found.
QString startupFailureText(const TavikDatabaseInterface::Opening& opening);
