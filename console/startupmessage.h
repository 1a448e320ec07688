#pragma once

#include <QString>

// Tells why the program cannot start (another copy runs, the database cannot
// be read): on the terminal, and in a message dialog where there is a screen
// to show it on (not on Qt's offscreen or minimal platforms, where nobody
// could answer it). Needs the application object. Returns the exit status to
// end with, a failure.
int tellStartupProblem(const QString& title, const QString& text);

// Whether the platform the program runs on shows windows to anybody.
bool platformShowsWindows();
