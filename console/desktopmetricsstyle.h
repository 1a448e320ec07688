#pragma once

#include <QProxyStyle>

// The program draws its text at one pixel per point, and the default style
// scales its metrics with the font resolution: radio indicators of 10 pixels
// beside text of 18, scroll bars of 10. This style gives the metrics that
// have nothing to do with the forms' text (indicators, scroll bars, small
// icons) the sizes they have on an ordinary desktop screen of 96 dots per
// inch; everything else is the default style's.
class DesktopMetricsStyle : public QProxyStyle {
    Q_OBJECT

public:
    // The resolution of an ordinary desktop screen.
    static constexpr qreal DESKTOP_DPI = 96.0;

    DesktopMetricsStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

    // True for the metrics this style gives their desktop size.
    static bool isDesktopSized(PixelMetric metric);
};
