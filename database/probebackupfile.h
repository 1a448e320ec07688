#pragma once

#include <QString>

// The test a file must pass before it may replace the classroom database,
// and that every backup this program writes passes: it opens read-only as
// an SQLite database on a connection of its own ("testDBValid"), has at
// least one teacher, is at schema version 11 or 12 (the versions the
// database keeps; any other would be thrown away and rebuilt empty) and
// passes SQLite's integrity check. The connection is closed and removed
// before it returns. When `reason` is given, it says why a file was refused.
bool probeBackupFile(const QString& path, QString* reason = nullptr);
