#pragma once

// The desktop's screen resolution as the desktop gives it to programs, read
// before the application object exists: on an X11 desktop the "Xft.dpi"
// resource that GNOME and KDE set for the screen's scale (twice the scale is
// 192), else the screen's own resolution from its size. 0 when there is no
// such desktop (another platform, no display).
int desktopDotsPerInch();

// The resolution in an X resource string such as "Xft.dpi:\t192\n"; 0 when
// it holds none.
int xftDotsPerInch(const char* resources);
