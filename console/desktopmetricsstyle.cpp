/*
 * Puts a fixed set of pixel metrics back to their 96-dpi desktop size. pixelMetric takes the
 * proxied style's value and, for the metrics isDesktopSized picks, multiplies it by 96 over the
 * resolution the style used. That resolution comes from the option's font, else the widget, else
 * the primary screen.
 */
#include "console/desktopmetricsstyle.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyleOption>
#include <QWidget>
#include <QtMath>

namespace {

// The resolution the default style scaled a metric by.
qreal styleDpi(const QStyleOption* option, const QWidget* widget)
{
    // The option's font resolution comes first, as it is what the style itself scaled by. With no
    // option, no widget and no primary screen, 96 is returned, which leaves the value unscaled.
    if (option != nullptr) {
        return option->fontMetrics.fontDpi();
    }
    if (widget != nullptr) {
        return widget->logicalDpiX();
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchX() : DesktopMetricsStyle::DESKTOP_DPI;
}

} // namespace

DesktopMetricsStyle::DesktopMetricsStyle() = default;

bool DesktopMetricsStyle::isDesktopSized(PixelMetric metric)
{
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
    case PM_ScrollBarExtent:
    case PM_ScrollBarSliderMin:
    case PM_SmallIconSize:
    case PM_ListViewIconSize:
        return true;
    default:
        return false;
    }
}

int DesktopMetricsStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                     const QWidget* widget) const
{
    const int value = QProxyStyle::pixelMetric(metric, option, widget);
    if (!isDesktopSized(metric)) {
        return value;
    }
    const qreal dpi = styleDpi(option, widget);
    // Only a resolution below 96 is scaled up; an unknown one (zero) or a larger one keeps the
    // default value, so metrics are never shrunk. At 72 dpi a value of 10 becomes ceil(10 × 96 /
    // 72) = 14.
    if (dpi <= 0 || dpi >= DESKTOP_DPI) {
        return value;
    }
    // Rounded up: the default style rounded the scaled-down value down.
    return qCeil(value * DESKTOP_DPI / dpi);
}
