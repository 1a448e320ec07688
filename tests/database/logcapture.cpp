/*
 * Records Qt log messages through one process-wide handler. The constructor registers itself as
 * the single active capture and installs the handler, keeping the one it replaced; each recorded
 * message is still forwarded to that replaced handler. The destructor reinstates it, so captures
 * may not overlap.
 */
#include "logcapture.h"

namespace {
LogCapture* active = nullptr;
}

LogCapture::LogCapture()
{
    Q_ASSERT(!active);
    active = this;
    previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous);
    active = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (active) {
        active->entries.append({type, text});
        if (active->previous) {
            active->previous(type, context, text);
        }
    }
}

QStringList LogCapture::messages(QtMsgType type) const
{
    QStringList result;
    for (const Entry& entry : entries) {
        if (entry.type == type) {
            result << entry.text;
        }
    }
    return result;
}

int LogCapture::count(QtMsgType type, const QString& fragment) const
{
    int n = 0;
    for (const Entry& entry : entries) {
        if (entry.type == type && entry.text.contains(fragment)) {
            ++n;
        }
    }
    return n;
}

bool LogCapture::inOrder(QtMsgType type, const QStringList& fragments) const
{
    // Greedy: each fragment must match a later message than the one its predecessor matched. {a,
    // b} holds for messages a, x, b but not for b, a, and an empty list always holds.
    int next = 0;
    for (const Entry& entry : entries) {
        if (next < fragments.size() && entry.type == type &&
            entry.text.contains(fragments.at(next))) {
            ++next;
        }
    }
    return next == fragments.size();
}
