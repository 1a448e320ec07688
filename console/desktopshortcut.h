#pragma once

// Makes a desktop alias at `aliasPath` that starts the program at
// `targetPath` (both UTF-8). On Linux the alias is an XDG desktop entry file,
// marked executable so that file managers offer to launch it. Returns false
// when it could not be written.
bool createDesktopShortcut(const char* aliasPath, const char* targetPath);
