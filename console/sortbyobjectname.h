#pragma once

class QObject;

// Orders widgets found by an object-name pattern ("classLoginButton_03" before
// "classLoginButton_10"): plain, case-sensitive comparison of the names.
bool sortByObjectName(const QObject* a, const QObject* b);
