#pragma once

#include <QString>

// A name as it is stored and shown: on one line. A line break, tab or other
// control character (a spreadsheet cell pasted into a name field keeps its
// line break) becomes a space, and a run of them (the "\r\n" of a line break)
// one space; the blanks at both ends are removed. Every other character
// stays as typed.
QString oneLineName(const QString& name);
