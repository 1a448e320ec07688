#pragma once

#include <QFrame>
#include <QPixmap>

// A frame that paints the resource picture named by its dynamic property
// "retinaPixmapRes" over its own background; the picture is loaded once, on
// the first paint that finds it.
class BGFrame : public QFrame {
    Q_OBJECT

public:
    explicit BGFrame(QWidget* parent = nullptr);
    ~BGFrame() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap pixmap;
};
