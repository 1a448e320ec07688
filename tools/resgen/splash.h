#pragma once

#include <QPainter>

// The login screen's 1024 x 768 background: the product name and emblem in
// the upper part, which the login pages leave free, over a dark blue ground
// on which the pages' white texts stay readable.
void drawSplash(QPainter& p);
