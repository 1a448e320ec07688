#include "console/onelinename.h"

namespace {

// What breaks a line or moves the text on: the control characters, and the
// line and paragraph separators, which a text layout breaks at too.
bool breaksTheLine(QChar c)
{
    return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
           c.category() == QChar::Separator_Paragraph;
}

} // namespace

QString oneLineName(const QString& name)
{
    QString line;
    line.reserve(name.size());
    bool inBreak = false;
    for (const QChar c : name) {
        if (breaksTheLine(c)) {
            if (!inBreak) {
                line.append(QLatin1Char(' '));
            }
            inBreak = true;
            continue;
        }
        inBreak = false;
        line.append(c);
    }
    return line.trimmed();
}
