#include "console/shortenedtofit.h"

#include <QTextBoundaryFinder>
#include <QVector>

QString shortenedToFit(const QString& text, const std::function<bool(const QString&)>& fits)
{
    if (fits(text)) {
        return text;
    }
    const auto cutAt = [&text](int position) {
        return text.left(position).trimmed() + QChar(SHORTENED_MARK);
    };
    // Where the text may be cut: between two letters as a reader sees them.
    QVector<int> cuts;
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    for (int at = letters.toNextBoundary(); at > 0 && at < text.size();
         at = letters.toNextBoundary()) {
        cuts.append(at);
    }
    // The longest cut that fits.
    int low = 0;
    int high = cuts.size() - 1;
    int longest = 0;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (fits(cutAt(cuts.at(middle)))) {
            longest = cuts.at(middle);
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (longest == 0) {
        return QString(QChar(SHORTENED_MARK));
    }
    // After a whole word, where one ends late enough.
    const int space = text.lastIndexOf(QLatin1Char(' '), longest);
    if (space >= longest / 2 && space > 0 && fits(cutAt(space))) {
        return cutAt(space);
    }
    return cutAt(longest);
}
